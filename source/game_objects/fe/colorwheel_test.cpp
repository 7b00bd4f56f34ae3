/*
 * Drives a wheel built by hand, with its swatches and buttons as named children, and checks what
 * it paints, selects and announces. The fixture builds a new tree for each test and counts
 * WEVENT_ACCEPT through a hook. Swatches turns the painted state into one string, so that a test
 * can compare colours and visibility together.
 */
#include "source/game_objects/fe/colorwheel.h"

#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/typewriter.h"

namespace colorwheel_test {

enum { KEY_UP = 0xC8, KEY_DOWN = 0xD0 };

const GColor kRed(0xFFFF0000u), kGreen(0xFF00FF00u), kBlue(0xFF0000FFu);

int gAccepted;
uint32_t CountAccept(GUI*, int, int, int) {
    ++gAccepted;
    return 0;
}

class ColorWheelTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    ColorWheel* wheel = nullptr;
    GWidget* swatch[3] = {};
    TZ2SpinButton* up = nullptr;
    TZ2SpinButton* down = nullptr;
    GButton* prev = nullptr;
    GButton* next = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        root = new GUI;
        wheel = new ColorWheel(root);
        for (int i = 0; i < 3; ++i) {
            // The children get their names before root->Begin, because the wheel looks them up by
            // name when it begins and keeps the handles.
            swatch[i] = new GWidget(wheel);
            swatch[i]->SetName(("<c" + std::to_string(i) + ">").c_str());
            swatch[i]->ModifyStyle(GS_HIDE, 0);
        }
        up = Button<TZ2SpinButton>("<bup>");
        down = Button<TZ2SpinButton>("<bdn>");
        prev = Button<GButton>("<bprev>");
        next = Button<GButton>("<bnext>");
        // A highlight time well below the idle time of 100 that the stepping test passes, so that
        // a highlight runs out between two cases.
        up->m_HiLiteTime = down->m_HiLiteTime = 10;
        wheel->AddHook(WEVENT_ACCEPT, CountAccept);
        gAccepted = 0;
        root->Begin();
    }
    void TearDown() override {
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    template <class Kind>
    Kind* Button(const char* name) {
        Kind* button = new Kind(wheel);
        button->SetName(name);
        // The wheel hears of a press through OnNotify, so the buttons have to notify their parent.
        button->mStyle |= GS_NOTIFY;
        return button;
    }
    // Each swatch's colour, or "-" while hidden.
    std::string Swatches() const {
        std::string out;
        for (GWidget* s : swatch) {
            char text[16];
            std::snprintf(text, sizeof(text), "%08x", s->GetColor().mValue);
            out += (out.empty() ? "" : " ") + (s->IsVisible() ? std::string(text) : std::string("-"));
        }
        return out;
    }
    void Fill(std::initializer_list<GColor> colors) {
        // A failed ASSERT leaves only this function; the calling test goes on.
        for (GColor c : colors) ASSERT_TRUE(wheel->AddColor(c, GUIStr("name")));
        // SetSelected stores the index without painting, hence the Refresh after it.
        wheel->SetSelected(0);
        wheel->Refresh();
    }
};

TEST_F(ColorWheelTest, TheSwatchesShowTheColoursAroundTheSelection) {
    EXPECT_EQ(Swatches(), "- - -");
    Fill({kRed, kGreen});
    // Selection 0 of two: the entry before it wraps round to green, red is in the middle, and the
    // third swatch is not painted.
    EXPECT_EQ(Swatches(), "ff00ff00 ffff0000 -");
    wheel->Next();
    EXPECT_EQ(wheel->GetSelected(), 1);
    wheel->Next();
    EXPECT_EQ(wheel->GetSelected(), 0);
    wheel->Prev();
    EXPECT_EQ(wheel->GetSelected(), 1);

    wheel->Clear();
    EXPECT_EQ(Swatches(), "- - -");
    EXPECT_EQ(wheel->GetCount(), 0);
    Fill({kBlue});
    EXPECT_EQ(Swatches(), "- ff0000ff -");

    wheel->Clear();
    Fill({kRed, kGreen, kBlue});
    wheel->SetSelected(2);
    wheel->Refresh();
    // Selection 2 of three: the entry after it is index 3, which wraps to 0, red.
    EXPECT_EQ(Swatches(), "ff00ff00 ff0000ff ffff0000");
    EXPECT_EQ(wheel->GetColorAt(-1).mValue, kBlue.mValue);
    // -5 leaves a remainder of -2 with three colours, and adding 3 gives index 1.
    EXPECT_EQ(wheel->GetColorAt(-5).mValue, kGreen.mValue);
    EXPECT_TRUE(wheel->GetNameAt(4).Equals("name"));
}

TEST_F(ColorWheelTest, AnEmptyWheelStepsToMinusOneAndPaintsNothing) {
    wheel->Next();
    EXPECT_EQ(wheel->GetSelected(), 0);
    // Prev goes below 0 and takes the count less one, which is -1 for an empty list; Next instead
    // reaches the count at once and returns to 0.
    wheel->Prev();
    EXPECT_EQ(wheel->GetSelected(), -1);
    wheel->Refresh();
    EXPECT_EQ(Swatches(), "- - -");
    EXPECT_EQ(wheel->GetColorAt(3).mValue, 0u);
    EXPECT_TRUE(wheel->GetNameAt(3).IsEmpty());
}

TEST_F(ColorWheelTest, TheWheelHoldsTwentyFiveColours) {
    for (int i = 0; i < MAXNUMBARS; ++i) ASSERT_TRUE(wheel->AddColor(GColor(uint32_t(i)), GUIStr("c")));
    EXPECT_FALSE(wheel->AddColor(kRed, GUIStr("one too many")));
    EXPECT_EQ(wheel->GetCount(), MAXNUMBARS);
    // Each colour's value is its own index, so the last entry reads 24.
    EXPECT_EQ(wheel->GetColorAt(-1).mValue, uint32_t(MAXNUMBARS - 1));
}

TEST_F(ColorWheelTest, EveryWayOfSteppingRefreshesAndAccepts) {
    Fill({kRed, kGreen, kBlue});
    struct Case {
        const char* way;
        int result;  // of the event, -1 when not asked
        int selection;
        TZ2SpinButton* lit;
    };
    // Runs one step and checks its traces: the selection, exactly one more accept, the lit button
    // and the repainted middle swatch. The idle calls come first so that a focus state seen
    // afterwards stems from this step.
    auto run = [&](const Case& c, auto&& step) {
        const int accepted = gAccepted;
        up->OnIdle(100);
        down->OnIdle(100);
        const int result = step();
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << c.way;
        }
        EXPECT_EQ(wheel->GetSelected(), c.selection) << c.way;
        EXPECT_EQ(gAccepted, accepted + 1) << c.way;
        if (c.lit) {
            EXPECT_EQ(c.lit->GetState(), uint32_t(BSTATE_FOCUS)) << c.way;
        }
        EXPECT_EQ(swatch[1]->GetColor().mValue, wheel->GetColorAt(c.selection).mValue) << c.way;
    };
    // The cases build on each other: each starts from the selection the one before left, and every
    // forward and backward pair ends at 0 again.
    run({"next event", 1, 1, down}, [&] { return wheel->SendEvent(GAMEEVENT_NEXT, 0, 0); });
    run({"prev event", 1, 0, up}, [&] { return wheel->SendEvent(GAMEEVENT_PREV, 0, 0); });
    // Up steps back from 0 to 2. Keys light no button, so none is given to check.
    run({"Up", 1, 2, nullptr}, [&] { return wheel->SendEvent(GEVENT_KEYDOWN, KEY_UP, 0); });
    run({"Down", 1, 0, nullptr}, [&] { return wheel->SendEvent(GEVENT_KEYDOWN, KEY_DOWN, 0); });
    // The event goes to the button and not to the wheel, so its result says nothing about the
    // wheel and is not compared.
    run({"<bup>", -1, 2, up}, [&] { return up->SendEvent(BEVENT_PRESSED, 0, 0); });
    run({"<bdn>", -1, 0, down}, [&] { return down->SendEvent(BEVENT_PRESSED, 0, 0); });
    run({"<bprev>", -1, 2, up}, [&] { return prev->SendEvent(BEVENT_PRESSED, 0, 0); });
    run({"<bnext>", -1, 0, down}, [&] { return next->SendEvent(BEVENT_PRESSED, 0, 0); });

    // Repeats and other keys are not the wheel's.
    wheel->SendEvent(GEVENT_KEYDOWN, KEY_UP, 1);
    wheel->SendEvent(GEVENT_KEYDOWN, 0x1C, 0);
    // Still 0 from the last case; an Up that counted would have given 2.
    EXPECT_EQ(wheel->GetSelected(), 0);
}

}  // namespace colorwheel_test
