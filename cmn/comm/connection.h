// CONNECTION: one endpoint as the user sees it. It is made with a descriptor and a callback,
// sends through its module stack to its driver, and reports data and state changes as events.
// Queued connections (the default) only put messages into their mailbox; the driver's thread
// sends them from Update.
#pragma once
#include <atomic>
#include <deque>
#include <cstdint>

#include "cmn/comm/comm.h"
#include "cmn/comm/refcount.h"

namespace TARNCOMM {

class DRIVER;
class MAILBOX;
class MODULE;
class PACKET;

typedef uintptr_t COMM_PARAM;

enum : int32_t {
    COMM_EVENT_RECEIVED = 1,
    COMM_EVENT_NEW_CONNECTION = 2,
    COMM_EVENT_CONNECTED = 3,
    COMM_EVENT_DISCONNECTED = 4,
    COMM_EVENT_LOST = 5,
    COMM_EVENT_SENT = 6,
    COMM_EVENT_SEND_QUEUED = 7,
    COMM_EVENT_SEND_FAILED = 8,
    COMM_EVENT_ERROR = 9,
    COMM_EVENT_USER = 10,
    COMM_EVENT_INCOMING = 1001,
    COMM_EVENT_DESTROYED = 1002,
    COMM_EVENT_DRIVER_GONE = 1003,
};

enum : int32_t {
    CONNECTION_STATE_OFFLINE = 0,
    CONNECTION_STATE_LOST = 1,
    CONNECTION_STATE_DELETE = 2,
    CONNECTION_STATE_ONLINE = 4,
    CONNECTION_STATE_CLOSING = 5,
};

enum : int32_t { COMM_FAMILY_INET = 1 };
enum : int32_t { COMM_PROTOCOL_TCP = 1, COMM_PROTOCOL_UDP = 2 };

// The sender is the connection concerned (the driver for 1001 and 1003).
class COMM_CALLBACK {
public:
    virtual ~COMM_CALLBACK() = default;
    virtual int32_t Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) = 0;
};

struct CONNECTION_INFO {
    CONNECTION_INFO();
    uint32_t m_reserved0;
    uint32_t m_reserved1;
    DRIVER* m_pDriver;  // null: the default internet driver
    uint8_t m_usePacketizer;
    uint8_t m_reserved2;
    uint16_t m_maxPacket;  // headers included; 0 means 4096
    uint8_t m_useLLPacket;  // datagrams only
    uint16_t m_llpacketSlots;
    uint16_t m_llpacketEntrySize;
    uint8_t m_useSelectTimeout;
    uint32_t m_timeoutSeconds;
    uint32_t m_timeoutMicroseconds;
    uint8_t m_queued;
    uint32_t m_mailboxSize;
    // Bytes that may wait to be sent in all. A send the mailbox has no room for waits in more
    // mailboxes of its size up to this bound; past it the send is refused and reported as a
    // full queue (the user ends the slow peer). 0: the one mailbox only.
    uint32_t m_queueLimit;
};

struct CONNECTION_SEND_STATS {
    uint8_t m_queued;
    uint32_t m_capacity;
    uint32_t m_count;
    uint32_t m_free;
};

class CONNECTION : public COMM_CALLBACK, public COMM_BASE_OBJECT {
public:
    CONNECTION(int32_t family, int32_t protocol, const CONNECTION_INFO* info, COMM_CALLBACK* callback);
    CONNECTION(const CONNECTION& source);
    ~CONNECTION() override;
    CONNECTION& operator=(const CONNECTION&) = delete;

    int32_t Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) override;
    virtual const char* AddressToText(uint32_t) { return nullptr; }
    virtual uint32_t TextToAddress(const char*) { return 0; }
    virtual CONNECTION* Clone();
    virtual bool Disconnect();
    virtual bool Update();
    virtual uint32_t Send(const void* data, int32_t length);

    uint32_t SendAddressed(const void* data, int32_t length, const char* host, uint16_t port);
    uint32_t Flush();
    bool Reset();

    int32_t GetFamily() const { return m_family; }
    int32_t GetProtocol() const { return m_protocol; }
    DRIVER* GetDriver() const { return m_pDriver; }
    DRIVER* SetDriver(DRIVER* driver);
    int32_t IsConnected() const { return m_connected; }
    int32_t SetConnected(int32_t connected);
    int32_t GetState() const { return m_state.load(); }
    int32_t SetState(int32_t state);
    // The transport failed: a live connection (state 3 to 5) becomes lost. Any other state is
    // kept, above all a release, which the user may make from another thread at any moment:
    // the state pass must still destroy the connection. True when the state changed.
    bool MarkLost();
    // Closes the connection once what it was given has left: the state pass finds it lost
    // when its mailbox and its transport hold nothing more.
    void CloseWhenFlushed() { m_closeWhenFlushed.store(true); }
    bool IsClosingWhenFlushed() const { return m_closeWhenFlushed.load(); }
    // Bytes the transport took but could not send yet.
    virtual bool HasUnsentOutput() const { return false; }
    // Tells the peer that nothing more follows (a stream's end).
    virtual void EndOutput() {}
    uint16_t GetPort() const { return m_port; }
    COMM_CALLBACK* GetCallback() const { return m_pCallback; }
    COMM_CALLBACK* SetCallback(COMM_CALLBACK* callback);
    uint8_t SetQueued(uint8_t queued);
    bool GetInfo(CONNECTION_INFO* out) const;
    bool GetSendStats(CONNECTION_SEND_STATS* out) const;
    MAILBOX* GetMailbox() const { return m_pMailbox; }
    // Bytes of the mailboxes beyond the first (each counted at its capacity).
    uint32_t GetOverflowBytes() const;
    COMM_LOCK& GetSendLock() { return m_sendLock; }
    REFCOUNT& GetRefCount() { return m_refcount; }

    bool PushModule(MODULE* module);
    bool InsertModuleAbove(MODULE* module, MODULE* existing);
    bool InsertModuleBelow(MODULE* module, MODULE* existing);
    bool RemoveModule(MODULE* module);
    void RemoveAllModules();
    MODULE* FindModule(int32_t type) const;
    MODULE* GetTopModule() const { return m_pTopModule; }
    MODULE* GetBottomModule() const;
    static void LinkModules(MODULE* upper, MODULE* lower);
    int32_t GetHeaderSize() const;
    int32_t GetReliableQueueState() const;

    bool SendDown(PACKET* packet);
    int32_t DriverSend(PACKET* packet);
    bool DeliverUp(PACKET* packet);
    bool SendNow(uint32_t id, const void* data, int32_t length, const char* host, uint16_t port);
    uint32_t FlushMailbox();
    bool SendRaw(const void* data, int32_t length);
    bool DeliverRaw(const void* data, int32_t length);

    // The process-wide packet id counter; the next id is the one after the value set.
    static void SetLastPacketId(uint32_t id);

    // The comm API's list of live connections.
    CONNECTION* m_pPrevConnection = nullptr;
    CONNECTION* m_pNextConnection = nullptr;

protected:
    void Report(int32_t event, COMM_PARAM first, COMM_PARAM second);
    void SetPort(uint16_t port) { m_port = port; }

private:
    void MakeResources();
    bool KeepRelease(int32_t state);
    void ReceivedData(const void* data, int32_t length);
    static uint32_t NextPacketId();
    // Under the send lock: the message into the last mailbox, or a new one within the queue's
    // bound. full is set when the bound (or the heap) refused a new mailbox.
    bool QueueLocked(uint32_t id, const void* data, int32_t length, const char* host, uint16_t port, bool* full);
    // The first mailbox is empty: the next one of the overflow takes its place.
    bool NextMailbox();
    void ClearOverflow();

    REFCOUNT m_refcount;
    int32_t m_family;
    int32_t m_protocol;
    int32_t m_connected = 1;
    CONNECTION_INFO m_info;
    std::atomic<int32_t> m_state{CONNECTION_STATE_OFFLINE};
    uint16_t m_port = 0;
    COMM_CALLBACK* m_pCallback;
    COMM_LOCK m_moduleLock;
    DRIVER* m_pDriver = nullptr;
    MODULE* m_pTopModule = nullptr;
    MAILBOX* m_pMailbox = nullptr;
    // The mailboxes filled after the first, in order; under the send lock.
    std::deque<MAILBOX*> m_overflow;
    COMM_LOCK m_sendLock;
    // Set while a flush takes messages out: a second one (the user's Flush beside the driver's
    // thread) would send the same first message again.
    std::atomic<bool> m_flushing{false};
    std::atomic<bool> m_closeWhenFlushed{false};
};

}  // namespace TARNCOMM
