/*
 * Steps animation controllers through hand-driven simulation ticks and checks how channel times
 * advance, wrap and reach the anims. LengthAnim supplies a fixed length and logs its evaluations,
 * so the expected times follow from rate times ticks. The fixture resets the shared clock and the
 * recorded assert expression before a test, and its message box hook answers IDIGNORE so that a
 * failed assert can be read back through Asserted() while the test goes on.
 */
#include "source/game_objects/actors/ssanimationcontroller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/vexl/anim/fnanim.h"
#include "port/win/win.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

namespace ssanimationcontroller_test {

// An anim of a given length that records what it was evaluated at.
class LengthAnim : public VexlAnim::FnAnim {
public:
    explicit LengthAnim(float length) : mLength(length) {}
    bool GetLength(float* out) override {
        *out = mLength;
        return true;
    }
    // Nothing is written through out, so the tests can pass the address of a plain int and compare
    // the pointer alone.
    void Eval(float prev, float time, void* out) override {
        calls.push_back({prev, time});
        lastOut = out;
    }
    float mLength;
    std::vector<std::pair<float, float>> calls;
    void* lastOut = nullptr;
};

class ControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        SimClock::Get().Reset();
        Win_SetMessageBoxHook([](const MsgBoxInfo&) { return IDIGNORE; });
        // A leftover expression from an earlier test would otherwise be reported by Asserted().
        gAssertExpression = nullptr;
    }
    void TearDown() override { Win_SetMessageBoxHook(nullptr); }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
    static std::string Asserted() { return gAssertExpression ? gAssertExpression : ""; }
};

TEST_F(ControllerTest, ChannelsRunToTheirLengthAndWrapStrictlyPastIt) {
    LengthAnim anim(10.0f);
    SSAnimationController c;
    EXPECT_TRUE(c.IsPaused());
    EXPECT_TRUE(c.IsLooping());
    ASSERT_TRUE(c.AllocateChannels("test channels", 2, CLASS_CHARACTER));
    // Channel 1 has not been set, so this is the rate that allocation itself leaves behind.
    EXPECT_FLOAT_EQ(c.GetChannelRate(1), 0.33333f);
    c.SetChannel(0, &anim, 0.5f, 0.0f);
    EXPECT_EQ(c.GetChannelLength(0), 10.0f);

    // Paused: ticks pass unseen.
    Ticks(3);
    EXPECT_FALSE(c.Update());
    EXPECT_EQ(c.GetDeltaTicks(), 0);
    c.Resume();
    EXPECT_FALSE(c.Update());  // no tick since the resume: no jump over the paused time
    EXPECT_EQ(c.GetChannelTime(0), 0.0f);

    // 20 ticks at rate 0.5 give 10.0, the full length. One more tick would reach 10.5, and the
    // wrap then lands on 0.0 rather than carrying over the extra 0.5, with 10.0 kept as the
    // previous time.
    Ticks(20);
    EXPECT_FALSE(c.Update());
    EXPECT_EQ(c.GetDeltaTicks(), 20);
    EXPECT_EQ(c.GetChannelTime(0), 10.0f);  // exactly the length: no wrap
    Ticks(1);
    EXPECT_TRUE(c.Update());
    EXPECT_TRUE(c.HasWrapped());
    EXPECT_EQ(c.GetChannelTime(0), 0.0f);
    EXPECT_EQ(c.GetChannelPrevious(0), 10.0f);

    // No tick: the wrap flag stays as it was.
    EXPECT_FALSE(c.Update());
    EXPECT_TRUE(c.HasWrapped());

    // Evaluation forms: previous to time, previous twice, and a given time twice.
    int out = 0;
    // From 4.0, two ticks at 0.5 lead to 5.0, which gives the pair (4, 5) expected below.
    c.SetChannelTime(0, 4.0f);
    Ticks(2);
    c.Update();
    c.EvaluateChannel(0, &out);
    c.EvaluateChannelPrevious(0, &out);
    SSAnimationController::EvaluateChannelAt(c.GetChannel(0), &out, 7.0f);
    ASSERT_EQ(anim.calls.size(), 3u);
    EXPECT_EQ(anim.calls[0], std::make_pair(4.0f, 5.0f));
    EXPECT_EQ(anim.calls[1], std::make_pair(4.0f, 4.0f));
    EXPECT_EQ(anim.calls[2], std::make_pair(7.0f, 7.0f));
    EXPECT_EQ(anim.lastOut, &out);

    c.PauseAtStart();
    EXPECT_TRUE(c.IsPaused());
    EXPECT_EQ(c.GetChannelTime(0), 0.0f);
    EXPECT_EQ(c.GetChannelPrevious(0), 0.0f);
}

TEST_F(ControllerTest, EmptyChannelsStayPutAndMisuseAsserts) {
    SSAnimationController c;
    ASSERT_TRUE(c.AllocateChannels("test channels", 3, CLASS_CHARACTER));
    EXPECT_FALSE(c.AllocateChannels("again", 3, CLASS_CHARACTER));
    EXPECT_EQ(Asserted(), "!m_animChannelArray");
    EXPECT_EQ(c.GetNumChannels(), 3);

    LengthAnim anim(5.0f), events(1.0f);
    // Three ticks at rate 1 pass the 1.0 length of events itself, yet no wrap follows because the
    // 5.0 of anim is the limit.
    c.SetChannelWithLength(1, &events, &anim, 1.0f, 0.0f);
    EXPECT_EQ(c.GetChannelLength(1), 5.0f);  // the event channel runs as long as the pose
    c.Resume();
    Ticks(3);
    EXPECT_FALSE(c.Update());
    EXPECT_EQ(c.GetChannelTime(0), 0.0f);  // no anim: never advances
    EXPECT_EQ(c.GetChannelTime(1), 3.0f);
    int out = 0;
    c.EvaluateAll(&out);
    EXPECT_EQ(events.calls.size(), 1u);
    EXPECT_TRUE(anim.calls.empty());

    gAssertExpression = nullptr;
    // Taking the anim away asserts, but with the assert ignored the call still goes through and
    // the length drops to 0.
    c.SetChannel(1, nullptr, 1.0f, 0.0f);
    EXPECT_EQ(Asserted(), "anim || !c->anim");
    EXPECT_EQ(c.GetChannelLength(1), 0.0f);

    SSAnimationController unnamed;
    gAssertExpression = nullptr;
    unnamed.AllocateChannels(nullptr, 1, CLASS_CHARACTER);
    EXPECT_EQ(Asserted(), "comment");
}

}  // namespace ssanimationcontroller_test
