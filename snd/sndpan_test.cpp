/*
 * Checks the pan tables for each speaker mode, the gains read from them and the fixed pan curve.
 * Table tests choose a speaker mode, build, then read bytes back, in that order, since changing
 * the mode does not touch tables already built. The curve test needs no tables.
 */
#include "snd/sndpan.h"

#include <cmath>

#include "snd/testsupport.h"

namespace sndpan_test {

class SndPanTest : public SndTest {
protected:
    // Tables and speaker mode are global and would leak into the next test, so both are reset
    // before the base fixture shuts down.
    void TearDown() override {
        SNDI_freepantables();
        SNDI_setspeakermode(1);
        SndTest::TearDown();
    }
    // Needs built tables and a speaker of the current layout, as the row pointer is not checked.
    static int Gain(int32_t speaker, int32_t step) { return SNDI_pantable(speaker)[step]; }
};

TEST_F(SndPanTest, TablesPerLayout) {
    struct Case {
        int32_t mode;
        int32_t step;
        std::vector<int> gains;
    } cases[] = {
        {1, 0, {180, 180}},           {1, 64, {255, 0}},           {1, 192, {0, 255}},
        {2, 32, {255, 0, 0, 0}},      {2, 0, {180, 0, 0, 180}},    {2, 64, {180, 180, 0, 0}},
        {3, 0, {255, 0, 0, 0, 0}},    {3, 240, {180, 0, 0, 0, 180}}, {3, 32, {0, 255, 0, 0, 0}},
        {0, 77, {127}},
    };
    for (const Case& c : cases) {
        SNDI_setspeakermode(c.mode);
        ASSERT_EQ(SNDI_buildpantables(), 0);
        for (size_t s = 0; s < c.gains.size(); ++s)
            EXPECT_EQ(Gain(int32_t(s), c.step), c.gains[s]) << "mode " << c.mode << " step " << c.step << " speaker " << s;
    }
}

TEST_F(SndPanTest, ConstantPowerAndSpeakerGains) {
    for (int32_t mode : {1, 2, 3}) {
        SNDI_setspeakermode(mode);
        SNDI_buildpantables();
        const float* angles;
        int32_t n = SNDI_speakers(&angles);
        for (int32_t j = 0; j < 256; ++j) {
            float power = 0.0f;
            for (int32_t s = 0; s < n; ++s) power += float(Gain(s, j) * Gain(s, j));
            // Bytes lose a little in rounding: two gains of 180 give 254.6, not 255.
            EXPECT_NEAR(std::sqrt(power), 255.0f, 1.5f) << mode << " " << j;
        }
    }
    // Filled with 9 so that the zero expected in the sixth gain must have been written. The tables
    // are still those of mode 3, the last one built.
    float gains[6] = {9, 9, 9, 9, 9, 9};
    SNDI_speakergains(240 << 8, gains);
    EXPECT_FLOAT_EQ(gains[0], 180.0f / 255.0f);
    EXPECT_FLOAT_EQ(gains[4], 180.0f / 255.0f);
    EXPECT_EQ(gains[5], 0.0f);  // LFE
    int32_t blocks = SNDI_heap()->count;
    SNDI_freepantables();
    // This count rises when the table block is given back. TearDown then frees once more, with no
    // tables left.
    EXPECT_EQ(SNDI_heap()->count, blocks + 1);
}

TEST(SndPanCurve, EntriesFollowAQuarterSine) {
    const int32_t index[] = {0, 1, 32, 63, 64, 65, 96, 126, 127};
    const int16_t value[] = {-16384, -16377, -11579, -401, 0, 408, 11723, 16377, 16383};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(SNDI_pancurve(index[k]), value[k]) << index[k];
    for (int i = 0; i < 128; ++i) {
        // The halves differ in scale: 64 steps down to -16384, 63 steps up to 16383. Entry 32
        // computes to about -11585 against the stored -11579, inside the tolerance of 7.
        double s = i < 64 ? 16384.0 * std::sin((i - 64) / 64.0 * M_PI / 2) : 16383.0 * std::sin((i - 64) / 63.0 * M_PI / 2);
        EXPECT_LE(std::fabs(SNDI_pancurve(i) - s), 7.0) << i;
    }
    EXPECT_FLOAT_EQ(SNDI_angledegrees(16384), 90.0f);
}

}  // namespace sndpan_test
