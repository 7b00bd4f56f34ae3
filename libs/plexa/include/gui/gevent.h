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
    // Removes every queued event with the id.
    void Purge(int id);
    // Delivers the events queued when it began (events whose object is gone are dropped), then
    // the idle round at most once per idle period, the platform's sync tasks and the timers.
    int Process();

    // The modal stack, innermost first; it does not own the objects.
    GUI* GetModal() const;
    bool IsModal(const GUI* object) const;
    int PushModal(GUI* object);
    int PopModal(GUI* object);
    // Innermost outwards; stops at the first call that answers false and returns 0, else the
    // number of objects.
    int ForEachModal(bool (*function)(GUI* object, void* a, void* b), void* a, void* b);

private:
    void Idle();

    GContainer mHandlers;  // not owned, in rising handle order
    GQueue* mEvents = nullptr;  // made by the first post
    GContainer mModal;  // not owned, innermost first
    uint32_t mIdlePeriod = 1;
    uint32_t mLastIdle = 0;
    bool mIdled = false;  // the first round is due at once
};

// Made by GUI_Init, destroyed by GUI_Restore; null outside.
extern GEventQ* gEventQ;
