/*
 * Checks the render control layer and the shader classes against a recording Direct3D 8 device:
 * D3D8Rec counts the calls by name and keeps their arguments, and State() shows what the device
 * holds. The fixture brings the caches to a known state and clears the recorder before each test,
 * so a count measures what the test's own calls sent. The last tests follow shader handles through
 * sharing, backup and restore, and creation on a device without hardware vertex shaders.
 */
#include "vexl/rendercontrol.h"

#include <gtest/gtest.h>

#include "port/d3d8/shader.h"
#include "vexl/buffermanager.h"
#include "vexl/pixelshader.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"
#include "vexl/vertexshader.h"

namespace rendercontrol_test {

using namespace vexltest;

// A vs 1.1 program with one instruction: it copies input register 0 to the position output.
const DWORD kVertexFunction[] = {D3DVS_VERSION(1, 1), D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, 0),
                                 D3D8Sh_Src(D3DSPR_INPUT, 0), D3DSIO_END};
// Feeds input register 0 with three floats from stream 0, to match kVertexFunction.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
// A ps 1.1 program that copies colour input 0 to r0, the register that holds the pixel's result.
const DWORD kPixelFunction[] = {D3DPS_VERSION(1, 1), D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_TEMP, 0),
                                D3D8Sh_Src(D3DSPR_INPUT, 0), D3DSIO_END};

class RenderControlTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        // Reset sends the texture factor, so it runs before the recorder is cleared; otherwise
        // that call would show up in the SetRenderState counts.
        RenderControl::Reset();
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
    }
    static const uint32_t* Words(const DWORD* tokens) { return reinterpret_cast<const uint32_t*>(tokens); }
};

TEST_F(RenderControlTest, StreamsAreBoundOnlyWhenTheyChange) {
    Vexl::VertexBuffer* vb = Vexl::BufferManager::GetVertexBuffer(64, 16, 0, D3DFVF_XYZ, true, 0);
    Vexl::VertexBuffer& buffer = *vb;
    RenderControl::SetStreamSource(3, &buffer);
    RenderControl::SetStreamSource(3, &buffer);
    EXPECT_EQ(D3D8Rec::Count("SetStreamSource"), 1u);
    // Argument 2 is the stride, taken from the buffer made with 16-byte vertices.
    EXPECT_EQ(D3D8Rec::Last("SetStreamSource")->args[2], 16u);
    RenderControl::ClearStreamCache();
    RenderControl::SetStreamSource(3, &buffer);
    // The cache was cleared but the device was not told, so the same buffer goes out a second
    // time.
    EXPECT_EQ(D3D8Rec::Count("SetStreamSource"), 2u);
    // Takes the buffer off the device and out of the cache before it is freed.
    RenderControl::SetStreamSource(3, nullptr);
    Vexl::BufferManager::FreeVertexBuffer(&vb, 3);
}

TEST_F(RenderControlTest, ADrawFromMemoryForgetsTheIndexAndStreamZeroBindings) {
    Vexl::IndexBuffer* ib = Vexl::BufferManager::GetIndexBuffer(12, true, 0);
    Vexl::IndexBuffer& indices = *ib;
    // Nothing is pending yet, so this reports an error and sends no SetIndices; the count of 1
    // further down belongs to the pair set later.
    RenderControl::UploadIndexStream();
    EXPECT_EQ(CountReports("Vexl Error -- RenderControl::UploadIndexStream -- No index buffer has been set\n"), 1);
    RenderControl::SetIndexStream(&indices);
    RenderControl::SetBaseVertexIndex(4);
    RenderControl::UploadIndexStream();
    RenderControl::UploadIndexStream();
    EXPECT_EQ(D3D8Rec::Count("SetIndices"), 1u);

    Vexl::SetCurrentPrimitiveType(D3DPT_TRIANGLELIST);
    const float vertices[3][3] = {};
    const uint16_t list[3] = {0, 1, 2};
    // Three list indices make one triangle. The draw goes through, and the layer then forgets the
    // pending buffer, its base and the uploaded pair.
    RenderControl::RenderHandBuiltIndexedPrimitive(0, 3, vertices, 12, 3, list);
    EXPECT_EQ(RenderControl::GetPendingIndexBuffer(), nullptr);
    RenderControl::SetIndexStream(&indices);
    RenderControl::SetBaseVertexIndex(4);
    RenderControl::UploadIndexStream();
    EXPECT_EQ(D3D8Rec::Count("SetIndices"), 2u);  // the same pair, sent again
    RenderControl::ResetIndexStream();
    // ResetIndexStream changes the cache but sends nothing, so the device is told directly to let
    // go of the buffer before it is freed.
    Vexl::gD3DDevice->SetIndices(nullptr, 0);
    Vexl::BufferManager::FreeIndexBuffer(&ib);
}

TEST_F(RenderControlTest, AnIndexBufferMadeWhereAFreedOneWasReachesTheDevice) {
    // A hand-built index stream that grows frees its buffer and makes a larger one, which the
    // allocator may place at the freed one's address: the device must get the new buffer.
    Vexl::IndexBuffer* small = Vexl::BufferManager::GetIndexBuffer(12, true, 0);
    RenderControl::SetIndexStream(small);
    RenderControl::UploadIndexStream();
    const Vexl::IndexBuffer* freed = small;
    Vexl::BufferManager::FreeIndexBuffer(&small);
    EXPECT_EQ(RenderControl::GetPendingIndexBuffer(), nullptr);
    Vexl::IndexBuffer* large = Vexl::BufferManager::GetIndexBuffer(1200, true, 0);
    RenderControl::SetIndexStream(large);
    RenderControl::UploadIndexStream();
    // One call for each buffer. The text tells which case the allocator produced; the count must
    // hold in both.
    EXPECT_EQ(D3D8Rec::Count("SetIndices"), 2u) << (large == freed ? "at the freed address" : "elsewhere");
    EXPECT_EQ(D3D8Rec::Last("SetIndices")->args[0], uint32_t(uintptr_t(large->mpBuffer)));
    RenderControl::ResetIndexStream();
    Vexl::gD3DDevice->SetIndices(nullptr, 0);
    Vexl::BufferManager::FreeIndexBuffer(&large);
}

TEST_F(RenderControlTest, CountsBecomePrimitivesAndTooFewDrawNothing) {
    // The two kinds of nothing differ: a line strip of 1 vertex gives (1 - 1) / 1 = 0 and the draw
    // is still sent with 0 primitives, while a fan of 1 or a strip of 0 vertices is below the
    // subtrahend 2 and sends no call.
    struct Case {
        D3DPRIMITIVETYPE type;
        uint32_t vertices;
        int64_t primitives;  // -1: no draw
    } cases[] = {{D3DPT_TRIANGLESTRIP, 4, 2}, {D3DPT_TRIANGLELIST, 7, 2}, {D3DPT_LINESTRIP, 1, 0},
                 {D3DPT_POINTLIST, 5, 5},     {D3DPT_LINELIST, 5, 2},     {D3DPT_TRIANGLEFAN, 1, -1},
                 {D3DPT_TRIANGLESTRIP, 0, -1}};
    const float vertices[8][3] = {};
    for (const Case& c : cases) {
        // Clears the calls of the case before, so a null Last means that this case drew nothing.
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        Vexl::SetCurrentPrimitiveType(c.type);
        RenderControl::RenderHandBuiltPrimitive(c.vertices, vertices, 12);
        const D3D8CallRecord* draw = D3D8Rec::Last("DrawPrimitiveUP");
        if (c.primitives < 0) {
            EXPECT_EQ(draw, nullptr) << c.type << " " << c.vertices;
        } else {
            ASSERT_NE(draw, nullptr) << c.type << " " << c.vertices;
            EXPECT_EQ(draw->args[1], uint32_t(c.primitives)) << c.type << " " << c.vertices;
        }
    }
}

TEST_F(RenderControlTest, ALostDeviceGetsNoDrawAndTheCachesStay) {
    Vexl::VertexBuffer* vb = Vexl::BufferManager::GetVertexBuffer(64, 16, 0, D3DFVF_XYZ, true, 0);
    Vexl::VertexBuffer& buffer = *vb;
    RenderControl::SetStreamSource(0, &buffer);
    Vexl::gD3DDevice->SetLostState(IDirect3DDevice8::LOST_LOST);
    const float vertices[3][3] = {};
    Vexl::SetCurrentPrimitiveType(D3DPT_TRIANGLELIST);
    RenderControl::RenderHandBuiltPrimitive(3, vertices, 12);
    Vexl::gD3DDevice->SetLostState(IDirect3DDevice8::LOST_NONE);
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 0u);
    // The draw returned before the step that forgets stream 0; the same draw on the working device
    // below does clear it.
    EXPECT_EQ(RenderControl::GetStreamCacheEntry(0), &buffer);
    RenderControl::RenderHandBuiltPrimitive(3, vertices, 12);
    EXPECT_EQ(RenderControl::GetStreamCacheEntry(0), nullptr);
    Vexl::BufferManager::FreeVertexBuffer(&vb, 0);
}

TEST_F(RenderControlTest, ResetSendsTheTextureFactorEveryTime) {
    // Equals the value Reset has just sent, so no call goes out.
    RenderControl::SetTextureFactor(0xFFFFFFFF);
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 0u);
    RenderControl::SetTextureFactor(0x80808080);
    RenderControl::SetTextureFactor(0x80808080);
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 1u);
    RenderControl::Reset();
    RenderControl::Reset();
    // One call from SetTextureFactor and one from each Reset: 1 + 2 = 3.
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 3u);
    EXPECT_EQ(D3D8Rec::Last("SetRenderState")->args, (std::vector<uint32_t>{D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}));
}

// ---- shaders -----------------------------------------------------------------------------------

TEST_F(RenderControlTest, APixelShaderWithoutFunctionIsFixedFunctionAndOffTheList) {
    Vexl::PixelShader real(Words(kPixelFunction));
    ASSERT_NE(real.GetHandle(), 0u);
    Vexl::PixelShader fixed(nullptr);
    EXPECT_EQ(fixed.GetHandle(), 0u);
    // GetFirst gives the real shader and it has no successor, so the one without a function is not
    // on the list.
    EXPECT_EQ(Vexl::PixelShader::GetFirst(), &real);
    EXPECT_EQ(real.GetNext(), nullptr);
    RenderControl::SetPixelShader(&real);
    RenderControl::SetPixelShader(&fixed);
    EXPECT_EQ(RenderControl::GetPixelShader(), 0u);
    // The fixed shader's handle 0 differs from the program's, so the device is told to drop the
    // program.
    EXPECT_EQ(D3D8Rec::Last("SetPixelShader")->args[0], 0u);
    RenderControl::SetPixelShader(nullptr);
    EXPECT_EQ(CountReports("RenderControl::SetPixelShader -- NULL is an invalid parameter\n"), 1);
}

// A change of vertex processing forgets the cached bindings; the program's pixel shader stays on
// the device, so the next fixed-function draw must still take it off.
TEST_F(RenderControlTest, APixelShaderLeftOnTheDeviceIsTakenOffAfterAVertexProcessingChange) {
    Vexl::PixelShader program(Words(kPixelFunction));
    ASSERT_NE(program.GetHandle(), 0u);
    // Set to 1 first, so that the switch to 0 below is a change.
    Vexl::RenderContextExtension::SetSoftwareVertexProcessing(1);
    RenderControl::SetPixelShader(&program);
    ASSERT_EQ(Vexl::gD3DDevice->State().pixelShader, program.GetHandle());
    Vexl::RenderContextExtension::SetSoftwareVertexProcessing(0);
    EXPECT_EQ(Vexl::gD3DDevice->State().pixelShader, program.GetHandle());
    EXPECT_EQ(RenderControl::GetPixelShader(), 0u) << "unknown reads as none";
    RenderControl::ResetPixelShader();
    EXPECT_EQ(Vexl::gD3DDevice->State().pixelShader, 0u);
    // Known again: a second reset sends nothing, and the program goes back on at once.
    const size_t sent = D3D8Rec::Count("SetPixelShader");
    RenderControl::ResetPixelShader();
    EXPECT_EQ(D3D8Rec::Count("SetPixelShader"), sent);
    Vexl::RenderContextExtension::SetSoftwareVertexProcessing(1);
    // The switch made the cached handle unknown again, so the same program is sent.
    RenderControl::SetPixelShader(&program);
    EXPECT_EQ(Vexl::gD3DDevice->State().pixelShader, program.GetHandle());
    RenderControl::ResetPixelShader();
}

TEST_F(RenderControlTest, HandleOnlyShadersNeverDeleteAndBackupsGiveNewHandles) {
    {
        // For these shaders the handle is the vertex format code itself: nothing was created on
        // the device, so nothing may be deleted there.
        Vexl::VertexShader a(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        Vexl::VertexShader b(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(a.GetCount(), 2);  // shared: the newer one took the older's count
        EXPECT_EQ(b.GetCount(), 1);
        RenderControl::SetVertexShader(b);
        EXPECT_EQ(RenderControl::GetVertexShader(), uint32_t(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    }
    EXPECT_EQ(D3D8Rec::Count("DeleteVertexShader"), 0u);
    EXPECT_EQ(Vexl::VertexShader::GetFirst(), nullptr);

    Vexl::VertexShader shader(Words(kDeclaration), Words(kVertexFunction));
    Vexl::PixelShader pixels(Words(kPixelFunction));
    ASSERT_NE(shader.GetHandle(), 0u);
    const uint32_t before = shader.GetHandle(), pixelsBefore = pixels.GetHandle();
    // Backup deletes the device objects and zeroes the handles while the shader objects stay;
    // restore creates them anew, so callers must read the handle again.
    Vexl::VertexShader::BackupVertexShaders();
    Vexl::PixelShader::BackupPixelShaders();
    EXPECT_EQ(shader.GetHandle(), 0u);
    EXPECT_EQ(D3D8Rec::Count("DeleteVertexShader"), 1u);
    EXPECT_EQ(D3D8Rec::Count("DeletePixelShader"), 1u);
    Vexl::VertexShader::RestoreVertexShaders();
    Vexl::PixelShader::RestorePixelShaders();
    EXPECT_NE(shader.GetHandle(), 0u);
    EXPECT_NE(shader.GetHandle(), before);
    EXPECT_NE(pixels.GetHandle(), pixelsBefore);
    EXPECT_EQ(shader.GetCount(), 1);
    EXPECT_EQ(pixels.GetCount(), 1);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(RenderControlTest, WithoutHardwareVertexShadersCreationSwitchesToSoftwareFirst) {
    delete mDevice;
    D3D8Test::SetProfile(D3D8Test::MakeProfile("swvp"));
    StartDevice();
    SetUpFrameBuffers();
    ASSERT_FALSE(Vexl::RenderContextExtension::HasHardwareVertexShaders());
    Vexl::VertexShader shader(Words(kDeclaration), Words(kVertexFunction));
    std::vector<std::string> names = D3D8Rec::Names();
    auto create = std::find(names.begin(), names.end(), "CreateVertexShader");
    ASSERT_NE(create, names.end());
    EXPECT_EQ(D3D8Rec::Last("CreateVertexShader")->args[3], uint32_t(D3DUSAGE_SOFTWAREPROCESSING));
    const D3D8CallRecord* state = D3D8Rec::Last("SetRenderState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->args, (std::vector<uint32_t>{D3DRS_SOFTWAREVERTEXPROCESSING, 1}));
    // Compares the places of the first call of each name: the render state has to come before the
    // creation.
    EXPECT_LT(std::find(names.begin(), names.end(), "SetRenderState") - names.begin(), create - names.begin());
}

}  // namespace rendercontrol_test
