/*
 * Sends events to a real widget and checks which front-end sounds result. The fixture hooks the
 * call trace and records the sound number of each AudioClc_PlayFESound call, so nothing has to be
 * heard. All but the layout test get a widget with one effect from Make, send events through the
 * widget and compare the played list.
 */
#include "source/game_objects/fe/maudiofx.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/debug/calltrace.h"

namespace maudiofx_test {

enum { kFxKeyA = 0x1E, kFxKeyLeft = 0xCB, kFxKeyRight = 0xCD };

// A widget with an audio controller of one type, and the front-end sounds it made.
class MAudioFXTest : public FEWidgetTest {
protected:
    void SetUp() override {
        FEWidgetTest::SetUp();
        CallTrace_SetHook([this](const char* name, int sound) {
            if (std::string(name) == "AudioClc_PlayFESound") played.push_back(sound);
        });
    }
    void TearDown() override {
        // The hook holds this fixture's pointer, so it is emptied before the fixture goes away.
        CallTrace_SetHook({});
        delete widget;
        FEWidgetTest::TearDown();
    }
    // May be called again within one test: the former widget goes first, and the new effect gets
    // its type before Begin. Sounds made while beginning are dropped, so a test sees just those of
    // its own events.
    MAudioFX* Make(uint32_t type) {
        delete widget;
        widget = new GWidget;
        auto* fx = new MAudioFX(widget);
        fx->mAudioType = type;
        widget->Begin();
        played.clear();
        return fx;
    }

    GWidget* widget = nullptr;
    std::vector<int> played;
};

// The last row uses 12, one past the highest type, to show that an unknown type stays silent.
TEST_F(MAudioFXTest, EachTypeSoundsOnlyForItsOwnEvents) {
    const struct {
        uint32_t type;
        int id, p1;
        int sound;  // -1: silent
    } cases[] = {
        {MAUDIO_LISTBOX, WEVENT_ACCEPT, 0, 0},          {MAUDIO_LISTBOX, BEVENT_PRESSED, 0, -1},
        {MAUDIO_COMBO, CEVENT_LISTACTIVATE, 0, 0},      {MAUDIO_CAMERABUTTON, BEVENT_PRESSED, 0, 0},
        {MAUDIO_PAYCHECK, DEVENT_INITDIALOG, 0, 0},     {MAUDIO_CHECKBOX, BEVENT_PRESSED, 0, 16},
        {MAUDIO_BUTTONFOCUS, CEVENT_LISTACTIVATE, 0, 0}, {MAUDIO_BUTTONFOCUS, GEVENT_FOCUSSET, 0, -1},
        {MAUDIO_TOGGLE, BEVENT_PRESSED, 0, 32},         {MAUDIO_TOGGLE, GEVENT_KEYDOWN, kFxKeyLeft, 32},
        {MAUDIO_TOGGLE, GEVENT_KEYDOWN, kFxKeyA, -1},     {MAUDIO_TOGGLE, GEVENT_KEYUP, kFxKeyRight, -1},
        {MAUDIO_SPIN, BEVENT_PRESSED, 0, 32},           {MAUDIO_WHEEL, BEVENT_PRESSED, 0, 32},
        {MAUDIO_SCROLLBUTTON, BEVENT_PRESSED, 0, 32},   {MAUDIO_SCROLLBUTTON, WEVENT_ACCEPT, 0, -1},
        {12, BEVENT_PRESSED, 0, -1},
    };
    for (const auto& c : cases) {
        Make(c.type);
        widget->SendEvent(c.id, c.p1, 0);
        const std::vector<int> expected = c.sound < 0 ? std::vector<int>{} : std::vector<int>{c.sound};
        EXPECT_EQ(played, expected) << "type " << c.type << " event " << c.id << " key " << c.p1;
    }
}

TEST_F(MAudioFXTest, AToggleSoundsOnLeftAndRightRepeatsIncluded) {
    Make(MAUDIO_TOGGLE);
    widget->SendEvent(GEVENT_KEYDOWN, kFxKeyRight, 0);
    widget->SendEvent(GEVENT_KEYDOWN, kFxKeyRight, 1);
    widget->SendEvent(GEVENT_KEYDOWN, kFxKeyLeft, 7);
    EXPECT_EQ(played, (std::vector<int>{32, 32, 32}));
}

TEST_F(MAudioFXTest, AButtonPicksOneOfTheFourClicksAnewOnEachPress) {
    Make(MAUDIO_BUTTON);
    for (int press = 0; press < 40; ++press) widget->SendEvent(BEVENT_PRESSED, 0, 0);
    // Stops the test on a wrong count, since reading the ends of an empty set below would be
    // undefined.
    ASSERT_EQ(played.size(), 40u);
    const std::set<int> seen(played.begin(), played.end());
    EXPECT_GE(*seen.begin(), 0);
    EXPECT_LE(*seen.rbegin(), 3);
    // With four clicks drawn evenly, forty equal picks are too unlikely to matter, so more than
    // one value must show up.
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(MAudioFXTest, AMenuIsQuietAboutFocusUntilItsFirstInitialUpdate) {
    Make(MAUDIO_MENU);
    widget->SendEvent(GEVENT_CHILDGAINEDFOCUS, 0, 0);
    EXPECT_TRUE(played.empty());
    widget->SendEvent(GEVENT_INITIALUPDATE, 0, 0);
    widget->SendEvent(GEVENT_CHILDGAINEDFOCUS, 0, 0);
    widget->SendEvent(GEVENT_CHILDGAINEDFOCUS, 0, 0);
    // A later initial update plays 32 again, not just the first one.
    widget->SendEvent(GEVENT_INITIALUPDATE, 0, 0);
    EXPECT_EQ(played, (std::vector<int>{32, 16, 16, 32}));
}

TEST_F(MAudioFXTest, TheTypeComesFromTheLayoutAndTheEffectStaysOutOfSight) {
    GWidget parent;
    auto* fx = new MAudioFX(&parent);
    MapFile file;
    file.values["MAudioFX.mAudioType"] = "MAUDIO_TOGGLE";
    fx->LoadMembers(&file);
    EXPECT_EQ(fx->mAudioType, uint32_t(MAUDIO_TOGGLE));
    MapFile empty;
    // A layout without the entry puts the type back to the button default instead of leaving the
    // toggle.
    fx->LoadMembers(&empty);
    EXPECT_EQ(fx->mAudioType, uint32_t(MAUDIO_BUTTON));
    // Sets the opposite of what OnBegin wants, so the checks below fail unless Begin changes the
    // styles.
    fx->ModifyStyle(GS_DISABLE | GS_HIDE, GS_TAB);
    parent.Begin();
    EXPECT_EQ(parent.GetAudioHandle(), fx->GetHandle());
    EXPECT_TRUE(fx->HasStyle(GS_DISABLE | GS_HIDE, false));
    EXPECT_FALSE(fx->HasStyle(GS_TAB, true));
}

}  // namespace maudiofx_test
