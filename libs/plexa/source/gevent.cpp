#define GUI_SOURCE "libs\\plexa\\source\\gevent"
#include "libs/plexa/include/gui/gevent.h"

#include <string>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"

GEventQ* gEventQ = nullptr;

namespace {
uint32_t gNextHandle = 1;

const void* Key(uint32_t handle) { return reinterpret_cast<const void*>(uintptr_t(handle)); }
GUI* AsGUI(void* p) { return static_cast<GUI*>(p); }
GMsg* AsMsg(void* p) { return static_cast<GMsg*>(static_cast<GObject*>(p)); }
GTask* AsTask(void* p) { return static_cast<GTask*>(static_cast<GObject*>(p)); }
GHook* AsHook(void* p) { return static_cast<GHook*>(static_cast<GObject*>(p)); }

int InsertByHandle(const void* object, const void* key) {
    return static_cast<const GUI*>(object)->GetHandle() < static_cast<const GUI*>(key)->GetHandle() ? -1 : 1;
}
}  // namespace

// ---- hooks ---------------------------------------------------------------------------------

GHook* GHookContainer::Find(uint32_t id, bool command, uint32_t* index) const {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        GHook* h = AsHook(GetAt(i));
        if (h && h->mId == id && (command ? h->mCommand != 0 : h->mFunction != nullptr)) {
            if (index) *index = i;
            return h;
        }
    }
    return nullptr;
}

// One routine for both kinds: a null function or a zero code removes the record.
int GHookContainer::Set(uint32_t id, bool command, GHookFunc function, uint32_t code) {
    bool clear = command ? !code : !function;
    uint32_t index = 0;
    if (GHook* h = Find(id, command, &index)) {
        if (clear) return RemoveAt(index);
        if (command)
            h->mCommand = code;
        else
            h->mFunction = function;
        return GUI_OK;
    }
    if (clear) return GUI_OK;
    GHook* h = new ("GHook") GHook(id, command ? nullptr : function, command ? code : 0);
    if (!h) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    int error = Add(static_cast<GObject*>(h), GUI_DeleteObject);
    if (error != GUI_OK) delete h;
    return error;
}

int GHookContainer::SetHook(uint32_t id, GHookFunc function) { return Set(id, false, function, 0); }

int GHookContainer::SetCommandHook(uint32_t id, uint32_t command) {
    if (id == GEVENT_COMMAND) return GUI_ERROR(GUI_INTERNAL_ERROR);
    return Set(id, true, nullptr, command);
}

GHookFunc GHookContainer::GetHook(uint32_t id) const {
    GHook* h = Find(id, false, nullptr);
    return h ? h->mFunction : nullptr;
}

uint32_t GHookContainer::GetCommandHook(uint32_t id) const {
    GHook* h = Find(id, true, nullptr);
    return h ? h->mCommand : 0;
}

uint32_t GHookContainer::CallHook(GUI* object, int id, int p1, int p2) const {
    if (!object) return 0;
    GHookFunc function = GetHook(uint32_t(id));
    return function ? function(object, id, p1, p2) : 0;
}

void GHookContainer::PostCommandHook(GUI* object, int id) const {
    uint32_t command = GetCommandHook(uint32_t(id));
    if (object && command) object->Command(command);
}

// ---- the manager ---------------------------------------------------------------------------

int GEventQ::Init() {
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (routines && routines->createLock && !mLock) mLock = routines->createLock();
    if (!mModal) mModal = new ("GModalStack") GModalStack;
    return mModal ? GUI_OK : GUI_ERROR(GUI_OUT_OF_MEMORY);
}

GEventQ::~GEventQ() {
    if (mModal) {
        if (GUI* inner = GetModal()) {
            std::string text = "GUI Error: object still in modal loop: ";
            const char* name = inner->GetName().GetAnsi();
            text += name ? name : "";
            if (ASSERT_fail(GUI_SOURCE, __LINE__, text.c_str())) SYS_debugbreak();
        }
        delete mModal;
        mModal = nullptr;
    }
    if (mHandlers.GetCount()) GUI_FAIL("!mHandlers.Count()");
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (mLock && routines && routines->destroyLock) routines->destroyLock(mLock);
    mLock = nullptr;
    mListeners.RemoveAll();
    mHandlers.RemoveAll();
    mQueue.Clear();
    mGlobalHooks.RemoveAll();
    mTasks.RemoveAll();
}

int GEventQ::CompareHandle(const void* object, const void* handle) {
    uint32_t h = static_cast<const GUI*>(object)->GetHandle();
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(handle));
    return h < key ? -1 : h > key ? 1 : 0;
}

uint32_t GEventQ::Register(GUI* object) {
    if (!object) {
        GUI_FAIL("gui");
        return 0;
    }
    // Other threads look handles up under the lock while this thread grows the table.
    GLock hold(mLock);
    if (mHandlers.Add(object, nullptr) != GUI_OK) return 0;
    mRegistryChanged = 1;
    uint32_t handle = gNextHandle;
    gNextHandle += 4;
    return handle;
}

int GEventQ::Unregister(GUI* object) {
    if (!object) {
        GUI_FAIL("gui");
        return GUI_ERROR(GUI_NULL_POINTER);
    }
    GLock hold(mLock);
    mRegistryChanged = 1;
    RemoveListener(object);
    int index = mHandlers.BisectIndex(CompareHandle, Key(object->GetHandle()));
    if (index < 0) {
        GUI_FAIL("index>=0");
        return GUI_ERROR(GUI_NOT_FOUND);
    }
    return mHandlers.RemoveAt(uint32_t(index));
}

GUI* GEventQ::FromHandle(uint32_t handle) const {
    if (!handle) return nullptr;
    GLock hold(mLock);
    return AsGUI(mHandlers.BisectFind(CompareHandle, Key(handle)));
}

uint32_t GEventQ::GetCount() const {
    GLock hold(mLock);
    return mHandlers.GetCount();
}

// ---- the queue -----------------------------------------------------------------------------

int GEventQ::Post(uint32_t handle, int id, int p1, int p2, bool front) {
    if (!handle) GUI_FAIL("hGui");
    GMsg* m = new (uint32_t(GUI_MEM_HIGH), "GMsg") GMsg(uint32_t(id), uint32_t(p1), uint32_t(p2), handle);
    if (!m) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    int error = front ? mQueue.PushFront(static_cast<GObject*>(m), GUI_DeleteObject)
                      : mQueue.Push(static_cast<GObject*>(m), GUI_DeleteObject);
    if (error != GUI_OK) delete m;
    return error;
}

int GEventQ::PostToHandle(uint32_t handle, int id, int p1, int p2) {
    if (!handle) return GUI_ERROR(GUI_NOT_FOUND);
    GLock hold(mLock);
    return Post(handle, id, p1, p2, false);
}

namespace {
struct PeekState {
    uint32_t handle;
    int lowest, highest;
    bool remove;
    bool found = false;
    int id = 0, p1 = 0, p2 = 0;
};

// Takes the first match only; removal frees the record through its element.
int PeekMatch(void* data, void* argument) {
    auto* s = static_cast<PeekState*>(argument);
    const GMsg* m = AsMsg(data);
    if (s->found || m->mHandle != s->handle || int(m->mId) < s->lowest || int(m->mId) > s->highest) return 0;
    s->found = true;
    s->id = int(m->mId);
    s->p1 = int(m->mP1);
    s->p2 = int(m->mP2);
    return s->remove ? 1 : 0;
}

int IdMatch(void* data, void* argument) {
    return AsMsg(data)->mId == uint32_t(reinterpret_cast<uintptr_t>(argument)) ? 1 : 0;
}
}  // namespace

int GEventQ::Peek(uint32_t handle, int* id, int* p1, int* p2, int lowest, int highest, int remove) {
    PeekState s{handle, lowest, highest, remove != 0};
    mQueue.RemoveIf(PeekMatch, &s);
    if (!s.found) return 0;
    if (id) *id = s.id;
    if (p1) *p1 = s.p1;
    if (p2) *p2 = s.p2;
    return 1;
}

void GEventQ::Purge(int id) {
    GLock hold(mLock);
    mQueue.RemoveIf(IdMatch, reinterpret_cast<void*>(uintptr_t(uint32_t(id))));
}

void GUI_FlushInput() {
    if (!gEventQ) return;
    for (int id : {GEVENT_MOUSEDOWN, GEVENT_MOUSEMOVE, GEVENT_MOUSEUP, GEVENT_MOUSEIDLE, GEVENT_SYSKEYDOWN,
                   GEVENT_KEYDOWN, GEVENT_KEYUP, GEVENT_BUTTONDOWN, GEVENT_BUTTONUP, GEVENT_SYSBUTTONDOWN, GEVENT_CHAR})
        gEventQ->Purge(id);
}

// ---- the dispatch pass ---------------------------------------------------------------------

int GEventQ::Process() {
    // Objects made since the last pass must not stretch this one: only what this pass makes.
    mRegistryChanged = 0;
    uint32_t budget = mQueue.GetCount();
    GMsg* m = budget ? AsMsg(mQueue.Pop()) : nullptr;
    while (m) {
        // No lock is held while the event is delivered, so handlers may post freely.
        if (GUI* target = FromHandle(m->mHandle)) target->SendEvent(int(m->mId), int(m->mP1), int(m->mP2));
        delete m;
        if (mRegistryChanged) {
            mRegistryChanged = 0;
            budget = mQueue.GetCount();
        } else {
            --budget;
        }
        if (!budget) break;
        m = AsMsg(mQueue.Pop());
    }
    IdleRound();
    SYNCTASK_update(0);
    GUI_UpdateTimers();
    return GUI_OK;
}

void GEventQ::IdleRound() {
    uint32_t now = uint32_t(TIMER_ticks());
    if (!mLastIdle) mLastIdle = now - mIdlePeriod;
    // Differences of the 32-bit count, so a wrap of the counter changes nothing.
    if (int32_t(now - mLastIdle) < int32_t(mIdlePeriod)) return;
    // The count is read again each time: an idle handler may make or destroy objects.
    for (uint32_t i = 0; i < GetCount(); ++i) {
        GUI* o = AsGUI(mHandlers.GetAt(i));
        if (!o) continue;
        uint32_t elapsed = (!o->mLastIdleTime || int32_t(o->mLastIdleTime - now) >= 0) ? mIdlePeriod
                                                                                         : now - o->mLastIdleTime;
        o->mLastIdleTime = now;
        o->SendEvent(GEVENT_IDLE, int(elapsed), 0);
    }
    for (uint32_t i = 0; i < mTasks.GetCount(); ++i) {
        GTask* t = AsTask(mTasks.GetAt(i));
        if (!t || !t->mFunction) continue;
        uint32_t elapsed = (t->mLastRun && int32_t(now - t->mLastRun) > 0) ? now - t->mLastRun : mIdlePeriod;
        t->mLastRun = now;
        t->mFunction(elapsed);
    }
    mLastIdle = now;
}

// ---- tasks ---------------------------------------------------------------------------------

bool GEventQ::HasTask(GUITaskFunc function) const {
    for (uint32_t i = 0; i < mTasks.GetCount(); ++i)
        if (function && AsTask(mTasks.GetAt(i))->mFunction == function) return true;
    return false;
}

int GEventQ::AddTask(GUITaskFunc function) {
    if (!function) return GUI_OK;
    if (HasTask(function)) return GUI_INTERNAL_ERROR;
    GTask* t = new ("GTask") GTask(function);
    if (!t) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    int error = mTasks.Add(static_cast<GObject*>(t), GUI_DeleteObject);
    if (error != GUI_OK) delete t;
    return error;
}

void GEventQ::RemoveTask(GUITaskFunc function) {
    for (uint32_t i = 0; i < mTasks.GetCount(); ++i)
        if (function && AsTask(mTasks.GetAt(i))->mFunction == function) {
            mTasks.RemoveAt(i);
            return;
        }
}

// ---- command listeners ---------------------------------------------------------------------

bool GEventQ::IsListener(const GUI* object) const {
    return object && mListeners.BisectFind(CompareHandle, Key(object->GetHandle())) == object;
}

void GEventQ::AddListener(GUI* object) {
    if (!object || IsListener(object)) return;
    mListeners.InsertSorted(InsertByHandle, object, object, nullptr);
}

void GEventQ::RemoveListener(GUI* object) {
    if (!object) return;
    int index = mListeners.BisectIndex(CompareHandle, Key(object->GetHandle()));
    if (index >= 0) mListeners.RemoveAt(uint32_t(index));
}

namespace {
// The nearest of the object and its ancestors on the modal stack.
GUI* ModalRoot(const GEventQ& q, GUI* object) {
    for (GUI* o = object; o; o = o->GetParent())
        if (q.IsModal(o)) return o;
    return nullptr;
}
}  // namespace

void GEventQ::SendCommand(GUI* sender, uint32_t command) {
    if (!sender || !sender->IsInModal()) return;
    GUI* owner = ModalRoot(*this, sender);
    if (!owner) return;
    bool ownerLeft = owner != sender;
    for (uint32_t i = 0; i < mListeners.GetCount(); ++i) {
        GUI* listener = AsGUI(mListeners.GetAt(i));
        if (!listener || listener == sender || ModalRoot(*this, listener) != owner) continue;
        listener->PostEvent(GEVENT_COMMAND, int(sender->GetHandle()), int(command));
        if (listener == owner) ownerLeft = false;
    }
    if (ownerLeft) owner->PostEvent(GEVENT_COMMAND, int(sender->GetHandle()), int(command));
}

// ---- the modal stack -----------------------------------------------------------------------

GUI* GEventQ::GetModal() const { return mModal ? AsGUI(mModal->mQ.PeekFront()) : nullptr; }

bool GEventQ::IsModal(const GUI* object) const { return object && mModal && mModal->mQ.Contains(object); }

int GEventQ::PushModal(GUI* object) {
    if (!mModal) return GUI_ERROR(GUI_NOTINITIALIZED);
    return mModal->mQ.PushFront(object, nullptr);
}

int GEventQ::PopModal(GUI* object) {
    if (!mModal) return GUI_ERROR(GUI_NOTINITIALIZED);
    if (!mModal->mQ.GetCount()) GUI_FAIL("mQ.Count()");
    return mModal->mQ.Remove(object);
}

int GEventQ::ForEachModal(GModalFunc function, void* a, void* b) {
    if (!mModal || !function) return 0;
    int n = 0;
    for (uint32_t i = 0; i < mModal->mQ.GetCount(); ++i) {
        GUI* o = AsGUI(mModal->mQ.GetAt(i));
        if (!function(o, a, b)) return 0;
        ++n;
    }
    return n;
}
