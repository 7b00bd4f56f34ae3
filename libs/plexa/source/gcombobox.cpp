// Joins an edit field, a child list named <LIST> and a button named <BUTTON> into one combo box.
// The rows live in the list, while mCurSel holds the row last taken into the field. Input arrives
// in EventProc, which opens the list or hands the event to it, and the list's answer comes back
// through OnNotify, which copies the accepted row into the field and posts CEVENT_ITEMSELECTED.
// ShowList opens and closes the list, and a registry shared by the program's combo boxes lets it
// close the others first.
#define GUI_SOURCE "libs\\plexa\\source\\gcombobox"
#include "libs/plexa/include/gui/gcombobox.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmembers.h"

namespace {
enum { KEY_UP = 200, KEY_DOWN = 208 };
enum { MOUSE_LEFT = 0 };

// The style an open drop list takes on.
const uint32_t kOpenListStyle = GS_OVERLAP | GS_MODAL | GS_NOTIFY | GS_NOFOCUS | GS_NOCLIP;
// These bits go into the list's mListStyle, while the GS_ bits above go into its general style.
// ShowList sets both on opening and leaves them set on closing.
const uint32_t kOpenListStyleBits = LS_MENUSELECT | LS_DROPDOWN | LS_WANTKEYINPUT;

// Tells a fresh press from an auto-repeat, so that a held button does not open or close the list
// again and again.
bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }

// Every combo box of the program; the entries are not owned.
GContainer& Registry() {
    // Built on the first call, so it exists before the first combo box registers, even one
    // constructed during static initialisation.
    static GContainer combos;
    return combos;
}
}  // namespace

const GIONameRow GComboBox_StyleTable[] = {
    {"CBS_USERSTRINGS", nullptr, CBS_USERSTRINGS},
    {"CBS_STATIC", nullptr, CBS_STATIC},
    {nullptr, nullptr, 0},
};

GComboBox::GComboBox(GUI* parent) : GEditText(parent) {
    ModifyLayout(0, LAYOUT_SHRINKTOFIT);
    Registry().Add(this, nullptr);
}

// The registry holds bare pointers, so the entry has to go before the object does; otherwise
// CloseAllLists would call into a destroyed combo box.
GComboBox::~GComboBox() { Registry().Remove(this); }

// The key strings must match those in SaveMembers, or a saved layout would not load back.
int GComboBox::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GComboBox.mComboStyle", mComboStyle, GComboBox_StyleTable, 0);
    GUI_ReadInt(file, "GComboBox.mMaxVisible", mMaxVisible, 0);
    return GEditText::LoadMembers(file);
}

int GComboBox::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GComboBox.mComboStyle", mComboStyle, GComboBox_StyleTable, 0);
    GUI_WriteInt(file, "GComboBox.mMaxVisible", mMaxVisible, 0);
    return GEditText::SaveMembers(file);
}

GUIStr GComboBox::GetHelp() const {
    return GUIStr(
        "-----------GComboBox-------------\n"
        "complex combo/drop list control\n"
        "     Children:\n"
        "          <LIST>\n"
        "               set: LS_DROPDOWN|LS_WANTKEYINPUT|LS_MENUSELECT\n"
        "               set: GS_OVERLAP|GS_MODAL|GS_NOTIFY|GS_NOFOCUS\n"
        "          <BUTTON>\n"
        "               set: GS_TAB|GS_NOTIFY|GS_NOFOCUS\n"
        "\n");
}

// ---- rows ----------------------------------------------------------------------------------

GListBox* GComboBox::GetList() const {
    // The child is looked up by name on each call, so nothing here caches a pointer to it. The
    // class check is what makes the cast valid: a child of another class that bears the name
    // counts as no list.
    GUI* child = FindChild("<LIST>");
    return child && child->IsKindOfClass(&GListBox::ClassName) ? static_cast<GListBox*>(child) : nullptr;
}

int GComboBox::GetCount() const {
    GListBox* list = GetList();
    return list ? list->GetCount() : 0;
}

GListItem* GComboBox::GetItem(int row) const {
    GListBox* list = GetList();
    return list ? list->GetItem(row, 0) : nullptr;
}

// The current row count is the index of the new row, so the item goes to the end.
int GComboBox::AddListItem(const GListItem& item) {
    GListBox* list = GetList();
    return list ? list->SetItem(item, list->GetCount(), 0) : 0;
}

int GComboBox::AddItem(const GUIStr& text, uint32_t data, bool disabled) {
    GListItem item(text, data);
    // The flag keeps the row visible but unselectable; SetCurSel then returns 0 for it.
    if (disabled) item.mFlags |= GLI_NOSELECT;
    return AddListItem(item);
}

int GComboBox::RemoveItem(int row) {
    GListBox* list = GetList();
    return list ? list->DeleteRow(row) : 0;
}

void GComboBox::ResetContent() {
    if (GListBox* list = GetList()) list->ResetContent();
    SetText(GUIStr());
    mCurSel = -1;
}

int GComboBox::EnableItem(int row, bool enabled) {
    GListItem* item = GetItem(row);
    if (!item) return 0;
    if (enabled)
        item->mFlags &= ~uint32_t(GLI_NOSELECT);
    else
        item->mFlags |= GLI_NOSELECT;
    return 1;
}

// Returns the first row whose text equals the argument, or -1, which is also the answer when there
// is no list.
int GComboBox::FindString(const GUIStr& text) const {
    for (int row = 0; row < GetCount(); ++row)
        if (GListItem* item = GetItem(row))
            if (item->mText == text) return row;
    return -1;
}

int GComboBox::FindData(uint32_t value) const {
    for (int row = 0; row < GetCount(); ++row)
        if (GListItem* item = GetItem(row))
            if (item->mData == value) return row;
    return -1;
}

// ---- selection -----------------------------------------------------------------------------

int GComboBox::SetCurSel(int row) {
    GListBox* list = GetList();
    GListItem* item = list ? list->GetItem(row, 0) : nullptr;
    // Nothing has been changed up to here, so a bad row leaves the field and mCurSel as they were.
    if (!item || row >= list->GetCount()) return 0;
    // A row that is already selected is not selected again, and a row the list refuses, such as a
    // disabled one, ends the call before the text changes.
    if (!list->IsSelected(row) && !list->SetSel(row, true)) return 0;
    SetText(item->mText);
    SetAnchor(0);
    // This has to follow SetText, because the caret position is the length of the new text.
    SetCaret(GetText().GetLength(), false);
    mCurSel = row;
    return 1;
}

void GComboBox::ClearSel() {
    SetText(GUIStr());
    if (GListBox* list = GetList()) list->DeselectAll();
    mCurSel = -1;
}

// Remembers the current item by address and looks for that address after the sort, so rows with
// equal text are not confused. With pear, apple, fig and row 0 current, pear ends at row 2 and
// mCurSel becomes 2.
void GComboBox::Sort(GListCompareFunc compare, void* argument) {
    GListBox* list = GetList();
    if (!list) return;
    const GListItem* current = list->GetItem(mCurSel, 0);
    list->Sort(0, compare, argument);
    if (!current) return;
    for (int row = 0; row < list->GetCount(); ++row)
        if (list->GetItem(row, 0) == current) mCurSel = row;
}

// ---- the drop list -------------------------------------------------------------------------

bool GComboBox::IsListOpen() const {
    GListBox* list = GetList();
    if (!list) return false;
    // A static list counts as open whatever its visibility, which keeps keys and scroll events
    // flowing to it.
    return (mComboStyle & CBS_STATIC) || list->IsVisible();
}

// Static lists report themselves open too, but ShowList returns at once for them, so they stay as
// they are.
void GComboBox::CloseAllLists() {
    GContainer& combos = Registry();
    for (uint32_t i = 0; i < combos.GetCount(); ++i) {
        GComboBox* combo = static_cast<GComboBox*>(combos.GetAt(i));
        if (combo && combo->IsListOpen()) combo->ShowList(false);
    }
}

// The order matters here: the old state is read, styles are set, other lists are closed, the
// change is announced, and only then is the list shown and its row selected.
void GComboBox::ShowList(bool open) {
    GListBox* list = GetList();
    if (!list || (mComboStyle & CBS_STATIC)) return;
    // An empty drop list is refused before a style or event is touched, so the combo box does not
    // become a pop-up with nothing to show.
    if (open && (list->mListStyle & LS_DROPDOWN) && !list->GetCount()) return;
    if (mMaxVisible) list->SetDropRows(mMaxVisible);
    // Must be read before EnableAndShow below, since IsListOpen goes by the list's visibility.
    const bool wasOpen = IsListOpen();
    if (open) {
        list->ModifyStyle(GS_TAB, kOpenListStyle);
        list->mListStyle |= kOpenListStyleBits;
        ModifyStyle(0, GS_POPUP);
    } else {
        ModifyStyle(GS_POPUP, 0);
    }
    // The event reports changes only; showing an open list or closing a closed one sends none.
    if (open != wasOpen) {
        // This list is not visible yet, so the sweep closes the other combo boxes' lists and
        // passes over this one.
        if (open) CloseAllLists();
        SendEvent(CEVENT_LISTACTIVATE, open ? 1 : 0, 0);
    }
    list->EnableAndShow(open);
    if (open) {
        SetScrollPos(GPoint(0, 0));
        list->SetScrollPos(GPoint(0, 0));
        // Starts from the chosen row, or from the first selectable one when mCurSel is -1.
        const int row = mCurSel >= 0 ? mCurSel : list->GetNextSelectable(-1);
        list->SetSel(row, true);
        if (row >= 0) list->EnsureVisible(row);
    }
    if (GUI* button = GUI_FromHandle(mButton)) button->SendEvent(BEVENT_SETCHECK, open ? 1 : 0, 0);
}

int GComboBox::SendToList(int id, int p1, int p2) {
    GListBox* list = GetList();
    return list ? list->SendEvent(id, p1, p2) : 0;
}

// Opens first, because ShowList selects by mCurSel and would otherwise override the match. A text
// that matches no row gives way to row 0.
void GComboBox::OpenOnText() {
    ShowList(true);
    if (!SelectString(GetText())) SetCurSel(0);
}

// ---- events --------------------------------------------------------------------------------

int GComboBox::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_BUTTONDOWN:
        case GEVENT_BUTTONUP:
        case GEVENT_CHAR:
            // The event goes on to the edit field as well, because the case breaks instead of
            // returning.
            if (IsListOpen()) SendToList(id, p1, p2);
            break;
        case GEVENT_KEYDOWN:
        case GEVENT_KEYUP:
            // With the list closed, Up or Down only opens it and is consumed there, so the same
            // press does not also move the selection. The next press reaches the list.
            if ((p1 == KEY_DOWN || p1 == KEY_UP) && !IsListOpen()) {
                OpenOnText();
                return 1;
            }
            if (IsListOpen()) SendToList(id, p1, p2);
            break;
        case GEVENT_MOUSEDOWN:
            // Only a read-only field opens on a click; in an editable one the click is left to the
            // edit field.
            if (p1 == MOUSE_LEFT && HitTest() && IsReadOnly() && !IsListOpen() && FirstPress(uint32_t(p2))) {
                OpenOnText();
                SetFocus();
                return 1;
            }
            break;
        case WEVENT_VSCROLL:
            if (IsListOpen()) return SendToList(id, p1, p2);
            break;
        case CEVENT_ITEMSELECTED:
            OnItemSelected();
            return 1;
        case CEVENT_LISTACTIVATE:
            OnListActivate(p1);
            return 1;
        default:
            break;
    }
    return GEditText::EventProc(id, p1, p2);
}

bool GComboBox::OnKeyDown(int key, uint32_t modifiers) {
    // The event procedure has already opened the list or handed the key to it.
    if (key == KEY_DOWN || key == KEY_UP) return true;
    return GEditText::OnKeyDown(key, modifiers);
}

void GComboBox::OnNotify(GUI* source, int id, int p1, int p2) {
    GListBox* list = GetList();
    if (!list) return;
    // The button only opens; a press on it never closes the list.
    if (source && mButton && source->GetHandle() == mButton && id == BEVENT_PRESSED) {
        ShowList(true);
        SetFocus();
    } else if (source == list) {
        const bool left = p1 == MOUSE_LEFT;
        // A press counts as outside when the pointer is off the list and the list has no capture,
        // so a drag begun in the list does not close it.
        if (id == GEVENT_MOUSEDOWN && left && FirstPress(uint32_t(p2)) && !list->HitTest() && !list->HasCapture()) {
            ShowList(false);  // a click outside the open list
        } else if (id == GEVENT_MOUSEUP && left && (list->HitTest() || list->HasCapture())) {
            ShowList(false);
        } else if (id == WEVENT_ACCEPT) {
            // The list's selection becomes the combo box's only here, on acceptance; moving
            // through the open list leaves mCurSel alone.
            mCurSel = list->GetCurSel();
            if (GListItem* item = list->GetItem(mCurSel, 0)) {
                SetText(item->mText);
                // Posted, not sent, so OnItemSelected runs from the event queue after the list has
                // been closed below.
                PostEvent(CEVENT_ITEMSELECTED, p1, 0);
            }
            ShowList(false);
        }
    }
    GEditText::OnNotify(source, id, p1, p2);
}

// Without CBS_USERSTRINGS the text can only pick an existing row, and an unknown text leaves the
// rows and mCurSel alone. With it, an unknown text becomes a new row.
void GComboBox::ValidateText(int accepted) {
    GEditText::ValidateText(accepted);
    if (!(mComboStyle & CBS_USERSTRINGS)) {
        if (!IsReadOnly() && SelectString(GetText())) PostEvent(CEVENT_ITEMSELECTED, 0, 0);
        return;
    }
    if (!SelectString(GetText())) AddItem(GetText(), 0, false);
    // AddItem appends without selecting, so the text is looked up again. With two rows and a new
    // text, the row added is 2 and mCurSel becomes 2.
    if (SelectString(GetText())) PostEvent(CEVENT_ITEMSELECTED, 0, 0);
}

// The base class puts the old text back first; SelectString then needs that text to bring mCurSel
// back to its row.
void GComboBox::OnCancel() {
    GEditText::OnCancel();
    ShowList(false);
    SelectString(GetText());
}

void GComboBox::OnFocusLost(GUI* newFocus) {
    // Focus moving to the combo box's own list or button keeps the list and the edit going.
    if (newFocus && newFocus != this && !newFocus->HasAncestor(this)) {
        ShowList(false);
        GEditText::OnFocusLost(newFocus);
        return;
    }
    // Calls GUI directly and passes over GEditText, whose handler would end the edit. A null
    // newFocus takes this path as well.
    GUI::OnFocusLost(newFocus);
}

void GComboBox::OnBegin() {
    // Found before ShowList, which uses the handle to clear the button's check.
    mButton = FindChildHandle("<BUTTON>");
    ShowList(false);
    GEditText::OnBegin();
}

void GComboBox::OnDraw(GDC* dc) {
    GEditText::OnDraw(dc);
    if (!mButton) return;
    const bool rows = GetCount() > 0;
    // Refreshed on each draw, so adding or removing rows needs no call to the button; its state
    // follows at the next draw.
    GUI_SendEvent(mButton, GEVENT_SETENABLE, IsEnabled() && rows ? 1 : 0, 0);
}
