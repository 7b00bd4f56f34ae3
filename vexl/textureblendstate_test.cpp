/*
 * Checks which Direct3D calls TextureBlendState makes, by reading them back from the recording
 * device. Each test starts with the device record at its defaults and an empty recording, so the
 * calls it sees come from its own steps.
 */
#include "vexl/textureblendstate.h"

#include <gtest/gtest.h>

#include "port/d3d8/shader.h"
#include "vexl/pixelshader.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace textureblendstate_test {

using namespace vexltest;
using Vexl::TextureBlendState;

// Adds a known blend state to the device environment, and a filter that picks the stage state
// calls out of the recording.
class BlendTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        RenderControl::Reset();
        TextureBlendState::ResetDevice();
        // ResetDevice has just sent a full set of states into the recording; they are dropped here
        // so that tests can expect exact lists.
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
    }
    // (stage, state, value) of every texture stage state sent since the last Reset.
    static std::vector<std::vector<uint32_t>> Sent() {
        std::vector<std::vector<uint32_t>> sent;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetTextureStageState") sent.push_back(c.args);
        return sent;
    }
};

// A fresh object equals the record, so its Use makes no calls at all.
TEST_F(BlendTest, OnlyDifferencesReachTheDeviceAndUnusedStagesAreDisabled) {
    TextureBlendState fresh;
    fresh.Use();
    EXPECT_TRUE(D3D8Rec::Calls().empty());

    TextureBlendState two;
    two.SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    EXPECT_EQ(two.GetLastStage(), 1u);
    two.Use();
    // The arguments given to stage 1 are already the defaults, so only the two operations differ,
    // and they arrive in array order.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{1, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                                          {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}}));
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    fresh.Use();
    // The fresh object's last stage is 0, so stage 1 is switched off by its colour operation
    // alone; its alpha operation is not sent again.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{1, D3DTSS_COLOROP, D3DTOP_DISABLE}}));
}

// Follows one texture through being bound, unbound by the blend state and bound again.
TEST_F(BlendTest, SelectingTheDiffuseColourAloneUnbindsTheStageTexture) {
    Vexl::TAR* tar = Vexl::TARExtension::CreateTAR(8, 8, 32);
    tar->Use();
    ASSERT_NE(Vexl::VexlInternal::gStageCache[0].mpTexture, nullptr);
    TextureBlendState diffuse;
    diffuse.SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                     D3DTA_CURRENT);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    diffuse.Use();
    EXPECT_EQ(D3D8Rec::Names()[0], "SetTextureStageState");  // the colour operation first
    EXPECT_EQ(D3D8Rec::Names()[1], "SetTexture");
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[0].mpTexture, nullptr);
    tar->Use();
    // One call is the unbinding, the other the new binding, which happens because the cache entry
    // was cleared.
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 2u);  // bound again
    delete tar;
}

// The shader just moves the diffuse colour to the output register; what matters is that one is
// current.
TEST_F(BlendTest, NothingIsSentWhileAPixelShaderIsCurrent) {
    const DWORD function[] = {D3DPS_VERSION(1, 1), D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_TEMP, 0),
                              D3D8Sh_Src(D3DSPR_INPUT, 0), D3DSIO_END};
    Vexl::PixelShader shader(reinterpret_cast<const uint32_t*>(function));
    RenderControl::SetPixelShader(&shader);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    TextureBlendState two;
    // Stage 1 differs from the record here, so only the pixel shader check can keep the recording
    // empty.
    two.SetStage(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    two.Use();
    EXPECT_TRUE(D3D8Rec::Calls().empty());
    // The shader is a local object, so it is taken out of use before it is destroyed.
    RenderControl::ResetPixelShader();
}

// Stage 2 is the third stage, one more than the two this profile allows.
TEST_F(BlendTest, AStageBeyondTheCardsStagesIsReportedAndStillSet) {
    // The device is started again so that it comes up with the changed profile. Env's SetUp resets
    // the profile for the next test.
    delete mDevice;
    D3D8Profile profile = D3D8Test::Profile();
    profile.caps.MaxTextureBlendStages = 2;
    D3D8Test::SetProfile(profile);
    StartDevice();
    SetUpFrameBuffers();
    TextureBlendState three;
    three.SetStage(2, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    three.Use();
    EXPECT_EQ(CountReports("TextureBlendState::Use -- Max stage number supported exceeded\n"), 1);
    const auto sent = Sent();
    // Looks for the one call that matters instead of comparing the whole list.
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::vector<uint32_t>{2, D3DTSS_COLOROP, D3DTOP_MODULATE}),
              sent.end());
}

}  // namespace textureblendstate_test
