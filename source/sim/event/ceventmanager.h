// The event system: typed messages from senders to the event objects registered for the type.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

enum {
    kNumEventTypes = 5,
    kMaxRegQueueSize = 25,
    kEventRingSize = 100,
    kMaxInboxSize = 100,
    kEventPayloadWords = 5,
};

// Event types. 4 carries car-control input; 3 is heard by AntiPhysics.
enum { EVENT_ANTIPHYSICS = 3, EVENT_CARINPUT = 4 };

// An intrusive count of the registrations and inboxes that hold an object.
class CReferenceCounted {
public:
    virtual ~CReferenceCounted() {}
    void addRef() { ++m_ref; }
    // Below 1 it asserts and still counts down.
    void release();
    void reset() { m_ref = 0; }
    int32_t getRefCount() const { return m_ref; }

protected:
    int32_t m_ref = 0;
};

// A typed event: senders build one on the stack.
struct EventData {
    EventData() : m_type(-1), m_payload{} {}
    explicit EventData(int32_t type) : m_type(type), m_payload{} {}
    virtual ~EventData() {}

    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    int32_t* GetPayload() { return m_payload; }
    const int32_t* GetPayload() const { return m_payload; }
    void SetPayload(const int32_t* words) {
        for (int i = 0; i < kEventPayloadWords; ++i) m_payload[i] = words[i];
    }
    void Set(int32_t type, const int32_t* words) {
        SetType(type);
        SetPayload(words);
    }

protected:
    int32_t m_type;
    int32_t m_payload[kEventPayloadWords];
};

// A ring slot: busy while any inbox holds it.
struct EventMessage : EventData, CReferenceCounted {};
static_assert(sizeof(void*) != 4 || sizeof(EventMessage) == 36, "EventMessage is 36 bytes");

// A receiver of events.
class CEventObject : public CReferenceCounted {
public:
    CEventObject() { Reset(); }
    ~CEventObject() override;
    virtual void HandleMessage(EventMessage* message) = 0;

    // A full inbox hands the message to the handler at once.
    void PostMessage(EventMessage* message);
    // Handles the messages waiting in the inbox, in arrival order; messages posted meanwhile
    // are handled in the same pass.
    void ProcessInbox();
    void RemoveMessage(int index);
    int32_t GetNumMessages() const { return m_inboxCount; }
    EventMessage* GetMessage(int index) const {
        return index >= 0 && index < m_inboxCount ? m_inbox[index] : nullptr;
    }
    void Reset();

protected:
    int32_t m_inboxCount;
    EventMessage* m_inbox[kMaxInboxSize];
};

class CEventManager : public GameSystem {
public:
    CEventManager();
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override { resetReceivers(); }
    void LevelDeInit() override {}
    void LevelReset() override { resetReceivers(); }

    void SendMessage(const EventData& event);
    void RegisterForEvent(int32_t type, CEventObject* object);
    void DeRegisterForEvent(int32_t type, CEventObject* object);
    void DeRegisterForAllEvents(CEventObject* object);

    // For tests and tools.
    int32_t GetWriteIndex() const { return m_writeIndex; }
    const EventMessage& GetRingSlot(int index) const { return m_ring[index]; }
    int32_t GetRegistrationCount(int32_t type) const { return m_regCount[type]; }
    CEventObject* GetRegistration(int32_t type, int index) const { return m_regList[type][index]; }

private:
    void resetReceivers();
    // Removes the object's registration for one type; the caller decides on the checks.
    void deRegister(int32_t type, CEventObject* object, bool checkedReleases);

    uint32_t m_writeIndex;
    EventMessage m_ring[kEventRingSize];
    CEventObject* m_regList[kNumEventTypes][kMaxRegQueueSize];
    int32_t m_regCount[kNumEventTypes];
};
