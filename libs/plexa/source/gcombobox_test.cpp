/*
 * Drives a combo box with a real list and button under a bare root, by key events, direct calls to
 * its handlers and the posted-event queue. ComboKit builds and begins the three widgets, and
 * HeardCombo records the hooks they trigger, so the tests can check both the final state and how
 * often it was reported. Selections are posted, so GUI_ProcessEvents must run before they are
 * counted; activations are recorded at once.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gcombobox.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/source/guitest.h"

namespace gcombobox_test {

enum { KEY_DOWN = 208 };

// Keeps what the combo box reports to its subclasses.
class HeardCombo : public GComboBox {
public:
    explicit HeardCombo(GUI* parent) : GComboBox(parent) {}
    std::vector<int> activations;
    int selections = 0;
    void OnListActivate(int open) override { activations.push_back(open); }
    void OnItemSelected() override { ++selections; }
};

// A combo box with its drop list and button, begun.
struct ComboKit {
    // Declared first because the list and the button take its address as their parent; members are
    // destroyed in reverse order, so the parent also outlives them.
    HeardCombo combo;
    GListBox list;
    GButton button;

    ComboKit(GUI* parent, std::vector<const char*> rows) : combo(parent), list(&combo), button(&combo) {
        // Must come before the rows are added: AddItem finds the list by this name and would add
        // nothing without it.
        list.SetName("<LIST>");
        list.mListStyle |= LS_DROPDOWN;
        button.SetName("<BUTTON>");
        for (const char* row : rows) combo.AddItem(GUIStr(row), 0, false);
        combo.Begin();
        // Begin calls ShowList(false), which may report a closing; clearing here lets each test
        // count from zero.
        combo.activations.clear();
    }
    // Runs while the list and button still exist, since members are destroyed after this body.
    ~ComboKit() { combo.End(); }
    // GetAnsi may return null, from which a std::string cannot be built.
    std::string Text() const { return combo.GetText().GetAnsi() ? combo.GetText().GetAnsi() : ""; }
    void Key(int key) { combo.SendEvent(GEVENT_KEYDOWN, key, 0); }
};

class GComboBoxTest : public GuiFrameTest {
protected:
    GUI root;
};

TEST_F(GComboBoxTest, AnEmptyDropListNeverOpensAndItsButtonGoesGreyOnTheNextDraw) {
    ComboKit kit(&root, {});
    // LS_DROPDOWN with no rows makes ShowList return before it sends an event, hence the empty
    // activations.
    kit.combo.ShowList(true);
    EXPECT_FALSE(kit.combo.IsListOpen());
    EXPECT_TRUE(kit.combo.activations.empty());
    kit.combo.OnDraw(dc);
    EXPECT_FALSE(kit.button.IsEnabled());

    kit.combo.AddItem(GUIStr("one"), 1, false);
    kit.combo.OnDraw(dc);
    EXPECT_TRUE(kit.button.IsEnabled());
}

TEST_F(GComboBoxTest, DownOpensOnRowZeroThenMovesTheListsSelection) {
    ComboKit kit(&root, {"one", "two", "three"});
    // Matches no row, so the opening falls back to row 0 and replaces the text.
    kit.combo.SetText(GUIStr("nothing like it"));
    kit.Key(KEY_DOWN);
    EXPECT_TRUE(kit.combo.IsListOpen());
    EXPECT_EQ(kit.combo.activations, std::vector<int>{1});
    EXPECT_EQ(kit.combo.GetCurSel(), 0);
    EXPECT_EQ(kit.Text(), "one");
    EXPECT_EQ(kit.list.GetCurSel(), 0);
    // The open list has the pop-up style and the combo box is the pop-up.
    EXPECT_EQ(kit.list.GetStyle() & 0x92A4u, 0x92A0u);
    EXPECT_TRUE(kit.combo.IsPopup());

    // The list is open now, so the key is forwarded to it instead of opening it again.
    kit.Key(KEY_DOWN);
    EXPECT_EQ(kit.list.GetCurSel(), 1);
    EXPECT_EQ(kit.combo.GetCurSel(), 0);  // the field changes only when a row is chosen

    // Choosing in the list takes the row into the field and closes the list.
    kit.combo.OnNotify(&kit.list, WEVENT_ACCEPT, 0, 0);
    EXPECT_EQ(kit.Text(), "two");
    EXPECT_EQ(kit.combo.GetCurSel(), 1);
    EXPECT_FALSE(kit.combo.IsListOpen());
    EXPECT_FALSE(kit.combo.IsPopup());
    // Delivers the posted CEVENT_ITEMSELECTED, which calls OnItemSelected.
    GUI_ProcessEvents();
    EXPECT_EQ(kit.combo.selections, 1);
}

// Opening the second list makes CloseAllLists close the first, so the first hears 1 and then 0.
// The second is not yet visible during that sweep and hears only its own 1.
TEST_F(GComboBoxTest, OpeningOneListClosesTheOther) {
    ComboKit first(&root, {"a", "b"});
    ComboKit second(&root, {"c"});
    first.combo.ShowList(true);
    second.combo.ShowList(true);
    EXPECT_FALSE(first.combo.IsListOpen());
    EXPECT_TRUE(second.combo.IsListOpen());
    EXPECT_EQ(first.combo.activations, (std::vector<int>{1, 0}));
    EXPECT_EQ(second.combo.activations, std::vector<int>{1});
    EXPECT_EQ(first.button.GetCheck(), 0u);
}

// Runs the same unknown text through both modes: the plain combo box keeps two rows and row 1,
// while the one with user strings gains row 2 and selects it.
TEST_F(GComboBoxTest, EndingAnEditMatchesOrAddsTheText) {
    ComboKit plain(&root, {"one", "two"});
    plain.combo.SetCurSel(1);
    plain.combo.SetText(GUIStr("new"));
    plain.combo.ValidateText(1);
    EXPECT_EQ(plain.combo.GetCount(), 2);
    EXPECT_EQ(plain.combo.GetCurSel(), 1);

    ComboKit user(&root, {"one", "two"});
    user.combo.mComboStyle = CBS_USERSTRINGS;
    user.combo.SetText(GUIStr("new"));
    user.combo.ValidateText(1);
    EXPECT_EQ(user.combo.GetCount(), 3);
    EXPECT_EQ(user.combo.GetCurSel(), 2);
    EXPECT_TRUE(user.combo.GetItem(2)->mText.Equals("new"));
    // One pass delivers the events of both combo boxes, which shows that the plain one posted
    // none.
    GUI_ProcessEvents();
    EXPECT_EQ(user.combo.selections, 1);
    EXPECT_EQ(plain.combo.selections, 0);
}

TEST_F(GComboBoxTest, AStaticListIsAlwaysOpenAndTakesTheKeys) {
    ComboKit kit(&root, {"one", "two"});
    // The kit's Begin has hidden the list, and ShowList does nothing once the style is static, so
    // the test shows and enables it by hand.
    kit.list.Show(true);
    kit.list.Enable(true);
    kit.combo.mComboStyle = CBS_STATIC;
    kit.combo.ShowList(false);
    EXPECT_TRUE(kit.list.IsVisible());
    EXPECT_TRUE(kit.combo.IsListOpen());
    kit.combo.ShowList(true);
    kit.Key(KEY_DOWN);
    EXPECT_EQ(kit.list.GetCurSel(), 0);
    // Down moved the list's own selection to row 0, but nothing was accepted, so the combo box
    // still has no chosen row.
    EXPECT_EQ(kit.combo.GetCurSel(), -1);
    EXPECT_TRUE(kit.combo.activations.empty());
}

TEST_F(GComboBoxTest, CancelRestoresTheTextAndItsRow) {
    ComboKit kit(&root, {"one", "two", "three"});
    kit.combo.SetCurSel(1);
    // Starts the edit while the text is "two", which is the text OnCancel later puts back.
    kit.combo.SendEvent(EEVENT_STARTEDIT, 0, 0);
    kit.Key(KEY_DOWN);
    // Changes both text and row during the edit, so the cancel has to undo row 2 and return to row
    // 1.
    kit.combo.SetCurSel(2);
    EXPECT_EQ(kit.Text(), "three");
    kit.combo.OnCancel();
    EXPECT_EQ(kit.Text(), "two");
    EXPECT_EQ(kit.combo.GetCurSel(), 1);
    EXPECT_FALSE(kit.combo.IsListOpen());
}

TEST_F(GComboBoxTest, MaxVisibleLimitsTheOpenListsHeight) {
    ComboKit kit(&root, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    kit.combo.mMaxVisible = 4;
    kit.combo.ShowList(true);
    // The height is checked after a layout pass: ten rows are present, but the list is only four
    // rows high.
    kit.combo.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(kit.list.GetBounds().height, 4 * kit.list.GetRowHeight());
}

TEST_F(GComboBoxTest, DisabledRowsAndFocusMoves) {
    ComboKit kit(&root, {"one", "two"});
    kit.combo.SetCurSel(0);
    kit.combo.EnableItem(1, false);
    // The disabled row is refused with 0, and the checks below show that the earlier choice stays
    // whole.
    EXPECT_EQ(kit.combo.SetCurSel(1), 0);
    EXPECT_EQ(kit.combo.GetCurSel(), 0);
    EXPECT_EQ(kit.Text(), "one");

    // Focus moving into the combo box's own children keeps the list; anywhere else closes it.
    kit.combo.ShowList(true);
    kit.combo.OnFocusLost(&kit.list);
    kit.combo.OnFocusLost(&kit.button);
    // Null means that no other widget takes the focus, and it is treated like a move inside the
    // combo box.
    kit.combo.OnFocusLost(nullptr);
    EXPECT_TRUE(kit.combo.IsListOpen());
    // The root is an ancestor of the combo box, not a descendant, so it counts as elsewhere.
    kit.combo.OnFocusLost(&root);
    EXPECT_FALSE(kit.combo.IsListOpen());
}

TEST_F(GComboBoxTest, TheButtonOpensAndAClickOutsideCloses) {
    ComboKit kit(&root, {"one", "two"});
    kit.combo.OnNotify(&kit.button, BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(kit.combo.IsListOpen());
    EXPECT_EQ(kit.button.GetCheck(), 0u);  // a push button keeps no check
    // Puts the pointer off the list, so that HitTest fails and the presses below count as outside.
    GUI_SetMousePos(GPoint(-100, -100));
    kit.combo.OnNotify(&kit.list, GEVENT_MOUSEDOWN, 1, 0);  // not the left button
    EXPECT_TRUE(kit.combo.IsListOpen());
    kit.combo.OnNotify(&kit.list, GEVENT_MOUSEDOWN, 0, 0);
    EXPECT_FALSE(kit.combo.IsListOpen());
    EXPECT_EQ(kit.combo.activations, (std::vector<int>{1, 0}));
}

// The sorted order is apple, fig, pear, so the chosen pear moves from row 0 to row 2 and mCurSel
// follows it.
TEST_F(GComboBoxTest, SortingKeepsTheSelectionOnItsItem) {
    ComboKit kit(&root, {"pear", "apple", "fig"});
    kit.combo.SetCurSel(0);
    kit.combo.Sort(GList::CompareNoCase);
    EXPECT_EQ(kit.combo.GetCurSel(), 2);
    EXPECT_TRUE(kit.combo.GetItem(0)->mText.Equals("apple"));
    EXPECT_EQ(kit.combo.FindString(GUIStr("fig")), 1);
}

// A button bearing the name <LIST> fails the class check in GetList, so the calls take their
// no-list path and return 0, -1 or null.
TEST_F(GComboBoxTest, WithoutAListEveryOperationIsANoOp) {
    HeardCombo combo(&root);
    GButton notAList(&combo);
    notAList.SetName("<LIST>");
    combo.Begin();
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(combo.AddItem(GUIStr("x"), 1, false), 0);
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.FindString(GUIStr("x")), -1);
    EXPECT_EQ(combo.FindData(1), -1);
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_EQ(combo.GetItem(0), nullptr);
    EXPECT_FALSE(combo.IsListOpen());
    combo.ShowList(true);
    combo.OnNotify(&notAList, WEVENT_ACCEPT, 0, 0);
    EXPECT_FALSE(combo.IsPopup());
    EXPECT_TRUE(combo.activations.empty());
    combo.End();
}

TEST_F(GComboBoxTest, LayoutKeysAndHelp) {
    MapFile file;
    file.values["GComboBox.mComboStyle"] = "CBS_USERSTRINGS|CBS_STATIC";
    file.values["GComboBox.mMaxVisible"] = "6";
    GComboBox combo(&root);
    EXPECT_TRUE(combo.HasLayout(LAYOUT_SHRINKTOFIT, true));
    combo.LoadMembers(&file);
    // Both named flags were read and joined, since 3 has two bits set.
    EXPECT_EQ(combo.mComboStyle, 3u);
    EXPECT_EQ(combo.mMaxVisible, 6);
    MapFile out;
    combo.SaveMembers(&out);
    EXPECT_EQ(out.values["GComboBox.mMaxVisible"], "6");
    const std::string help = combo.GetHelp().GetAnsi();
    const std::string tail = "          <BUTTON>\n               set: GS_TAB|GS_NOTIFY|GS_NOFOCUS\n\n";
    EXPECT_EQ(help.find("-----------GComboBox-------------\ncomplex combo/drop list control\n"), 0u);
    // The last match of the tail must start exactly its own length before the end, which means the
    // help text ends with it.
    EXPECT_EQ(help.rfind(tail), help.size() - tail.size());
    GUI* made = GUI_CreateByName("GComboBox", &root);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf("GEditText"));
    GUI_Destroy(made);
}

}  // namespace gcombobox_test
