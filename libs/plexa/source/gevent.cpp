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
