#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/gedit/geditree.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gscript.h"
#include "libs/plexa/include/gui/gtree.h"

namespace geditops_test {

using namespace gedittest;

uint32_t TestHandler(GUI*, int, int, int) { return 0; }
uint32_t OtherHandler(GUI*, int, int, int) { return 0; }

// Named handlers: "Test_Same" for two events of any widget, "Test_Press" for buttons only.
GEventBinding gSamePressed(&GWidget::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Test_Same", &TestHandler, 0);
GEventBinding gSameIdle(&GWidget::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "Test_Same", &TestHandler, 0);
GEventBinding gButtonPress(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Test_Press", &OtherHandler, 0);
GCommandReg gGoCommand, gStopCommand;

datakit::GuiObject Placed(const std::string& name, const std::string& className, int x, int y, const char* style = nullptr) {
    datakit::GuiObject o = Named(name, className);
    o.members = {{"GUI.mBounds", datakit::GuiRect(x, y, 30, 20)}};
    if (style) o.members.push_back({"GUI.mStyle", style});
    return o;
}

// Screen.gui: Left and Right load Shared.gui (Knob, hooked and bound; Lamp); Panel loads
// PanelKids.gui (A, B, C taking part in tabbing, D not); Plain has no children.
class GEditOpsTest : public GEditStepTest {
protected:
    void SetUp() override {
        GEditStepTest::SetUp();
        GUI_RegisterCommand(&gGoCommand, "test_go");
        GUI_RegisterCommand(&gStopCommand, "test_stop");
        datakit::GuiObject knob = Placed("Knob", "GButton", 5, 5);
        knob.handlers = {{"BEVENT_PRESSED", "Test_Press"}};
        knob.commands = {{"BEVENT_PRESSED", "test_go"}};
        datakit::GuiObject left = Placed("Left", "GWidget", 0, 0), right = Placed("Right", "GWidget", 100, 0);
        left.childrenFile = right.childrenFile = "Shared.gui";
        left.children = right.children = {knob, Placed("Lamp", "GText", 5, 40)};
        datakit::GuiObject panel = Placed("Panel", "GWidget", 0, 200);
        panel.members[0].second = datakit::GuiRect(0, 200, 300, 100);
        panel.childrenFile = "PanelKids.gui";
        panel.children = {Placed("A", "GButton", 10, 10, "GS_TAB"), Placed("B", "GButton", 60, 10, "GS_TAB"),
                          Placed("C", "GButton", 110, 10, "GS_TAB"), Placed("D", "GButton", 160, 10)};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {left, right, panel, Placed("Plain", "GWidget", 0, 100)},
                                           &error))
            << error;
        [&] { ASSERT_NO_FATAL_FAILURE(Create()); }();
        gEditor->OpenFile(GUIStr("Screen.gui"));
    }
    void TearDown() override {
        GUI_UnregisterCommand(&gGoCommand);
        GUI_UnregisterCommand(&gStopCommand);
        GEditStepTest::TearDown();
    }
    static GUI* At(std::initializer_list<const char*> path) {
        GUI* from = gEditor->GetScreen();
        for (const char* name : path) from = from ? from->FindChild(name) : nullptr;
        return from;
    }
    static void Select(std::initializer_list<const char*> path) { gEditor->Select(At(path)->GetHandle()); }
    // Checks (or unchecks) the rows whose column-0 text is given.
    static void Check(GListBox* list, const std::string& text, bool on) {
        for (int row = 0; row < list->GetCount(); ++row) {
            GListItem* item = list->GetItem(row, 0);
            if (text == item->mText.GetAnsi()) item->mFlags = on ? item->mFlags | GLI_CHECKED : item->mFlags & ~GLI_CHECKED;
        }
    }
    static std::vector<std::string> TestRows(GListBox* list) {
        std::vector<std::string> rows;
        for (const std::string& r : Rows(list))
            if (r.rfind("Test_", 0) == 0) rows.push_back(r);
        return rows;
    }
    // The property row of the type, -1 when none.
    static int PropertyRow(const char* type) {
        GList* list = gEditor->mPropertyList;
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 2).Equals(type)) return row;
        return -1;
    }
};

TEST_F(GEditOpsTest, AddHooksOffersTheUnhookedHandlersOfTheClass) {
    std::vector<std::string> rows;
    Select({"Plain"});
    steps = {[&](GDialog* d) {
        GListBox* list = List(d, "<LIST>");
        rows = TestRows(list);
        Check(list, "Test_Same", true);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    gEditor->AddHooks();
    // One name for two events: two rows side by side; the button-only handler is not offered.
    EXPECT_EQ(rows, (std::vector<std::string>{"Test_Same", "Test_Same"}));
    GUI* plain = At({"Plain"});
    EXPECT_TRUE(plain->HasHook(BEVENT_PRESSED, &TestHandler));
    EXPECT_TRUE(plain->HasHook(GEVENT_IDLE, &TestHandler));
    EXPECT_NE(Read("Screen.gui").find("*GEVENT_IDLE=Test_Same"), std::string::npos) << Read("Screen.gui");

    // Every handler hooked: an empty list, and accepting still writes the object back.
    plain->SetBounds(GRect(3, 100, 33, 20));
    steps = {[&](GDialog* d) {
        rows = TestRows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    gEditor->AddHooks();
    EXPECT_TRUE(rows.empty());
    EXPECT_NE(Read("Screen.gui").find(datakit::GuiRect(3, 100, 33, 20)), std::string::npos);

    // A button already hooked with its own handler is offered its base class's handlers.
    Select({"Left", "Knob"});
    steps = {[&](GDialog* d) {
        rows = TestRows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    gEditor->AddHooks();
    EXPECT_EQ(rows, (std::vector<std::string>{"Test_Same", "Test_Same"}));
}

TEST_F(GEditOpsTest, DeleteHookReachesEveryCopy) {
    ASSERT_TRUE(At({"Right", "Knob"})->HasHook(BEVENT_PRESSED, &OtherHandler));
    Select({"Left", "Knob"});
    // A row of another type does nothing.
    gEditor->mPropertyList->SetSel(0, true);
    gEditor->DeleteHook();
    EXPECT_NE(Read("Shared.gui").find("Test_Press"), std::string::npos);
    const int row = PropertyRow("HOOK");
    ASSERT_GE(row, 0);
    gEditor->mPropertyList->DeselectAll();
    gEditor->mPropertyList->SetSel(row, true);
    gEditor->DeleteHook();
    EXPECT_EQ(Read("Shared.gui").find("Test_Press"), std::string::npos);
    EXPECT_FALSE(At({"Left", "Knob"})->HasHook(BEVENT_PRESSED, &OtherHandler));
    EXPECT_FALSE(At({"Right", "Knob"})->HasHook(BEVENT_PRESSED, &OtherHandler));
    EXPECT_TRUE(messages.empty());
}

TEST_F(GEditOpsTest, EditCommandsRewritesTheBindings) {
    Select({"Left", "Knob"});
    std::vector<std::string> rows, commands;
    steps = {[&](GDialog* d) {
        GListBox* list = List(d, "<LIST>");
        rows = Rows(list);
        commands = Rows(list, 1);
        Check(list, "BEVENT_PRESSED", false);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    gEditor->EditCommands();
    EXPECT_EQ(rows, (std::vector<std::string>{"Add New...", "BEVENT_PRESSED"}));
    EXPECT_EQ(commands[1], "test_go");
    // Every old binding removed: no CMD key is left and none written back.
    EXPECT_EQ(Read("Shared.gui").find("#BEVENT_PRESSED"), std::string::npos) << Read("Shared.gui");
    EXPECT_EQ(At({"Left", "Knob"})->GetCommandHook(BEVENT_PRESSED), 0u);
    EXPECT_EQ(At({"Right", "Knob"})->GetCommandHook(BEVENT_PRESSED), 0u);
}

TEST_F(GEditOpsTest, CommandBindingEditor) {
    GUI* knob = At({"Left", "Knob"});
    GUI* lamp = At({"Left", "Lamp"});
    std::vector<std::string> rows, commands;
    auto pick = [&](const char* event, const char* command) {
        return std::deque<Step>{
            [](GDialog* d) {
                GListBox* list = List(d, "<LIST>");
                list->GetItem(0, 0)->mFlags |= GLI_CHECKED;
                list->PostEvent(LEVENT_CHECKED, 0, 0);
            },
            [event](GDialog* d) {
                Choose(d, "<LIST>", event, LEVENT_SELCHANGED);
                d->Exit(GDIALOG_EXIT_OK);
            },
            [command](GDialog* d) {
                if (!command) return d->Exit(GDIALOG_EXIT_CANCEL);
                Choose(d, "<LIST>", command, LEVENT_SELCHANGED);
                d->Exit(GDIALOG_EXIT_OK);
            },
            [&](GDialog* d) {
                GListBox* list = List(d, "<LIST>");
                rows = Rows(list);
                commands = Rows(list, 1);
                EXPECT_FALSE(list->GetItem(0, 0)->mFlags & GLI_CHECKED);
                d->Exit(GDIALOG_EXIT_OK);
            }};
    };
    // Without bindings: only "Add New..."; accepted unchanged, true and nothing changes.
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditCommandBindings(lamp));
    EXPECT_EQ(rows, std::vector<std::string>{"Add New..."});
    // An event already listed gets its command replaced, not a second row.
    steps = pick("BEVENT_PRESSED", "test_stop");
    EXPECT_TRUE(GEdit_EditCommandBindings(knob));
    EXPECT_EQ(rows, (std::vector<std::string>{"Add New...", "BEVENT_PRESSED"}));
    EXPECT_EQ(commands[1], "test_stop");
    EXPECT_EQ(knob->GetCommandHook(BEVENT_PRESSED), GUI_FindCommandId("test_stop"));
    // A new event adds a row; a cancelled command picker leaves the list as it was.
    steps = pick("GEVENT_IDLE", "test_go");
    EXPECT_TRUE(GEdit_EditCommandBindings(knob));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(knob->GetCommandHook(GEVENT_IDLE), GUI_FindCommandId("test_go"));
    steps = pick("GEVENT_TIMER", nullptr);
    EXPECT_TRUE(GEdit_EditCommandBindings(knob));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(knob->GetCommandHook(GEVENT_TIMER), 0u);
    // A bound command without a known name is not listed and stays bound.
    knob->AddCommandHook(GEVENT_TIMER, "never_registered");
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditCommandBindings(knob));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "GEVENT_TIMER"), 0);
    EXPECT_NE(knob->GetCommandHook(GEVENT_TIMER), 0u);
    // Cancelled: nothing changes.
    steps = {[&](GDialog* d) {
        Check(List(d, "<LIST>"), "BEVENT_PRESSED", false);
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    EXPECT_FALSE(GEdit_EditCommandBindings(knob));
    EXPECT_EQ(knob->GetCommandHook(BEVENT_PRESSED), GUI_FindCommandId("test_stop"));
}

TEST_F(GEditOpsTest, HandlerEditorKeepsOneHandlerPerEvent) {
    // The test's own binding, gone with it: the other tests offer only their own handlers.
    GEventBinding second(&GWidget::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Test_Zlast", &OtherHandler, 0);
    GUI* plain = At({"Plain"});
    std::vector<std::string> rows;
    // Unchanged: false. Both handlers of one event checked: the later sorted row is hooked.
    steps = {[&](GDialog* d) {
        rows = TestRows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_FALSE(GEdit_EditEventHandlers(plain));
    EXPECT_EQ(rows, (std::vector<std::string>{"Test_Same", "Test_Same", "Test_Zlast"}));
    steps = {[&](GDialog* d) {
        GListBox* list = List(d, "<LIST>");
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 1).Equals("BEVENT_PRESSED")) list->GetItem(row, 0)->mFlags |= GLI_CHECKED;
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditEventHandlers(plain));
    EXPECT_TRUE(plain->HasHook(BEVENT_PRESSED, &OtherHandler));
    // Unchecking the one not hooked leaves the hook.
    steps = {[&](GDialog* d) {
        Check(List(d, "<LIST>"), "Test_Same", false);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_FALSE(GEdit_EditEventHandlers(plain));
    EXPECT_TRUE(plain->HasHook(BEVENT_PRESSED, &OtherHandler));
    // Cancelled: unchanged.
    steps = {[&](GDialog* d) {
        Check(List(d, "<LIST>"), "Test_Zlast", false);
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    EXPECT_FALSE(GEdit_EditEventHandlers(plain));
    EXPECT_TRUE(plain->HasHook(BEVENT_PRESSED, &OtherHandler));
    // A button is offered the handlers bound for GWidget.
    steps = {[&](GDialog* d) {
        rows = TestRows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GEdit_EditEventHandlers(At({"Left", "Knob"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Test_Press", "Test_Same", "Test_Same", "Test_Zlast"}));
}

uint32_t gScriptEvent = 0;
uint32_t RecordScriptEvent(GUI*, int id, int, int) {
    gScriptEvent = uint32_t(id);
    return 0;
}

TEST_F(GEditOpsTest, TriggerAndHelp) {
    Select({"Plain"});
    gEditor->TriggerScript();
    EXPECT_EQ(messages, std::vector<std::string>{"This is not a GScript object"});

    auto* script = static_cast<GScript*>(GUI_CreateByName("GScript", gEditor->GetScreen()));
    ASSERT_NE(script, nullptr);
    script->SetName("Run");
    script->Compile(GUIStr("Wait(100)"));
    script->AddHook(SCREVENT_TRIGGER, &RecordScriptEvent);
    script->AddHook(SCREVENT_STOP, &RecordScriptEvent);
    gEditor->Select(script->GetHandle());
    gEditor->TriggerScript();
    GUI_ProcessEvents();
    EXPECT_EQ(gScriptEvent, uint32_t(SCREVENT_TRIGGER));
    script->Trigger(false);
    ASSERT_TRUE(script->IsRunning());
    gEditor->TriggerScript();
    GUI_ProcessEvents();
    EXPECT_EQ(gScriptEvent, uint32_t(SCREVENT_STOP));

    messages.clear();
    gEditor->Select(gEditor->GetScreen()->GetHandle());
    gEditor->ShowHelp();
    EXPECT_TRUE(messages.empty());
    Select({"Plain"});
    gEditor->ShowHelp();
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(GEditOpsTest, LayoutOrderAndClassChanges) {
    // No layout flag checked: nothing changes.
    const std::string screen = Read("Screen.gui");
    Select({"Plain"});
    steps = {Press(GDIALOG_EXIT_OK)};
    gEditor->ApplyLayout();
    EXPECT_EQ(Read("Screen.gui"), screen);

    // The top object stays on top, yet its siblings are renumbered and saved.
    GUI* root = gEditor->GetScreen();
    Select({"Plain"});
    gEditor->MoveToTop();
    std::vector<GUI*> before;
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) before.push_back(root->GetChild(int(i), GUI_ORDER_Z));
    for (GUI* child : before) child->SetZOrder(child->GetZOrder() + 5);
    gEditor->MoveToTop();
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
        EXPECT_EQ(root->GetChild(int(i), GUI_ORDER_Z), before[i]);
        EXPECT_EQ(before[i]->GetZOrder(), int(i));
    }
    EXPECT_EQ(Read("Screen.gui").find("GUI.mZOrder=8"), std::string::npos) << Read("Screen.gui");

    // Children made in memory, without a file of their own: "No Children".
    GUI* extra = GUI_CreateByName("GWidget", At({"Plain"}));
    extra->SetName("Extra");
    Select({"Plain"});
    gEditor->EditZOrder();
    gEditor->EditTabOrder();
    EXPECT_EQ(messages, (std::vector<std::string>{"No Children", "No Children"}));

    // A class change onto an existing section is refused; the screen reloads unchanged.
    auto write = [](const char* section, const char* key, const char* value) {
        GResourceFile file(GUIStr("Shared.gui"));
        file.SetSection(GUIStr(section));
        file.SetValue(key, GUIStr(value), "", nullptr, false);
        file.Flush();
    };
    write("Lamp.GButton", "GUI.mBounds", "[1, 1] 2, 2");
    const std::string shared = Read("Shared.gui");
    Select({"Left", "Lamp"});
    steps = {[](GDialog* d) {
        // The class picker's tree: the row of GButton.
        auto* tree = static_cast<GTree*>(d->FindChild("<LIST>"));
        std::function<GTreeItem*(GTreeItem*)> find = [&](GTreeItem* item) -> GTreeItem* {
            if (item->GetText().Equals("GButton")) return item;
            for (int i = 0; i < item->GetChildCount(); ++i)
                if (GTreeItem* f = find(item->GetChild(i))) return f;
            return nullptr;
        };
        GTreeItem* item = find(tree->GetItemRoot());
        for (GTreeItem* up = item->GetParent(); up; up = up->GetParent()) up->Expand(true);
        tree->UpdateLayout();
        tree->SetCurSel(tree->GetRowOfID(item->GetID()), false);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    const Step chooseButton = steps.front();
    gEditor->ChangeClass();
    EXPECT_EQ(Read("Shared.gui"), shared);
    EXPECT_TRUE(At({"Left", "Lamp"})->IsKindOf("GText"));
    EXPECT_EQ(gEditor->GetSelection(), gEditor->GetScreen()->GetHandle());

    // Accepted: the section takes the new class; the old keys are read by its readers and
    // keys it does not know stay in the file.
    {
        GResourceFile file(GUIStr("Shared.gui"));
        file.SetSection(GUIStr("Lamp.GButton"));
        file.DeleteSection();
    }
    write("Lamp.GText", "GText.mUnknownToButtons", "1");
    gEditor->Reload();
    Select({"Left", "Lamp"});
    steps = {chooseButton};
    gEditor->ChangeClass();
    GUI* lamp = At({"Left", "Lamp"});
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->IsKindOf("GButton"));
    EXPECT_EQ(lamp->GetBounds(), GRect(5, 40, 30, 20));
    EXPECT_NE(Read("Shared.gui").find("[Lamp.GButton]"), std::string::npos);
    EXPECT_NE(Read("Shared.gui").find("GText.mUnknownToButtons=1"), std::string::npos);
}

TEST_F(GEditOpsTest, TabOrderDialog) {
    GUI* panel = At({"Panel"});
    gEditor->Select(panel->GetHandle());
    std::vector<std::string> first, rows, after, labels;
    auto press = [](GDialog* d, const char* button) { d->FindChild(button)->SendEvent(BEVENT_PRESSED, 0, 0); };
    auto click = [](GDialog* d, const char* name) {
        GUI* object = At({"Panel", name});
        GUI_SetMousePos(object->ClientToScreen(GPoint(2, 2)));
        static_cast<_GTabOrderBox*>(d)->OnMouseUp(0, 0);
    };
    steps = {[&](GDialog* d) {
                 first = Rows(List(d, "<LIST>"));
                 dc->calls.clear();
                 d->OnDraw(dc);
                 for (const std::string& call : dc->calls)
                     if (call.rfind("DrawText ", 0) == 0) labels.push_back(call.substr(9, 1));
                 // Up on the first row, Down on the last: unchanged.
                 press(d, "<UP>");
                 List(d, "<LIST>")->DeselectAll();
                 List(d, "<LIST>")->SetSel(2, true);
                 press(d, "<DOWN>");
                 after = Rows(List(d, "<LIST>"));
                 List(d, "<LIST>")->DeselectAll();
                 List(d, "<LIST>")->SetSel(0, true);
                 click(d, "C");
                 click(d, "A");
                 click(d, "B");
                 rows = Rows(List(d, "<LIST>"));
                 d->Exit(GDIALOG_EXIT_OK);
             }};
    gEditor->EditTabOrder();
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(after, first);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(At({"Panel", "C"})->GetTabOrder(), 0);
    EXPECT_EQ(At({"Panel", "A"})->GetTabOrder(), 1);
    EXPECT_EQ(At({"Panel", "B"})->GetTabOrder(), 2);
    EXPECT_NE(Read("PanelKids.gui").find("[C.GButton]"), std::string::npos);

    // Z order: Down on the first row, OK; the children draw in the new order and the file
    // holds 0..n-1. Cancel changes nothing.
    const std::string kids = Read("PanelKids.gui");
    steps = {[&](GDialog* d) {
        List(d, "<LIST>")->SetSel(0, true);
        press(d, "<DOWN>");
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    gEditor->EditZOrder();
    EXPECT_EQ(Read("PanelKids.gui"), kids);
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        List(d, "<LIST>")->SetSel(0, true);
        press(d, "<DOWN>");
        after = Rows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    gEditor->EditZOrder();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(after[0], rows[1]);
    EXPECT_EQ(after[1], rows[0]);
    for (int i = 0; i < 4; ++i) {
        GUI* child = panel->GetChild(i, GUI_ORDER_Z);
        EXPECT_EQ(child->GetName(), GUIStr(after[size_t(i)].c_str()));
        EXPECT_EQ(child->GetZOrder(), i);
    }
    gEditor->Reload();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At({"Panel"})->GetChild(i, GUI_ORDER_Z)->GetName(), GUIStr(after[size_t(i)].c_str()));
}

TEST_F(GEditOpsTest, RenameAndCopy) {
    // The current name is a used one; then a padded name is trimmed.
    Select({"Plain"});
    steps = {Type("Plain"), Type("  Flat  ")};
    gEditor->Rename();
    EXPECT_EQ(messages, std::vector<std::string>{"Plain already found in The Screen"});
    EXPECT_EQ(At({"Flat"})->GetName(), GUIStr("Flat"));
    EXPECT_NE(Read("Screen.gui").find("[Flat.GWidget]"), std::string::npos);
    EXPECT_EQ(Read("Screen.gui").find("[Plain.GWidget]"), std::string::npos);

    // Without a current tree row: the name and section change, the row keeps its old text.
    GUI* flat = At({"Flat"});
    GTreeItem* item = GEdit_FindTreeItem(gEditor->mTree->GetItemRoot(), flat->GetHandle());
    ASSERT_NE(item, nullptr);
    const GUIStr rowText = item->GetText();
    gEditor->mTree->SetCurSel(-1, false);
    steps = {Type("Level")};
    gEditor->Rename();
    EXPECT_EQ(flat->GetName(), GUIStr("Level"));
    EXPECT_NE(Read("Screen.gui").find("[Level.GWidget]"), std::string::npos);
    EXPECT_EQ(item->GetText(), rowText);

    // Copy: an empty answer shows "Invalid Name" first; the copy has the hooks and bindings.
    messages.clear();
    Select({"Left", "Knob"});
    steps = {Type("  "), Type("Dial")};
    gEditor->CopyAs();
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid Name"});
    GUI* dial = At({"Left", "Dial"});
    ASSERT_NE(dial, nullptr);
    EXPECT_TRUE(dial->HasHook(BEVENT_PRESSED, &OtherHandler));
    EXPECT_EQ(dial->GetCommandHook(BEVENT_PRESSED), GUI_FindCommandId("test_go"));
    EXPECT_NE(At({"Right", "Dial"}), nullptr);

    // A name whose blanks hide a sibling's is refused, never written over the sibling.
    messages.clear();
    const std::string before = Read("Shared.gui");
    Select({"Left", "Dial"});
    steps = {Type(" Lamp ")};
    gEditor->CopyAs();
    EXPECT_EQ(messages, std::vector<std::string>{" Lamp  already found in Left"});
    EXPECT_EQ(Read("Shared.gui"), before);
}

}  // namespace geditops_test
