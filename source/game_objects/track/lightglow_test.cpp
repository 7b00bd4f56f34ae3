/*
 * Checks the light glows from file bytes to draw calls. The files are built in memory by the data
 * kit and read through LightGlowData::FromFile, and a hook records which glow each draw reaches
 * and in what colour. The cases cover instances without lights, values and quads as loaded, and
 * files whose counts or indexes do not fit.
 */
#include "source/game_objects/track/lightglow.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstring>
#include <vector>

#include "source/game_objects/special_effects/lightglow.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/datakit/lib/trackmodel.h"
#include "vexl/viewport.h"

namespace track_lightglow_test {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Starts the platform for each test and supplies a shape bank for the glow textures, an open view
// to draw in and the lists the draw hook fills.
class TrackGlowTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        std::string error;
        ASSERT_TRUE(datakit::GlowShapeBank("glow", &shapes, &error)) << error;
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        LightGlow_SetHook([this](const LightGlow& glow, const float*, uint32_t colour) {
            drawn.push_back(&glow);
            colours.push_back(colour);
        });
        RenderObject_BeginViewClear(gVexlView);
    }
    // Undoes SetUp in reverse: the view is ended and the hook cleared while the platform is still
    // up.
    void TearDown() override {
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        LightGlow_SetHook(nullptr);
        PlatformEnv::TearDown();
    }
    // The result points into file, so the bytes must stay alive and unchanged while it is used;
    // the tests that load it keep them in a named variable.
    LightGlowData View(const datakit::Bytes& file) { return LightGlowData::FromFile(file.data(), uint32_t(file.size())); }
    datakit::Bytes shapes;
    std::vector<const LightGlow*> drawn;
    std::vector<uint32_t> colours;
};

// Loaded and empty are different states: two instances without lights report loaded, yet Draw
// reaches none of them.
TEST_F(TrackGlowTest, InstancesWithoutLightsDrawNothing) {
    const datakit::Bytes file = datakit::WriteLightGlowData(2, {});
    const LightGlowData data = View(file);
    TrackLightGlow glows;
    glows.Load(&data, shapes.data());
    EXPECT_TRUE(glows.IsLoaded());
    EXPECT_EQ(glows.GetInstanceCount(), 2);
    EXPECT_EQ(glows.GetLightCount(), 0);
    glows.Draw(kIdentity);
    EXPECT_TRUE(drawn.empty());
    glows.Release();
    EXPECT_FALSE(glows.IsLoaded());
    EXPECT_EQ(glows.GetInstanceCount(), 0);
}

// Lights 0 and 2 both show instance 0, which tests sharing as well as the plain values.
TEST_F(TrackGlowTest, InstancesAndLightsAsTheFileGivesThem) {
    datakit::LightGlowInstanceRec steady, blinking;
    steady.rgb[0] = 10;
    steady.transparency = 55;
    steady.size = 2.0f;
    blinking.blink = 0.25f;
    const datakit::Bytes file =
        datakit::WriteLightGlowData({steady, blinking}, {{{1, 2, -30}, 0}, {{4, 5, -40}, 1}, {{7, 8, -50}, 0}});
    const LightGlowData data = View(file);
    TrackLightGlow glows;
    glows.Load(&data, shapes.data());
    ASSERT_EQ(glows.GetLightCount(), 3);
    const LightGlow* first = glows.GetInstance(0);
    EXPECT_EQ(first->m_alpha, 200);
    EXPECT_FLOAT_EQ(first->m_alpha01, 200.0f / 255.0f);
    // Alpha 255 - 55 = 200 is C8 and red 10 is 0A; green and blue keep the record's default of
    // 255.
    EXPECT_EQ(first->m_colour, 0xC80AFFFFu);
    EXPECT_EQ(first->m_width, 2.0f);
    EXPECT_TRUE(first->m_distanceFade);
    EXPECT_NE(first->m_tar, nullptr);
    EXPECT_EQ(glows.GetInstance(1)->m_flashPeriod, 0.25f);
    EXPECT_EQ(glows.GetLight(1)->instance, 1);
    EXPECT_FLOAT_EQ(glows.GetLight(2)->position[2], -50.0f);

    // The file's third and fourth vertices come in exchanged: the quad in order around.
    float fileThird[3], fileFourth[3];
    // Light 2 is compared, not light 0, because it is the last to write the quad of instance 0.
    // The third vertex starts at byte 20 + 24 = 44 of the record.
    std::memcpy(fileThird, data.GetLight(2) + 20 + 2 * 12, 12);
    std::memcpy(fileFourth, data.GetLight(2) + 20 + 3 * 12, 12);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(first->m_corners[2][c], fileFourth[c]);
        EXPECT_EQ(first->m_corners[3][c], fileThird[c]);
    }
    EXPECT_EQ(first->m_corners[3][3], 1.0f);

    glows.Draw(kIdentity);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], first);
    EXPECT_EQ(drawn[2], first) << "lights share their instance";
}

// Counts or indexes the file cannot back are refused whole, with a message.
TEST_F(TrackGlowTest, FilesThatDoNotHoldWhatTheyClaimAreRefused) {
    // The good file is 4 + 2 * 20 + 4 + 132 = 180 bytes, and each copy gets a single change.
    const datakit::Bytes good = datakit::WriteLightGlowData(2, {{{1, 2, 3}, 1}});
    datakit::Bytes manyInstances = good, manyLights = good, badIndex = good, cut = good;
    // (180 - 8) / 20 leaves room for 8 instances, so 9 is the smallest count refused.
    manyInstances[0] = 9;
    // Byte 44 is the low byte of the light count; the 132 bytes after it hold one light, not two.
    manyLights[4 + 2 * 20] = 2;
    // Byte 48 starts the light's instance index; with two instances only 0 and 1 are valid.
    badIndex[8 + 2 * 20] = 2;
    // One byte less leaves 131 for the lights, and 131 / 132 is 0, so even the single light no
    // longer fits.
    cut.pop_back();
    const struct {
        const char* what;
        const datakit::Bytes* file;
        const char* message;
    } cases[] = {{"instances", &manyInstances, "glow instances do not fit"},
                 {"lights", &manyLights, "lights do not fit"},
                 {"index", &badIndex, "shows glow instance 2 of 2"},
                 {"cut", &cut, "lights do not fit"}};
    for (const auto& c : cases) {
        // Captured per case, so a message from one file cannot satisfy the check of another.
        testing::internal::CaptureStdout();
        const LightGlowData data = View(*c.file);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(data.instanceCount, 0u) << c.what;
        EXPECT_EQ(data.lightCount, 0u) << c.what;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // The unchanged file passes, so the refusals above come from the single changes.
    EXPECT_EQ(View(good).lightCount, 1u);
}

}  // namespace track_lightglow_test
