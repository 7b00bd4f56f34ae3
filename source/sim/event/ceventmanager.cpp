/*
 * Delivers typed events through a ring of 100 slots shared by all inboxes. SendMessage copies the
 * event into a free slot and posts a pointer to each object registered for the type; ProcessInbox
 * handles the waiting ones later. A slot's count says how many inbox entries still hold it, and a
 * receiver's count goes up with each registration, so the lists must let go of an object before it
 * is destroyed.
 */
#include "source/sim/event/ceventmanager.h"

#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"

void CReferenceCounted::release() {
    SSASSERT(m_ref > 0, "release(): ref count is 0!");
    --m_ref;
}

// ---- receivers ---------------------------------------------------------------------------------

CEventObject::~CEventObject() {
    SSASSERT(getRefCount() == 0,
             "CEventObject::~CEventObject - Object deleted while registered for event or with the Sim system!");
}

void CEventObject::Reset() {
    reset();
    m_inboxCount = 0;
    for (EventMessage*& entry : m_inbox) entry = nullptr;
}

void CEventObject::PostMessage(EventMessage* message) {
    // With 100 messages waiting, the new one is handled at once, ahead of them, and takes no
    // reference.
    if (m_inboxCount >= kMaxInboxSize) {
        HandleMessage(message);
        return;
    }
    m_inbox[m_inboxCount++] = message;
    message->addRef();
}

void CEventObject::ProcessInbox() {
    CallTrace_Note("CEventObject::ProcessInbox");
    // The count is read afresh each time: a handler may post to this very object.
    for (int i = 0; i < m_inboxCount; ++i) {
        EventMessage* message = m_inbox[i];
        message->release();
        HandleMessage(message);
    }
    m_inboxCount = 0;
}

// Closes the gap so that arrival order is kept. The message's reference is left alone; deRegister
// releases it first.
void CEventObject::RemoveMessage(int index) {
    if (index < 0 || index >= m_inboxCount) return;
    for (int i = index; i + 1 < m_inboxCount; ++i) m_inbox[i] = m_inbox[i + 1];
    m_inbox[--m_inboxCount] = nullptr;
}

// ---- the manager -------------------------------------------------------------------------------

CEventManager::CEventManager() : m_writeIndex(0), m_regList{}, m_regCount{} {
    for (EventMessage& slot : m_ring) {
        slot.SetType(-1);
        slot.reset();
    }
}

// Registrations are forgotten without releasing the objects, so this belongs before the first
// RegisterForEvent.
void CEventManager::SystemInit() {
    static const int32_t kZero[kEventPayloadWords] = {};
    m_writeIndex = 0;
    for (EventMessage& slot : m_ring) {
        slot.Set(0, kZero);
        slot.reset();
    }
    for (auto& list : m_regList)
        for (CEventObject*& entry : list) entry = nullptr;
    for (int32_t& count : m_regCount) count = 0;
}

void CEventManager::resetReceivers() {
    for (int type = 0; type < kNumEventTypes; ++type)
        for (int i = 0; i < m_regCount[type]; ++i)
            if (m_regList[type][i]) m_regList[type][i]->Reset();
}

void CEventManager::SendMessage(const EventData& event) {
    int32_t type = event.GetType();
    for (int tried = 0; tried < kEventRingSize; ++tried) {
        EventMessage& slot = m_ring[m_writeIndex];
        if (slot.getRefCount() == 0) {
            slot.Set(type, event.GetPayload());
            // The index stays here: a message nobody took leaves its slot free for the next.
            if (type >= 0 && type < kNumEventTypes)
                for (int i = 0; i < m_regCount[type]; ++i) m_regList[type][i]->PostMessage(&slot);
            return;
        }
        // Reached only when the slot is still held by an inbox; after slot 99 comes slot 0.
        m_writeIndex = (m_writeIndex + 1) % kEventRingSize;
    }
    // All 100 slots are held, and the event is dropped.
    SSASSERT(0, "CEventManager::SendMessage - Message queue overflow!\n");
}

// Duplicates are not looked for: an object registered twice gets each message of the type twice
// and counts two references.
void CEventManager::RegisterForEvent(int32_t type, CEventObject* object) {
    if (type < 0 || type >= kNumEventTypes || !object) return;
    int32_t* pNextReg = &m_regCount[type];
    if (*pNextReg >= kMaxRegQueueSize) return;
    m_regList[type][(*pNextReg)++] = object;
    SSASSERT(*pNextReg < kMaxRegQueueSize, "CEventManager::RegisterForEvent - Registration queue out of space\n");
    object->addRef();
}

void CEventManager::deRegister(int32_t type, CEventObject* object, bool checkedReleases) {
    CEventObject** list = m_regList[type];
    // Only live entries: positions past the count hold stale pointers of earlier removals.
    int found = -1;
    for (int i = 0; i < m_regCount[type] && found < 0; ++i)
        if (list[i] == object) found = i;
    if (found < 0) return;

    // With checkedReleases, a count already at zero, as Reset leaves it, is not taken below zero.
    if (!checkedReleases || object->getRefCount() > 0) object->release();
    for (int i = 0; i < object->GetNumMessages();) {
        EventMessage* message = object->GetMessage(i);
        if (message->GetType() != type) {
            ++i;
            continue;
        }
        // The index stays put after a removal, because the next message has moved into that place.
        if (!checkedReleases || message->getRefCount() > 0) message->release();
        object->RemoveMessage(i);
    }
    if (m_regCount[type] > 0) {
        int last = --m_regCount[type];
        // The last entry fills the gap, so delivery order changes: removing B from A, B, C, D
        // leaves A, D, C.
        list[found] = list[last];
        list[last] = nullptr;
    }
}

void CEventManager::DeRegisterForEvent(int32_t type, CEventObject* object) {
    if (type < 0 || type >= kNumEventTypes || !object) return;
    deRegister(type, object, false);
}

void CEventManager::DeRegisterForAllEvents(CEventObject* object) {
    if (!object) return;
    SSASSERT((Sim_CheckRegistry(object) == false),
             "CEventManager::DeRegisterForAllEvents - Must Deregister with Sim before this!");
    // One registration goes per type, so a duplicate would leave the count above zero and trip the
    // assert below.
    for (int type = 0; type < kNumEventTypes; ++type) deRegister(type, object, true);
    SSASSERT(object->getRefCount() == 0,
             "CEventManager::DeRegisterForAllEvents - Not all events deregistered properly!");
}
