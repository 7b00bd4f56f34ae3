// Edits a value that is either the key of a game text or literal text, while the edit box shows
// readable text. GEdit_EditTextId hooks the search button and the list, then runs the dialog; a
// search fills the list, and selecting a row copies its text into the edit box. The result is read
// from that box alone, once the dialog is accepted.
#define GUI_SOURCE "libs\\plexa\\gedit\\gedittextid.cpp"
// The text editor with its search over the game's texts.
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

// The upper-case search text while the texts are enumerated.
const GUIStr* gSearchPattern = nullptr;

GUI* Sibling(GUI* object, const char* name) {
    return object && object->GetParent() ? object->GetParent()->FindChild(name) : nullptr;
}

// Returns 1 to go on with the next text and 0 to stop the enumeration.
int GEdit_TextSearchVisit(uint32_t id, void* context) {
    if (!id) return 1;
    if (!gSearchPattern) return 0;
    auto* list = static_cast<GListBox*>(context);
    GUIStr text;
    if (!text.SetResource(id) || text.IsEmpty()) return 1;
    // Narrowing changes the string, so it is done on a copy; a pattern that cannot be narrowed
    // matches nothing.
    GUIStr pattern(*gSearchPattern);
    if (!pattern.MakeNarrow() || !pattern.GetAnsi() || text.FindNoCase(pattern.GetAnsi()) < 0) return 1;
    GListItem item(text);
    item.mText2 = GUIStr(text.GetTextKey() ? text.GetTextKey() : "");
    list->SetItem(item, list->GetCount(), 0);
    // Checked after the row is added: the 101st match stays in the list, brings up the message and
    // ends the search.
    if (list->GetCount() > 100) {
        GEdit_Message(GUIStr("More than 100 found, truncating list"));
        return 0;
    }
    return 1;
}

uint32_t GEdit_PRESSED_TextSearch(GUI* button, int, int, int) {
    GUI* edit = Sibling(button, "EDIT");
    GListBox* list = GEdit_ListOf(Sibling(button, "<LIST>"));
    if (!edit || !list || edit->GetText().IsEmpty()) return 0;
    list->ResetContent();
    list->DeselectAll();
    const GUIStr pattern = edit->GetText().Upper();
    // Points at a local, so it must be cleared before this handler returns.
    gSearchPattern = &pattern;
    GIO_EnumTexts(&GEdit_TextSearchVisit, list);
    gSearchPattern = nullptr;
    list->Sort(0, &GList::CompareNoCase, nullptr);
    return 0;
}

uint32_t GEdit_SELCHANGED_TextList(GUI* object, int, int, int) {
    GListBox* list = GEdit_ListOf(object);
    GUI* edit = Sibling(object, "EDIT");
    const int row = list ? list->GetCurSel() : -1;
    // The row's text was set from a text id and still carries its key, which GEdit_EditTextId
    // reads back on accept.
    if (edit && row >= 0) edit->SetText(list->GetItemText(row, 0));
    return 0;
}

}  // namespace

bool GEdit_EditTextId(const GUIStr& prompt, GUIStr& value) {
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_TXT", "GMsgBox", prompt);
    if (!box) return false;
    GListBox* list = GEdit_ListOf(box->FindChild("<LIST>"));
    GUI* edit = GUI_DynamicCast(&GEditText::ClassName, box->FindChild("EDIT"));
    GUI* search = GUI_DynamicCast(&GButton::ClassName, box->FindChild("<SEARCH>"));
    if (!list || !edit || !search) {
        GUI_Destroy(box);
        return false;
    }
    GUIStr shown;
    GUIStr name(value);
    if (name.MakeNarrow() && name.GetAnsi()) shown.LoadText(name.GetAnsi());
    else shown = value;
    edit->SetText(shown);
    list->ResetContent();
    list->AddHook(LEVENT_SELCHANGED, &GEdit_SELCHANGED_TextList);
    search->AddHook(BEVENT_PRESSED, &GEdit_PRESSED_TextSearch);
    bool accepted = false;
    for (;;) {
        const uint32_t code = box->RunModal(nullptr);
        if (code == GDIALOG_EXIT_OK) {
            const GUIStr text = edit->GetText();
            const char* key = text.GetTextKey();
            // Text with a key is stored as that key, anything typed as the literal. An emptied box
            // stores an empty value and still counts as accepted.
            value = key && *key ? GUIStr(key) : text;
            accepted = true;
            break;
        }
        // Only the dialog's own time-out shows it again: any other code, such as 7 from a
        // modal loop that could not start, would repeat at once for ever.
        if (code != GDIALOG_EXIT_TIMEOUT) break;
    }
    GUI_Destroy(box);
    return accepted;
}
