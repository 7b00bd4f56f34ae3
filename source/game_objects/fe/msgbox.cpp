/*
 * Builds a dialog from a named layout, labels its buttons, fits it to its text and runs it modally
 * until a result code comes back. MsgBox does this in two stages: Create prepares a hidden dialog,
 * and DoModal shows it and waits. The answer travels in the buttons' user data: SetButton stores a
 * result there, and the press hook ends the parent dialog with it. The free functions at the end
 * do the same for a box with an edit field, in the order create, set up, lay out, run, destroy.
 * When no dialog could be made, both paths answer 7.
 */
#include "source/game_objects/fe/msgbox.h"

#include <cstdio>
#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

// The text is as wide as the box and as tall as its lines.
const uint32_t kTextLayout = LAYOUT_SIZETOW | LAYOUT_SHRINKTOFIT;
// The fallback layout for text entry, tried when the caller's own layout name is null, empty or
// absent from the dialogs file.
const char* const kInputLayout = "Generic2b1e";

// One row per button set. A text of 0 marks an unused slot, and result becomes the button's user
// data, so it has to be nonzero for the button to end the box.
struct StyleButtons {
    uint32_t pattern;
    struct {
        int text;
        uint32_t result;
    } buttons[2];
};
// Tested in this order; a later match overwrites the texts of an earlier one.
const StyleButtons kStyleButtons[] = {
    {MSGBOX_OKCANCEL, {{kTxtOK, 2}, {kTxtCancel, 3}}},
    {MSGBOX_CONTINUECANCEL, {{kTxtContinue, 2}, {kTxtCancel, 3}}},
    {MSGBOX_YESNO, {{kTxtYes, 2}, {kTxtNo, 3}}},
    {MSGBOX_OK, {{kTxtOK, 2}, {0, 0}}},
    {MSGBOX_CANCEL, {{kTxtCancel, 3}, {0, 0}}},
    {MSGBOX_CONTINUE, {{kTxtContinue, 2}, {0, 0}}},
};

// Without a system manager or game rules the answer is false, so a box can be created before they
// exist.
bool IsLanguage6() {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    return rules && rules->GetData(kLanguage) == 6;
}

// Gives null when the child isn't a GText, so callers test the result and a layout may do without
// a title or a text.
GText* TextChild(GUI* box, const char* name) {
    return static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, box ? box->FindChild(name) : nullptr));
}

// The library makes an empty box of the class for a section the file lacks; a box without its
// layout has no buttons and no text, so it counts as missing.
bool HasLayout(const char* layout) {
    // Sections are named by instance and class, so the layout "Message2b" is looked up as
    // "Message2b.GMsgBox".
    const std::string section = std::string(layout) + ".GMsgBox";
    GResourceFile file{GUIStr(kFEDialogsFile)};
    for (uint32_t i = 0; i < file.GetSectionCount(); ++i) {
        const char* name = file.GetSectionName(i);
        if (name && section == name) return true;
    }
    return false;
}

// A null, empty or unknown layout name gives null instead of an empty box. MsgBox_CreateInputBox
// relies on that to know when to try its fallback.
GUI* CreateBox(const char* layout, GUI* parent, const GUIStr& text, const GUIStr& title) {
    if (!layout || !*layout || !HasLayout(layout)) return nullptr;
    return GUI_CreateMsgBox(kFEDialogsFile, layout, "GMsgBox", parent, text, title);
}

// The parent a box opens over: the root of what runs modally, else the front end's interface.
GUI* BoxParent() {
    if (GUI* modal = GUI_GetModal()) return modal->GetRoot();
    FE* fe = systemManager() ? frontEnd() : nullptr;
    return fe ? fe->GetRootGUI() : nullptr;
}

// Lays the text out over the box's width; the height it takes, 0 for an empty text.
int32_t LayOut(GText* text, const GUIStr& content) {
    text->SetText(content);
    text->OnLayout(kTextLayout);
    return content.IsEmpty() ? 0 : text->GetBounds().height;
}

// Adds to the present height, so calls accumulate: growing by 30 and then by 36 makes the object
// 66 taller.
void Grow(GUI* object, int32_t dy) {
    GRect bounds = object->GetBounds();
    bounds.height += dy;
    object->SetBounds(bounds);
}

// User data 0 means the button has no answer: the press is reported as unhandled and the box keeps
// running. Otherwise the parent ends with the result and is told which button gave it.
uint32_t ExitWithUserData(GUI* button) {
    GUI* parent = button ? button->GetParent() : nullptr;
    if (!parent || !button->GetUserData()) return 0;
    parent->Exit(button->GetUserData(), button->GetHandle());
    return 1;
}

}  // namespace

// ---- MsgBox ---------------------------------------------------------------------------------

MsgBox::MsgBox(const GUIStr& text) : MsgBox(text, GUIStr(), MSGBOX_OK) {}

MsgBox::MsgBox(const GUIStr& text, unsigned int style) : MsgBox(text, GUIStr(), style) {}

MsgBox::MsgBox(const GUIStr& text, const GUIStr& title, unsigned int style) {
    mStyle = style;
    Create(text, title, style);
}

MsgBox::~MsgBox() { DestroyInstance(); }

// Clearing the pointer lets this be called repeatedly; Create, the destructor and outside callers
// can each do so.
void MsgBox::DestroyInstance() {
    if (mInstance) GUI_Destroy(mInstance);
    mInstance = nullptr;
}

// The order matters. The base height is read before the text enlarges the box, the buttons are
// found before the style labels them, and the text is laid out last because it moves the buttons
// through the handles found earlier.
void MsgBox::Create(const GUIStr& text, const GUIStr& title, unsigned int style) {
    if (IsLanguage6()) style |= MSGBOX_HALFSPACING;
    SSASSERT_EXPR(!mInstance, "!mInstance", "ERROR: MsgBox::Create called when instance is non null");
    // Going on after the assert: the old dialog goes rather than leaking.
    DestroyInstance();
    // Stored again after the language test, because SetButtonsByStyle and LayOutText read mStyle
    // and not the parameter.
    mStyle = style;
    for (uint32_t& handle : mButtons) handle = 0;
    // The low four bits can say up to 15, but mButtons holds four handles: 0x4042 gives 2, and 0xF
    // is cut to 4.
    mButtonCount = int32_t(style & MSGBOX_BUTTONS) > 4 ? 4 : int32_t(style & MSGBOX_BUTTONS);

    char layout[32];
    // Style 0x1081 has one button and the large bit, which gives "Message1b_lg".
    std::snprintf(layout, sizeof layout, "Message%db%s", mButtonCount, (style & MSGBOX_LARGE) ? "_lg" : "");
    mInstance = CreateBox(layout, BoxParent(), text, title);
    if (!mInstance) {
        // MakeNarrow converts in place, so it works on a copy and the caller's text stays as it
        // was.
        GUIStr shown(text);
        shown.MakeNarrow();
        DEBUGPRINTF("MsgBox: no layout \"%s\" to show \"%s\"\n", layout, shown.IsEmpty() ? "" : shown.GetAnsi());
        return;
    }
    mInstance->EnableAndShow(false);
    mBaseHeight = mInstance->GetBounds().height;

    FindButtons();
    SetButtonsByStyle();
    GUI* second = GUI_FromHandle(mButtons[1]);
    GUI* third = GUI_FromHandle(mButtons[2]);
    // Both tests are needed: the style may count more buttons than the layout really has. With
    // 0x4042 this puts No ahead of Yes in the tab order, while the button indices stay the same.
    if ((style & MSGBOX_SECONDFIRST) && mButtonCount >= 2 && second) second->SetTabOrder(0);
    if ((style & MSGBOX_THIRDFIRST) && mButtonCount >= 3 && third) third->SetTabOrder(0);
    if (GText* titleText = TextChild(mInstance, "<TITLE>")) titleText->SetText(title);
    LayOutText(text);
}

// The buttons the layout has, in the order found, hidden until the style names them.
void MsgBox::FindButtons() {
    // Gaps in the names are closed up: a layout with "<B0>" and "<B2>" yields indices 0 and 1.
    // Slots past the last one found keep handle 0.
    int found = 0;
    for (int n = 0; n < 4; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "<B%d>", n);
        GUI* button = mInstance->FindChild(name);
        if (!button) continue;
        mButtons[found] = button->GetHandle();
        button->EnableAndShow(false);
        button->SetTabOrder(found);
        ++found;
    }
}

void MsgBox::SetButtonsByStyle() {
    for (const StyleButtons& row : kStyleButtons) {
        // The whole pattern must be present, its button count bits included. 0x4042 & 0x42 is
        // 0x42, so Yes and No match; 0x4042 & 0x12 is 0x02, so OK and Cancel don't.
        if ((mStyle & row.pattern) != row.pattern) continue;
        for (int i = 0; i < 2; ++i)
            if (row.buttons[i].text) SetButton(i, GUIStr(row.buttons[i].text), row.buttons[i].result);
    }
}

void MsgBox::LayOutText(const GUIStr& content) {
    GText* text = TextChild(mInstance, "<TEXT>");
    if (!text) return;
    GDC* dc = GUI::GetDC();
    // The font height is read from the device context's selected font, so the text's font is
    // selected for the measurement and the former one put back. This has to come before LayOut,
    // whose height depends on the spacing.
    if (dc && (mStyle & MSGBOX_HALFSPACING)) {
        const uint32_t old = dc->SelectFont(text->GetFont());
        text->SetLineSpacing(dc->GetFontHeight() / 2);
        dc->SelectFont(old);
    }
    const int32_t height = LayOut(text, content);
    if (content.IsEmpty()) return;
    GRect bounds = mInstance->GetBounds();
    // Counted from the layout's own height: a base of 100 and a text of 36 give 136, and the
    // buttons below move down by the same 36.
    bounds.height = mBaseHeight + height;
    mInstance->SetBounds(bounds);
    for (int i = 0; i < mButtonCount; ++i)
        if (GUI* button = GUI_FromHandle(mButtons[i])) button->OffsetPosition(GPoint(0, height));
}

// The index is checked against the style's count and the handle against what the layout had, so a
// button missing from either is skipped. The hook is added once, however often a button is
// relabelled.
void MsgBox::SetButton(int index, const GUIStr& text, uint32_t result) {
    if (index < 0 || index >= mButtonCount) return;
    GUI* button = GUI_FromHandle(mButtons[index]);
    if (!button) return;
    button->SetText(text);
    button->SetUserData(result);
    button->EnableAndShow(true);
    if (!button->HasHook(BEVENT_PRESSED, MsgBox_OnButton)) button->AddHook(BEVENT_PRESSED, MsgBox_OnButton);
}

// The object survives the run, so the box is just hidden at the end; the destructor removes it.
int MsgBox::DoModal(void (*start)(GUI*), uint32_t userWord) {
    if (!mInstance) return 7;
    mInstance->SetUserData(userWord);
    GUI* modal = GUI_GetModal();
    // Worked out before RunModal, while GUI_GetModal still names the dialog underneath. A dialog
    // that is an ancestor of this box is left visible, as hiding it would take the box along.
    const bool hideUnder = (mStyle & MSGBOX_HIDEUNDER) && modal && !mInstance->HasAncestor(modal) &&
                           modal->IsKindOfClass(&GDialog::ClassName);
    if (hideUnder) modal->Show(false);
    if (mStyle & MSGBOX_SOUND) AudioClc_PlayFESound(66, 63);
    const int result = int(mInstance->RunModal(start));
    mInstance->EnableAndShow(false);
    if (hideUnder) modal->Show(true);
    return result;
}

uint32_t MsgBox_OnButton(GUI* button, int, int, int) { return ExitWithUserData(button); }

// ---- the text-entry box ---------------------------------------------------------------------

uint32_t MsgBox_OnInputButton(GUI* button, int, int, int) { return ExitWithUserData(button); }

GUI* MsgBox_CreateInputBox(GUI* parent, const GUIStr& text, const GUIStr& title, const char* layout) {
    GUI* box = CreateBox(layout, parent, text, title);
    return box ? box : CreateBox(kInputLayout, parent, text, title);
}

// The box must not be null; MsgBox_InputText checks that first. The results 2 and 3 agree with
// those of the Enter and Esc keys.
void MsgBox_SetupInputBox(GUI* box) {
    struct {
        const char* name;
        int text;
        uint32_t result;
    } const buttons[] = {{"<B1>", kTxtOK, 2}, {"<B3>", kTxtCancel, 3}};
    for (const auto& b : buttons) {
        GUI* button = box->FindChild(b.name);
        if (!button) continue;
        button->SetText(GUIStr(b.text));
        button->SetUserData(b.result);
        button->EnableAndShow(true);
        if (!button->HasHook(BEVENT_PRESSED, MsgBox_OnInputButton)) button->AddHook(BEVENT_PRESSED, MsgBox_OnInputButton);
    }
    if (GUI* unused = box->FindChild("<B2>")) unused->EnableAndShow(false);
}

void MsgBox_LayoutInputText(GUI* box, const GUIStr& content, const GUIStr& title) {
    if (GText* titleText = TextChild(box, "<TITLE>")) titleText->SetText(title);
    GText* text = TextChild(box, "<TEXT>");
    GUI* edit = box->FindChild("<EDIT>");
    if (text) {
        const int32_t height = LayOut(text, content);
        if (height) {
            Grow(box, height);
            for (const char* name : {"<B1>", "<B2>", "<B3>", "<B4>"})
                if (GUI* button = box->FindChild(name)) button->OffsetPosition(GPoint(0, height));
        }
    }
    if (edit) edit->Show(false);
    GUI* editText = GUI_DynamicCast(&GEditText::ClassName, edit);
    if (text && editText) {
        GRect bounds = editText->GetBounds();
        // The field sits 8 below the text, and the box grows by the field's height plus 16: a
        // field 20 high adds 36.
        bounds.y = text->GetBounds().Bottom() + 8;
        editText->SetBounds(bounds);
        Grow(box, bounds.height + 16);
        editText->Show(true);
    }
}

int MsgBox_InputText(GUI* parent, const GUIStr& text, const GUIStr& title, GUIStr* result, const GUIStr& initial,
                     uint32_t maxLength, const char* layout, uint32_t filter, void (*start)(GUI*), float timeOut,
                     uint32_t userWord) {
    GUI* box = MsgBox_CreateInputBox(parent, text, title, layout);
    if (!box) return 7;
    MsgBox_SetupInputBox(box);
    MsgBox_LayoutInputText(box, text, title);

    GUI* field = box->FindChild("<EDIT>");
    GEditText* edit = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, field));
    // The typewriter is found by its class name: it is an edit box of its own kind.
    if (!edit && !(field && field->IsKindOf("TZ2TypeWriter"))) field = nullptr;
    // With no usable field, the initial text, the time-out, the user word and the key handling are
    // all left unset.
    if (field) {
        field->SetText(initial);
        if (edit && maxLength) edit->SetMaxChars(maxLength);
        field->ModifyStyle(0, GS_TAB);
        auto* dialog = static_cast<GDialog*>(box);
        dialog->mTimeOut = timeOut;
        dialog->SetUserData(userWord);
        dialog->mDialogStyle = DS_KEYOK | DS_KEYCANCEL;
    }
    // A nonzero filter takes the place of the field's own, and 0 keeps it. FILTER_ENSUREINFONT is
    // added in both cases.
    if (edit) edit->SetFilter((filter ? filter : edit->GetFilter()) | FILTER_ENSUREINFONT);

    const int code = int(box->RunModal(start));
    // The text has to be fetched before GUI_Destroy removes the field along with the box.
    if (code == 2 && edit && result) *result = edit->GetText();
    GUI_Destroy(box);
    return code;
}
