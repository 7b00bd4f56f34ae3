// Runs the layout editor as a modal interface and connects its controls to the editor window.
// GEDIT_Open calls GEdit_BindHandlers, which keeps a table of named handlers alive while the
// interface is created, then runs the interface and closes it. Begin events record the window in
// gEditor and the error list in gErrorListHandle; most handlers then just pass a press or key on
// to the window and do nothing while gEditor is null. Idle handlers refresh the status texts and
// take screenshots, and GEDIT_ErrorList splits messages into rows of the list.
#define GUI_SOURCE "libs\\plexa\\gedit\\gedit.cpp"
#include "libs/plexa/gedit/gedit.h"

#include <cstring>

#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtree.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/key.h"

GUI* gIEditor = nullptr;
// Set by the window's begin handler and cleared by its end handler and by GEDIT_Close, so handlers
// must test it before each use.
_GEditor* gEditor = nullptr;
// A handle instead of a pointer: GEDIT_ErrorList looks the list up again for each message.
uint32_t gErrorListHandle = 0;
int32_t gFrameTicks = 0;
// Neither opening nor closing the editor resets this, so a second session continues the numbering.
int32_t gScreenShotCount = 0;

namespace {

// These codes serve two purposes: as indexes into the key state table in GEdit_IDLE_IEditor and as
// the key parameter in GEdit_SYSKEYDOWN_IEditor.
enum {
    kScanTab = 0x0F,
    kScanP = 0x19,
    kScanG = 0x22,
    kScanM = 0x32,
    kScanLeftAlt = 0x38,
    kScanRightAlt = 0xB8,
    kScanInsert = 0xD2,
    kScanDelete = 0xD3,
};
// Tested with a bitwise and, so either key is enough.
const uint32_t kEitherAlt = GMOD_LALT | GMOD_RALT;
// The list is trimmed from the top when it reaches this many rows, so the newest messages stay.
const int kErrorListRows = 101;
const int32_t kFoldedHeight = 45;

// No count is negative, so the first idle round finds a difference and writes the text.
int32_t gShownHandleCount = -1;

// The running window, for handlers that act on it.
#define WITH_EDITOR(call) \
    do {                  \
        if (gEditor) gEditor->call; \
    } while (0)

}  // namespace

// ---- handlers ------------------------------------------------------------------------------

uint32_t GEdit_BEGIN_ERRORLIST(GUI* object, int id, int, int) {
    if (id == GEVENT_BEGIN) {
        gErrorListHandle = object->GetHandle();
        // The table binds just the begin event to this function, so it hooks itself to the end
        // event. Without that the handle would outlive the list.
        object->AddHook(GEVENT_END, &GEdit_BEGIN_ERRORLIST);
    } else if (id == GEVENT_END) {
        gErrorListHandle = 0;
    }
    return 0;
}

uint32_t GEdit_BEGIN_Editor(GUI* object, int, int, int) {
    // The binding is made for GWidget, so the cast checks that the object really is an editor
    // window. A null result leaves the other handlers idle.
    gEditor = static_cast<_GEditor*>(GUI_DynamicCast(&_GEditor::ClassName, object));
    return 0;
}

uint32_t GEdit_END_Editor(GUI*, int, int, int) {
    // From here until another window begins, WITH_EDITOR calls nothing.
    gEditor = nullptr;
    return 0;
}

// Like the other plain forwarding handlers, this returns 0, so the event is not reported as
// consumed.
uint32_t GEdit_PRESSED_EditorSetBackground(GUI*, int, int, int) {
    WITH_EDITOR(EditBackground());
    return 0;
}
uint32_t GEdit_PRESSED_OpenFileButton(GUI*, int, int, int) {
    WITH_EDITOR(BrowseFile());
    return 0;
}
uint32_t GEdit_CHECKED_MarqueeButton(GUI*, int, int p1, int) {
    // The first parameter carries the check state; any nonzero value counts as on.
    WITH_EDITOR(SetMarqueeOn(p1 != 0));
    return 0;
}
uint32_t GEdit_PRESSED_QuitButton(GUI*, int, int, int) {
    // Quit() is asked first, and a false result leaves the interface running. The exit event goes
    // to the interface, not the window, with the window's handle as its second parameter.
    if (gEditor && gEditor->Quit() && gIEditor) gIEditor->PostEvent(GEVENT_EXIT, 1, int(gEditor->GetHandle()));
    return 0;
}
uint32_t GEdit_PRESSED_DelButton(GUI*, int, int, int) {
    WITH_EDITOR(DeleteSelection());
    return 0;
}
uint32_t GEdit_PRESSED_AddButton(GUI*, int, int, int) {
    WITH_EDITOR(AddChild());
    return 0;
}
uint32_t GEdit_PRESSED_AddHook(GUI*, int, int, int) {
    WITH_EDITOR(AddHooks());
    return 0;
}
uint32_t GEdit_PRESSED_SetTop(GUI*, int, int, int) {
    WITH_EDITOR(MoveToTop());
    return 0;
}
uint32_t GEdit_PRESSED_SetBottom(GUI*, int, int, int) {
    WITH_EDITOR(MoveToBottom());
    return 0;
}
uint32_t GEdit_PRESSED_SetGrid(GUI*, int, int, int) {
    WITH_EDITOR(EditGrid());
    return 0;
}
uint32_t GEdit_PRESSED_DelHook(GUI*, int, int, int) {
    WITH_EDITOR(DeleteHook());
    return 0;
}
uint32_t GEdit_PRESSED_Test(GUI*, int, int, int) {
    WITH_EDITOR(TestScreen());
    return 0;
}
uint32_t GEdit_PRESSED_NewButton(GUI*, int, int, int) {
    WITH_EDITOR(NewFile());
    return 0;
}
uint32_t GEdit_PRESSED_SetTabOrder(GUI*, int, int, int) {
    WITH_EDITOR(EditTabOrder());
    return 0;
}
uint32_t GEdit_PRESSED_SetZOrder(GUI*, int, int, int) {
    WITH_EDITOR(EditZOrder());
    return 0;
}
uint32_t GEdit_PRESSED_Reload(GUI*, int, int, int) {
    WITH_EDITOR(Reload());
    return 0;
}
uint32_t GEdit_PRESSED_Copy(GUI*, int, int, int) {
    WITH_EDITOR(CopyAs());
    return 0;
}
uint32_t GEdit_PRESSED_Rename(GUI*, int, int, int) {
    WITH_EDITOR(Rename());
    return 0;
}
uint32_t GEdit_PRESSED_SaveAs(GUI*, int, int, int) {
    WITH_EDITOR(SaveChildrenAs());
    return 0;
}
uint32_t GEdit_PRESSED_Clear(GUI*, int, int, int) {
    WITH_EDITOR(ClearProperty());
    return 0;
}
// The spelling is part of the binding: the layout attaches handlers by the string in the table, so
// a rename here must be matched there and in the layout.
uint32_t GEdit_PRESSED_Tigger(GUI*, int, int, int) {
    WITH_EDITOR(TriggerScript());
    return 0;
}
uint32_t GEdit_PRESSED_Layout(GUI*, int, int, int) {
    WITH_EDITOR(ApplyLayout());
    return 0;
}
uint32_t GEdit_PRESSED_Help(GUI*, int, int, int) {
    WITH_EDITOR(ShowHelp());
    return 0;
}

uint32_t GEdit_SetTitle(GUI* object, int, int, int) {
    // The two literals are joined at compile time, so GUI_VERSION has to be a string literal.
    object->SetText(GUIStr("PLEXA: " GUI_VERSION));
    return 0;
}

// The fold button swaps its panel between the folded height, kept in its user data, and the
// height the panel had.
uint32_t GEdit_PRESSED_Minimize(GUI* object, int id, int, int) {
    GUI* panel = object->GetParent();
    auto* button = static_cast<GButton*>(GUI_DynamicCast(&GButton::ClassName, object));
    // The panel is the button's direct parent; with no parent or another class of object there is
    // nothing to fold.
    if (!panel || !button) return 0;
    if (id == GEVENT_BEGIN) {
        // The hook and the stored height must be in place before the press is posted, because that
        // press uses both. It folds the panel, so the panel starts out folded.
        button->AddHook(BEVENT_PRESSED, &GEdit_PRESSED_Minimize);
        button->SetUserData(uint32_t(kFoldedHeight));
        button->mButtonStyle |= BS_CHECK;
        button->PostEvent(BEVENT_PRESSED, 0, 0);
    } else if (id == BEVENT_PRESSED) {
        // The current height is read before SetBounds overwrites it. A panel 300 high takes 45 and
        // leaves 300 in the user data; the next press takes 300 and leaves 45.
        const int32_t height = panel->GetBounds().height;
        GRect bounds = panel->GetBounds();
        bounds.height = int32_t(button->GetUserData());
        panel->SetBounds(bounds);
        button->SetUserData(uint32_t(height));
    }
    return 0;
}

// P with either Alt takes a screenshot on every idle round while held.
uint32_t GEdit_IDLE_IEditor(GUI* object, int, int, int) {
    // The key table is not asked for until the keyboard is set up.
    if (!KEYinitialized) return 0;
    const auto* keys = reinterpret_cast<const uint8_t*>(KEY_getstate(6));
    GDC* dc = object->GetDC();
    if (!keys || !dc || !keys[kScanP] || !(keys[kScanLeftAlt] || keys[kScanRightAlt])) return 0;
    GUIStr name;
    // The number has at least two digits: 0 gives PLEXA00, 7 gives PLEXA07 and 100 gives PLEXA100.
    name.Format("PLEXA%02d", int(gScreenShotCount));
    // Counted before saving and whatever the save returns, so a number is not used twice in a run.
    ++gScreenShotCount;
    // A null save path becomes an empty one. The name is appended directly, with no separator put
    // in between.
    GUIStr path(GIO_GetSavePath() ? GIO_GetSavePath() : "");
    path.Append(name);
    dc->SaveScreen(path, 0);
    return 0;
}

uint32_t GEdit_SELECT_TreeCtrl(GUI* object, int, int, int) {
    auto* tree = static_cast<GTree*>(GUI_DynamicCast(&GTree::ClassName, object));
    // Both the cast and the row lookup can come back null, for instance when no row is selected,
    // and the window's selection is then left as it is.
    const GTreeItem* item = tree ? tree->GetItem(tree->GetFirstSelectedRow()) : nullptr;
    if (item && gEditor) gEditor->Select(item->GetData());
    return 0;
}

uint32_t GEdit_RightClickTree(GUI*, int, int p1, int p2) {
    // Other buttons and repeated events return 0 and go on to further handling. An accepted click
    // returns 1 even when no editor window is there to open the menu.
    if (p1 != 1 || (uint32_t(p2) & GMOD_REPEAT) != 0) return 0;
    WITH_EDITOR(TreeMenu());
    return 1;
}

uint32_t GEdit_ACCEPT_Properties(GUI*, int, int, int) {
    WITH_EDITOR(EditProperty());
    return 0;
}

uint32_t GEdit_IDLE_FrameRate(GUI* object, int, int p1, int) {
    // The first parameter is the time since the last idle round, in ticks. With rounds of 0.04
    // seconds the third brings the sum to 0.12, past the limit of 0.1, and the text is refreshed.
    gFrameTicks += p1;
    if (gFrameTicks <= GUI_SecondsToTicks(0.1f)) return 0;
    if (GDC* dc = object->GetDC()) {
        GUIStr text;
        text.Format("FPS: %d", int(dc->GetDisplayFrameRate()));
        object->SetText(text);
    }
    // Reset even without a drawing context, so the next attempt comes a full interval later.
    gFrameTicks = 0;
    return 0;
}

uint32_t GEdit_IDLE_ObjCount(GUI* object, int, int, int) {
    // Returning before the count is stored lets a later round, with a context, still write it.
    if (!object->GetDC()) return 0;
    const int32_t count = int32_t(GUI_GetObjectCount());
    // The text is set just when the number changes, not on each idle round.
    if (count == gShownHandleCount) return 0;
    GUIStr text;
    text.Format("Handles: %d", int(count));
    object->SetText(text);
    gShownHandleCount = count;
    return 0;
}

uint32_t GEdit_IDLE_PropertyType(GUI* object, int, int, int) {
    // A selected row shows the label even when its type column is empty.
    GUIStr text;
    // This text is rebuilt on each idle round, so losing the selection clears it without any
    // separate event.
    if (gEditor && gEditor->HasSelectedProperty()) {
        text = GUIStr("Data Type:  ");
        const GUIStr type = gEditor->GetSelectedPropertyType();
        if (!type.IsEmpty()) text.Append(type);
    }
    object->SetText(text);
    return 0;
}

uint32_t GEdit_SYSKEYDOWN_IEditor(GUI*, int, int key, int modifiers) {
    // The return value decides whether the key goes further: G, Insert and Delete are consumed,
    // while Tab, M and unlisted keys are not.
    switch (key) {
    case kScanTab:
        WITH_EDITOR(TestScreen());
        return 0;
    case kScanG:
        // Without Alt the grid dialog stays closed, but the key is still consumed by the return
        // below.
        if (uint32_t(modifiers) & kEitherAlt) WITH_EDITOR(EditGrid());
        return 1;
    case kScanM:
        // The key toggles the current state, whereas the marquee button passes the state it wants.
        if (gEditor) gEditor->SetMarqueeOn(!gEditor->IsMarqueeOn());
        return 0;
    case kScanInsert:
        WITH_EDITOR(AddChild());
        return 1;
    case kScanDelete:
        WITH_EDITOR(DeleteSelection());
        return 1;
    default:
        return 0;
    }
}

// ---- entry ---------------------------------------------------------------------------------

void GEdit_BindHandlers() {
    // The records live only while the interface loads: layouts opened later in the editor
    // cannot attach its handlers.
    const GEventBinding bindings[] = {
        {&GListBox::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "GEdit_BEGIN_ERRORLIST", &GEdit_BEGIN_ERRORLIST, 0},
        {&GWidget::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "GEdit_BEGIN_Editor", &GEdit_BEGIN_Editor, 0},
        {&GWidget::ClassName, "GEVENT_END", GEVENT_END, "GEdit_END_Editor", &GEdit_END_Editor, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_EditorSetBackground",
         &GEdit_PRESSED_EditorSetBackground, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_OpenFileButton",
         &GEdit_PRESSED_OpenFileButton, 0},
        {&GButton::ClassName, "BEVENT_CHECKED", BEVENT_CHECKED, "GEdit_CHECKED_MarqueeButton",
         &GEdit_CHECKED_MarqueeButton, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_QuitButton", &GEdit_PRESSED_QuitButton, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_DelButton", &GEdit_PRESSED_DelButton, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_AddButton", &GEdit_PRESSED_AddButton, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_AddHook", &GEdit_PRESSED_AddHook, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SetTop", &GEdit_PRESSED_SetTop, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SetBottom", &GEdit_PRESSED_SetBottom, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SetGrid", &GEdit_PRESSED_SetGrid, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_DelHook", &GEdit_PRESSED_DelHook, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Test", &GEdit_PRESSED_Test, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_NewButton", &GEdit_PRESSED_NewButton, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SetTabOrder", &GEdit_PRESSED_SetTabOrder,
         0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SetZOrder", &GEdit_PRESSED_SetZOrder, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Reload", &GEdit_PRESSED_Reload, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Copy", &GEdit_PRESSED_Copy, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Rename", &GEdit_PRESSED_Rename, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_SaveAs", &GEdit_PRESSED_SaveAs, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Clear", &GEdit_PRESSED_Clear, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Tigger", &GEdit_PRESSED_Tigger, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Layout", &GEdit_PRESSED_Layout, 0},
        {&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_Help", &GEdit_PRESSED_Help, 0},
        {&GText::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "GEdit_SetTitle", &GEdit_SetTitle, 0},
        {&GButton::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "GEdit_PRESSED_Minimize", &GEdit_PRESSED_Minimize, 0},
        {&GInterface::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "GEdit_IDLE_IEditor", &GEdit_IDLE_IEditor, 0},
        {&GMarquee::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "GEdit_MarqueeEvents", &GEdit_MarqueeEvents, 0},
        {&GTree::ClassName, "TEVENT_SELCHANGED", TEVENT_SELCHANGED, "GEdit_SELECT_TreeCtrl", &GEdit_SELECT_TreeCtrl, 0},
        {&GTree::ClassName, "GEVENT_MOUSEUP", GEVENT_MOUSEUP, "GEdit_RightClickTree", &GEdit_RightClickTree, 0},
        {&GListBox::ClassName, "WEVENT_ACCEPT", WEVENT_ACCEPT, "GEdit_ACCEPT_Properties", &GEdit_ACCEPT_Properties, 0},
        {&GText::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "GEdit_IDLE_FrameRate", &GEdit_IDLE_FrameRate, 0},
        {&GText::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "GEdit_IDLE_ObjCount", &GEdit_IDLE_ObjCount, 0},
        {&GText::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "GEdit_IDLE_PropertyType", &GEdit_IDLE_PropertyType, 0},
    };
    // Adding or removing a binding means changing this number as well, which guards against an
    // entry being dropped unnoticed.
    static_assert(sizeof(bindings) / sizeof(bindings[0]) == 36);
    // This must stay in the same scope as the table, since the layout's hooks are resolved by name
    // during creation.
    gIEditor = GUI_CreateInterface("<IEditor>", "GInterface");
    // gIEditor stays null, which is how GEDIT_Open learns of the failure.
    if (!gIEditor) return;
    // The interface is stretched over the whole view; without a context it keeps the bounds it was
    // created with.
    if (GDC* dc = GUI_GetDC()) gIEditor->SetBounds(dc->GetViewRect());
    // The key handler has no entry in the table, so it does not depend on a hook in the layout.
    gIEditor->AddHook(GEVENT_SYSKEYDOWN, &GEdit_SYSKEYDOWN_IEditor);
}

void GEDIT_Close() {
    // Both pointers are null afterwards, so a second call destroys nothing.
    if (gIEditor) GUI_Destroy(gIEditor);
    gEditor = nullptr;
    gIEditor = nullptr;
}

int GEDIT_Open() {
    GDC* dc = GUI_GetDC();
    // Checked before anything is created, so this return needs no cleanup.
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    dc->ResetShapes();
    GEdit_BindHandlers();
    // A second way to fail, with GUI_NOT_FOUND, when the layout yields no interface.
    if (!gIEditor) {
        GUI_Print("GEDIT: no <IEditor>.GInterface in System\\GInterface.gui\n");
        return GUI_ERROR(GUI_NOT_FOUND);
    }
    // Blocks until the modal run ends; the interface must exist until then, so closing comes after
    // it.
    gIEditor->RunModal(nullptr);
    GEDIT_Close();
    return GUI_OK;
}

// ---- error list ----------------------------------------------------------------------------

void GEDIT_ErrorList(const char* text) {
    // Adding a row allocates; a full GUI heap reports through here again, and that report
    // goes only to the print routine.
    static bool adding = false;
    // Tested first, so that a nested report returns before it touches the list or the buffer.
    if (adding || !gErrorListHandle || !text) return;
    // The handle is resolved on each call, and the message is dropped if it no longer leads to a
    // list box.
    auto* list = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, GUI_FromHandle(gErrorListHandle)));
    if (!list) return;
    // Longer messages are cut to the working buffer.
    char buffer[1024];
    std::strncpy(buffer, text, sizeof(buffer) - 1);
    // strncpy writes no terminator when the text fills its limit of 1023 characters, so the last
    // byte is set by hand.
    buffer[sizeof(buffer) - 1] = '\0';
    adding = true;
    char* line = buffer;
    // Newlines are overwritten with terminators, which is why the loop works on a copy. "a\n\nb"
    // gives the rows a and b; the empty line between them is skipped.
    while (*line) {
        char* end = std::strchr(line, '\n');
        if (end) *end = '\0';
        if (*line) {
            // Room is made before adding: at 101 rows the oldest goes, so the list does not grow
            // past that through here.
            if (list->GetCount() >= kErrorListRows) list->DeleteRow(0);
            // If a row cannot be added, the remaining lines are given up. It has to be a break,
            // not a return, so that the flag is cleared below; left set, it would silence the list
            // for good.
            if (list->AddItem(GListItem(line)) != GUI_OK) break;
        }
        if (!end) break;
        line = end + 1;
    }
    // Scrolls to the newest row; the test avoids asking for row -1 in an empty list.
    if (list->GetCount() > 0) list->EnsureVisible(list->GetCount() - 1);
    adding = false;
}
