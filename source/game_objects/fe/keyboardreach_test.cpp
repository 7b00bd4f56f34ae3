// Every control a demo screen shows is reached by the keys that move the focus: starting at the
// screen's first tab stop, moving on (as Tab, Down and Right do) comes to each of them.
#include "source/game_objects/fe/pc/listsenv_test.h"

#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/feguifiles_test.h"
#include "tests/support/workdir.h"

namespace keyboardreach_test {

// The controls a player sees in the tree: tab stops shown and enabled that hold no such control
// of their own, whatever the objects between them and the screen are.
void Controls(GUI* object, std::vector<GUI*>* out) {
    for (uint32_t i = 0; i < object->GetChildCount(); ++i) {
        GUI* child = object->GetChild(int(i), GUI_ORDER_TAB);
        if (!child || !child->IsVisibleInTree() || !child->CanTakeFocus()) continue;
        const size_t before = out->size();
        Controls(child, out);
        if (out->size() == before && child->IsTabStop()) out->push_back(child);
    }
}

std::string NameOf(GUI* object) {
    GUIStr name(object->GetName());
    name.MakeNarrow();
    return name.GetAnsi() ? name.GetAnsi() : "?";
}

class KeyboardReachTest : public ListsIniEnv {
protected:
    KeyboardReachTest() : ListsIniEnv("[<ON_OFF>]\nkTxtOff=0\nkTxtOn=1\n") {}
    void SetUp() override {
        ListsIniEnv::SetUp();
        std::string error;
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error, false)) << error;
    }
    // The controls of the screen that moving the focus on from its first tab stop never reaches.
    std::vector<std::string> Unreached(const char* instance, const char* className) {
        GUI* screen = GUI_CreateInterface(instance, className);
        EXPECT_NE(screen, nullptr) << instance;
        if (!screen) return {};
        screen->DoModal();
        GUI_ProcessEvents();
        std::vector<GUI*> controls;
        Controls(screen, &controls);
        EXPECT_GT(controls.size(), 1u) << instance;
        std::set<uint32_t> reached;
        screen->FocusFirstChild();
        for (size_t step = 0; step < 3 * controls.size(); ++step) {
            reached.insert(GUI_GetFocus());
            if (GUI* focus = GUI_FromHandle(GUI_GetFocus())) focus->FocusNext();
        }
        std::vector<std::string> missed;
        for (GUI* control : controls)
            if (!reached.count(control->GetHandle())) missed.push_back(NameOf(control));
        screen->EndModal();
        GUI_Destroy(screen);
        return missed;
    }
    ScopedWorkDir dir{"keyboardreach"};
};

TEST_F(KeyboardReachTest, TheKeysReachEveryControlOfTheSetUpAndOptionPages) {
    const struct {
        const char* instance;
        const char* className;
        int field, value;  // the page the screen shows
    } cases[] = {
        {"SingleChallenge", "SingleChallengeScreen", kSingleChallengeView, 0},
        {"SingleChallenge", "SingleChallengeScreen", kSingleChallengeView, 2},
        {"Options", "OptionsScreen", kOptionsView, 1},
        {"Options", "OptionsScreen", kOptionsView, 3},
        {"Options", "OptionsScreen", kOptionsView, 5},
        {"Replay", "ReplayScreen", 0, 0},
    };
    for (const auto& c : cases) {
        if (c.field) rules->SetData(c.field, c.value);
        EXPECT_EQ(Unreached(c.instance, c.className), std::vector<std::string>{}) << c.instance << " " << c.value;
    }
}

}  // namespace keyboardreach_test
