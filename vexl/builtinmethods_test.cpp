/*
 * Draws a small quad through copies of the coloured and textured methods and reads back the pixel
 * at the middle of the frame. Each test runs once per device profile, with and without shaders,
 * and checks which technique was selected before it draws. Start must come first in every round,
 * as it replaces the device and makes the view and state that Frame and the primitives use. A
 * primitive is a struct of the method pointer followed by its variable slots, in the order of the
 * method's names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/d3d8/recorder.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace builtinmethods_test {

using Vexl::RenderMethod;
using Vexl::ViewPort;

// Laid out as the coloured method's stream expects: 12 bytes of position and 4 of colour make its
// stride of 16.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
// The coloured layout with two texture coordinates behind it, 24 bytes in all.
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The library's own methods drawn through copies, as the render context's immediate
// primitives draw: on the default card and on one without shaders.
class BuiltInTest : public vexltest::DeviceEnv {
protected:
    void Start(const char* profile) {
        // The variable has to be set before StartDevice and is removed after it, so the profile
        // doesn't carry over to devices started later.
        setenv("TZ2_D3D_PROFILE", profile, 1);
        D3D8Test::ResetProfile();
        delete mDevice;
        mDevice = nullptr;
        StartDevice();
        unsetenv("TZ2_D3D_PROFILE");
        SetUpFrameBuffers();
        mView = mRc->NewViewPort();
        mView->SetShape(0, 0, 64, 48, 0, 1);
        mView->SetClearColour(0xFF000000);
        // Clip space is the vertices' space.
        ViewPort::gpModelViewProjectionMatrix = ViewPort::gpModelMatrix = ViewPort::gpViewMatrix =
            ViewPort::gpProjectionMatrix = Vexl::Transform();
        mState.SetPrimitiveType(Vexl::PT_TRIANGLELIST);
        mState.SetCullEnable(false);
        mState.SetDepthTestMethod(Vexl::DTM_ALWAYS);
    }
    void TearDown() override {
        D3D8Test::ResetProfile();
        DeviceEnv::TearDown();
    }
    // One frame drawing the instance through its method.
    void Frame(void* instance) {
        // The clear to black comes before the draw, so a primitive that draws nothing leaves the
        // centre at 0 and not at the previous frame's colour. MethodOf finds the method from the
        // instance itself, which is why the structs begin with it.
        mRc->BeginFrame();
        mView->BeginView();
        mView->ClearViewPort(D3DCLEAR_TARGET);
        Vexl::MethodOf(instance)->Draw(instance);
        mView->EndView();
        mRc->EndFrame();
    }
    // Row 24, column 32 of the 64 by 48 view, index 24 * 64 + 32 = 1568. The mask drops alpha, so
    // 0xFF00FF00 reads as 0x00FF00.
    uint32_t Centre() { return Vexl::gD3DDevice->FrontImage()[24 * 64 + 32] & 0xFFFFFF; }

    Vexl::ViewPort* mView = nullptr;
    Vexl::GeoPrimState mState;
    uint16_t mIndices[6] = {0, 1, 2, 2, 1, 3};
};

TEST_F(BuiltInTest, TheColouredMethodShowsTheSameQuadWithAndWithoutShaders) {
    for (const char* profile : {"default", "noshaders"}) {
        Start(profile);
        RenderMethod* copy = new RenderMethod(Vexl::gBuiltInColouredMethod);
        ASSERT_NE(Vexl::gBuiltInColouredMethod.myETT, nullptr) << profile;
        EXPECT_EQ(Vexl::gBuiltInColouredMethod.myETT->GetSelectedTechniqueIndex(0),
                  std::string(profile) == "default" ? 0 : 1);
        ColourVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0xFF00FF00u}, {0.5f, 0.5f, 0.5f, 0xFF00FF00u},
                                {-0.5f, -0.5f, 0.5f, 0xFF00FF00u}, {0.5f, -0.5f, 0.5f, 0xFF00FF00u}};
        // 4 vertices, 6 indices and 2 triangles; the last word is 0 for now and becomes 1 below to
        // make the primitive static.
        uint32_t counts[4] = {4, 6, 2, 0};
        struct {
            RenderMethod* method;
            Vexl::VariableSlot slots[8];
        } prim = {copy,
                  {{4, counts},
                   {1, &ViewPort::gpModelViewProjectionMatrix},
                   {1, &ViewPort::gpModelMatrix},
                   {1, &ViewPort::gpViewMatrix},
                   {1, &ViewPort::gpProjectionMatrix},
                   {1, &mState},
                   {4, quad},
                   {6, mIndices}}};
        Frame(&prim);
        EXPECT_EQ(Centre(), 0x00FF00u) << profile;
        // Starts at 1 so that a call which leaves it unwritten can't pass for lighting being off.
        DWORD lighting = 1;
        Vexl::gD3DDevice->GetRenderState(D3DRS_LIGHTING, &lighting);
        EXPECT_EQ(lighting, 0u) << profile;  // the lights behind the set-up's end never run
        // A static primitive draws from the buffers of the copy's previous draw.
        counts[3] = 1;
        // The vertices turn red in memory only; a centre that is still green shows that they were
        // not read again.
        quad[0].colour = quad[1].colour = quad[2].colour = quad[3].colour = 0xFFFF0000u;
        Frame(&prim);
        EXPECT_EQ(Centre(), 0x00FF00u) << profile;
        delete copy;
    }
}

TEST_F(BuiltInTest, TheTexturedMethodDrawsInScreenSpaceWithAndWithoutShaders) {
    for (const char* profile : {"default", "noshaders"}) {
        Start(profile);
        RenderMethod* copy = new RenderMethod(Vexl::gBuiltInTexturedMethod);
        ASSERT_NE(Vexl::gBuiltInTexturedMethod.myETT, nullptr) << profile;
        EXPECT_EQ(Vexl::gBuiltInTexturedMethod.myETT->GetSelectedTechniqueIndex(0),
                  std::string(profile) == "default" ? 0 : 1);
        // A white texture: the quad shows its vertex colour.
        Vexl::TAR* white = Vexl::TARExtension::CreateTAR(4, 4, 32);
        ASSERT_NE(white, nullptr);
        IDirect3DSurface8* s = nullptr;
        ASSERT_TRUE(white->GetExtension()->GetSurfaceLevel(0, &s));
        // All bytes 0xFF make every texel opaque white, and white times the blue vertex colour
        // stays blue, 0x0000FF. Touch follows the direct write into the surface's bits.
        std::memset(s->Bits(), 0xFF, s->ByteSize());
        s->Touch();
        s->Release();
        TexturedVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0xFF0000FFu, 0, 0}, {0.5f, 0.5f, 0.5f, 0xFF0000FFu, 1, 0},
                                  {-0.5f, -0.5f, 0.5f, 0xFF0000FFu, 0, 1}, {0.5f, -0.5f, 0.5f, 0xFF0000FFu, 1, 1}};
        uint32_t counts[4] = {4, 6, 2, 0};
        mState.SetTextureEnable(true);
        struct {
            RenderMethod* method;
            Vexl::VariableSlot slots[6];
        } prim = {copy,
                  {{4, counts},
                   {1, &ViewPort::gpModelViewProjectionMatrix},
                   {1, &mState},
                   {1, white},
                   {4, quad},
                   {6, mIndices}}};
        // The view's own matrices must not matter: the screen-space technique sets identities.
        ViewPort::gpViewMatrix = Vexl::Transform(5.0f, 5.0f, 5.0f);
        Frame(&prim);
        EXPECT_EQ(Centre(), 0x0000FFu) << profile;
        delete copy;
        Vexl::TAR::Delete(white, true);
    }
}

}  // namespace builtinmethods_test
