#include "snd/sndstretch.h"

#include <vector>

#include "snd/sndstrm.h"
#include "snd/testsupport.h"

namespace sndstretch_test {

// L = 200, every marker 0 (d = 100), over `samples` marked samples.
std::vector<uint8_t> Markers(int32_t samples) {
    std::vector<uint8_t> t(6 + samples / 200 + 2, 0);
    t[1] = 100;
    t[2] = uint8_t(samples >> 24);
    t[3] = uint8_t(samples >> 16);
    t[4] = uint8_t(samples >> 8);
    t[5] = uint8_t(samples);
    return t;
}

struct Stretcher {
    std::vector<uint8_t> markers;
    SNDUNIT_STRETCH st{};
    RampSource src;
    std::vector<float> in = std::vector<float>(4096), out = std::vector<float>(4096);

    Stretcher(int32_t samples, float factor) : markers(Markers(samples)) {
        SNDUNIT_stretchopen(&st.unit, markers.data(), -1);
        SNDUNIT_stretchset(&st.unit, int32_t(factor * 4096.0f));
        st.unit.source = &src.unit;
    }
    std::vector<float> Pull(int32_t count, int32_t* answer = nullptr) {
        int32_t r = st.unit.process(&st.unit, count, in.data(), out.data(), 0);
        if (answer) *answer = r;
        return std::vector<float>(out.begin(), out.begin() + count);
    }
};

TEST(SndStretch, Decisions) {
    struct Case {
        float factor;
        std::vector<int32_t> d;
        std::vector<float> error;
    } cases[] = {
        {1.0f, {0, 0, 0}, {0, 0, 0}},
        {2.0f, {100, 100, 100}, {-100, -200, -300}},
        {1.5f, {100, 100, 100}, {0, 0, 0}},
        {1.25f, {100, 0, 100, 0}, {50, 0, 50, 0}},
        {0.5f, {-100, -100}, {100, 200}},  // a drop of L / 2 cannot reach 0.5 either
    };
    for (const Case& c : cases) {
        Stretcher s(4000, c.factor);
        for (size_t i = 0; i < c.d.size(); ++i) {
            const uint8_t* before = s.st.marker;
            EXPECT_EQ(SNDUNIT_stretchdecide(&s.st), c.d[i]) << c.factor << " " << i;
            EXPECT_EQ(s.st.error, c.error[i]) << c.factor << " " << i;
            EXPECT_EQ(s.st.marker - before, c.d[i] < 0 ? 2 : 1);
        }
    }
    Stretcher s(4000, 0.1f);
    EXPECT_EQ(s.st.factor, 0.5f);
    SNDUNIT_stretchset(&s.st.unit, 4096 * 3);
    EXPECT_EQ(s.st.factor, 2.0f);
}

TEST(SndStretch, FactorOneIsTheInput) {
    Stretcher s(2000, 1.0f);
    float expect = 0.0f;
    for (int call = 0; call < 10; ++call) {
        for (float v : s.Pull(200)) ASSERT_EQ(v, expect++) << call;
    }
}

// Pulls blocks until the marked region is used up; returns the samples made from it. The source
// starts at 1, so zeros are filler; the last block may end with samples passed through.
int32_t OutputOfRegion(Stretcher& s) {
    s.src.next = 1.0f;
    int32_t made = 0;
    while (s.st.remaining > 0 || s.st.ready > 0)
        for (float v : s.Pull(64)) made += v != 0.0f;
    EXPECT_GE(s.src.given, 2000);
    return made - (s.src.given - 2000);
}

TEST(SndStretch, LengthsFollowTheFactor) {
    Stretcher twice(2000, 2.0f);
    // Nine repeats (the last segment has no successor to fade into and passes).
    EXPECT_EQ(OutputOfRegion(twice), 9 * 300 + 200);
    EXPECT_EQ(twice.st.error, -900.0f);

    Stretcher half(2000, 0.5f);
    EXPECT_EQ(SNDUNIT_stretchneed(&half.st, 300), 400);
    half.Pull(300);
    EXPECT_EQ(half.src.given, 400);
    EXPECT_EQ(half.st.marker, half.markers.data() + 8);
}

TEST(SndStretch, RepeatCarriesTheNextSegment) {
    Stretcher s(2000, 1.5f);
    std::vector<float> a = s.Pull(300);
    EXPECT_EQ(s.st.carry, 200);
    EXPECT_EQ(s.src.given, 400);
    // A[0..99], then the fade from A[100] back to A[199].
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[99], 99.0f);
    EXPECT_EQ(a[100], 100.0f);
    EXPECT_NEAR(a[299], 199.0f, 1.0f);
    EXPECT_EQ(s.st.saved[0], 200.0f);
    // The next call starts from the saved segment and needs 200 less.
    EXPECT_EQ(SNDUNIT_stretchneed(&s.st, 300), 400 - 200);
}

TEST(SndStretch, ShortRegionIsCopiedAndUsedUpRegionPassesThrough) {
    Stretcher s(150, 2.0f);
    std::vector<float> a = s.Pull(100);
    for (int j = 0; j < 100; ++j) ASSERT_EQ(a[j], float(j));
    a = s.Pull(100);
    for (int j = 0; j < 50; ++j) ASSERT_EQ(a[j], float(100 + j));
    EXPECT_EQ(a[50], 0.0f);  // the rest of the block after the region
    EXPECT_EQ(s.st.remaining, 0);
    s.src.next = 1000.0f;
    a = s.Pull(8);
    EXPECT_EQ(a[0], 1000.0f);
    EXPECT_EQ(a[7], 1007.0f);
}

TEST(SndStretch, StarvedFeederWaits) {
    TestFeeder feeder(3);
    SNDI_feederbind(3, 9);
    std::vector<uint8_t> markers = Markers(2000);
    SNDUNIT_STRETCH st{};
    SNDUNIT_stretchopen(&st.unit, markers.data(), 9);
    EXPECT_EQ(st.feeder, 3);
    RampSource src;
    st.unit.source = &src.unit;
    std::vector<float> in(1024), out(1024);
    EXPECT_EQ(st.unit.process(&st.unit, 256, in.data(), out.data(), 0), 0);
    EXPECT_EQ(src.calls, 0);
    EXPECT_EQ(st.remaining, 2000);
}

}  // namespace sndstretch_test
