// The GUI library's event manager: the queue of posted events, the table of live objects by
// handle, the modal stack, the per-frame tasks, the global hooks and the command listeners.
// Handles are 1, 5, 9, ... from one counter for the whole run, never reused; 0 means no object.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"

// Event parameters are 32-bit words, and pointers travel in them.
static_assert(sizeof(void*) == 4, "GUI event parameters carry pointers in 32-bit words");

class GUI;

// Non-zero: the event was handled.
typedef uint32_t (*GHookFunc)(GUI* object, int id, int p1, int p2);
// Called once per idle round with the ticks since its previous call.
typedef void (*GUITaskFunc)(uint32_t elapsed);
// Zero stops the walk.
typedef int (*GModalFunc)(GUI* object, void* a, void* b);

// A posted event, waiting for the next dispatch pass.
class GMsg : public GObject {
public:
    GMsg(uint32_t id, uint32_t p1, uint32_t p2, uint32_t handle) : mId(id), mP1(p1), mP2(p2), mHandle(handle) {}

    uint32_t mId;
    uint32_t mP1;
    uint32_t mP2;
    uint32_t mHandle;
};

class GTask : public GObject {
public:
    explicit GTask(GUITaskFunc function) : mFunction(function) {}

    GUITaskFunc mFunction;
    uint32_t mLastRun = 0;  // 0: never ran
};

// Either a function or a command code; both kinds may stand for one event id as two records.
class GHook : public GObject {
public:
    GHook(uint32_t id, GHookFunc function, uint32_t command) : mId(id), mFunction(function), mCommand(command) {}

    uint32_t mId;
    GHookFunc mFunction;
    uint32_t mCommand;  // name code of a command sent after the event; 0: none
};

class GHookContainer : public GContainer {
public:
    // Replaces the function hooked to the id; null removes it.
    int SetHook(uint32_t id, GHookFunc function);
    // The same for a command code (0 removes); the command event itself cannot be hooked.
    int SetCommandHook(uint32_t id, uint32_t command);
    GHookFunc GetHook(uint32_t id) const;
    uint32_t GetCommandHook(uint32_t id) const;
    // The hooked function's answer; 0 without one.
    uint32_t CallHook(GUI* object, int id, int p1, int p2) const;
    // Makes the object issue the command hooked to the id, when there is one.
    void PostCommandHook(GUI* object, int id) const;

private:
    GHook* Find(uint32_t id, bool command, uint32_t* index) const;
    int Set(uint32_t id, bool command, GHookFunc function, uint32_t code);
};

// The objects whose modal loops run, innermost first. It does not own them.
class GModalStack : public GObject {
public:
    GQueue mQ;
};

class GEventQ : public GObject {
public:
    GEventQ() {}
    ~GEventQ() override;
    GEventQ(const GEventQ&) = delete;
    GEventQ& operator=(const GEventQ&) = delete;

    // Makes the lock and the modal stack; GUI_OUT_OF_MEMORY when it cannot.
    int Init();

    // The object's new handle; 0 (and no handle taken) when it cannot be recorded.
    uint32_t Register(GUI* object);
    int Unregister(GUI* object);
    GUI* FromHandle(uint32_t handle) const;
    uint32_t GetCount() const;

    // Queues an event for the next dispatch pass, at the tail or (front) at the head.
    int Post(uint32_t handle, int id, int p1, int p2, bool front);
    // Post at the tail under the manager's lock; handle 0 gives GUI_NOT_FOUND.
    int PostToHandle(uint32_t handle, int id, int p1, int p2);
    // The first queued event of the handle with an id in [lowest, highest]: 1 with its values
    // (and removed when asked), 0 and nothing written when there is none.
    int Peek(uint32_t handle, int* id, int* p1, int* p2, int lowest, int highest, int remove);
    // Frees every queued event with the id.
    void Purge(int id);
    uint32_t GetQueuedCount() const { return mQueue.GetCount(); }
    // One dispatch pass, the idle round when one is due, the sync tasks and the timers.
    int Process();

    uint32_t GetIdlePeriod() const { return mIdlePeriod; }
    void SetIdlePeriod(uint32_t ticks) { mIdlePeriod = ticks; }

    int AddTask(GUITaskFunc function);
    void RemoveTask(GUITaskFunc function);
    bool HasTask(GUITaskFunc function) const;

    GHookContainer& GetGlobalHooks() { return mGlobalHooks; }

    void AddListener(GUI* object);
    void RemoveListener(GUI* object);
    bool IsListener(const GUI* object) const;
    // Posts GEVENT_COMMAND to the listeners that share the sender's modal root, and to the root.
    void SendCommand(GUI* sender, uint32_t command);

    GUI* GetModal() const;
    bool IsModal(const GUI* object) const;
    int PushModal(GUI* object);
    int PopModal(GUI* object);
    // Innermost first; 0 when a call answered 0, else how many were called.
    int ForEachModal(GModalFunc function, void* a, void* b);

    // Orders an object against a handle.
    static int CompareHandle(const void* object, const void* handle);

private:
    void IdleRound();

    uint32_t mIdlePeriod = 1;
    GContainer mTasks;           // owns its GTask records
    GHookContainer mGlobalHooks;
    GQueue mQueue;               // owns its GMsg records
    GContainer mHandlers;        // not owned, in rising handle order
    uint32_t mLastIdle = 0;      // 0: no idle round yet
    GUILock mLock = nullptr;
    uint32_t mRegistryChanged = 0;
    GModalStack* mModal = nullptr;
    GContainer mListeners;       // not owned, in rising handle order
};

// Made by GUI_Init, destroyed by GUI_Restore; null outside.
extern GEventQ* gEventQ;

// Drops every queued mouse, key, character and pad event; GEVENT_SETCURSOR stays.
void GUI_FlushInput();
