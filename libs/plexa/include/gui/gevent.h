// The GUI library's event manager: the table of live objects by handle. Handles are 1, 5,
// 9, ... from one counter for the whole run, never reused; 0 means no object.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"

class GUI;

class GEventQ : public GObject {
public:
    GEventQ() {}
    ~GEventQ() override { delete mEvents; }
    GEventQ(const GEventQ&) = delete;
    GEventQ& operator=(const GEventQ&) = delete;

    // The object's new handle; 0 (and no handle taken) when it cannot be recorded.
    uint32_t Register(GUI* object);
    int Unregister(GUI* object);
    GUI* FromHandle(uint32_t handle) const;
    uint32_t GetCount() const { return mHandlers.GetCount(); }

    // Queues an event for the object of a handle; delivered by Process. Handle 0 is ignored.
    int PostToHandle(uint32_t handle, int id, int p1, int p2);
    // Delivers the events queued when it began; events whose object is gone are dropped.
    int Process();

private:
    GContainer mHandlers;  // not owned, in rising handle order
    GQueue* mEvents = nullptr;  // made by the first post
};

// Made by GUI_Init, destroyed by GUI_Restore; null outside.
extern GEventQ* gEventQ;
