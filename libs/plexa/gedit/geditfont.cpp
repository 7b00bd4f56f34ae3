#define GUI_SOURCE "libs\\plexa\\gedit\\geditfont.cpp"
// The font chooser and the font dialog: a FONT value names one of the drawing context's fonts;
// the chooser lists them each in its own face, creates new ones and opens the font dialog,
// which edits a font live and writes it to the fonts file on OK.
#include <cstdio>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

// The drawing context's answer when the fonts file cannot be written.
constexpr int kFontsReadOnly = 14;

// The handlers receive only the pressed button, so the list is looked up through the button's
// parent. The result is null when there is no button or no parent, and the callers test for that.
GListBox* SiblingList(GUI* object) {
    return object && object->GetParent() ? GEdit_ListOf(object->GetParent()->FindChild("<LIST>")) : nullptr;
}

// The drawing context reports the styles as bools while GFontInfo holds integers, so they pass
// through locals. info is assigned only on success; a font that cannot be read leaves the caller's
// value as it was.
bool ReadFontInfo(GDC* dc, uint32_t font, GFontInfo& info) {
    bool bold = false, italic = false, underline = false, drop = false, strike = false;
    GFontInfo read;
    if (!dc->GetFontInfo(font, &read.mPointSize, &bold, &italic, &underline, &drop, &strike, &read.mFace, nullptr,
                         nullptr))
        return false;
    read.mBold = bold;
    read.mItalic = italic;
    read.mUnderline = underline;
    read.mDrop = drop;
    read.mStrike = strike;
    info = read;
    return true;
}

void GEdit_AddFontVisit(const GUIStr& name, uint32_t font, void* target, void*) {
    auto* list = static_cast<GListBox*>(target);
    if (!list || name.IsEmpty()) return;
    // The row is added even when the description cannot be read; it then has just its name and the
    // font number that drawing and editing use.
    GListItem row(name, font);
    GDC* dc = GUI::GetDC();
    GFontInfo info;
    if (dc && ReadFontInfo(dc, font, info)) {
        row.mText2 = GEdit_DescribeFont(info);
        // GetFontHeight takes no font argument and measures the selected one, so the font has to
        // be selected first.
        dc->SelectFont(font);
        row.mExtra = uint32_t(dc->GetFontHeight());
    }
    list->SetItem(row, list->GetCount(), 0);
}

// Each font name is drawn in its own font, "<none>" in the default one.
uint32_t GEdit_DRAWITEM_FontList(GUI* object, int, int, int p2) {
    GListBox* list = GEdit_ListOf(object);
    if (!list) return 0;
    // p2 packs the cell: the row in the low 16 bits and the column in the high 16. For example
    // 0x00010003 is row 3, column 1.
    const GListItem* item = list->GetItem(p2 & 0xFFFF, (p2 >> 16) & 0xFFFF);
    GUI* cell = list->GetColumn((p2 >> 16) & 0xFFFF);
    if (item && cell) cell->SetFont(item->mData);
    return 0;
}

uint32_t GEdit_PRESSED_EditFont(GUI* button, int, int, int) {
    GListBox* list = SiblingList(button);
    const int row = list ? list->GetCurSel() : -1;
    if (row >= 0 && list->GetItemData(row, 0)) GEdit_EditFontInfo(list->GetItemText(row, 0));
    return 0;
}

uint32_t GEdit_PRESSED_CreateFont(GUI* button, int, int, int) {
    GListBox* list = SiblingList(button);
    GDC* dc = GUI::GetDC();
    if (!list || !dc) return 0;
    GUIStr typed;
    if (!GEdit_EditString(GUIStr("Create Font"), typed, FILTER_FORFILEPATH) || typed.IsEmpty()) return 0;
    // A new font starts as plain 8 point arial under the typed name; the font dialog opened below
    // is where the user gives it its real look.
    const uint32_t font = dc->CreateFont(8, false, false, false, false, false, GUIStr("arial"), typed, false);
    GUIStr name;
    // The name is read back from the drawing context, and this name, not the typed one, goes into
    // the list and to the font dialog. A font without a readable name counts as a failed creation.
    if (font) dc->GetFontName(name, font);
    if (!font || name.IsEmpty()) {
        GEdit_Message(GUIStr("Internal Error: could not create font"));
        return 0;
    }
    list->SetItem(GListItem(name, font), list->GetCount(), 0);
    GEdit_EditFontInfo(name);
    return 0;
}

void GEdit_AddFaceVisit(const GUIStr& face, void* target, void* current) {
    auto* list = static_cast<GListBox*>(target);
    if (!list) return;
    GListItem row(face);
    // The face equal to the current one is added already selected, which is how OnInitDialog can
    // ask the list for its selection right after filling it.
    if (current && face == *static_cast<const GUIStr*>(current)) row.mFlags |= GLI_SELECTED;
    list->SetItem(row, list->GetCount(), 0);
}

}  // namespace

// Builds the short text shown beside a font's name. An 8 point arial with both flags set gives
// "arial 8 pt italic bold"; underline, drop and strike are not mentioned.
GUIStr GEdit_DescribeFont(const GFontInfo& info) {
    GUIStr text(info.mFace);
    char size[24];
    std::snprintf(size, sizeof size, " %d pt", int(info.mPointSize));
    text.Append(GUIStr(size));
    if (info.mItalic) text.Append(GUIStr(" italic"));
    if (info.mBold) text.Append(GUIStr(" bold"));
    return text;
}

bool GEdit_EditFont(GUIStr& value, const GUIStr& prompt) {
    GDC* dc = GUI::GetDC();
    if (!dc) return false;
    // Both bindings pair a handler name with its function. They are built before the dialog is
    // opened and live until this function returns, so they last through the whole modal run.
    GEventBinding create{&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_CreateFont",
                         &GEdit_PRESSED_CreateFont, 0};
    GEventBinding edit{&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "GEdit_PRESSED_EditFont",
                       &GEdit_PRESSED_EditFont, 0};
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_FONT", "GMsgBox", prompt);
    if (!box) return false;
    GListBox* list = GEdit_ListOf(box->FindChild("<LIST>"));
    if (!list) {
        GUI_Destroy(box);
        return false;
    }
    // Owner drawing and its hook are set before the list is filled, so that each cell can take on
    // its row's font when it is drawn.
    list->mListStyle |= LS_OWNERDRAW;
    list->AddHook(LEVENT_DRAWITEM, &GEdit_DRAWITEM_FontList);
    list->ResetContent();
    list->SetItem(GListItem("<none>", 0), 0, 0);
    dc->EnumFonts(&GEdit_AddFontVisit, list, nullptr);
    list->DeselectAll();
    list->SetSel(0, true);
    return GEdit_RunNamedChoice(box, list, value);
}

void GEdit_EditFontInfo(const GUIStr& name) {
    // The dialog is created by class name, so the class must be registered before
    // GEdit_OpenDialog. Being the first local, the registration ends only on return, after the
    // dialog has been destroyed.
    GEditScopedClass registration("_GEditorFONTD", &_GEditorFONTD::Create, "GMsgBox");
    GUIStr text("FONT: ");
    text.Append(name);
    GMsgBox* box = GEdit_OpenDialog("FONT_create", "_GEditorFONTD", text);
    // The cast fails both for a null box and for a box of another class; only the latter still has
    // to be destroyed.
    auto* dialog = static_cast<_GEditorFONTD*>(GUI_DynamicCast(&_GEditorFONTD::ClassName, box));
    if (!dialog) {
        if (box) GUI_Destroy(box);
        return;
    }
    if (GDC* dc = GUI::GetDC()) {
        // OnInitDialog reads mFont during RunModal, so the font must be set before that call.
        // mFontName is kept as well because saving goes by name.
        dialog->mFont = dc->FindFont(name);
        dialog->mFontName = name;
    }
    dialog->RunModal(nullptr);
    GUI_Destroy(dialog);
}

void _GEditorFONTD::OnInitDialog() {
    mPointEdit = GEdit_ChildAs<GEditText>(this, "<POINT>");
    mBoldButton = GEdit_ChildAs<GButton>(this, "<STYLE_BOLD>");
    mItalicButton = GEdit_ChildAs<GButton>(this, "<STYLE_ITALIC>");
    mUnderlineButton = GEdit_ChildAs<GButton>(this, "<STYLE_UNDERLINE>");
    mDropButton = GEdit_ChildAs<GButton>(this, "<STYLE_DROP>");
    mStrikeButton = GEdit_ChildAs<GButton>(this, "<STYLE_STRIKE>");
    mFaceList = GEdit_ChildAs<GListBox>(this, "<FACELIST>");
    mSampleText = GEdit_ChildAs<GText>(this, "<SAMPLETEXT>");
    GDC* dc = GUI::GetDC();
    if (dc && ReadFontInfo(dc, mFont, mOriginal)) {
        // mWorking must be complete before the controls are filled: SetCheck reports
        // BEVENT_CHECKED to this dialog, and OnNotify then applies all of mWorking to the live
        // font, not just the flag that was reported.
        mWorking = mOriginal;
        if (mFaceList) {
            mFaceList->ResetContent();
            dc->EnumFontFaces(&GEdit_AddFaceVisit, mFaceList, &mOriginal.mFace);
            if (mFaceList->GetCurSel() >= 0) mFaceList->EnsureVisible(mFaceList->GetCurSel());
        }
        if (mSampleText) mSampleText->SetFont(mFont);
        if (mPointEdit) {
            GUIStr size;
            size.Format("%d", int(mOriginal.mPointSize));
            mPointEdit->SetText(size);
        }
        const uint32_t flags[5] = {mOriginal.mBold, mOriginal.mItalic, mOriginal.mUnderline, mOriginal.mDrop,
                                   mOriginal.mStrike};
        GButton* buttons[5] = {mBoldButton, mItalicButton, mUnderlineButton, mDropButton, mStrikeButton};
        for (int i = 0; i < 5; ++i)
            if (buttons[i]) buttons[i]->SetCheck(flags[i]);
    } else {
        GEdit_Message(GUIStr("Font Not Found"));
    }
    // The point field reports its typing to the dialog.
    if (mPointEdit) mPointEdit->ModifyStyle(0, GS_NOTIFY);
    GMsgBox::OnInitDialog();
}

void _GEditorFONTD::OnNotify(GUI* child, int id, int p1, int p2) {
    // Both arrays use the same order, as does the one in OnInitDialog, so index i ties a button to
    // its flag. Reordering one without the other would make a button edit the wrong style.
    GButton* buttons[5] = {mBoldButton, mItalicButton, mUnderlineButton, mDropButton, mStrikeButton};
    uint32_t* flags[5] = {&mWorking.mBold, &mWorking.mItalic, &mWorking.mUnderline, &mWorking.mDrop,
                          &mWorking.mStrike};
    if (id == BEVENT_CHECKED && child) {
        for (int i = 0; i < 5; ++i)
            if (buttons[i] && child == buttons[i]) {
                *flags[i] = uint32_t(p1);
                ApplyFont();
            }
    } else if (id == EEVENT_CHARCHANGED && child && child == mPointEdit) {
        const char* text = mPointEdit->GetText().GetAnsi();
        int size = 0;
        // Only leading digits count: "12abc" gives 12, while "abc" or an empty field converts
        // nothing and keeps the previous size.
        if (text && std::sscanf(text, "%d", &size) == 1) mWorking.mPointSize = size;
        ApplyFont();
    } else if (id == LEVENT_SELCHANGED && child && child == mFaceList) {
        const int row = mFaceList->GetCurSel();
        // Without a selected row, or with an empty one, the previous face stays.
        if (row >= 0 && !mFaceList->GetItemText(row, 0).IsEmpty()) mWorking.mFace = mFaceList->GetItemText(row, 0);
        ApplyFont();
    }
    GMsgBox::OnNotify(child, id, p1, p2);
}

void _GEditorFONTD::ApplyFont() {
    if (GDC* dc = GUI::GetDC())
        dc->SetFontInfo(mFont, mWorking.mPointSize, mWorking.mBold, mWorking.mItalic, mWorking.mUnderline,
                        mWorking.mDrop, mWorking.mStrike, mWorking.mFace);
}

void _GEditorFONTD::RestoreFont() {
    mWorking = mOriginal;
    ApplyFont();
}

void _GEditorFONTD::OnAccept() {
    if (GDC* dc = GUI::GetDC()) {
        // The live font already holds every edit, so nothing is applied here. A failed save is
        // reported, but the dialog still closes and the edits remain in memory.
        const int result = dc->SaveFont(mFontName);
        if (result == kFontsReadOnly)
            GEdit_Message(GUIStr("Error: fonts are read only!"));
        else if (result != 0)
            GEdit_Message(GUIStr("Internal Error!"));
    }
    GMsgBox::OnAccept();
}

void _GEditorFONTD::OnCancel() {
    // The changes were made on the live font, so closing without this would leave them in place.
    RestoreFont();
    GMsgBox::OnCancel();
}
