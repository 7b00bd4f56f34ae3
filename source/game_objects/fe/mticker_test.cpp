/*
 * Steps a ticker by hand and checks its two queues between steps. Add queues a message and returns
 * its id, Pass credits timer time and then runs one idle pass, and the tests read the pending and
 * active queues to see which message started, moved or left. The pass that starts a message only
 * places it and later passes move it, so expected positions count from the pass after. The loops
 * that wait for a message to enter or leave are capped, so a ticker that stands still fails a
 * check instead of hanging the run.
 */
#include "source/game_objects/fe/mticker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/serial/serial.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/led/ledsign.h"
#include "source/utilities/system_init/argmanager.h"

namespace mticker_test {

// A 200 x 24 ticker with the constructor's settings, run at 2 ticks per idle pass with the 30 Hz
// timer crediting scrolling time as the game does. The recording context measures 8 units a
// character and 12 a line.
class MTickerTest : public FEWidgetTest {
protected:
    void SetUp() override {
        FEWidgetTest::SetUp();
        ticker = new MTicker;
        ticker->SetBounds(GRect(0, 0, 200, 24));
    }
    void TearDown() override {
        delete ticker;
        FEWidgetTest::TearDown();
    }
    // One idle pass of the given ticks; the timer fires every fourth tick.
    void Pass(int ticks = 2) {
        // The clock runs on between passes, so the timer keeps its rate whatever the pass length:
        // at 2 ticks it fires in every second pass, at 3 ticks in the passes that reach 4, 8 and
        // 12. The time is credited before OnIdle, which spends it.
        for (int t = 0; t < ticks; ++t)
            if (++clock % 4 == 0) ticker->OnTimer(ticker->GetTimer());
        ticker->OnIdle(uint32_t(ticks));
    }
    uint32_t Add(const char* text, uint32_t style, bool priority = false, float seconds = 100.0f) {
        return ticker->AddMessage(GUIStr(text), style, GColor(0xFFFFFFFFu), 0, seconds, priority);
    }
    // HasMessage also finds pending messages, so telling whether one is on the ticker needs this
    // scan of the active queue.
    bool IsActive(uint32_t id) const {
        for (uint32_t i = 0; i < ticker->GetActiveCount(); ++i)
            if (ticker->GetActive(i)->mId == id) return true;
        return false;
    }

    MTicker* ticker = nullptr;
    int clock = 0;
};

TEST_F(MTickerTest, TenTimedMessagesFillItAndOnlyAPriorityOneGetsPastThat) {
    const uint32_t looping = Add("looping", MTS_LOOP);
    for (int i = 0; i < 10; ++i) EXPECT_NE(Add("timed", 0), 0u) << "looping messages do not count: " << i;
    EXPECT_TRUE(ticker->IsFull());
    EXPECT_EQ(Add("eleventh", 0), 0u);
    // Looping messages do not count towards the limit, yet once the timed ones reach it a looping
    // one is refused as well.
    EXPECT_EQ(Add("looping too", MTS_LOOP), 0u);
    const uint32_t urgent = Add("urgent", 0, true);
    ASSERT_NE(urgent, 0u);
    EXPECT_TRUE(ticker->HasMessage(urgent));
    Pass();
    ASSERT_EQ(ticker->GetActiveCount(), 1u);
    EXPECT_EQ(ticker->GetActive(0)->mId, urgent) << "shown first";

    ticker->Clear();
    EXPECT_FALSE(ticker->HasMessage(urgent));
    EXPECT_FALSE(ticker->HasMessage(looping));
    EXPECT_FALSE(ticker->IsFull());
}

TEST_F(MTickerTest, ATimedMessageAddedBehindLoopingOnesStartsFirst) {
    const uint32_t first = Add("loop one", MTS_LOOP);
    Add("loop two", MTS_LOOP);
    const uint32_t timed = Add("timed", 0);
    Pass();
    ASSERT_EQ(ticker->GetActiveCount(), 1u);
    EXPECT_EQ(ticker->GetActive(0)->mId, timed);
    EXPECT_EQ(ticker->GetPending(0)->mId, first) << "the looping ones keep their order";
}

TEST_F(MTickerTest, MessagesFollowAtTheSpacingAndOnlyActiveOnesAge) {
    const uint32_t a = Add("abc", 0);  // 24 units wide
    const uint32_t b = Add("def", 0);
    Pass();
    ASSERT_TRUE(IsActive(a));
    // The pointer stays good through the loop below: the message would have to travel 200 + 24
    // units to leave, and the next one enters long before that.
    const MTickerMessage* first = ticker->GetActive(0);
    EXPECT_EQ(first->mPosition.y, (24 - 12) / 2);
    int passes = 1;
    while (!IsActive(b) && passes < 500) {
        EXPECT_EQ(ticker->GetPending(0)->mElapsed, 0) << "pending messages do not age";
        Pass();
        ++passes;
    }
    // One unit a pass at 2 ticks; b may follow once a is 60 + 24 in.
    EXPECT_EQ(first->mPosition.x, 60 + 24);
    // The age equals the distance because both advance by one in a pass here, starting from the
    // pass after the one that placed the message.
    EXPECT_EQ(first->mElapsed, 60 + 24);
}

TEST_F(MTickerTest, AStallingMessageHoldsTheNextUntilItsStopHasLastedFiveSeconds) {
    const uint32_t stall = Add("stop", MTS_STALL);  // 32 units wide: centred at x = 116
    const uint32_t next = Add("next", 0);
    Pass();
    const MTickerMessage* stalling = ticker->GetActive(0);
    ASSERT_EQ(stalling->mId, stall);
    int32_t stallBefore = 0;
    for (int pass = 0; pass < 2000 && !IsActive(next); ++pass) {
        // Read before the pass, so when the loop ends this holds the count from just before the
        // pass that let the next message in: 599 here, against 600 after it.
        stallBefore = stalling->mStall;
        if (stallBefore > 0) {
            EXPECT_EQ(stalling->mPosition.x, 116) << "stopped at the centre";
        }
        Pass();
    }
    ASSERT_TRUE(IsActive(next));
    EXPECT_EQ(GUI_SecondsToTicks(5.0f), 600);
    EXPECT_EQ(stallBefore, 599);
    EXPECT_EQ(stalling->mStall, 600);
    EXPECT_EQ(stalling->mPosition.x, 117) << "the stop's last step moves it on";
}

TEST_F(MTickerTest, DropAndFadeEffectsWaitForAnEmptyTickerAndHoldItUntilGone) {
    const struct {
        uint32_t style;
        const char* what;
    } cases[] = {
        {MTS_STALL | MTS_DROPIN, "drop-in"},
        {MTS_STALL | MTS_FADEIN, "fade-in"},
    };
    for (const auto& c : cases) {
        // The messages of the previous case have not expired, so they would go back to the queue
        // and start ahead of this case's pair.
        ticker->Clear();
        const uint32_t plain = Add("plain", 0);
        const uint32_t effect = Add("effect", c.style);
        Pass();
        ASSERT_TRUE(IsActive(plain)) << c.what;
        int pass = 0;
        while (IsActive(plain) && pass++ < 1000) {
            EXPECT_FALSE(IsActive(effect)) << c.what;
            Pass();
        }
        // The pass that removes the plain message does not start the next one, so one more is
        // needed. A start does not move the message either, which is why the exact starting values
        // can be checked: 6 characters are 48 units wide, so centred means x = 100 + 24, and one
        // line of 12 above the top is y = -12.
        Pass();
        ASSERT_TRUE(IsActive(effect)) << c.what << ": starts once the ticker is empty";
        const MTickerMessage* m = ticker->GetActive(0);
        EXPECT_EQ(m->mPosition.x, 100 + 24) << c.what << ": centred";
        if (c.style & MTS_DROPIN) {
            EXPECT_EQ(m->mPosition.y, -12) << "above the ticker";
        }
        if (c.style & MTS_FADEIN) {
            EXPECT_EQ(m->mColor.GetAlpha(), 1) << "invisible";
        }
        Pass();
        if (c.style & MTS_DROPIN) {
            EXPECT_EQ(m->mPosition.y, -11) << "one unit a pass";
        }
        if (c.style & MTS_FADEIN) {
            EXPECT_EQ(m->mColor.GetAlpha(), 2) << "the step a pass";
        }
    }

    // A drop-out holds the next message until it has fallen out; then it goes.
    ticker->Clear();
    const uint32_t drop = Add("drop", MTS_STALL | MTS_DROPOUT, false);
    const uint32_t after = Add("after", 0);
    Pass();
    for (int pass = 0; pass < 2000 && IsActive(drop); ++pass) {
        EXPECT_FALSE(IsActive(after));
        Pass();
    }
    EXPECT_FALSE(IsActive(drop));
    EXPECT_TRUE(ticker->HasMessage(drop)) << "not expired: back in the queue";
    // The dropped message went back behind the one already waiting, so the waiting one starts now.
    Pass();
    EXPECT_TRUE(IsActive(after));
}

TEST_F(MTickerTest, LoopingMessagesComeBackAndEndMessageRetiresOneWhenItIsOldest) {
    const uint32_t loop = Add("loop", MTS_LOOP);
    Pass();
    ASSERT_TRUE(IsActive(loop));
    int pass = 0;
    while (IsActive(loop) && pass++ < 1000) Pass();
    EXPECT_TRUE(ticker->HasMessage(loop)) << "back in the queue after leaving";
    Pass();
    ASSERT_TRUE(IsActive(loop));
    EXPECT_EQ(ticker->GetActive(0)->mPosition.x, 0) << "started again at the right edge";

    // EndMessage only changes the message; the next pass removes it. Without the loop bit it is
    // deleted then and not queued again, unlike on its first way out.
    ticker->EndMessage(loop);
    EXPECT_FALSE(ticker->GetActive(0)->Has(MTS_LOOP));
    Pass();
    EXPECT_FALSE(ticker->HasMessage(loop)) << "expired: removed though still visible";
}

TEST_F(MTickerTest, TheStepNeverFallsToZeroWhileScrollingTimeIsOwed) {
    const struct {
        float speed;
        int ticks;
        int32_t step;
    } cases[] = {
        {1.0f, 2, 1}, {1.0f, 3, 1}, {1.0f, 8, 1}, {0.0f, 4, 1}, {4.0f, 2, 2}, {4.0f, 8, 2}, {6.0f, 2, 3},
    };
    for (const auto& c : cases) {
        ticker->mSpeed = c.speed;
        // There are 120 ticks in a second. A speed of 6 gives a step of 3 and a speed of 4 a step
        // of 2, while 0 still gives 1, the least step.
        EXPECT_EQ(ticker->StepFor(float(c.ticks) / 120.0f), c.step) << c.speed << " " << c.ticks;
    }

    // At 40 frames a second the ticker still moves.
    ticker->mSpeed = 1.0f;
    Add("slow frames", 0);
    // Three ticks are one frame at 40 a second. This pass places the message at 0, and the ten
    // below move it one unit each, to 10.
    Pass(3);
    const MTickerMessage* m = ticker->GetActive(0);
    ASSERT_NE(m, nullptr);
    for (int pass = 0; pass < 10; ++pass) Pass(3);
    EXPECT_EQ(m->mPosition.x, 10);
}

TEST_F(MTickerTest, LayoutKeysMissingReadZeroAndALimitOfZeroRefusesOrdinaryMessages) {
    MapFile file;
    // The file is empty, so loading replaces the constructor's 10, 60 and 1.0 with zeros instead
    // of keeping them.
    ticker->LoadMembers(&file);
    EXPECT_EQ(ticker->mMaxMessages, 0);
    EXPECT_EQ(ticker->mSpacing, 0);
    EXPECT_EQ(ticker->mSpeed, 0.0f);
    // With a limit of 0, no timed messages already count as full, so an ordinary message is
    // refused even on an empty ticker.
    EXPECT_EQ(Add("ordinary", 0), 0u);
    EXPECT_NE(Add("urgent", 0, true), 0u);

    file.values = {{"MTicker.mMaxMessages", "3"}, {"MTicker.mSpacing", "40"}, {"MTicker.mSpeed", "1.5"}};
    ticker->LoadMembers(&file);
    EXPECT_EQ(ticker->mMaxMessages, 3);
    EXPECT_EQ(ticker->mSpacing, 40);
    EXPECT_EQ(ticker->mSpeed, 1.5f);
    MapFile saved;
    ticker->SaveMembers(&saved);
    EXPECT_EQ(saved.values["MTicker.mSpeed"], "1.50");
    EXPECT_EQ(saved.values["MTicker.mMaxMessages"], "3");
}

TEST_F(MTickerTest, DrawingClipsToTheTickerAndHidesFlashingTextInTheFirstHalfSecond) {
    ticker->SetBounds(GRect(20, 400, 200, 24));
    Add("flash", MTS_FLASH | MTS_LOOP);
    Pass();
    dc->logClips = true;
    auto drawn = [&]() {
        dc->calls.clear();
        ticker->Render(dc, 0);
        std::string texts;
        // Only clip and text calls are kept, in the order made, so the search below also proves
        // that the clip is pushed directly before the text.
        for (const std::string& call : dc->calls)
            if (call.rfind("DrawText", 0) == 0 || call.rfind("PushClip", 0) == 0) texts += call + ";";
        return texts;
    };
    // The platform timer starts at a whole second: the first half hides it.
    const int32_t into = TIMER_ticks() % 120;
    // Lands 10 ticks into the next second: with 30 ticks gone, it advances 100. The 60 ticks added
    // later reach tick 70, in the half where the text shows.
    Tick(120 - into + 10);
    EXPECT_EQ(drawn().find("DrawText"), std::string::npos);
    Tick(60);
    const std::string shown = drawn();
    // The message has only been placed, so its text starts at the right edge, 20 + 200 = 220, and
    // is centred in height at 400 + (24 - 12) / 2 = 406.
    EXPECT_NE(shown.find("PushClip 20,400,200,24;DrawText flash 220,406 ffffffff 0;"), std::string::npos) << shown;
}

// Keeps the text frames the sign was sent, as "label:text".
class SignRecorder : public SerialTap {
public:
    SignRecorder() { Serial_SetTap(this); }
    ~SignRecorder() override { Serial_SetTap(nullptr); }
    void Written(const void* bytes, size_t count) override {
        const std::string frame(static_cast<const char*>(bytes), count);
        // A ticker text: "A", the label, the rolling mode and red, then the text.
        const std::string head = std::string("\x02" "A");
        const size_t at = frame.find(head);
        if (at == std::string::npos) return;
        // Skips the two bytes of the head and drops the frame's last byte, so the body starts with
        // the label.
        std::string body = frame.substr(at + 2, frame.size() - at - 3);
        // The literal is split because a hex escape takes in every hex digit after it: joined, the
        // 1 would become part of the escape. The A in the head is split off for the same reason.
        const std::string style("\x1b a\x1c" "1");
        if (body.size() > 1 && body.compare(1, style.size(), style) == 0) texts.push_back(body.substr(0, 1) + ":" + body.substr(1 + style.size()));
    }
    void Flushed() override {}
    std::vector<std::string> texts;
};

TEST_F(MTickerTest, WithTheSignTheFirstTenMessagesFillItsFilesAndTheEleventhWaits) {
    ArgManager::SetFlag(ARG_USELED, 1);
    SignRecorder sign;
    ticker->InitLEDSign();
    ASSERT_TRUE(gLEDSign.IsOpen());
    // Raised above the default of 10, or the eleventh timed message would be refused before the
    // sign's slots mattered.
    ticker->mMaxMessages = 20;
    for (int i = 0; i < 11; ++i) Add(i == 0 ? "A MESSAGE LONGER THAN TWENTY-SIX CHARACTERS" : "short", 0);
    ASSERT_EQ(sign.texts.size(), 10u);
    EXPECT_EQ(sign.texts[0], "B:A MESSAGE LONGER THAN TWEN");
    EXPECT_EQ(sign.texts[9], "K:short");
    EXPECT_EQ(ticker->GetPendingCount(), 11u) << "the eleventh still reaches the ticker";

    // Preparing the sign again frees the slots although the eleven messages are still queued, so
    // the next one added is written to B again.
    ticker->InitLEDSign();
    sign.texts.clear();
    Add("again", 0);
    EXPECT_EQ(sign.texts, std::vector<std::string>{"B:again"});
    gLEDSign.Close();
    ArgManager::SetFlag(ARG_USELED, 0);
}

TEST_F(MTickerTest, TheLayoutEditorSeesOneSamplePerEffect) {
    delete ticker;
    ticker = new MTicker;
    // Edit mode has to be on before Begin, which is where the samples are queued.
    ticker->SetEditMode(true);
    ticker->Begin();
    ASSERT_EQ(ticker->GetPendingCount(), 9u);
    EXPECT_TRUE(ticker->GetPending(0)->mText.Equals("TIMED PRIORITY MESSAGE"));
    EXPECT_TRUE(ticker->GetPending(1)->mText.Equals("(Color cycle text)"));
    // 0x99 is MTS_LOOP, MTS_STALL, MTS_DROPOUT and MTS_DROPIN: 0x1 + 0x8 + 0x10 + 0x80.
    EXPECT_EQ(ticker->GetPending(7)->mStyle, 0x99u);
    ticker->End();
}

}  // namespace mticker_test
