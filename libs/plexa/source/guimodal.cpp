// Modal runs, the GUI frame and the begin/end life cycle of objects.
#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include <cstdio>
#include <string>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"

namespace {
// A name without text becomes an empty string, since a null pointer passed for %s is undefined
// behaviour.
const char* Text(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

// A life-cycle message with the object's instance and class names, through the platform assert.
void Report(const GUI* object, const char* format, int line) {
    char text[512];
    std::snprintf(text, sizeof text, format, Text(object->GetName()), object->GetClassName());
    if (ASSERT_fail(GUI_SOURCE, line, text)) SYS_debugbreak();
}

// Descendants get GEVENT_END before the object itself, the reverse of Begin. Nothing is deleted
// here.
void EndTree(GUI* object) {
    for (uint32_t i = 0; i < object->GetChildCount(); ++i) EndTree(object->GetChild(int(i), GUI_ORDER_CREATION));
    object->SendEvent(GEVENT_END, 0, 0);
}
}  // namespace

int GUI_ProcessEvents() {
    if (!gEventQ) return GUI_ERROR(GUI_NOTINITIALIZED);
    return gEventQ->Process();
}

// One frame: events first, then the user objects, then drawing from the root of the object's tree.
// The first step that fails ends the frame, and its error is returned.
int GUI_Update(GUI* object) {
    int error = GUI_ProcessEvents();
    if (error != GUI_OK) return error;
    error = GUI_UpdateUserObjects(object);
    if (error != GUI_OK) return error;
    return GUI_Render(object ? object->GetRoot() : nullptr);
}

// ---- modal state ---------------------------------------------------------------------------

bool GUI::DoModal() {
    if (mState & GUI_STATE_MODAL) {
        GUI_Print("Object already in modal loop\n");
        return false;
    }
    // The object and its whole chain of parents must have begun, so one parent that has not is
    // enough to refuse the loop.
    for (const GUI* o = this; o; o = o->mParent)
        if (!(o->mState & GUI_STATE_BEGUN)) {
            std::string text = "GUIERROR: Entering modal loop when object has not been created or has been destroyed:  ";
            text += Text(mName);
            text += "\n";
            GUI_Print(text.c_str());
            return false;
        }
    if (!gEventQ) return false;
    // RunModal loops while this is zero, so a code left from an earlier run would end the new one
    // at once.
    mExitCode = 0;
    mState |= GUI_STATE_MODAL;
    // Input that was queued before the loop started never reaches it.
    GUI_FlushInput();
    if (GUI* holder = GUI_FromHandle(GUI_GetCapture())) holder->ReleaseCapture();
    if (GUI* holder = GUI_FromHandle(GUI_GetFocus())) holder->KillFocus();
    // The old holders have already been told of their loss, so here the object takes a focus that
    // nobody holds.
    SetFocus();
    if (gEventQ->PushModal(this) == GUI_OK) return true;
    // Not on the stack, so no EndModal will come to clear the state.
    mState &= ~uint32_t(GUI_STATE_MODAL);
    return false;
}

int GUI::EndModal() {
    // The assert does not stop the call: the flag is still cleared and the queue is still asked to
    // pop.
    if (!(mState & GUI_STATE_MODAL))
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "Object not in modal loop")) SYS_debugbreak();
    mState &= ~uint32_t(GUI_STATE_MODAL);
    return gEventQ ? gEventQ->PopModal(this) : GUI_ERROR(GUI_NOTINITIALIZED);
}

// Returns the exit code, or 7 when the loop could not start or a frame failed. Zero means "still
// running", so it can never be the result.
uint32_t GUI::RunModal(void (*start)(GUI*)) {
    if (!DoModal()) return 7;
    // The style stays set after the run, while EndModal clears the modal state flag.
    mStyle |= GS_MODAL;
    // Runs once before the first frame. If it already leaves an exit code, no frame is run.
    if (start) start(this);
    while (!mExitCode) {
        if (GUI_Update(this) == GUI_OK) continue;
        Exit(7, 0);
        // A failed frame ends the loop even when the object keeps no exit code.
        if (!mExitCode) mExitCode = 7;
    }
    EndModal();
    return mExitCode;
}

// ---- life cycle ----------------------------------------------------------------------------

void GUI::Begin() {
    // The object begins before its children, so a child can count on a parent that has begun.
    SendEvent(GEVENT_BEGIN, 0, 0);
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(int(i), GUI_ORDER_CREATION)->Begin();
}

void GUI::End() {
    if (IsInModalTree())
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "Object in modal loop")) SYS_debugbreak();
    EndTree(this);
}

void GUI::OnBegin() {
    if (mState & GUI_STATE_BEGUN) Report(this, "ERROR: GUI::OnBegin ALREADY called for %s.%s \n", __LINE__);
    mState |= GUI_STATE_BEGUN;
    if (mStyle & GS_CMDLISTENER) RegisterCommandListener(true);
    mLastIdleTime = 0;
    // Posted rather than sent, so it is handled when the queue is next processed and not inside
    // this call.
    PostEvent(GEVENT_INITIALUPDATE, 0, 0);
}

// The modal flag is reported but left set, so a later EndModal can still take the object off the
// stack.
void GUI::OnEnd() {
    if (!(mState & GUI_STATE_BEGUN)) Report(this, "ERROR: GUI::OnBegin NOT called for %s.%s \n", __LINE__);
    if (mState & GUI_STATE_MODAL)
        Report(this, "ERROR: GUI::OnEnd called while in modal loop %s.%s, potential lockup!\n", __LINE__);
    mState &= ~uint32_t(GUI_STATE_BEGUN);
}

// ---- the front end's roots -----------------------------------------------------------------

GInterface::GInterface(GUI* parent) : GUI(nullptr) {
    // The base was built with no parent, so a parent passed in is reported and otherwise ignored.
    if (parent) GUI_FAIL("!parent");
    ModifyStyle(GS_DISABLE | GS_HIDE, GS_MODAL);
}

bool GInterface::DoModal() {
    if (!GUI::DoModal()) return false;
    // The base call offered the focus to the interface itself; this moves it on to the first tab
    // stop. Having none is no failure.
    FocusFirstChild();
    return true;
}

bool GInterface::OnKeyDown(int key, uint32_t modifiers) {
    // These keys bring the focus back when nobody has it. With a holder present they go to the
    // base class like other keys.
    if (!GUI_GetFocus()) {
        if (key == 15 || key == 205 || key == 208) {
            FocusFirstChild();
            return true;
        }
        if (key == 200 || key == 203) {
            FocusLastChild();
            return true;
        }
    }
    return GUI::OnKeyDown(key, modifiers);
}

bool GInterface::OnButtonDown(int button, uint32_t modifiers) {
    if (!GUI_GetFocus()) {
        if (button == 1) {
            FocusFirstChild();
            return true;
        }
        if (button == 2) {
            FocusLastChild();
            return true;
        }
    }
    return GUI::OnButtonDown(button, modifiers);
}
