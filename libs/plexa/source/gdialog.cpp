#define GUI_SOURCE "libs\\plexa\\source\\gdialog"
#include "libs/plexa/include/gui/gdialog.h"

#include <algorithm>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

const GIONameRow GDialog_StyleTable[] = {
    {"DS_KEYOK", "accepts ENTER key", DS_KEYOK},
    {"DS_KEYCANCEL", "accepts ESC key", DS_KEYCANCEL},
    {"DS_NOAUTOCENTER", "dialog does not auto center", DS_NOAUTOCENTER},
    {"DS_CANCELONNCHIT", "dialog exits Exit(EXIT_CANCEL) on mouse down in non client area", DS_CANCELONNCHIT},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_ESC = 1, KEY_ENTER = 28, PAD_OK = 7, PAD_CANCEL = 8 };

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }
}  // namespace

// A dialog starts hidden and disabled until it runs, and is placed in screen coordinates.
GDialog::GDialog(GUI* parent) : GWidget(parent) { ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_ABSOLUTE | GS_MODAL); }

int GDialog::LoadMembers(GResourceFile* file) {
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
    GUI* previous = SetFocus();
    mSavedFocus = previous && previous != this ? previous->GetHandle() : 0;
    if (!GWidget::DoModal()) return false;
    SendEvent(DEVENT_INITDIALOG, 0, 0);
    mElapsed = 0.0f;
    return true;
}

int GDialog::EndModal() {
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
    EnableAndShow(true);
    BringToTop();
    if (!(mDialogStyle & DS_NOAUTOCENTER)) OnLayout(LAYOUT_HCENTER | LAYOUT_VCENTER);
    SetFocus();
}

void GDialog::OnDeinitDialog() { EnableAndShow(false); }

void GDialog::OnFocusSet(GUI*) { FocusFirstChild(); }

void GDialog::OnNotify(GUI* child, int id, int p1, int) {
    if (!child || id != BEVENT_PRESSED) return;
    if (mOKHandle && child->GetHandle() == mOKHandle) PostEvent(WEVENT_ACCEPT, p1, 0);
    if (mCancelHandle && child->GetHandle() == mCancelHandle) PostEvent(WEVENT_CANCEL, p1, 0);
}

void GDialog::OnBegin() {
    mOKHandle = FindChildHandle("<OK>");
    mCancelHandle = FindChildHandle("<CANCEL>");
    GWidget::OnBegin();
}

void GDialog::OnIdle(uint32_t ticks) {
    mElapsed += float(GUI_TicksToSeconds(int32_t(std::max<uint32_t>(ticks, 1))));
    if (mTimeOut > 0.0f && mElapsed >= mTimeOut && !GetExitCode())
        PostEvent(GEVENT_EXIT, GDIALOG_EXIT_TIMEOUT, int(GetHandle()));
}

bool GDialog::OnKeyDown(int key, uint32_t modifiers) {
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
    if ((mDialogStyle & DS_CANCELONNCHIT) && FirstPress(modifiers) &&
        !ClientToScreen(GetClientRect()).Contains(GUI_GetMousePos())) {
        SendEvent(WEVENT_CANCEL, 0, 0);
        return true;
    }
    return GUI::OnMouseDown(button, modifiers);
}

void GDialog::OnAccept() { Exit(GDIALOG_EXIT_OK, GetHandle()); }
void GDialog::OnCancel() { Exit(GDIALOG_EXIT_CANCEL, GetHandle()); }

// ---- GMsgBox -------------------------------------------------------------------------------

GMsgBox::GMsgBox(GUI* parent) : GDialog(parent) { ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_MODAL); }

void GMsgBox::OnBegin() {
    mTitleHandle = FindChildHandle("<TITLE>");
    mTextHandle = FindChildHandle("<TEXT>");
    GDialog::OnBegin();
}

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
