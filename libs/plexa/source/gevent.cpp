#define GUI_SOURCE "libs\\plexa\\source\\gevent"
#include "libs/plexa/include/gui/gevent.h"

#include "libs/plexa/include/gui/gui.h"

GEventQ* gEventQ = nullptr;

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

int GEventQ::Process() {
    for (uint32_t n = mEvents ? mEvents->GetCount() : 0; n > 0; --n) {
        auto* e = static_cast<GEventRecord*>(static_cast<GObject*>(mEvents->Pop()));
        if (!e) break;
        if (GUI* target = FromHandle(e->handle)) target->SendEvent(e->id, e->p1, e->p2);
        delete e;
    }
    return GUI_OK;
}
