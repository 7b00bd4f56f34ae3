/*
 * Sends events through an event manager and checks how they travel from a shared ring of slots
 * into the inboxes of registered objects. A slot's reference count is the number of inbox entries
 * still waiting on it, while a recorder's own count belongs to its registrations, so the cases
 * read the two separately. ProcessInbox hands the entries to the recorder and gives the slots'
 * references back, which frees them for later sends. Failed assertions arrive as message boxes,
 * whose texts the fixture collects so that a case can go on and check what follows.
 */
#include "source/sim/event/ceventmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/sim/simulation/simulation.h"

namespace ceventmanager_test {

// Keeps the first payload word only, so a case can tell events of one type apart by the word it
// sent. The two vectors grow in step, one entry each per handled message.
struct Recorder : CEventObject {
    void HandleMessage(EventMessage* message) override {
        types.push_back(message->GetType());
        words.push_back(message->GetPayload()[0]);
    }
    std::vector<int> types, words;
};

class EventTest : public testing::Test {
protected:
    void SetUp() override {
        // The hook captures the fixture, so TearDown has to take it away before the fixture dies.
        // Answering IDIGNORE lets the code run on after a failed assertion.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        Sim_ClearRegistry();
        events = std::make_unique<CEventManager>();
        events->SystemInit();
    }
    void TearDown() override {
        for (Recorder* r : {&a, &b}) r->Reset();  // no destructor asserts from half-built cases
        Win_SetMessageBoxHook(nullptr);
    }
    // The event is a local that is gone when send returns, so later checks of its word also show
    // that the ring holds a copy.
    void send(int type, int word = 0) {
        EventData event(type);
        event.GetPayload()[0] = word;
        events->SendMessage(event);
    }
    int busySlots() const {
        int n = 0;
        // Each comparison adds 0 or 1, so a slot with two readers still counts once.
        for (int i = 0; i < kEventRingSize; ++i) n += events->GetRingSlot(i).getRefCount() != 0;
        return n;
    }
    bool boxed(const char* text) const {
        for (auto& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<CEventManager> events;
    Recorder a, b;
    std::vector<std::string> boxes;
};

TEST(EventData, DefaultsAndPayload) {
    EventData unset;
    EXPECT_EQ(unset.GetType(), -1);
    const int32_t words[5] = {1, 2, 3, 4, 5};
    EventData typed(4);
    EXPECT_EQ(typed.GetPayload()[4], 0);
    // Set replaces the type and the five words together; the last word is the one that would
    // betray a copy that stops short.
    typed.Set(2, words);
    EXPECT_EQ(typed.GetType(), 2);
    EXPECT_EQ(typed.GetPayload()[4], 5);
}

TEST_F(EventTest, TwoObjectsThreeTypesTravelThroughRingAndInboxes) {
    events->RegisterForEvent(3, &a);
    events->RegisterForEvent(4, &a);
    events->RegisterForEvent(4, &b);
    events->RegisterForEvent(0, &b);
    EXPECT_EQ(a.getRefCount(), 2);
    EXPECT_EQ(b.getRefCount(), 2);

    send(4, 40);  // both
    send(3, 30);  // a only
    send(0, 10);  // b only
    send(2, 20);  // nobody: its slot stays free and is written over by the next
    EXPECT_EQ(a.GetNumMessages(), 2);
    EXPECT_EQ(b.GetNumMessages(), 2);
    EXPECT_EQ(events->GetRingSlot(0).getRefCount(), 2);
    EXPECT_EQ(events->GetRingSlot(1).getRefCount(), 1);
    EXPECT_EQ(events->GetRingSlot(2).getRefCount(), 1);
    // Types 4, 3 and 0 took slots 0, 1 and 2; the unheard type 2 was written to slot 3, so the
    // index stands there although nobody holds that slot.
    EXPECT_EQ(events->GetWriteIndex(), 3u);
    EXPECT_TRUE(a.types.empty());  // nothing is handled inside the send

    a.ProcessInbox();
    EXPECT_EQ(a.types, (std::vector<int>{4, 3}));
    EXPECT_EQ(a.words, (std::vector<int>{40, 30}));
    EXPECT_EQ(a.GetNumMessages(), 0);
    EXPECT_EQ(events->GetRingSlot(0).getRefCount(), 1);  // b still holds it
    // Only a was waiting on slot 1, so it is free; slots 0 and 2 still wait for b.
    EXPECT_EQ(busySlots(), 2);

    b.ProcessInbox();
    EXPECT_EQ(b.types, (std::vector<int>{4, 0}));
    EXPECT_EQ(busySlots(), 0);
    EXPECT_EQ(a.getRefCount(), 2);  // handling leaves the registrations' references alone
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTest, SlotsAreFreedAndReusedAndUnheardSendsNeverFillTheRing) {
    events->RegisterForEvent(4, &a);
    send(4);
    send(4);
    EXPECT_EQ(events->GetRingSlot(0).getRefCount(), 1);
    EXPECT_EQ(events->GetRingSlot(1).getRefCount(), 1);
    a.ProcessInbox();
    EXPECT_EQ(busySlots(), 0);
    // Slot 1 is free again, so the send writes it in place instead of moving on to slot 2.
    send(4, 7);
    EXPECT_EQ(events->GetWriteIndex(), 1u);  // the index stayed on the last slot written
    EXPECT_EQ(events->GetRingSlot(1).GetPayload()[0], 7);
    a.ProcessInbox();

    // Three times the ring's size would overflow it if an event without listeners kept its slot.
    for (int i = 0; i < 3 * kEventRingSize; ++i) send(1);
    EXPECT_EQ(busySlots(), 0);
    EXPECT_EQ(events->GetWriteIndex(), 1u);
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTest, DoubleRegistrationDoublesDeliveryAndAFullInboxHandlesAtOnce) {
    events->RegisterForEvent(4, &a);
    events->RegisterForEvent(4, &a);
    // Each send puts two entries into the inbox, so half the inbox size in sends fills it exactly,
    // with one slot per send.
    for (int i = 0; i < kMaxInboxSize / 2; ++i) send(4, i);
    EXPECT_EQ(a.GetNumMessages(), kMaxInboxSize);
    EXPECT_EQ(events->GetRingSlot(0).getRefCount(), 2);
    EXPECT_TRUE(a.types.empty());

    send(4, 99);  // the inbox is full: both copies are handled inside the send, unheld
    // The overflowing event overtakes the queued ones: 99 is handled twice before any of the
    // earlier words.
    EXPECT_EQ(a.words, (std::vector<int>{99, 99}));
    // With an inbox of 100 entries the fifty earlier sends hold slots 0 to 49, so this event was
    // written to slot 50.
    EXPECT_EQ(events->GetRingSlot(50).getRefCount(), 0);
    a.ProcessInbox();
    EXPECT_EQ(a.types.size(), 2u + kMaxInboxSize);
    EXPECT_EQ(busySlots(), 0);
}

TEST_F(EventTest, AFullRingAssertsAndDropsTheEvent) {
    events->RegisterForEvent(4, &a);
    events->RegisterForEvent(3, &b);
    // One listener per event means one held slot per send. The inbox must take them all, since an
    // event handled at once would leave its slot free.
    for (int i = 0; i < kEventRingSize; ++i) send(4, i);
    EXPECT_EQ(busySlots(), kEventRingSize);
    uint32_t index = events->GetWriteIndex();
    EXPECT_TRUE(boxes.empty());

    // The inbox of b is empty, so only the ring stands in the way. Unlike an event that meets a
    // full inbox, this one is not handled on the spot either.
    send(3, 1);
    EXPECT_TRUE(boxed("CEventManager::SendMessage - Message queue overflow!"));
    EXPECT_EQ(events->GetWriteIndex(), index);
    EXPECT_EQ(b.GetNumMessages(), 0);
    EXPECT_TRUE(b.types.empty());
    a.ProcessInbox();
    EXPECT_EQ(a.words.back(), kEventRingSize - 1);  // what was queued is intact
}

TEST_F(EventTest, RegistrationListHoldsTwentyFive) {
    std::vector<Recorder> many(kMaxRegQueueSize + 1);
    // Registers indexes 0 to 23, one short of the limit; index 24 is then the last that fits and
    // index 25 the first that does not.
    for (int i = 0; i < kMaxRegQueueSize - 1; ++i) events->RegisterForEvent(2, &many[i]);
    EXPECT_TRUE(boxes.empty());
    events->RegisterForEvent(2, &many[24]);  // stored, but asserts
    EXPECT_TRUE(boxed("CEventManager::RegisterForEvent - Registration queue out of space"));
    EXPECT_EQ(events->GetRegistrationCount(2), kMaxRegQueueSize);
    EXPECT_EQ(many[24].getRefCount(), 1);
    boxes.clear();
    events->RegisterForEvent(2, &many[25]);  // ignored, quietly
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(many[25].getRefCount(), 0);
    send(2);
    EXPECT_EQ(many[24].GetNumMessages(), 1);
    EXPECT_EQ(many[25].GetNumMessages(), 0);
    // TearDown resets only a and b. Without this the destructors here would assert on the
    // references still held.
    for (auto& r : many) r.Reset();
}

TEST_F(EventTest, DeregistrationRemovesTheTypesMessagesAndReleasesTheirSlots) {
    events->RegisterForEvent(3, &a);
    events->RegisterForEvent(4, &a);
    events->RegisterForEvent(4, &b);
    send(4);
    send(3);
    send(4);

    events->DeRegisterForEvent(0, &a);  // not registered there: nothing changes
    EXPECT_EQ(a.getRefCount(), 2);
    EXPECT_EQ(a.GetNumMessages(), 3);

    // The inbox of a holds types 4, 3 and 4; both entries of type 4 go and the one between them
    // stays.
    events->DeRegisterForEvent(4, &a);
    EXPECT_EQ(a.getRefCount(), 1);
    // Stops the case on a wrong count, because the next line reads entry 0.
    ASSERT_EQ(a.GetNumMessages(), 1);
    EXPECT_EQ(a.GetMessage(0)->GetType(), 3);
    EXPECT_EQ(events->GetRegistrationCount(4), 1);
    EXPECT_EQ(events->GetRegistration(4, 0), &b);
    EXPECT_EQ(events->GetRingSlot(0).getRefCount(), 1);  // b's copy remains

    events->DeRegisterForAllEvents(&a);
    EXPECT_EQ(a.getRefCount(), 0);
    EXPECT_EQ(a.GetNumMessages(), 0);
    EXPECT_EQ(events->GetRingSlot(1).getRefCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTest, DeregisteringTwiceLeavesOthersRegistered) {
    events->RegisterForEvent(4, &a);
    events->RegisterForEvent(4, &b);
    events->DeRegisterForAllEvents(&b);
    events->DeRegisterForAllEvents(&b);  // b's old position must not be mistaken for a live one
    EXPECT_EQ(events->GetRegistrationCount(4), 1);
    EXPECT_EQ(events->GetRegistration(4, 0), &a);
    EXPECT_EQ(a.getRefCount(), 1);
    send(4);
    EXPECT_EQ(a.GetNumMessages(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTest, DeregistrationAssertsWhileStillWithTheSimOrStillHeld) {
    events->RegisterForEvent(4, &a);
    // The sim's registry takes a reference of its own. After the event registration is released
    // the count is therefore still 1, which sets off the second assertion as well.
    Sim_RegisterWithSim(&a);
    events->DeRegisterForAllEvents(&a);
    EXPECT_TRUE(boxed("CEventManager::DeRegisterForAllEvents - Must Deregister with Sim before this!"));
    EXPECT_TRUE(boxed("CEventManager::DeRegisterForAllEvents - Not all events deregistered properly!"));
    EXPECT_EQ(events->GetRegistrationCount(4), 0);  // the steps go on regardless

    boxes.clear();
    Sim_ClearRegistry();  // gives back the registry's reference
    EXPECT_EQ(a.getRefCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTest, LevelInitAndResetEmptyInboxesButKeepRegistrations) {
    for (void (CEventManager::*op)() : {&CEventManager::LevelInit, &CEventManager::LevelReset}) {
        events->RegisterForEvent(4, &a);
        events->RegisterForEvent(3, &b);
        send(4);
        send(3);
        (events.get()->*op)();
        // The count is 0 although the manager still lists the object. Deregistering later must not
        // release again, or the count would fall to -1 and assert.
        EXPECT_EQ(a.getRefCount(), 0);
        EXPECT_EQ(a.GetNumMessages(), 0);
        EXPECT_EQ(b.GetNumMessages(), 0);
        EXPECT_EQ(events->GetRegistration(4, 0), &a);
        send(4);
        EXPECT_EQ(a.GetNumMessages(), 1);  // still registered

        events->DeRegisterForAllEvents(&a);  // releases nothing, asserts nothing
        events->DeRegisterForAllEvents(&b);
        EXPECT_EQ(a.getRefCount(), 0);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(events->GetRegistrationCount(4), 0);
        // Starts the second pass, for the other operation, from a fresh manager.
        events->SystemInit();
    }
}

TEST_F(EventTest, ReferenceCountFaultsAssertAndCarryOn) {
    CReferenceCounted counted;
    // The assertion does not prevent the decrement, so the count goes from 0 to -1.
    counted.release();
    EXPECT_TRUE(boxed("release(): ref count is 0!"));
    EXPECT_EQ(counted.getRefCount(), -1);

    boxes.clear();
    {
        // The inner scope ends the object's life while one reference is out, so the box is there
        // to be checked afterwards.
        Recorder held;
        held.addRef();
    }
    EXPECT_TRUE(boxed("CEventObject::~CEventObject - Object deleted while registered"));
}

}  // namespace ceventmanager_test
