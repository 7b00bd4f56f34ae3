// The software reverb over the mixer's buffers: presets, routing, the idle counter and the
// programs it refuses.
#include "snd/sndreverb.h"

#include <cstring>
#include <vector>

#include "snd/sndmix.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndreverb.h"

namespace sndreverb_test {

using datakit::Bytes;
using datakit::ReverbPreset;
using datakit::ReverbProgram;

// input -> splitter -> gain 1.0 on output 1 and gain 2.0 on output 2.
ReverbPreset TwoOutputs() {
    ReverbPreset p;
    p.units = {{0, 0, {}}, {9, 0, {}}, {6, 1, {256}}, {6, 2, {512}}};
    p.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}};
    return p;
}
ReverbPreset OneOutput(uint16_t gain = 256) {
    ReverbPreset p;
    p.units = {{0, 0, {}}, {6, 1, {gain}}};
    p.connections = {{0, 1, 1, 1}};
    return p;
}

class SndReverbTest : public SndTest {
protected:
    Bytes program;

    void Mixer(uint8_t channels) {
        SNDMIX_INIT init{44100, 2, channels, 0, nullptr};
        ASSERT_EQ(SNDMIX_init(&init), 0);
    }
    void TearDown() override {
        SNDVRB_off();
        SNDMIX_shutdown();
        SndTest::TearDown();
    }
    int Load(const Bytes& p) {
        program = p;
        return SNDVRB_load(44100, program.data(), uint32_t(program.size()));
    }
    // One block: the send bus holds 1..n, the mix is cleared.
    static void Block(int32_t n) {
        for (int32_t i = 0; i < n; ++i) SNDMIX_sendbus()[i] = float(i + 1);
        for (int c = 0; c < SNDMIX_state.channels; ++c) std::memset(SNDMIX_state.mix[c], 0, SNDMIX_BLOCK * sizeof(float));
        SNDVRB_process(n);
    }
    static float Mix(int c, int i) { return SNDMIX_state.mix[c][i]; }
};

TEST_F(SndReverbTest, TheLargestPresetTheChannelsTakeIsRouted) {
    Mixer(6);
    ASSERT_EQ(Load(ReverbProgram({ReverbPreset{}, TwoOutputs()})), 0);
    EXPECT_EQ(SNDVRB_preset(), 2);
    EXPECT_EQ(SNDMIX_state.postmix, SNDVRB_process);
    EXPECT_EQ(SNDVRB_idle, SNDVRB_SLEEP);
    SNDVRB_idle = 0;  // a voice sent
    Block(64);
    for (int i = 0; i < 64; i += 21) {
        for (int c : {0, 1, 2}) EXPECT_EQ(Mix(c, i), float(i + 1)) << c;
        for (int c : {3, 4}) EXPECT_EQ(Mix(c, i), 2.0f * float(i + 1)) << c;
        EXPECT_EQ(Mix(5, i), 0.0f);
        EXPECT_EQ(SNDMIX_sendbus()[i], 0.0f);  // cleared for the next block
    }
    SNDVRB_off();
    EXPECT_EQ(SNDMIX_state.postmix, nullptr);
    SNDMIX_shutdown();

    Mixer(4);
    ASSERT_EQ(Load(ReverbProgram({OneOutput(), {}, {}, {}, {}, TwoOutputs()})), 0);
    EXPECT_EQ(SNDVRB_preset(), 1);
    SNDVRB_idle = 0;
    Block(16);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Mix(c, 3), 4.0f) << c;
}

TEST_F(SndReverbTest, RouteTable) {
    const int32_t cases[][4] = {
        // preset, channels, output, tap
        {1, 1, 1, 1}, {1, 2, 1, 1}, {2, 2, 2, 2}, {3, 4, 2, 0}, {3, 4, 3, 3}, {4, 4, 4, 4}, {3, 6, 1, 2},
        {3, 6, 2, 1}, {3, 6, 3, 4}, {4, 6, 2, 3}, {6, 6, 6, 6}, {5, 6, 6, 0}, {2, 3, 2, 3}, {5, 5, 5, 5},
        {1, 6, 2, 0}, {7, 6, 1, 0}, {1, 7, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SNDVRB_route(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

// After the last send the tail runs until the counter reaches 3000; then the step does nothing.
TEST_F(SndReverbTest, TheNetworkSleepsAfterThreeThousandQuietBlocks) {
    Mixer(2);
    ASSERT_EQ(Load(ReverbProgram({OneOutput()})), 0);
    Block(8);
    EXPECT_EQ(Mix(0, 0), 0.0f);  // asleep from the start
    EXPECT_EQ(SNDMIX_sendbus()[0], 1.0f);
    SNDVRB_idle = 0;
    int ran = 0;
    for (int b = 0; b < 3100; ++b) {
        Block(8);
        ran += Mix(0, 7) == 8.0f;
    }
    EXPECT_EQ(ran, SNDVRB_SLEEP - 1);
    EXPECT_EQ(SNDVRB_idle, SNDVRB_SLEEP);
}

TEST_F(SndReverbTest, ASecondConnectionToATakenInputIsLeftOut) {
    Mixer(2);
    ReverbPreset p;
    p.units = {{0, 0, {}}, {9, 0, {}}, {6, 1, {256}}, {6, 0, {768}}};
    p.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}, {3, 2, 1, 1}};
    ASSERT_EQ(Load(ReverbProgram({p})), 0);
    SNDVRB_idle = 0;
    Block(8);
    EXPECT_EQ(Mix(0, 5), 6.0f);
    EXPECT_EQ(Mix(1, 5), 6.0f);
}

TEST_F(SndReverbTest, ProgramsThatNameWhatTheyLackAreRefused) {
    Mixer(2);
    auto with = [](void (*edit)(ReverbPreset&), uint8_t version = 1) {
        ReverbPreset p = TwoOutputs();
        edit(p);
        return ReverbProgram({p}, version);
    };
    Bytes cut = ReverbProgram({TwoOutputs()});
    cut.resize(cut.size() - 1);
    Bytes manyUnits = ReverbProgram({TwoOutputs()});
    manyUnits[8] = 0x7F;
    const Bytes cases[] = {
        cut,
        Bytes(40, 0),
        manyUnits,
        ReverbProgram({}),  // no preset
        with([](ReverbPreset& p) { p.units[2].type = 10; }),
        with([](ReverbPreset& p) { p.units[2].output = 7; }),
        with([](ReverbPreset& p) { p.units[1].output = 0x71; }, 11),  // splitter nibble past the taps
        with([](ReverbPreset& p) { p.connections[1].to = 4; }),
        with([](ReverbPreset& p) { p.connections[0].from = 0xFFFFFFFF; }),
        with([](ReverbPreset& p) { p.connections.push_back({3, 1, 1, 2}); }),  // a loop back to the splitter
        with([](ReverbPreset& p) { p.connections.push_back({0, 2, 1, 2}); }),  // the input's output twice
        with([](ReverbPreset& p) { p.connections.push_back({2, 3, 2, 2}); }),  // a gain has no second output
        with([](ReverbPreset& p) { p.units.resize(SNDVRB_MAXUNITS + 1, {6, 0, {256}}); }),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Load(cases[i]), -1) << i;
        EXPECT_EQ(SNDVRB_preset(), 0) << i;
        EXPECT_EQ(SNDMIX_state.postmix, nullptr) << i;
    }
    EXPECT_EQ(SNDVRB_load(44100, nullptr, 100), -1);
    // A splitter routing two outputs is fine from version 11 on.
    EXPECT_EQ(Load(with([](ReverbPreset& p) { p.units[1].output = 0x21; }, 11)), 0);
}

}  // namespace sndreverb_test
