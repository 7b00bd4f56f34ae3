// Delivers events to GUI objects and holds their default reactions. SendEvent runs one event
// through the global hooks, the filter, the object's hooks and EventProc, then through its command
// hook and the parent's OnNotify; the Post calls hand it to gEventQ instead. EventProc turns the
// id into a call of an On... handler and moves unhandled input on to the parent or the next object
// under the mouse. The bindings at the end are a global linked list that BindHandler searches for
// a hook by event and handler name.
#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include <string>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"

// ---- sending -------------------------------------------------------------------------------

int GUI::SendEvent(int id, int p1, int p2) {
    // Global hooks come ahead of the filter, so they also see events the object would drop. A
    // nonzero answer ends the event and becomes its result.
    if (gEventQ)
        if (uint32_t result = gEventQ->GetGlobalHooks().CallHook(this, id, p1, p2)) return int(result);
    if (FilterEvent(id, p1, p2)) return 0;
    // Edit mode passes over only the object's own hooks; the command hook further down still runs.
    if (!(mState & GUI_STATE_EDIT) && mHooks)
        if (uint32_t result = mHooks->CallHook(this, id, p1, p2)) return int(result);
    // Read before the handler runs, since mHandle cannot be touched once the object is gone.
    uint32_t handle = mHandle;
    int result = EventProc(id, p1, p2);
    // A handler may destroy its own object; handles are never reused, so this tells.
    if (handle && !GUI_FromHandle(handle)) return result;
    if (mHooks) mHooks->PostCommandHook(this, id);
    // The parent hears of the event after the handler, whatever its result, through a direct call
    // that its own filter and hooks do not see.
    if ((mStyle & GS_NOTIFY) && mParent && id != GEVENT_IDLE && id != GEVENT_SETCURSOR)
        mParent->OnNotify(this, id, p1, p2);
    return result;
}

int GUI_SendEvent(uint32_t handle, int id, int p1, int p2) {
    GUI* object = GUI_FromHandle(handle);
    return object ? object->SendEvent(id, p1, p2) : 0;
}

int GUI::SendEventToChild(uint32_t handle, int id, int p1, int p2) {
    GUI* child = FindChildByHandle(handle);
    return child ? child->SendEvent(id, p1, p2) : 0;
}

int GUI::PostEvent(int id, int p1, int p2) {
    return gEventQ ? gEventQ->Post(mHandle, id, p1, p2, false) : GUI_ERROR(GUI_NOTINITIALIZED);
}

int GUI::PostEventFront(int id, int p1, int p2) {
    return gEventQ ? gEventQ->Post(mHandle, id, p1, p2, true) : GUI_ERROR(GUI_NOTINITIALIZED);
}

bool GUI::PeekEvent(int* id, int* p1, int* p2, int lowest, int highest, bool remove) {
    return gEventQ && gEventQ->Peek(mHandle, id, p1, p2, lowest, highest, remove ? 1 : 0);
}

// Bit 1 delivers to the children before the object, 2 posts instead of sending, and 4 reaches the
// direct children only, leaving out the object and ignoring bit 1. The result is that of the last
// delivery, or 0 if there was none.
int GUI::BroadcastEvent(int id, int p1, int p2, uint32_t flags) {
    auto deliver = [&](GUI* o) { return (flags & 2) ? o->PostEvent(id, p1, p2) : o->SendEvent(id, p1, p2); };
    int result = 0;
    if (flags & 4) {
        for (uint32_t i = 0; i < GetChildCount(); ++i)
            if (GUI* c = GetChild(int(i), GUI_ORDER_CREATION)) result = deliver(c);
        return result;
    }
    if (!(flags & 1)) result = deliver(this);
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (GUI* c = GetChild(int(i), GUI_ORDER_CREATION)) result = c->BroadcastEvent(id, p1, p2, flags);
    if (flags & 1) result = deliver(this);
    return result;
}

void GUI::Exit(uint32_t code, uint32_t handle) { SendEvent(GEVENT_EXIT, int(code), int(handle ? handle : mHandle)); }

// ---- filtering -----------------------------------------------------------------------------

bool GUI::FilterEvent(int id, int p1, int p2) {
    if (id == GEVENT_IDLE) return false;
    bool drop = false;
    // BEGIN passes only while this is clear, END and TIMER only while it is set. SETENABLE and
    // SETVISIBLE pass only if they change something, so p1 = 1 to a visible object is dropped.
    bool begun = mState & GUI_STATE_BEGUN;
    // The range tests rely on the order of the event ids. Keys and buttons reach a hidden object;
    // mouse events do not.
    if (id >= GEVENT_SYSBUTTONDOWN && id <= GEVENT_KEYUP)
        drop = !IsEnabled();
    else if (id >= GEVENT_MOUSEIDLE && id <= GEVENT_MOUSEUP)
        drop = !IsEnabled() || !IsVisible();
    else if (id == GEVENT_BEGIN)
        drop = begun;
    else if (id == GEVENT_END || id == GEVENT_TIMER)
        drop = !begun;
    else if (id == GEVENT_SETENABLE)
        drop = (p1 != 0) == IsEnabled();
    else if (id == GEVENT_SETVISIBLE)
        drop = (p1 != 0) == IsVisible();
    if (drop) return true;
    if (mAudioEffectChild && !(mStyle & GS_SILENT))
        if (GUI* audio = FindChildByHandle(mAudioEffectChild)) {
            // Lives on this stack frame, so the audio child may use the pointer only during the
            // call, and the event must be sent, not posted.
            GAudioEventRecord record = {this, id, p1, p2};
            audio->SendEvent(WEVENT_AUDIOEFFECT, int(reinterpret_cast<uintptr_t>(&record)), 0);
        }
    return false;
}

// ---- the event procedure -------------------------------------------------------------------

namespace {
void ReportLifeCycle(const GUI* object, const char* text) {
    std::string message = object->GetClassName();
    message += text;
    if (ASSERT_fail(GUI_SOURCE, __LINE__, message.c_str())) SYS_debugbreak();
}

// x sits in the low half and y in the high half, both signed: 0xFFFF0002 becomes (2, -1).
GPoint Movement(int packed) {
    return GPoint(int16_t(uint32_t(packed) & 0xFFFF), int16_t(uint32_t(packed) >> 16));
}
}  // namespace

int GUI::EventProc(int id, int p1, int p2) {
    // Goes up one level; the parent's own EventProc takes it further. The sender still gets 0,
    // even if an ancestor handled the event.
    auto toParent = [&](int result) {
        if (!result && mParent) mParent->SendEvent(id, p1, p2);
        return result;
    };
    auto toNextMouseTarget = [&](bool handled) {
        if (handled) return 1;
        if (uint32_t next = GetNextMouseTarget()) GUI_SendEvent(next, id, p1, p2);
        return 0;
    };
    switch (id) {
    case GEVENT_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<GDC*>(uintptr_t(uint32_t(p1))))) return 1;
        // Unlike keys, this returns the parent's answer, and a modal or pop-up object ends the
        // climb.
        if (!(mStyle & (GS_MODAL | GS_POPUP)) && mParent) return mParent->SendEvent(id, p1, p2);
        return 0;
    case GEVENT_SYSBUTTONDOWN: return 0;
    case GEVENT_BUTTONDOWN: return toParent(OnButtonDown(p1, uint32_t(p2)));
    case GEVENT_BUTTONUP: return toParent(OnButtonUp(p1, uint32_t(p2) & 0xFFFF));
    case GEVENT_CHAR: return toParent(OnChar(p1, uint32_t(p2)));
    case GEVENT_KEYDOWN: return toParent(OnKeyDown(p1, uint32_t(p2)));
    case GEVENT_SYSKEYDOWN: return OnSysKeyDown(p1, uint32_t(p2));
    case GEVENT_KEYUP: return toParent(OnKeyUp(p1, uint32_t(p2)));
    case GEVENT_MOUSEIDLE: return toNextMouseTarget(OnMouseIdle(uint32_t(p1), uint32_t(p2)));
    case GEVENT_MOUSEMOVE: return toNextMouseTarget(OnMouseMove(Movement(p1), uint32_t(p2)));
    case GEVENT_MOUSEDOWN: return toNextMouseTarget(OnMouseDown(p1, uint32_t(p2)));
    case GEVENT_MOUSEUP: return toNextMouseTarget(OnMouseUp(p1, uint32_t(p2)));
    case GEVENT_CAPTURECHANGED: OnCaptureChanged(GUI_FromHandle(uint32_t(p1))); return 0;
    case GEVENT_FOCUSSET: OnFocusSet(GUI_FromHandle(uint32_t(p1))); return 0;
    case GEVENT_FOCUSLOST: OnFocusLost(GUI_FromHandle(uint32_t(p1))); return 0;
    case GEVENT_CHILDLOSTFOCUS: OnChildLostFocus(GUI_FromHandle(uint32_t(p1))); return 0;
    case GEVENT_CHILDGAINEDFOCUS: OnChildGainedFocus(GUI_FromHandle(uint32_t(p1))); return 0;
    case GEVENT_BEGIN:
        // The base OnBegin has to set the bit. Without it the filter would go on dropping timers
        // and the end event, so an override that skips the base is reported.
        if (!(mState & GUI_STATE_BEGUN)) {
            OnBegin();
            if (!(mState & GUI_STATE_BEGUN)) ReportLifeCycle(this, ": Must call base class OnBegin()");
        }
        return 0;
    case GEVENT_INITIALUPDATE: OnInitialUpdate(); return 0;
    case GEVENT_END:
        if (mState & GUI_STATE_BEGUN) {
            OnEnd();
            if (mState & GUI_STATE_BEGUN) ReportLifeCycle(this, ": Must call base class OnEnd()");
        }
        return 0;
    case GEVENT_IDLE:
        if (p1 < 0) GUI_FAIL("lParam1>=0");
        OnIdle(uint32_t(p1));
        return 0;
    case GEVENT_TIMER: OnTimer(uint32_t(p1)); return 0;
    case GEVENT_DESTROYCHILD:
        // Finds nothing for a handle that is not a child's. While a modal loop runs, the request
        // posts itself again each time it is delivered.
        if (GUI* child = FindChildByHandle(uint32_t(p1))) {
            // A child still running a modal loop is destroyed once the loop has ended.
            if (child->IsInModalTree())
                PostEvent(id, p1, p2);
            else
                DeleteChild(child);
        }
        return 0;
    case GEVENT_EXIT:
        // A true answer spreads the exit: each child gets code 13 in place of p1 and passes it on
        // the same way, while p2 keeps naming the first object.
        if (OnExit(uint32_t(p1), GUI_FromHandle(uint32_t(p2))))
            for (uint32_t i = 0; i < GetChildCount(); ++i)
                if (GUI* c = GetChild(int(i), GUI_ORDER_CREATION)) c->SendEvent(GEVENT_EXIT, 13, p2);
        return 0;
    case GEVENT_SETENABLE: {
        bool was = IsEnabled();
        Enable(p1 != 0);
        return was;
    }
    case GEVENT_SETVISIBLE: {
        bool was = IsVisible();
        Show(p1 != 0);
        return was;
    }
    case GEVENT_SETCOLOR: SetColor(GColor(uint32_t(p1))); return 1;
    // Keeps the top byte: 0x80112233 with 0xAABBCC gives 0x80AABBCC.
    case GEVENT_SETRGB: mColor = GColor((mColor.mValue & 0xFF000000u) | (uint32_t(p1) & 0xFFFFFFu)); return 1;
    case GEVENT_GETCOLOR: return int(mColor.mValue);
    case GEVENT_MODIFYSTYLE: {
        uint32_t was = mStyle;
        ModifyStyle(uint32_t(p1), uint32_t(p2));
        return int(was);
    }
    case GEVENT_SETTEXT:
        // p1 points to the text, otherwise p2 is a text resource; one that is not found leaves the
        // old text, and both zero clear it.
        if (p1) {
            SetText(GUIStr(reinterpret_cast<const char*>(uintptr_t(uint32_t(p1)))));
        } else if (p2) {
            GUIStr text;
            if (text.SetResource(uint32_t(p2))) SetText(text);
        } else {
            SetText(GUIStr());
        }
        return 0;
    case GEVENT_SETSCROLLPOS: SetScrollPos(GPoint(p1, p2)); return 0;
    case GEVENT_LAYOUT: OnLayout(uint32_t(p1)); return 0;
    case GEVENT_SETFOCUS: SetFocus(); return HasFocus();
    case GEVENT_COMMAND:
        if (GUI* sender = GUI_FromHandle(uint32_t(p1))) OnCommand(sender, uint32_t(p2));
        return 0;
    default: return 0;
    }
}

bool GUI::OnSetCursor(GDC* dc) {
    if (!mCursor || !dc) return false;
    dc->SetCursor(mCursor);
    return true;
}

// ---- hooks and commands --------------------------------------------------------------------

int GUI::AddHook(int id, GHookFunc function) {
    // The container is made with the first hook; taking a hook out when there is none is fine and
    // makes nothing.
    if (!mHooks) {
        if (!function) return GUI_OK;
        mHooks = new ("GHookContainer") GHookContainer;
        if (!mHooks) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    }
    return mHooks->SetHook(uint32_t(id), function);
}

int GUI::AddCommandHook(int id, const char* command) {
    if (!mHooks) {
        mHooks = new ("GHookContainer") GHookContainer;
        if (!mHooks) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    }
    return mHooks->SetCommandHook(uint32_t(id), GNameHash(command));
}

uint32_t GUI::GetCommandHook(int id) const { return mHooks ? mHooks->GetCommandHook(uint32_t(id)) : 0; }

bool GUI::HasHook(int id, GHookFunc function) const {
    // The test of function keeps a null from matching an id without a hook.
    return mHooks && function && mHooks->GetHook(uint32_t(id)) == function;
}

bool GUI::HasHooks() const { return mHooks && mHooks->GetCount(); }

int GUI::BindHandler(const char* eventName, const char* handlerName) {
    const GEventBinding* binding = GUI_FindBinding(this, eventName, handlerName);
    if (!binding) return GUI_NOT_FOUND;
    return AddHook(binding->mEventId, binding->mHandler);
}

void GUI::Command(uint32_t command) {
    if (command && gEventQ) gEventQ->SendCommand(this, command);
}

void GUI::CommandByName(const char* name) { Command(GNameHash(name)); }

void GUI::RegisterCommandListener(bool on) {
    if (!gEventQ) return;
    if (on)
        gEventQ->AddListener(this);
    else
        gEventQ->RemoveListener(this);
}

bool GUI::IsInModal() const {
    GUI* modal = GUI_GetModal();
    return modal && (modal == this || HasAncestor(modal));
}

bool GUI::IsInModalTree() const {
    // Looks down the tree: an object counts while any descendant runs a modal loop.
    if (mState & GUI_STATE_MODAL) return true;
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (GUI* c = GetChild(int(i), GUI_ORDER_CREATION); c && c->IsInModalTree()) return true;
    return false;
}

// ---- named handler bindings ----------------------------------------------------------------

namespace {
// Set before dynamic initialization, so bindings that are static objects elsewhere can link
// themselves at startup.
GEventBinding* gBindings = nullptr;
}

GEventBinding::GEventBinding(GUIClassId owner, const char* eventName, int id, const char* handlerName,
                             GHookFunc handler, uint32_t extra)
    : mClass(owner),
      mHandler(handler),
      mHandlerHash(GNameHash(handlerName)),
      mHandlerName(handlerName),
      mEventId(id),
      mEventHash(GNameHash(eventName)),
      mEventName(eventName),
      mExtra(extra) {
    Link();
}

// Leaves mNext out: the copy becomes a list entry of its own, and destroying it unlinks only
// itself.
GEventBinding::GEventBinding(const GEventBinding& o)
    : mClass(o.mClass),
      mHandler(o.mHandler),
      mHandlerHash(o.mHandlerHash),
      mHandlerName(o.mHandlerName),
      mEventId(o.mEventId),
      mEventHash(o.mEventHash),
      mEventName(o.mEventName),
      mExtra(o.mExtra) {
    Link();
}

void GEventBinding::Link() {
    // Newest first, which is what makes a later binding win in GUI_FindBinding.
    mNext = gBindings;
    gBindings = this;
}

GEventBinding::~GEventBinding() {
    for (GEventBinding** link = &gBindings; *link; link = &(*link)->mNext)
        if (*link == this) {
            *link = mNext;
            return;
        }
}

GEventBinding GUI_BindEvent(GUIClassId owner, const char* eventName, int id, const char* handlerName,
                            GHookFunc handler, uint32_t extra) {
    // The returned record is built directly in the caller's variable, so only one entry is linked.
    return GEventBinding(owner, eventName, id, handlerName, handler, extra);
}

const GEventBinding* GUI_GetBindingList() { return gBindings; }

const GEventBinding* GUI_FindBinding(const GUI* object, const char* eventName, const char* handlerName) {
    if (!object) return nullptr;
    uint32_t event = GNameHash(eventName);
    uint32_t handler = GNameHash(handlerName);
    // A binding made for a base class also serves objects of derived classes.
    for (const GEventBinding* b = gBindings; b; b = b->mNext)
        if (b->mEventHash == event && b->mHandlerHash == handler && object->IsKindOfClass(b->mClass)) return b;
    return nullptr;
}
