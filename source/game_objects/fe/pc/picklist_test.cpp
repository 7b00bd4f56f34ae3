/*
 * Checks the pick list and the lap list against a small lists.ini and the game rules. Kit joins a
 * list to its drop list, binds it to a field and begins it; the tests then choose rows or send
 * game events and compare rows, shown text, written values and the rules. Recorded notes each
 * WriteField call before passing it on, and answers the lap box without showing it. Name, field
 * and edit mode must be set before Begin, because OnBegin reads them.
 */
#include "source/game_objects/fe/pc/picklist.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <fstream>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/text/textids.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/texttable.h"

namespace picklist_test {

// <NUMBERS> stands twice with another section between, to test the merge. It also holds a repeated
// key, a key without a value and a value without a key; the last two must give no row.
const char* const kListsIni =
    "[<PLAIN>]\nkTxtOK=1\nplain=0\n"
    "[<NUMBERS>]\ntwelve=12abc\nletters=abc\ndup=1\nempty=\n=5\n"
    "[<LAPS>]\n2=2\n4=4\n8=8\n"
    "[<NUMBERS>]\nlater=7\ndup=2\n"
    "[<WIDE>]\nshort=0\nan entry far wider than its pick list=1\n";

// Keeps every value the widget writes into its field, and answers the lap box as told.
template <class Base>
class Recorded : public Base {
public:
    explicit Recorded(GUI* parent) : Base(parent) {}
    std::vector<int> writes;
    // Any code but 2 counts as cancelled, so by default the box changes nothing and typed is not
    // read.
    int boxCode = 3;
    const char* typed = "";

protected:
    void WriteField(int value) override {
        writes.push_back(value);
        // The value still reaches the rules, so a test can check both the number of writes and
        // their effect.
        Base::WriteField(value);
    }
    // Has no override keyword because the template is also used over PC_PickList, which has no
    // such method. Over PC_LapList it replaces the virtual one.
    int AskForLaps(GUIStr& answer) {
        if (boxCode == 2) answer = typed;
        return boxCode;
    }
};

class ScriptedLapList : public Recorded<PC_LapList> {
public:
    explicit ScriptedLapList(GUI* parent) : Recorded<PC_LapList>(parent) {}

protected:
    // Here override can be written, so the build breaks if the signature in PC_LapList changes and
    // the scripted answer would no longer be used.
    int AskForLaps(GUIStr& answer) override { return Recorded<PC_LapList>::AskForLaps(answer); }
};

// A pick list over a lists.ini section, with its drop list.
template <class List>
struct Kit {
    // The order of these two members matters: list takes pick as its parent, so it is built after
    // pick and destroyed before it.
    List pick;
    GListBox list;
    Kit(GUI* parent, const char* section, int field, bool design = false) : pick(parent), list(&pick) {
        pick.SetName(section);
        pick.mDataEnum = field;
        list.SetName("<LIST>");
        if (design) pick.SetEditMode(true);
        pick.Begin();
    }
    // Ends the widget while both members still exist.
    ~Kit() { pick.End(); }
    // Gives each row as "label:data" with spaces between, so one string compares labels, data
    // words and order.
    std::string Rows() const {
        std::string out;
        for (int row = 0; row < pick.GetCount(); ++row) {
            const GUIStr& text = pick.GetItem(row)->mText;
            out += (row ? " " : "") + std::string(text.GetAnsi() ? text.GetAnsi() : "?") + ":" +
                   std::to_string(int(pick.GetItem(row)->mData));
        }
        return out;
    }
    std::string Shown() const { return pick.GetText().GetAnsi() ? pick.GetText().GetAnsi() : ""; }
    // The player picks the row in the open list.
    void Choose(int row) {
        // Opens the list, marks the row and sends the accept notice to the pick list, as a
        // player's choice would. Events are then processed, so that queued work is done before a
        // test looks at the result.
        pick.ShowList(true);
        list.SetSel(row, true);
        pick.OnNotify(&list, WEVENT_ACCEPT, 0, 0);
        GUI_ProcessEvents();
    }
    void Event(int id, int p1, int p2) { pick.SendEvent(id, p1, p2); }
};

class PickListTest : public ListsIniEnv {
protected:
    PickListTest() : ListsIniEnv(kListsIni) {}
    // Game event 102 with these values.
    static int Set(const std::vector<int32_t>& values, GameValueSet& set) {
        // The set only points at the vector's numbers. With a braced list they live until the end
        // of the full expression, so Set has to be called inside the Event call that uses it. The
        // pointer travels as an int, as EventProc expects.
        set = {int32_t(values.size()), values.data()};
        return int(reinterpret_cast<intptr_t>(&set));
    }

    ScopedWorkDir dir{"picklist"};
    GUI root;
};

using PickKit = Kit<Recorded<PC_PickList>>;
using LapKit = Kit<ScriptedLapList>;

TEST_F(PickListTest, EntriesComeFromTheSectionWithTheirLabelsAndTheFieldIsShownAndWrittenOnce) {
    rules->SetData(kNight, 0);
    PickKit kit(&root, "<PLAIN>", kNight);
    EXPECT_EQ(kit.Rows(), "kTxtOK text:1 plain:0");
    EXPECT_EQ(kit.Shown(), "plain");
    // The one write comes from OnBegin, which selects the row for the field's 0 and so writes it
    // back.
    EXPECT_EQ(kit.pick.writes, std::vector<int>{0});

    kit.Choose(0);
    EXPECT_EQ(rules->GetData(kNight), 1);
    EXPECT_EQ(kit.pick.writes, (std::vector<int>{0, 1}));
}

// A list its screen fills, as the replay list: choosing in it touches no set-up field.
TEST_F(PickListTest, AListBoundToNoFieldLeavesTheGameSetUpAlone) {
    PickKit kit(&root, "<PLAIN>", kGameSetupNull);
    // The section still fills an unbound list; only the link to the rules is missing.
    EXPECT_EQ(kit.Rows(), "kTxtOK text:1 plain:0");
    kit.Choose(0);
    EXPECT_EQ(kit.Shown(), "kTxtOK text");
    // The message is evaluated only on failure, when boxes has a first element.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(PickListTest, ValuesReadAsTheirLeadingNumberAndRepeatedSectionsContinue) {
    PickKit kit(&root, "<NUMBERS>", kWeather);
    // 12abc reads as 12 and abc as 0. dup keeps its first place but takes the 2 from the second
    // part, and later follows from there.
    EXPECT_EQ(kit.Rows(), "twelve:12 letters:0 dup:2 later:7");
    PickKit missing(&root, "<NOSUCHLIST>", kWeather);
    EXPECT_EQ(missing.Rows(), "");
    EXPECT_EQ(missing.pick.SelectData(0), 0);
    EXPECT_EQ(missing.pick.AddData(3), GUI_NOT_FOUND);
    // 12 is already listed, so this succeeds without a second row, as the last check of the rows
    // shows.
    EXPECT_EQ(kit.pick.AddData(12), GUI_OK);
    EXPECT_EQ(kit.pick.RemoveData(7), 0);
    // The row is gone by now, so no data word matches and -1 comes back.
    EXPECT_EQ(kit.pick.RemoveData(7), -1);
    // Finds later=7 again by reading lists.ini anew.
    EXPECT_EQ(kit.pick.AddData(7), GUI_OK);
    EXPECT_EQ(kit.Rows(), "twelve:12 letters:0 dup:2 later:7");
}

TEST_F(PickListTest, AllowedValuesNarrowTheListAndOtherFieldsAreIgnored) {
    rules->SetData(kNight, 1);
    PickKit kit(&root, "<PLAIN>", kNight);
    GameValueSet set;
    kit.pick.writes.clear();
    // A single allowed value replaces the 1 shown before: it is selected, written once, and the
    // widget is disabled.
    kit.Event(GAMEEVENT_VALUES, kNight, Set({0}, set));
    EXPECT_EQ(kit.Rows(), "plain:0");
    EXPECT_EQ(kit.Shown(), "plain");
    EXPECT_FALSE(kit.pick.IsEnabled());
    EXPECT_EQ(kit.pick.writes, std::vector<int>{0});

    kit.Event(GAMEEVENT_VALUES, kNight, Set({}, set));
    EXPECT_EQ(kit.Rows(), "");
    EXPECT_FALSE(kit.pick.IsEnabled());

    // A set without the value shown before falls back to row 0.
    kit.Event(GAMEEVENT_VALUES, kNight, Set({1, 0}, set));
    kit.pick.SelectData(0);
    kit.pick.writes.clear();
    // The shown 0 is not in the set, and the repeated 1 gives its key two rows. The fallback to
    // row 0 writes the field once.
    kit.Event(GAMEEVENT_VALUES, kNight, Set({1, 1}, set));
    EXPECT_EQ(kit.Rows(), "kTxtOK text:1 kTxtOK text:1");
    EXPECT_TRUE(kit.pick.IsEnabled());
    EXPECT_EQ(kit.pick.GetCurSel(), 0);
    EXPECT_EQ(kit.pick.writes, std::vector<int>{1});

    // Both events name another field, so selection and writes must stay as they were.
    kit.Event(GAMEEVENT_VALUE, kWeather, 0);
    kit.Event(GAMEEVENT_VALUES, kWeather, Set({0}, set));
    EXPECT_EQ(kit.pick.GetCurSel(), 0);
    EXPECT_EQ(kit.pick.writes, std::vector<int>{1});
}

TEST_F(PickListTest, TheLayoutEditorSeesSamplesAndTheGameIsLeftAlone) {
    rules->SetData(kNight, 1);
    PickKit kit(&root, "<PLAIN>", kNight, true);
    EXPECT_EQ(kit.Rows(), "Test 1:0 Test 2:0 Test 3:0 Test 4:0 Test 5:0 Test 6:0 Test 7:0");
    GameValueSet set;
    // In design mode neither this event nor the choice after it may reach the rules.
    kit.Event(GAMEEVENT_VALUES, kNight, Set({0}, set));
    kit.Choose(2);
    EXPECT_TRUE(kit.pick.writes.empty());
    EXPECT_EQ(rules->GetData(kNight), 1);
}

TEST_F(PickListTest, AnOpeningListTakesTheWidthOfItsWidestEntry) {
    ASSERT_NE(GUI::GetDC(), nullptr);
    // Built by hand rather than with Kit, because the drop list needs a text cell as its first
    // column before the list opens.
    Recorded<PC_PickList> pick(&root);
    GListBox list(&pick);
    GText cell(&list);
    pick.SetName("<WIDE>");
    pick.mDataEnum = kNight;
    pick.SetBounds(GRect(0, 0, 40, 20));
    list.SetName("<LIST>");
    list.SetBounds(GRect(0, 20, 40, 60));
    // Sets the flag, so that the check below proves that opening the list removes it.
    list.ModifyLayout(0, LAYOUT_SIZETOW);
    cell.SetName("<COLUMN0>");
    pick.Begin();
    pick.ShowList(true);
    EXPECT_FALSE(list.HasLayout(LAYOUT_SIZETOW, true));
    GRect extent;
    ASSERT_TRUE(cell.GetTextExtent(GUIStr("an entry far wider than its pick list"), extent));
    EXPECT_GT(list.GetBounds().width, 40);
    // The list is wider than the pick list's 40, so its width must be the right edge of the widest
    // text, including the cell's own offset.
    EXPECT_EQ(list.GetBounds().width, cell.GetBounds().x + extent.width + extent.x);
    pick.End();
}

TEST_F(PickListTest, LayoutKeysAndRegistration) {
    Recorded<PC_PickList> pick(&root);
    // Checked before LoadMembers, so it tests what a newly built list has.
    ASSERT_TRUE(pick.HasLayout(LAYOUT_SHRINKTOFIT, true));
    MapFile file;
    file.values["PC_PickList.mLabel"] = "Laps";
    file.values["PC_PickList.mDataEnum"] = "kNumLaps";
    pick.LoadMembers(&file);
    EXPECT_EQ(pick.mDataEnum, int(kNumLaps));
    EXPECT_TRUE(pick.mLabel.Equals("Laps"));
    MapFile out;
    pick.SaveMembers(&out);
    // The field has to be saved by name, just as it was loaded, and not as a number.
    EXPECT_EQ(out.values["PC_PickList.mDataEnum"], "kNumLaps");
    for (const char* name : {"PC_PickList", "PC_LapList"}) {
        GUI* made = GUI_CreateByName(name, &root);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->IsKindOf("GComboBox"));
        GUI_Destroy(made);
    }
}

TEST_F(PickListTest, LapListShowsTheStandardCountsAndOneCustomRow) {
    struct Case {
        int laps;
        const char* rows;
        int selected;
    } cases[] = {
        {4, "2:2 4:4 8:8 Custom:666", 1},
        {5, "2:2 4:4 8:8 Custom: 5:5", 3},
    };
    // A standard count selects its own row and leaves "Custom" with 666 unselected; 5 gets a
    // labelled row, which is selected. Building the list must not change the count in the rules.
    for (const Case& c : cases) {
        rules->SetData(kNumLaps, c.laps);
        LapKit kit(&root, "<LAPS>", kNumLaps);
        EXPECT_EQ(kit.Rows(), c.rows) << c.laps;
        EXPECT_EQ(kit.pick.GetCurSel(), c.selected) << c.laps;
        EXPECT_EQ(rules->GetData(kNumLaps), c.laps);
    }
}

TEST_F(PickListTest, TypingACustomLapCount) {
    struct Case {
        int code;
        const char* typed;
        int laps;
        const char* rows;
        const char* shown;
    } cases[] = {
        {2, "12", 12, "2:2 4:4 8:8 Custom: 12:12", "Custom: 12"},
        {2, "250", 100, "2:2 4:4 8:8 Custom: 100:100", "Custom: 100"},
        {2, "8", 8, "2:2 4:4 8:8 Custom:666", "8"},
        {2, "0", 1, "2:2 4:4 8:8 Custom: 1:1", "Custom: 1"},
        {2, "-5", 1, "2:2 4:4 8:8 Custom: 1:1", "Custom: 1"},
        // Cancelling keeps what the game had.
        {3, "", 4, "2:2 4:4 8:8 Custom:666", "4"},
    };
    for (const Case& c : cases) {
        rules->SetData(kNumLaps, 4);
        LapKit kit(&root, "<LAPS>", kNumLaps);
        kit.pick.boxCode = c.code;
        kit.pick.typed = c.typed;
        // Row 3 is the plain "Custom" row, since the rules start at 4 and the standard counts fill
        // rows 0 to 2. Choosing it brings up the scripted box.
        kit.Choose(3);
        EXPECT_EQ(rules->GetData(kNumLaps), c.laps) << c.typed;
        EXPECT_EQ(kit.Rows(), c.rows) << c.typed;
        EXPECT_EQ(kit.Shown(), c.shown) << c.typed;
    }
    // The box as the game has it now answers "cancelled".
    rules->SetData(kNumLaps, 5);
    // Uses PC_LapList itself, so the choice runs the real AskForLaps.
    Kit<PC_LapList> real(&root, "<LAPS>", kNumLaps);
    real.Choose(3);
    EXPECT_EQ(rules->GetData(kNumLaps), 5);
    EXPECT_EQ(real.Rows(), "2:2 4:4 8:8 Custom: 5:5");
}

TEST_F(PickListTest, LapListFollowsTheGamesEvents) {
    GameValueSet set;
    rules->SetData(kNumLaps, 6);
    {
        LapKit kit(&root, "<LAPS>", kNumLaps);
        kit.Event(GAMEEVENT_VALUES, kNumLaps, Set({2, 6}, set));
        EXPECT_EQ(kit.Rows(), "2:2 Custom: 6:6");
        EXPECT_EQ(kit.Shown(), "Custom: 6");
    }
    rules->SetData(kNumLaps, 4);
    {
        LapKit kit(&root, "<LAPS>", kNumLaps);
        // 6 gets a custom row first, but the remembered 4 is not allowed. Looking for it replaces
        // that row with the plain "Custom", and the fallback to row 0 puts 2 into the rules.
        kit.Event(GAMEEVENT_VALUES, kNumLaps, Set({2, 6}, set));
        EXPECT_EQ(kit.Rows(), "2:2 Custom:666");
        EXPECT_EQ(kit.Shown(), "2");
        EXPECT_EQ(rules->GetData(kNumLaps), 2);

        kit.Event(GAMEEVENT_VALUES, kNumLaps, Set({2, 4, 8}, set));
        // The count changes through the event: row 8 is selected, which writes the rules, and the
        // custom row is then rebuilt from them.
        kit.Event(GAMEEVENT_VALUE, kNumLaps, 8);
        EXPECT_EQ(kit.Rows(), "2:2 4:4 8:8 Custom:666");
        EXPECT_EQ(kit.Shown(), "8");
        EXPECT_EQ(rules->GetData(kNumLaps), 8);
    }
}

}  // namespace picklist_test
