#define GUI_SOURCE "libs\\plexa\\source\\gevent"
#include "libs/plexa/include/gui/gevent.h"

#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"

GEventQ* gEventQ = nullptr;

// The frame's task functions: kept from before the library starts, so callers may add theirs
// at any time.
namespace {
GUITaskFunc gTasks[GUI_MAX_TASKS];

void RunTasks() {
    for (GUITaskFunc task : gTasks)
        if (task) task();
}
}  // namespace

int GUI_AddTask(GUITaskFunc task) {
    if (!task) return GUI_NULL_POINTER;
    if (GUI_HasTask(task)) return GUI_OK;
    for (GUITaskFunc& slot : gTasks)
        if (!slot) {
            slot = task;
            return GUI_OK;
        }
    return GUI_OUT_OF_BOUNDS;
}

int GUI_RemoveTask(GUITaskFunc task) {
    for (GUITaskFunc& slot : gTasks)
        if (task && slot == task) {
            slot = nullptr;
            return GUI_OK;
        }
    return GUI_NOT_FOUND;
}

bool GUI_HasTask(GUITaskFunc task) {
    for (GUITaskFunc slot : gTasks)
        if (task && slot == task) return true;
    return false;
}

namespace {
uint32_t gNextHandle = 1;

int CompareHandle(const void* object, const void* handle) {
    uint32_t h = static_cast<const GUI*>(object)->GetHandle();
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(handle));
    return h < key ? -1 : h > key ? 1 : 0;
}

const void* Key(uint32_t handle) { return reinterpret_cast<const void*>(uintptr_t(handle)); }
}  // namespace

uint32_t GEventQ::Register(GUI* object) {
    if (!object) {
        GUI_FAIL("gui");
        return 0;
    }
    if (mHandlers.Add(object, nullptr) != GUI_OK) return 0;
    uint32_t handle = gNextHandle;
    gNextHandle += 4;
    return handle;
}

int GEventQ::Unregister(GUI* object) {
    if (!object) {
        GUI_FAIL("gui");
        return GUI_ERROR(GUI_NULL_POINTER);
    }
    int index = mHandlers.BisectIndex(CompareHandle, Key(object->GetHandle()));
    if (index < 0) {
        GUI_FAIL("index>=0");
        return GUI_ERROR(GUI_NOT_FOUND);
    }
    return mHandlers.RemoveAt(uint32_t(index));
}

GUI* GEventQ::FromHandle(uint32_t handle) const {
    if (!handle) return nullptr;
    return static_cast<GUI*>(mHandlers.BisectFind(CompareHandle, Key(handle)));
}

namespace {
class GEventRecord : public GObject {
public:
    GEventRecord(uint32_t h, int i, int a, int b) : handle(h), id(i), p1(a), p2(b) {}
    uint32_t handle;
    int id, p1, p2;
};
}  // namespace

int GEventQ::PostToHandle(uint32_t handle, int id, int p1, int p2) {
    if (!handle) return GUI_OK;
    if (!mEvents) mEvents = new ("GQueue") GQueue;
    if (!mEvents) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    GEventRecord* e = new ("GEventRecord") GEventRecord(handle, id, p1, p2);
    if (!e) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    int error = mEvents->Push(static_cast<GObject*>(e), GUI_DeleteObject);
    if (error != GUI_OK) delete e;
    return error;
}

void GEventQ::Purge(int id) {
    if (!mEvents) return;
    // Pops every event once and pushes back those that stay, keeping their order.
    for (uint32_t n = mEvents->GetCount(); n > 0; --n) {
        auto* e = static_cast<GEventRecord*>(static_cast<GObject*>(mEvents->Pop()));
        if (!e) break;
        if (e->id == id || mEvents->Push(static_cast<GObject*>(e), GUI_DeleteObject) != GUI_OK) delete e;
    }
}

int GEventQ::Process() {
    for (uint32_t n = mEvents ? mEvents->GetCount() : 0; n > 0; --n) {
        auto* e = static_cast<GEventRecord*>(static_cast<GObject*>(mEvents->Pop()));
        if (!e) break;
        if (GUI* target = FromHandle(e->handle)) target->SendEvent(e->id, e->p1, e->p2);
        delete e;
    }
    Idle();
    SYNCTASK_update(0);
    GUI_UpdateTimers();
    return GUI_OK;
}

void GEventQ::Idle() {
    const uint32_t now = uint32_t(TIMER_ticks());
    if (mIdled && now - mLastIdle < mIdlePeriod) return;
    mIdled = true;
    mLastIdle = now;
    for (uint32_t i = 0; i < mHandlers.GetCount(); ++i) {
        GUI* object = static_cast<GUI*>(mHandlers.GetAt(i));
        uint32_t last = object->mLastIdleTime;
        uint32_t elapsed = last && int32_t(now - last) > 0 ? now - last : mIdlePeriod;
        object->mLastIdleTime = now;
        object->SendEvent(GEVENT_IDLE, int(elapsed), 0);
    }
    RunTasks();
}

GUI* GEventQ::GetModal() const { return static_cast<GUI*>(mModal.GetAt(0)); }

bool GEventQ::IsModal(const GUI* object) const { return object && mModal.IsElement(object); }

int GEventQ::PushModal(GUI* object) { return mModal.InsertAt(object, 0, nullptr); }

int GEventQ::PopModal(GUI* object) {
    if (!mModal.GetCount()) GUI_FAIL("mQ.Count()");
    int index = mModal.FindIndex(object);
    if (index < 0) return GUI_ERROR(GUI_NOT_FOUND);
    return mModal.RemoveAt(uint32_t(index));
}

int GEventQ::ForEachModal(bool (*function)(GUI*, void*, void*), void* a, void* b) {
    uint32_t n = mModal.GetCount();
    for (uint32_t i = 0; i < n; ++i)
        if (!function(static_cast<GUI*>(mModal.GetAt(i)), a, b)) return 0;
    return int(n);
}
