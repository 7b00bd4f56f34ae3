/*
 * Builds two small screens out of layouts written for each test and drives them as a player would:
 * a key sent to the selector changes a game set-up field, and an explicit idle pass then lets the
 * view swap its page. The checks read back the page object, the description line and the choices
 * remembered per kind. The last test puts its widgets together by hand, because the view has to be
 * in edit mode before it begins.
 */
#include "source/game_objects/fe/pageviews.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstring>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/optionsscreen.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typespinctl.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"

namespace pageviews_test {

using namespace TextIds;

}  // namespace pageviews_test

namespace pageviews_test {

enum { KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };

// Each section is one list, and each entry gives a choice its value. The page values run from 0 to
// 8 and the kind values from 0 to 4, the whole range the views accept. The opponent lists share 1
// and 7, but 3 exists only for the single race and 5 only for the knockout, so a choice that ended
// up on the wrong page would show.
const char* const kListsIni =
    "[<OPTPAGES>]\nControls=0\nAudio=1\nGraphics=2\nHUD=3\nGameOpts=4\nDriverProfile=5\nCredits=6\nDeadZone=7\n"
    "ForceFeedback=8\n"
    "[<KINDS>]\nSingle=0\nKnockout=1\nTournament=2\nQuota=3\nFreeRun=4\n"
    "[<NUM_OPPONENTS_SINGLE_RACE>]\nOne=1\nThree=3\nSeven=7\n"
    "[<NUM_OPPONENTS_LAP_KNOCKOUT>]\nOne=1\nFive=5\nSeven=7\n";

datakit::GuiObject Object(const std::string& tag, const std::string& className, datakit::GuiKeys members = {}) {
    datakit::GuiObject object{tag, className, {{"GUI.mBounds", datakit::GuiRect(0, 0, 100, 20)}}, {}, {}, {}, {}};
    for (auto& m : members) object.members.push_back(m);
    return object;
}

// The children file is named after the list without its angle brackets, so the two selectors do
// not share one. The list name must have both brackets, since one character is dropped at each
// end. Both selectors carry the tag OPTTAB, which is how Step finds either.
datakit::GuiObject Selector(const char* list, const char* field) {
    datakit::GuiObject spin =
        Object("<OPTTAB>", "TypeSpinCtl", {{"TypeSpinCtl.m_listtype", list}, {"TypeSpinCtl.m_DataEnum", field}});
    spin.childrenFile = std::string(list + 1, list + std::strlen(list) - 1) + "SpinKids.gui";
    spin.children = {Object("<t0>", "GText")};
    return spin;
}

// The two screens as layouts, with the pages their views build.
std::vector<datakit::GuiObject> Layouts() {
    datakit::GuiObject options = Object("Options", "OptionsScreen");
    options.childrenFile = "OptionsKids.gui";
    options.children = {Object("<VIEW>", "TZ2OptionsView", {{"GUI.mStyle", "GS_TAB"}}), Object("<btna>", "GButton"),
                        Object("<ta>", "GText"), Object("<FOCUS_STATE>", "GText"),
                        Selector("<OPTPAGES>", "kOptionsView")};
    datakit::GuiObject single = Object("Single", "SingleChallengeScreen");
    single.childrenFile = "SingleKids.gui";
    single.children = {Object("<VIEW>", "TZ2SingleChallengeView"), Object("<FOCUS_STATE>", "GText"),
                       Selector("<KINDS>", "kSingleChallengeView")};
    std::vector<datakit::GuiObject> all = {options, single};
    for (auto& page : datakit::GuiOptionPages()) all.push_back(page);
    for (auto& page : datakit::GuiChallengePages()) all.push_back(page);
    return all;
}

class PageViewsTest : public ListsIniEnv {
protected:
    PageViewsTest() : ListsIniEnv(kListsIni) {}
    // The layouts are written before the base set-up runs and rules is touched only after it, so
    // keep this order. The remembered choices are static and outlive a screen: without
    // ResetChoices a count picked in one test would be put on the buttons of the next.
    void SetUp() override {
        WriteLayouts(Layouts());
        TZ2SingleChallengeView::ResetChoices();
        ListsIniEnv::SetUp();
        rules->SetData(kGameMode, 1);
    }
    void TearDown() override {
        if (screen) GUI_Destroy(screen);
        ListsIniEnv::TearDown();
    }
    void Open(const char* instance, const char* className) {
        screen = GUI_Create(GUI_InterfaceFile, instance, className, nullptr);
        ASSERT_NE(screen, nullptr);
        // Each object's first update is posted as it begins.
        GUI_ProcessEvents();
    }
    // Goes straight to the selector and changes only the field; the page stays until the view's
    // next OnIdle.
    void Step(int key) { screen->FindChild("<OPTTAB>")->SendEvent(GEVENT_KEYDOWN, key, 0); }
    GUI* View() const { return screen->FindChild("<VIEW>"); }
    std::string PageClass(GUI* page) const { return page ? page->GetClassName() : ""; }
    std::string Line() const {
        const GUIStr& text = screen->FindChild("<FOCUS_STATE>")->GetText();
        return text.GetAnsi() ? text.GetAnsi() : "";
    }

    ScopedWorkDir dir{"pageviews"};
    GUI* screen = nullptr;
};

TEST_F(PageViewsTest, TheOptionsPageFollowsTheSelectorOnTheNextIdlePass) {
    rules->SetData(kOptionsView, 4);
    Open("Options", "OptionsScreen");
    auto* view = static_cast<TZ2OptionsView*>(View());
    ASSERT_EQ(view->GetPage(), 4);
    EXPECT_STREQ(view->GetPageObject()->GetName().GetAnsi(), "GameOpts");
    EXPECT_EQ(Line(), "kTxtAdjustOptions text");

    // From page 4 the six keys visit 5, 6, 7, 6, 5 and 4. Of these only page 5 shows btna and ta,
    // and only page 6 takes GS_TAB from the view. Reaching both from either side shows that the
    // styles are set on each swap and not just on the first.
    struct Case {
        int key;
        const char* className;
        bool tab, profileControls;
    } cases[] = {
        {KEY_RIGHT, "DriverProfileScreen", true, true},
        {KEY_RIGHT, "GWidget", false, false},  // the credits
        {KEY_RIGHT, "GWidget", true, false},
        {KEY_LEFT, "GWidget", false, false},
        {KEY_LEFT, "DriverProfileScreen", true, true},
        {KEY_LEFT, "GWidget", true, false},
    };
    for (const Case& c : cases) {
        const int before = view->GetPage();
        Step(c.key);
        EXPECT_EQ(view->GetPage(), before);
        view->OnIdle(1);
        SCOPED_TRACE(view->GetPage());
        EXPECT_EQ(PageClass(view->GetPageObject()), c.className);
        EXPECT_EQ(view->HasStyle(GS_TAB, true), c.tab);
        for (const char* name : {"<btna>", "<ta>"}) {
            EXPECT_EQ(screen->FindChild(name)->IsVisible(), c.profileControls) << name;
            EXPECT_EQ(screen->FindChild(name)->IsEnabled(), c.profileControls) << name;
        }
    }
    // Seven pages have been built by now, so a count of one shows that each swap removes the old
    // page.
    EXPECT_EQ(view->GetChildCount(), 1u);
}

TEST_F(PageViewsTest, APageValueOutsideTheTablesKeepsThePageShown) {
    rules->SetData(kOptionsView, 2);
    Open("Options", "OptionsScreen");
    auto* options = static_cast<TZ2OptionsView*>(View());
    GUI* page = options->GetPageObject();
    // 9 is the first value past the table and -1 lies below it. Comparing the page pointer as well
    // as the number also catches a page that was built again for the same number.
    for (int bad : {9, -1}) {
        rules->SetData(kOptionsView, bad);
        options->OnIdle(1);
        EXPECT_EQ(options->GetPage(), 2);
        EXPECT_EQ(options->GetPageObject(), page);
    }
    GUI_Destroy(screen);

    rules->SetData(kSingleChallengeView, 1);
    Open("Single", "SingleChallengeScreen");
    auto* single = static_cast<TZ2SingleChallengeView*>(View());
    page = single->GetPageObject();
    rules->SetData(kSingleChallengeView, 5);
    single->OnIdle(1);
    EXPECT_EQ(single->GetKind(), 1);
    EXPECT_EQ(single->GetPageObject(), page);
    EXPECT_EQ(single->GetChildCount(), 1u);
}

TEST_F(PageViewsTest, EachKindKeepsItsChoicesWhenThePlayerSwitchesAway) {
    rules->SetData(kSingleChallengeView, 0);
    rules->SetData(kOppCarClass, 0);
    Open("Single", "SingleChallengeScreen");
    auto* view = static_cast<TZ2SingleChallengeView*>(View());
    EXPECT_EQ(rules->GetData(kOppCarClass), kRandomClass);
    EXPECT_EQ(Line(), "kTxtSingleRaceDescr text");
    EXPECT_EQ(PageClass(view->GetPageObject()), "SingleRaceScreen");
    EXPECT_TRUE(view->CanStart());

    // Looks the button up again on each call, because a change of kind replaces the page and a
    // kept pointer would refer to a button that is gone.
    auto opponents = [&](const char* tag) {
        GUI* child = view->GetPageObject()->FindChild(tag);
        return static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, child));
    };
    ASSERT_NE(opponents("<NUM_OPPONENTS_SINGLE_RACE>"), nullptr);
    // After ResetChoices the remembered count is -1, which leaves the button alone, so 7 is the
    // button's own starting value.
    EXPECT_EQ(opponents("<NUM_OPPONENTS_SINGLE_RACE>")->GetSelectedData(), 7);
    opponents("<NUM_OPPONENTS_SINGLE_RACE>")->SelectData(3);
    EXPECT_EQ(rules->GetData(kNumOpps), 3);

    view->OnIdle(1);
    Step(KEY_RIGHT);
    view->OnIdle(1);
    EXPECT_EQ(view->GetKind(), 1);
    EXPECT_EQ(PageClass(view->GetPageObject()), "LapKnockoutScreen");
    EXPECT_EQ(Line(), "kTxtLapKnockoutDesc text");
    ASSERT_NE(opponents("<NUM_OPPONENTS_LAP_KNOCKOUT>"), nullptr);
    EXPECT_EQ(opponents("<NUM_OPPONENTS_LAP_KNOCKOUT>")->GetSelectedData(), 7);
    opponents("<NUM_OPPONENTS_LAP_KNOCKOUT>")->SelectData(5);

    // Kind 0 was left with 3 and kind 1 is now left with 5. Going back must bring 3 up on the new
    // button and into kNumOpps, while 5 stays in kind 1's column.
    Step(KEY_LEFT);
    view->OnIdle(1);
    EXPECT_EQ(opponents("<NUM_OPPONENTS_SINGLE_RACE>")->GetSelectedData(), 3);
    EXPECT_EQ(rules->GetData(kNumOpps), 3);
    EXPECT_EQ(TZ2SingleChallengeView::Choices(1)[TZ2SingleChallengeView::kOpponents], 5);

    // Leaving the screen keeps the shown kind's choices for the next visit.
    opponents("<NUM_OPPONENTS_SINGLE_RACE>")->SelectData(1);
    GUI_Destroy(screen);
    screen = nullptr;
    EXPECT_EQ(TZ2SingleChallengeView::Choices(0)[TZ2SingleChallengeView::kOpponents], 1);
}

TEST_F(PageViewsTest, InTheLayoutEditorTheChallengeViewBuildsAndLabelsNothing) {
    rules->SetData(kSingleChallengeView, 2);
    auto* parent = new ("SingleChallengeScreen") SingleChallengeScreen(nullptr);
    GUI* line = GUI_Create("", "<FOCUS_STATE>", "GText", parent);
    ASSERT_NE(line, nullptr);
    auto* view = new ("TZ2SingleChallengeView") TZ2SingleChallengeView(nullptr);
    // Edit mode has to be set before SetParent and Begin, or the view could build a page on the
    // way. Kinds 2 and 3 are both in the table, so the empty view is due to edit mode and not to a
    // refused value.
    view->SetEditMode(true);
    view->SetParent(parent);
    view->Begin();
    view->SendEvent(GEVENT_INITIALUPDATE, 0, 0);
    rules->SetData(kSingleChallengeView, 3);
    view->OnIdle(1);
    EXPECT_EQ(view->GetPageObject(), nullptr);
    EXPECT_EQ(view->GetChildCount(), 0u);
    EXPECT_TRUE(line->GetText().IsEmpty() || !*line->GetText().GetAnsi());
    GUI_Destroy(parent);
}

}  // namespace pageviews_test
