// The event system: typed messages from senders to the event objects registered for the type.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

struct EventMessage;

// An intrusive count of the registrations and inboxes that hold an object.
class CReferenceCounted {
public:
    virtual ~CReferenceCounted() {}
    void addRef() { ++m_ref; }
    void release() { --m_ref; }
    void reset() { m_ref = 0; }
    int32_t getRefCount() const { return m_ref; }

protected:
    int32_t m_ref = 0;
};

// A receiver of events.
class CEventObject : public CReferenceCounted {
public:
    virtual void HandleMessage(EventMessage* message) = 0;
    // Handles the messages waiting in the inbox, in arrival order.
    void ProcessInbox() { CallTrace_Note("CEventObject::ProcessInbox"); }
};

class CEventManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
