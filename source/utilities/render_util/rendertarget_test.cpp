/*
 * Checks off-screen targets on simulated graphics cards, and the session settings. Each target
 * test picks a card profile through StartWith, which starts the platform and opens a frame on the
 * main display, then takes a target through Init, Begin, End and Release. Reported asserts arrive
 * in boxes, which must stay empty unless the test provokes one.
 */
#include "source/utilities/render_util/rendertarget.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include "port/d3d8/profile.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/render_util/rendersession.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

namespace rendertarget_test {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class RenderTargetTest : public PlatformEnv {
protected:
    // The profile is set before Start, so that the device is created with it. An ASSERT leaves
    // only this helper, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void StartWith(const char* profile) {
        D3D8Test::SetProfile(D3D8Test::MakeProfile(profile));
        Start();
        ASSERT_EQ(GetInitError(), 0);
        gVexlDisp->BeginFrame();
    }
    void TearDown() override {
        // Closes the frame opened by StartWith; the display may be null if starting failed.
        if (gVexlDisp) gVexlDisp->EndFrame();
        PlatformEnv::TearDown();
        // The profile is global, so it is reset for whichever test follows.
        D3D8Test::ResetProfile();
    }
};

TEST_F(RenderTargetTest, PerspectiveTargetDrawsWithASquareAspect) {
    ASSERT_NO_FATAL_FAILURE(StartWith("default"));
    ASSERT_TRUE(RenderTarget::IsSupported());
    // The detail levels ask the device too: the reflection detail's top level is open.
    EXPECT_TRUE(RenderTarget_IsSupported());
    RenderTarget target;
    target.Init(RenderTarget::kViewTypePerspective, 128, 128, 32, 128, 128);
    ASSERT_TRUE(target.IsInitialized());
    ASSERT_NE(target.GetTexture(), nullptr);
    EXPECT_NE(target.GetDepthTexture(), nullptr);
    EXPECT_EQ(target.GetTexture()->mAddressU, 3u);
    EXPECT_EQ(target.GetViewPort()->GetClearColour(), 0xFF000000u);

    // The aspect of 2.5 is stored and can be read back, yet Begin must give the viewport 1.0.
    target.SetCamera(kIdentity, 90.0f, 2.5f, 0.35f, 13000.0f);
    EXPECT_EQ(target.GetAspect(), 2.5f);
    target.Begin();
    EXPECT_TRUE(target.GetRenderContext()->IsInFrame());
    float fov, aspect, nearZ, farZ;
    target.GetViewPort()->GetPerspective(&fov, &aspect, &nearZ, &farZ);
    EXPECT_EQ(fov, 90.0f);
    EXPECT_EQ(aspect, 1.0f) << "whatever the camera stored";
    EXPECT_FLOAT_EQ(nearZ, 0.35f);
    target.End();
    EXPECT_FALSE(target.GetRenderContext()->IsInFrame());
    target.Release();
    EXPECT_EQ(target.GetTexture(), nullptr);
    EXPECT_EQ(target.GetViewPort(), nullptr);
    // The message is evaluated only when the check fails, so boxes[0] is not read from an empty
    // vector.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Begin and End must do nothing here, without raising an assert, and Release must still free the
// context and view.
TEST_F(RenderTargetTest, ACardWithoutRenderToTextureLeavesTheTargetIdle) {
    ASSERT_NO_FATAL_FAILURE(StartWith("nort"));
    EXPECT_FALSE(RenderTarget::IsSupported());
    EXPECT_FALSE(RenderTarget_IsSupported());
    RenderTarget target;
    target.Init(RenderTarget::kViewTypePerspective, 128, 128, 32, 128, 128);
    EXPECT_FALSE(target.IsInitialized());
    EXPECT_EQ(target.GetTexture(), nullptr);
    // The context and its view were made before the check.
    EXPECT_NE(target.GetRenderContext(), nullptr);
    EXPECT_NE(target.GetViewPort(), nullptr);
    target.SetCamera(kIdentity, 60.0f, 1.0f, 1.0f, 100.0f);
    target.Begin();
    target.End();
    EXPECT_FALSE(target.GetRenderContext()->IsInFrame());
    target.Release();  // only what exists
    EXPECT_EQ(target.GetRenderContext(), nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(RenderTargetTest, AnUnknownViewTypeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWith("default"));
    RenderTarget target;
    // kViewTypeNum is the first value past the valid ones. Init reports it once and returns before
    // it creates anything, so Release then finds nothing to free.
    target.Init(RenderTarget::kViewTypeNum, 64, 64, 32, 64, 64);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("viewType <= kViewTypeNum"), std::string::npos);
    EXPECT_NE(boxes[0].find("error .. unknown view type"), std::string::npos);
    EXPECT_FALSE(target.IsInitialized());
    EXPECT_EQ(target.GetRenderContext(), nullptr);
    target.Release();
}

TEST_F(RenderTargetTest, OrthographicTargetKeepsItsPixelProjection) {
    ASSERT_NO_FATAL_FAILURE(StartWith("default"));
    RenderTarget target;
    target.Init(RenderTarget::kViewTypeOrthographic, 128, 128, 32, 128, 128);
    ASSERT_TRUE(target.IsInitialized());
    // A copy, since Begin could change the viewport's matrix in place. A width of 128 pixels spans
    // the clip range of 2, hence 2 / 128.
    const Vexl::Transform before = *target.GetViewPort()->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(before[0], 2.0f / 128.0f);
    target.SetCamera(kIdentity, 90.0f, 3.0f, 5.0f, 6.0f);
    target.Begin();
    for (int i = 0; i < 16; ++i) EXPECT_EQ((*target.GetViewPort()->GetProjectionMatrix())[i], before[i]) << i;
    target.End();
    target.Release();
}

TEST(RenderSessionTest, SettingsPickTheirValueAndTheLimitIsRefused) {
    RenderSession session;
    EXPECT_TRUE(session.IsAlive());
    const float expected[4] = {100.0f, 50.0f, 25.0f, 0.0f};
    for (int setting = 0; setting < 4; ++setting) {
        session.SetSetting(setting);
        EXPECT_EQ(session.GetValue(), expected[setting]) << setting;
    }
    std::vector<std::string> reported;
    // Collects the assert's text in place of showing a box, and answers IDIGNORE so that the run
    // goes on.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        reported.push_back(box.text);
        return IDIGNORE;
    });
    // 4 equals kSessionSettingNum, one past the last index. The 0.0 expected below is the value of
    // setting 3, chosen last in the loop.
    session.SetSetting(4);
    Win_SetMessageBoxHook(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("setting<=kSessionSettingNum"), std::string::npos);
    EXPECT_NE(reported[0].find("Passed bad setting, see RenderSession::RenderSettings"), std::string::npos);
    EXPECT_EQ(session.GetValue(), 0.0f) << "the last good setting stays";
}

}  // namespace rendertarget_test
