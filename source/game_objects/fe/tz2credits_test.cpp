/*
 * Tests the scroller by calling Step, OnIdle and the mouse handlers directly, so each expected
 * offset follows from a count of steps and not from real time. The fixture makes and destroys the
 * widget, and collects assertion boxes for the tests to inspect. Positions that depend on the font
 * are computed from GetLineSpacing.
 */
#include "source/game_objects/fe/tz2credits.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/text/textids.h"

namespace tz2credits_test {

class CreditsTest : public FEWidgetTest {
protected:
    void SetUp() override {
        FEWidgetTest::SetUp();
        // Answering each box with "ignore" lets a failed assertion return to the test, which then
        // reads the recorded text.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.title + ": " + box.text);
            return IDIGNORE;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        Win_SetMessageBoxHook(nullptr);
        // The widget is destroyed while the GUI of the base fixture still stands.
        if (credits) GUI_Destroy(credits);
        FEWidgetTest::TearDown();
    }
    TZ2Credits* Make(int height = 100, float delay = 0.0f) {
        credits = new TZ2Credits(nullptr);
        credits->mInitialDelay = delay;
        credits->SetBounds(GRect(0, 0, 200, height));
        credits->mLastCredit = TZ2Credits::kFirstCredit + 20;
        credits->mDelta = 1.0f;
        credits->mFFwd = 4.0f;
        credits->mRev = -2.0f;
        credits->Begin();
        return credits;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) credits->Step();
    }
    TZ2Credits* credits = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(CreditsTest, ScrollsThirtyStepsASecondAfterTheInitialDelay) {
    TZ2Credits* c = Make(100, 0.5f);
    EXPECT_NE(c->GetTimer(), 0u);
    EXPECT_EQ(c->GetSpeed(), 1.0f);
    // 0.5 s at 30 steps a second is 15 steps, none of which moves.
    Steps(15);  // the delay
    EXPECT_EQ(c->GetScroll(), 0);
    Steps(30);
    EXPECT_EQ(c->GetScroll(), 30);
    c->FastForward();
    Steps(1);
    EXPECT_EQ(c->GetScroll(), 34);
    c->NormalSpeed();
    Steps(1);
    EXPECT_EQ(c->GetScroll(), 35);
}

TEST_F(CreditsTest, ReverseStopsAtTheTopAndAPositiveReverseSpeedAsserts) {
    TZ2Credits* c = Make();
    c->SetScroll(5);
    c->Reverse();
    // At -2 a step the offset goes 5, 3, 1 and would reach -1, where it is held at 0.
    Steps(10);
    EXPECT_EQ(c->GetScroll(), 0);
    c->OnIdle(16);
    EXPECT_EQ(c->GetScroll(), 0);  // no wrap-around at the top
    EXPECT_TRUE(boxes.empty());

    c->mRev = 3.0f;
    c->Reverse();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Reverse speed is not -ve"), std::string::npos);
}

TEST_F(CreditsTest, TheLastLineLeavingTheTopStartsTheCreditsBelowTheBottom) {
    TZ2Credits* c = Make();
    const int spacing = c->GetLineSpacing();
    // The same sum as the widget's own count of visible lines, for the height of 100 that Make
    // uses.
    const int visible = 100 / spacing + 1;
    c->SetScroll(20 * spacing);
    c->OnIdle(16);
    EXPECT_EQ(c->GetScroll(), 20 * spacing);
    c->SetScroll(21 * spacing);
    c->OnIdle(16);
    EXPECT_EQ(c->GetScroll(), -(visible * spacing));
}

TEST_F(CreditsTest, ANoHeightFontStillScrollsAndWraps) {
    TZ2Credits* c = Make(0);
    c->SetFont(0xFFFFFFFFu);  // no such font: no height
    // The spacing is worked out only in OnBegin, so a changed font needs a second Begin.
    c->Begin();
    EXPECT_GE(c->GetLineSpacing(), 1);
    c->SetScroll(1000);
    c->OnIdle(16);
    EXPECT_LT(c->GetScroll(), 0);
}

TEST_F(CreditsTest, DraggingPausesUntilASecondAfterTheLastMoveAndReleaseResumesAtOnce) {
    TZ2Credits* c = Make();
    c->OnMouseIdle(0, 0x400000);
    EXPECT_TRUE(c->HasCapture());
    c->OnMouseMove(GPoint(0, 7), 0);
    EXPECT_EQ(c->GetScroll(), 7);
    c->OnMouseMove(GPoint(0, -20), 0);
    EXPECT_EQ(c->GetScroll(), 0);
    // The last move set a pause of 30 steps, so after 29 the offset still rests.
    Steps(29);
    EXPECT_EQ(c->GetScroll(), 0);
    // The first of these ends the pause and the second moves one pixel.
    Steps(2);
    EXPECT_EQ(c->GetScroll(), 1);
    c->OnMouseMove(GPoint(0, 5), 0);
    // The drag to 6 restarted the pause, so these five steps leave the offset alone.
    Steps(5);
    EXPECT_EQ(c->GetScroll(), 6);
    c->OnMouseUp(0, 0);
    EXPECT_FALSE(c->HasCapture());
    Steps(1);
    EXPECT_EQ(c->GetScroll(), 7);
}

TEST_F(CreditsTest, TitleLinesAreKnownByTheirTextIdNameAndLinesEndAtTheLastCredit) {
    TZ2Credits* c = Make();
    int title = -1, plain = -1;
    for (int line = 0; line < 20; ++line) {
        const bool named = std::string(kTextIdNames[TZ2Credits::kFirstCredit + line]).find("kTxttit") != std::string::npos;
        EXPECT_EQ(c->IsTitleLine(line), named) << line;
        (named ? title : plain) = line;
    }
    EXPECT_GE(title, 0);
    EXPECT_EQ(c->LineTextId(20), 0);
    EXPECT_EQ(c->LineTextId(-1), 0);
    c->mLastCredit = 0;
    EXPECT_EQ(c->LineTextId(0), 0);
    EXPECT_FALSE(c->IsTitleLine(title));
}

TEST_F(CreditsTest, TheLastCreditIsFoundByNameAndAnUnknownNameLeavesNoLines) {
    EXPECT_EQ(TZ2Credits::LastCreditFromName("kTxttit300"), int(TextIds::kTxttit300));
    testing::internal::CaptureStdout();
    EXPECT_EQ(TZ2Credits::LastCreditFromName("kNoSuchCredit"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Warning:  find mLastCreditID failed; < 0"), std::string::npos);
    TZ2Credits* c = Make();
    c->mLastCredit = 0;
    // 0 - 2082 is negative; callers of GetLineCount can't take it for a size.
    EXPECT_LT(c->GetLineCount(), 0);
}

}  // namespace tz2credits_test
