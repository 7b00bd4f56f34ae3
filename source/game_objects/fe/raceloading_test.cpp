/*
 * These tests drive the loading screen through the front end and also call its two bound handlers
 * directly. The fixture writes the layouts to a work directory, starts the front end and keeps the
 * parentless objects a test makes, so that TearDown can destroy them. Progress comes from
 * LoadProgress counters, tips from scripted random numbers, and controller labels from bindings
 * put straight into player 0's settings. Those settings and the race type live in the shared
 * rules, so cases that depend on them set both first.
 */
#include "source/game_objects/fe/raceloading.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <string>
#include <vector>

#include "port/win/crt.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guitourney.h"

namespace raceloading_test {

using namespace TextIds;

std::string TextOf(GUI* object) {
    return object ? object->GetText().ToNarrow() : "<missing>";
}

// The test texts are the id's own name followed by " text", so kTxtTip8 is expected as "kTxtTip8
// text".
std::string Text(int id) { return std::string(kTextIdNames[id]) + " text"; }

class RaceLoadingTest : public ListsIniEnv {
protected:
    RaceLoadingTest() : ListsIniEnv("") {}
    void SetUp() override {
        // The layouts go to disk before the base class sets up, and the front end is asked for
        // only afterwards.
        WriteLayouts(datakit::GuiTourneyLayouts());
        ListsIniEnv::SetUp();
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
    }
    void TearDown() override {
        // A test that stops at a failed assertion can leave the loading screen up. Hiding it here
        // is harmless otherwise, because any other root is left alone.
        if (fe) fe->HideLoadingScreen();
        for (GUI* g : made) GUI_Destroy(g);
        ListsIniEnv::TearDown();
    }
    GUI* Make(const char* tag, const char* className, GUI* parent) {
        GUI* object = GUI_CreateByName(className, parent);
        if (object) object->SetName(GUIStr(tag));
        // Only objects without a parent are noted for TearDown; a child hangs under one of them
        // and is not destroyed on its own.
        if (object && !parent) made.push_back(object);
        return object;
    }
    // Local player 0's binding of an action to an axis, or to a button on that number.
    void Bind(int action, uint32_t axis, bool asButton = false) {
        ControlBinding& b = rules->GetPlayerSetup(0)->GetControllerSettings()->mBindings[action];
        // A button's number goes into the top byte next to the kind bits, so button 2 adds
        // 0x02000000. An axis binding is built by SetAxis instead.
        if (asButton)
            b.mWord = ControlBinding::KIND_BUTTON | axis << 24;
        else
            b.SetAxis(0, 255, axis, 0);
    }

    ScopedWorkDir dir{"raceloading"};
    FE* fe = nullptr;
    std::vector<GUI*> made;
};

TEST_F(RaceLoadingTest, TheScreenIsTheRootWhileARaceLoadsAndItsBarShowsAndNeverShrinks) {
    // Both cabinet states run through the same steps; the red dot is visible only when cabinet
    // input is active.
    for (uint8_t cabinet : {0, 1}) {
        SCOPED_TRACE(cabinet);
        gCabinetInputActive = cabinet;
        ASSERT_EQ(fe->ShowLoadingScreen(), 0);
        GUI* root = fe->GetRootGUI();
        ASSERT_TRUE(root && root->IsKindOf("QuickRaceLoadingScreen"));
        GUI* background = root->FindChild("RaceLoadingBackground");
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(root->GetChild(int(root->GetChildCount()) - 1, GUI_ORDER_Z), background) << "drawn first";
        EXPECT_EQ(root->FindChild("<REDDOT>")->IsVisible(), cabinet != 0);
        GUI* bar = root->FindChild("<BAR>");
        GUI* dot = root->FindChild("<WHITEDOT>");
        EXPECT_FALSE(bar->IsVisible());
        // The colour without its alpha is kept here, to show that progress changes only the dot's
        // opacity.
        const uint32_t rgb = dot->GetColor().mValue & 0xFFFFFF;

        struct Step {
            int total, steps;
            int width;  // of the 400 of "<BACK>"
            // The dot follows the current counter, cut to a whole number: 0.5 * 255 gives 127,
            // 0.25 gives 63 and 0.75 gives 191.
            int alpha;
        };
        // The loaders report 0.5, then a fresh counter 0.25 and 0.75.
        for (const Step& s : {Step{2, 1, 200, 127}, Step{4, 1, 200, 63}, Step{4, 3, 300, 191}}) {
            // Each counter starts again from zero. At 1 of 4 the bar therefore stays at the 200 it
            // reached before, while the dot falls back to 63; at 3 of 4 the bar grows to 0.75 *
            // 400 = 300.
            LoadProgress progress(s.total);
            for (int i = 0; i < s.steps; ++i) progress.Step();
            EXPECT_EQ(bar->GetBounds().width, s.width) << s.total << "/" << s.steps;
            EXPECT_TRUE(bar->IsVisible()) << s.total << "/" << s.steps;
            EXPECT_EQ(dot->GetColor().GetAlpha(), s.alpha);
            EXPECT_EQ(dot->GetColor().mValue & 0xFFFFFF, rgb);
        }
        // Hiding ends the screen inside the loop, so the next pass starts with a new one whose bar
        // is hidden again.
        fe->HideLoadingScreen();
        EXPECT_EQ(fe->GetRootGUI(), nullptr);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RaceLoadingTest, MissingPartsAreLeftOutAndOtherRootsAreLeftAlone) {
    GUI* screen = Make("Bare", "QuickRaceLoadingScreen", nullptr);
    GUI* bar = Make("<BAR>", "GWidget", screen);
    // The bar starts 50 wide, so the width of 0 expected below shows that the screen really set
    // it.
    bar->SetSize(GSize(50, 10));
    screen->Begin();
    LoadProgress progress(2);
    progress.Step();
    // The event carries no values, so the fraction of 0.5 has to come from the counter stepped
    // above.
    screen->SendEvent(kLoadProgressEvent, 0, 0);
    EXPECT_EQ(bar->GetBounds().width, 0) << "no <BACK>: no width";
    EXPECT_FALSE(bar->IsVisible()) << "a bar without width stays hidden";
    EXPECT_FLOAT_EQ(static_cast<QuickRaceLoadingScreen*>(screen)->GetShownFraction(), 0.5f);

    // Only the loading screen is taken down.
    GUI* other = Make("Other", "GInterface", nullptr);
    fe->mInterface = other;
    fe->HideLoadingScreen();
    EXPECT_EQ(fe->GetRootGUI(), other);
    // TearDown destroys this object, so the front end must not keep it as its root.
    fe->mInterface = nullptr;
    EXPECT_TRUE(boxes.empty());
}

// Each random number picks the tip of its remainder out of twenty: every tip is reachable,
// in order, and the largest number wraps like any other.
TEST_F(RaceLoadingTest, TheRandomNumberPicksOneOfTheTwentyTips) {
    std::vector<int> scripted;
    for (int n = 0; n < 20; ++n) scripted.push_back(n);
    // 20 wraps to remainder 0, the first tip. 32767 is 1638 * 20 + 7, and remainder 7 is the
    // eighth tip.
    scripted.push_back(20);
    scripted.push_back(32767);
    crt_ScriptRand(scripted.data(), int(scripted.size()));
    GUI* tip = Make("<TIP>", "GText", nullptr);
    std::vector<std::string> shown;
    for (size_t i = 0; i < scripted.size(); ++i) {
        // The text is emptied first, so a call that sets nothing cannot pass with the tip of the
        // call before.
        tip->SetText(GUIStr(""));
        Loading_QvTip(tip, GEVENT_BEGIN, 0, 0);
        shown.push_back(TextOf(tip));
    }
    for (int n = 0; n < 20; ++n) EXPECT_EQ(shown[size_t(n)], "kTxtTip" + std::to_string(n + 1) + " text");
    EXPECT_EQ(shown[20], Text(kTxtTip1));
    EXPECT_EQ(shown[21], Text(kTxtTip8));
}

TEST_F(RaceLoadingTest, TheLabelsNameTheActionOnTheirAxis) {
    enum { kSteer = 1, kGas = 2, kBrake = 4, kHorn = 14, kBackup = 16, kRoadblock = 17 };
    struct Case {
        const char* name;
        int raceType;
        std::vector<std::pair<int, uint32_t>> bindings;  // action, axis
        const char* label;
        int text;
    } cases[] = {
        {"nothing bound", 0, {}, "<AXIS_0_X>", kTxtNA},
        {"steering", 0, {{kSteer, 2}}, "<AXIS_0_X>", kTxtSteering},
        {"the lower action wins", 0, {{kBrake, 6}, {kGas, 6}}, "<AXIS_1_X>", kTxtGas},
        {"the horn", 0, {{kHorn, 4}}, "<RIGHT_THUMB_UP>", kTxtHorn},
        {"no calls outside the quota challenge", 0, {{kBackup, 5}}, "<RIGHT_THUMB_DOWN>", kTxtNA},
        {"the siren in the quota challenge", 10, {{kHorn, 4}}, "<RIGHT_THUMB_UP>", kTxtHornSiren},
        {"calls in a quota challenge after a single race", 10, {{kBackup, 5}}, "<RIGHT_THUMB_DOWN>", kTxtCallBackup},
        {"roadblock", 10, {{kRoadblock, 5}}, "<RIGHT_THUMB_DOWN>", kTxtCallRoadblk},
        {"and none again in the next single race", 0, {{kRoadblock, 5}}, "<RIGHT_THUMB_DOWN>", kTxtNA},
        {"a label of no axis", 0, {{kSteer, 2}}, "<OTHER>", kTxtNA},
    };
    // The cases run in order on the same rules. Bindings are cleared for each one and the race
    // type is set again, so the last single races also prove that the quota challenge's calls do
    // not linger.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *rules->GetPlayerSetup(0)->GetControllerSettings() = {};
        for (const auto& [action, axis] : c.bindings) Bind(action, axis);
        rules->SetData(kRaceType, c.raceType);
        GUI* label = Make(c.label, "GText", nullptr);
        // The label starts hidden, so the check below shows that the handler makes it visible,
        // even when its text is only kTxtNA.
        label->Show(false);
        Loading_ControllerSetting(label, GEVENT_BEGIN, 0, 0);
        EXPECT_EQ(TextOf(label), Text(c.text));
        EXPECT_TRUE(label->IsVisible());
    }
    // A button on the axis's number is no axis binding.
    *rules->GetPlayerSetup(0)->GetControllerSettings() = {};
    Bind(kSteer, 2, true);
    GUI* label = Make("<AXIS_0_X>", "GText", nullptr);
    Loading_ControllerSetting(label, GEVENT_BEGIN, 0, 0);
    EXPECT_EQ(TextOf(label), Text(kTxtNA));
}

}  // namespace raceloading_test
