// Ends a modal run with an exit code, reached from keys, pad buttons, button notifications, clicks
// outside or a time limit by way of accept, cancel and exit events. DoModal notes who had the
// focus and sends the event that shows the dialog; EndModal hides it and hands the focus back.
// Child controls are looked up by name in OnBegin and kept as handles, so message texts and the
// file list depend on that having run. A choice in the file list either changes the path and
// refills the list, or stores a name and posts accept.
#define GUI_SOURCE "libs\\plexa\\source\\gdialog"
#include "libs/plexa/include/gui/gdialog.h"

#include <algorithm>
#include <string>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmembers.h"

// Maps the names used in layout files to style bits, for loading and saving alike. The table is
// passed without a count, so the row of nulls has to stay last.
const GIONameRow GDialog_StyleTable[] = {
    {"DS_KEYOK", "accepts ENTER key", DS_KEYOK},
    {"DS_KEYCANCEL", "accepts ESC key", DS_KEYCANCEL},
    {"DS_NOAUTOCENTER", "dialog does not auto center", DS_NOAUTOCENTER},
    {"DS_CANCELONNCHIT", "dialog exits Exit(EXIT_CANCEL) on mouse down in non client area", DS_CANCELONNCHIT},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_ESC = 1, KEY_ENTER = 28, PAD_OK = 7, PAD_CANCEL = 8 };

// A held key or button comes again with GMOD_REPEAT set; testing for that lets one press give one
// event.
bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }
}  // namespace

// A dialog starts hidden and disabled until it runs, and is placed in screen coordinates.
GDialog::GDialog(GUI* parent) : GWidget(parent) { ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_ABSOLUTE | GS_MODAL); }

int GDialog::LoadMembers(GResourceFile* file) {
    // When the file names no style, ENTER and ESC both work. SaveMembers passes the same default,
    // so the two must change together.
    GUI_ReadFlags(file, "GDialog.mDialogStyle", mDialogStyle, GDialog_StyleTable, DS_KEYOK | DS_KEYCANCEL);
    GUI_ReadFloat(file, "GDialog.mTimeOut", mTimeOut, 0.0f);
    return GWidget::LoadMembers(file);
}

int GDialog::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GDialog.mDialogStyle", mDialogStyle, GDialog_StyleTable, DS_KEYOK | DS_KEYCANCEL);
    GUI_WriteFloat(file, "GDialog.mTimeOut", mTimeOut, 2, 0.0f);
    return GWidget::SaveMembers(file);
}

bool GDialog::DoModal() {
    mSavedFocus = 0;
    // SetFocus hands back the widget that had the focus. Only its handle is kept, so EndModal can
    // find out whether it still exists; 0 means nothing to go back to, also when the dialog itself
    // had the focus.
    GUI* previous = SetFocus();
    mSavedFocus = previous && previous != this ? previous->GetHandle() : 0;
    if (!GWidget::DoModal()) return false;
    SendEvent(DEVENT_INITDIALOG, 0, 0);
    // Each run counts its time from 0, so a dialog that is run twice gets its full time-out again.
    mElapsed = 0.0f;
    return true;
}

int GDialog::EndModal() {
    // Sent before the base class ends the run, so the dialog is hidden and disabled before the
    // focus returns to the saved widget.
    SendEvent(DEVENT_DEINITDIALOG, 0, 0);
    const int result = GWidget::EndModal();
    if (GUI* saved = GUI_FromHandle(mSavedFocus)) saved->SetFocus();
    mSavedFocus = 0;
    return result;
}

int GDialog::EventProc(int id, int p1, int p2) {
    if (id == DEVENT_INITDIALOG) OnInitDialog();
    if (id == DEVENT_DEINITDIALOG) OnDeinitDialog();
    return GWidget::EventProc(id, p1, p2);
}

void GDialog::OnInitDialog() {
    // The constructor left the dialog disabled and hidden, so this comes before the focus is asked
    // for below.
    EnableAndShow(true);
    BringToTop();
    if (!(mDialogStyle & DS_NOAUTOCENTER)) OnLayout(LAYOUT_HCENTER | LAYOUT_VCENTER);
    SetFocus();
}

void GDialog::OnDeinitDialog() { EnableAndShow(false); }

// The dialog does not keep the focus for itself but hands it on to a child, so keys go to a
// control inside.
void GDialog::OnFocusSet(GUI*) { FocusFirstChild(); }

void GDialog::OnNotify(GUI* child, int id, int p1, int) {
    // Only presses count. The events below are posted, not sent, so the run ends when the queue is
    // worked off and not inside the child's own handling.
    if (!child || id != BEVENT_PRESSED) return;
    // A handle of 0 stands for a button the layout lacks and must not match anything.
    if (mOKHandle && child->GetHandle() == mOKHandle) PostEvent(WEVENT_ACCEPT, p1, 0);
    if (mCancelHandle && child->GetHandle() == mCancelHandle) PostEvent(WEVENT_CANCEL, p1, 0);
}

void GDialog::OnBegin() {
    mOKHandle = FindChildHandle("<OK>");
    mCancelHandle = FindChildHandle("<CANCEL>");
    GWidget::OnBegin();
}

void GDialog::OnIdle(uint32_t ticks) {
    // A round of 0 ticks counts as 1, so the time-out is reached even if no ticks are reported.
    mElapsed += float(GUI_TicksToSeconds(int32_t(std::max<uint32_t>(ticks, 1))));
    // A time-out of 0 means none. An exit code that is already set wins over the time-out, so an
    // accept in the same round is not overwritten.
    if (mTimeOut > 0.0f && mElapsed >= mTimeOut && !GetExitCode())
        PostEvent(GEVENT_EXIT, GDIALOG_EXIT_TIMEOUT, int(GetHandle()));
}

bool GDialog::OnKeyDown(int key, uint32_t modifiers) {
    // Repeats, and keys whose style bit is off, fall through to the base class.
    if (FirstPress(modifiers)) {
        if (key == KEY_ESC && (mDialogStyle & DS_KEYCANCEL)) {
            PostEvent(WEVENT_CANCEL, 0, 0);
            return true;
        }
        if (key == KEY_ENTER && (mDialogStyle & DS_KEYOK)) {
            PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        }
    }
    return GWidget::OnKeyDown(key, modifiers);
}

bool GDialog::OnButtonDown(int button, uint32_t modifiers) {
    if (FirstPress(modifiers)) {
        if (button == PAD_OK && (mDialogStyle & DS_KEYOK)) {
            PostEvent(WEVENT_ACCEPT, 0, 0);
            return true;
        }
        if (button == PAD_CANCEL && (mDialogStyle & DS_KEYCANCEL)) {
            PostEvent(WEVENT_CANCEL, 0, 0);
            return true;
        }
    }
    return GWidget::OnButtonDown(button, modifiers);
}

bool GDialog::OnMouseDown(int button, uint32_t modifiers) {
    // The mouse position is in screen coordinates, so the client rectangle is converted before the
    // test. The cancel is sent, not posted: the exit code is set by the time this returns.
    if ((mDialogStyle & DS_CANCELONNCHIT) && FirstPress(modifiers) &&
        !ClientToScreen(GetClientRect()).Contains(GUI_GetMousePos())) {
        SendEvent(WEVENT_CANCEL, 0, 0);
        return true;
    }
    return GUI::OnMouseDown(button, modifiers);
}

// Handlers for the accept and cancel events; the code given here is what the modal run returns.
void GDialog::OnAccept() { Exit(GDIALOG_EXIT_OK, GetHandle()); }
void GDialog::OnCancel() { Exit(GDIALOG_EXIT_CANCEL, GetHandle()); }

// ---- GMsgBox -------------------------------------------------------------------------------

GMsgBox::GMsgBox(GUI* parent) : GDialog(parent) { ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_MODAL); }

void GMsgBox::OnBegin() {
    mTitleHandle = FindChildHandle("<TITLE>");
    mTextHandle = FindChildHandle("<TEXT>");
    GDialog::OnBegin();
}

// Goes to the "<TEXT>" child, not to the box itself; if the handle finds no child, the text is
// dropped.
void GMsgBox::SetText(const GUIStr& text) {
    if (GUI* child = FindChildByHandle(mTextHandle)) child->SetText(text);
}

void GMsgBox::SetTitle(const GUIStr& title) {
    if (GUI* child = FindChildByHandle(mTitleHandle)) child->SetText(title);
}

GMsgBox* GUI_CreateMsgBox(const char* file, const char* instance, const char* className, GUI* parent,
                          const GUIStr& text, const GUIStr& title) {
    GUI* object = GUI_Create(file, instance, className, parent);
    if (!object) return nullptr;
    // The layout decides what gets created, so the class is checked before the cast. An object of
    // another class is destroyed here, since the caller gets only null and could not free it.
    if (!object->IsKindOfClass(&GMsgBox::ClassName)) {
        GUI_FAIL("dlg");
        GUI_Destroy(object);
        return nullptr;
    }
    auto* box = static_cast<GMsgBox*>(object);
    box->SetText(text);
    box->SetTitle(title);
    return box;
}

// ---- GFileDialog ---------------------------------------------------------------------------

GFileDialog::GFileDialog(GUI* parent) : GDialog(parent) { ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_MODAL); }

void GFileDialog::OnBegin() {
    mFileListHandle = FindChildHandle("<FILELIST>");
    GDialog::OnBegin();
}

void GFileDialog::OnAccept() { GDialog::OnAccept(); }

namespace {

// Null for no object and for one of another class, so callers need a single test.
GListBox* ListBoxOf(GUI* object) {
    return object && object->IsKindOfClass(&GListBox::ClassName) ? static_cast<GListBox*>(object) : nullptr;
}

// A single entry name: no folder part, no drive, not "." or "..".
bool IsPlainName(const GUIStr& text) {
    // Works on a copy, because narrowing changes the string. Text that cannot be narrowed is
    // refused.
    GUIStr name(text);
    if (!name.MakeNarrow() || name.IsEmpty()) return false;
    const std::string s = name.GetAnsi();
    // "inner.txt" passes; "..\secret.txt", "/etc" and "c:" each contain one of the three
    // separators and fail.
    return s != "." && s != ".." && s.find_first_of("\\/:") == std::string::npos;
}

bool IsDotDot(const GUIStr& text) { return text.Equals(".."); }

// Puts nulls last. Call it only when at least one side is null: two real items would give -1.
int CompareNulls(const GListItem* a, const GListItem* b) { return !a && !b ? 0 : !a ? 1 : -1; }

// Folders before files; 0 when both are alike.
int CompareKinds(const GListItem* a, const GListItem* b) {
    const bool aDir = (a->mData & LISTFILES_DIRECTORY) != 0, bDir = (b->mData & LISTFILES_DIRECTORY) != 0;
    return aDir == bDir ? 0 : aDir ? -1 : 1;
}

int CompareUpper(const GUIStr& a, const GUIStr& b) {
    // Upper case on both sides makes "a.TXT" and "A.txt" equal. Texts that cannot be narrowed
    // count as equal to anything.
    GUIStr x = a.Upper(), y = b.Upper();
    if (!x.MakeNarrow() || !y.MakeNarrow()) return 0;
    return GUIStr::CompareAnsiAnsi(x.IsEmpty() ? "" : x.GetAnsi(), y.IsEmpty() ? "" : y.GetAnsi());
}

// Splits at the last "."; a text without one has an empty name and extension alike.
void SplitExtension(const GUIStr& text, GUIStr& name, GUIStr& extension) {
    // "a.b.txt" gives "a.b" and "txt"; "readme" has no dot and leaves both parts empty.
    name = "";
    extension = "";
    const int dot = text.ReverseFind('.');
    if (dot < 0) return;
    text.Mid(0, dot, name);
    text.Mid(dot + 1, text.GetLength() - dot - 1, extension);
}

}  // namespace

int GFileDialog::CompareName(const GListItem* a, const GListItem* b, void*) {
    if (!a || !b) return CompareNulls(a, b);
    if (int kind = CompareKinds(a, b)) return kind;
    return CompareUpper(a->mText, b->mText);
}

int GFileDialog::CompareExtension(const GListItem* a, const GListItem* b, void*) {
    if (!a || !b) return CompareNulls(a, b);
    if (int kind = CompareKinds(a, b)) return kind;
    // Files with an empty text go last here, while CompareName puts them first.
    const bool aEmpty = a->mText.IsEmpty(), bEmpty = b->mText.IsEmpty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty ? 0 : aEmpty ? 1 : -1;
    GUIStr aName, aExt, bName, bExt;
    SplitExtension(a->mText, aName, aExt);
    SplitExtension(b->mText, bName, bExt);
    // "readme" comes before "A.gui", as its empty extension sorts before "GUI". The names decide
    // only between equal extensions, as with "a.TXT" and "B.txt".
    if (int r = CompareUpper(aExt, bExt)) return r;
    return CompareUpper(aName, bName);
}

void GFileDialog::FillList() {
    GListBox* list = ListBoxOf(FindChildByHandle(mFileListHandle));
    if (!list) return;
    list->ResetContent();
    // On the starting folder the ".." rows are then removed from the last row up, so a deletion
    // does not shift rows still to be looked at.
    list->AddFiles(0, mPath, mPattern, LISTFILES_ATTRIBUTES, mListAttributes);
    // There is no way up out of the folder the dialog was opened on.
    if (mPath == mRoot)
        for (int row = list->GetCount() - 1; row >= 0; --row)
            if (IsDotDot(list->GetItemText(row, 0))) list->DeleteRow(row);
    // Extension wins if both bits are set; with neither, the rows stay in the order AddFiles gave
    // them.
    if (mSortMode & FDSORT_EXTENSION)
        list->Sort(0, CompareExtension, nullptr);
    else if (mSortMode & FDSORT_NAME)
        list->Sort(0, CompareName, nullptr);
}

void GFileDialog::OnNotify(GUI* child, int id, int p1, int p2) {
    GListBox* list = child && child->GetHandle() == mFileListHandle ? ListBoxOf(child) : nullptr;
    if (list && id == WEVENT_ACCEPT) {
        const GListItem* item = list->GetItem(list->GetCurSel(), 0);
        if (item && (item->mData & LISTFILES_DIRECTORY)) {
            if (IsDotDot(item->mText)) {
                // Back up one folder, never above the one the dialog started on.
                if (mPath != mRoot) {
                    const int cut = mPath.ReverseFind('\\');
                    GUIStr up;
                    if (cut > 0) mPath.Mid(0, cut, up);
                    // Cutting can leave less than the root: from "c:\Alpha" it gives "c:", 2
                    // characters against 3 for the root "c:\", so the root is taken.
                    mPath = up.GetLength() >= mRoot.GetLength() ? up : mRoot;
                    FillList();
                }
            } else if (IsPlainName(item->mText)) {
                // An empty path stays relative: a leading "\\" would mean the drive's root.
                if (!mPath.IsEmpty() && mPath.GetAt(mPath.GetLength() - 1) != '\\') mPath.Append('\\');
                // The item belongs to the list that FillList empties, so its text is read first.
                mPath.Append(item->mText);
                FillList();
            }
        } else if (item && IsPlainName(item->mText)) {
            // Stored before the event is posted, so the name is in place when the accept is
            // handled.
            mFileName = item->mText;
            PostEvent(WEVENT_ACCEPT, p1, 0);
        }
    }
    GDialog::OnNotify(child, id, p1, p2);
}

GFileDialog* GUI_CreateFileDialog(const char* file, const char* instance, const char* className, GUI* parent,
                                  const GUIStr& path, const GUIStr& pattern, const GUIStr& fileName,
                                  uint32_t listAttributes, uint32_t sortMode) {
    GUI* object = GUI_Create(file, instance, className, parent);
    if (!object) return nullptr;
    if (!object->IsKindOfClass(&GFileDialog::ClassName)) {
        GUI_FAIL("dlg");
        GUI_Destroy(object);
        return nullptr;
    }
    auto* dialog = static_cast<GFileDialog*>(object);
    dialog->mListAttributes = listAttributes;
    dialog->mPattern = pattern;
    dialog->mPath = path;
    // The starting folder becomes the upper limit for "..". FillList reads the path, pattern,
    // attributes and sort mode, so it comes after all of them are set.
    dialog->mRoot = dialog->mPath;
    dialog->mFileName = fileName;
    dialog->mSortMode = sortMode;
    dialog->FillList();
    return dialog;
}
