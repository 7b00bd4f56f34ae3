// Carries messages between a user callback and a network driver through a stack of modules. A
// queued send goes into the last mailbox under the send lock and leaves later, when Update runs
// FlushMailbox, which wraps it in a PACKET, passes it down the modules to the driver and removes
// it once it was taken. An unqueued send takes the same way down at once, on the caller's thread.
// Incoming bytes arrive as a Notify event, climb from the bottom module and end at the callback.
// The state is one atomic shared by the user's and the driver's threads.
#define TARN_ASSERT_FILE "cmn\\connection"
#include "cmn/comm/connection.h"

#include <atomic>
#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/mailbox.h"
#include "cmn/comm/module.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/module_packetizer.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/assert.h"
#include "pc/tarn/threads.h"

namespace TARNCOMM {

namespace {
std::atomic<uint32_t> gLastPacketId{0};

// With naps of 10 ms, a Flush that makes no progress gives up after about 200 passes at most.
const uint32_t kFlushDeadlineMs = 2000;
const uint32_t kFlushSleepMs = 10;
}  // namespace

CONNECTION_INFO::CONNECTION_INFO() {
    // Clearing the whole object is valid because the struct holds plain values; a virtual method
    // or a member with its own constructor would be wrecked by it. Fields not set below stay zero,
    // so llpacket is off and the driver is the default one unless the user fills them in.
    std::memset(this, 0, sizeof(*this));
    m_usePacketizer = 1;
    m_maxPacket = 4096;
    m_llpacketSlots = 32;
    m_llpacketEntrySize = 1024;
    m_queued = 1;
    m_mailboxSize = 20480;
    m_queueLimit = 0;
}

// The driver is still null and the state offline when this returns, so a derived class or
// SetDriver has to supply a driver before anything can be sent. Without a descriptor the defaults
// of CONNECTION_INFO apply.
CONNECTION::CONNECTION(int32_t family, int32_t protocol, const CONNECTION_INFO* info, COMM_CALLBACK* callback)
    : COMM_BASE_OBJECT(COMM_TYPE_CONNECTION), m_family(family), m_protocol(protocol), m_pCallback(callback) {
    TARN_ASSERT(callback);
    if (info) m_info = *info;
    MakeResources();
    if (m_info.m_maxPacket == 0) m_info.m_maxPacket = 4096;
    if (m_info.m_llpacketSlots == 0) m_info.m_llpacketSlots = 32;
    if (m_info.m_llpacketEntrySize == 0) m_info.m_llpacketEntrySize = 1024;
    if (m_info.m_useLLPacket && protocol == COMM_PROTOCOL_TCP) {
        // sic: the message as it has always read
        TARN_ASSERT(!"Do not use llpacket on a reliable TCP/IP connection connection.");
        return;
    }
    // PushModule appends at the bottom, so the packetizer, pushed first, ends up on top: outgoing
    // data passes it before llpacket, incoming data after. Swapping the two pushes would turn that
    // order round.
    if (m_info.m_usePacketizer) PushModule(new MODULE_PACKETIZER());
    // the module gets the descriptor's own values: it raises zeros itself
    if (m_info.m_useLLPacket)
        PushModule(new MODULE_LLPACKET(info ? info->m_llpacketSlots : 32, info ? info->m_llpacketEntrySize : 1024));
    COMM_addconnection(this);
}

// Copies settings, callback and driver but no traffic: the copy starts offline, with a new mailbox
// of the configured size and no overflow.
CONNECTION::CONNECTION(const CONNECTION& source)
    : COMM_CALLBACK(),
      COMM_BASE_OBJECT(COMM_TYPE_CONNECTION),
      m_family(source.m_family),
      m_protocol(source.m_protocol),
      m_connected(source.m_connected),
      m_info(source.m_info),
      m_port(source.m_port),
      m_pCallback(source.m_pCallback),
      m_pDriver(source.m_pDriver) {
    MakeResources();
    // Walking from the top while PushModule appends at the bottom keeps the order. Each module is
    // cloned because a connection deletes its own modules; a shared one would be deleted twice.
    for (MODULE* m = source.m_pTopModule; m; m = m->GetLower()) PushModule(m->Clone());
    COMM_addconnection(this);
}

CONNECTION::~CONNECTION() {
    COMM_removeconnection(this);
    // The driver closes the connection before the modules and mailboxes are deleted below, so they
    // still exist while Close runs.
    CONNECTION::Disconnect();
    RemoveAllModules();
    ClearOverflow();
    delete m_pMailbox;
    m_pMailbox = nullptr;
    CONNECTION::Notify(COMM_EVENT_DESTROYED, 0, 0, this);
}

void CONNECTION::MakeResources() { m_pMailbox = new MAILBOX(m_info.m_mailboxSize); }

void CONNECTION::Report(int32_t event, COMM_PARAM first, COMM_PARAM second) {
    if (m_pCallback) m_pCallback->Notify(event, first, second, this);
}

// A state event first tries its transition and is reported to the user only if that succeeds, so a
// released connection raises no further connect or disconnect events. The data and send events
// leave the state alone.
int32_t CONNECTION::Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT*) {
    switch (event) {
    case COMM_EVENT_RECEIVED:
        ReceivedData(reinterpret_cast<const void*>(first), int32_t(second));
        break;
    case COMM_EVENT_NEW_CONNECTION:
        TARN_ASSERT(event != COMM_EVENT_NEW_CONNECTION);
        break;
    case COMM_EVENT_CONNECTED:
        if (KeepRelease(CONNECTION_STATE_ONLINE)) Report(COMM_EVENT_CONNECTED, 0, 0);
        break;
    case COMM_EVENT_DISCONNECTED:
        if (KeepRelease(CONNECTION_STATE_OFFLINE)) Report(COMM_EVENT_DISCONNECTED, 0, 0);
        break;
    case COMM_EVENT_LOST: {
        // Only an online connection can report a loss, and the swap makes it a single report: the
        // first event turns 4 into 1, a second one finds 1 and does nothing.
        int32_t online = CONNECTION_STATE_ONLINE;
        if (m_state.compare_exchange_strong(online, CONNECTION_STATE_LOST)) Report(COMM_EVENT_LOST, 0, 0);
        break;
    }
    case COMM_EVENT_SENT: {
        // The user is given the packet's id, not its pointer, because SendNow deletes the packet
        // soon after this call.
        auto* packet = reinterpret_cast<PACKET*>(first);
        if (packet && packet->GetInfo()->m_internal)
            COMM_printf("Internal packet send complete!\n");
        else
            Report(COMM_EVENT_SENT, packet ? packet->GetInfo()->m_id : 0, 0);
        break;
    }
    case COMM_EVENT_SEND_QUEUED:
    case COMM_EVENT_ERROR:
    case COMM_EVENT_USER:
        Report(event, first, second);
        break;
    case COMM_EVENT_DRIVER_GONE:
        m_pDriver = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

// Wraps the bytes in a temporary packet and starts it at the bottom module, or hands it straight
// to the callback when there are no modules. The packet is deleted on return, so a receiver that
// wants the data later must copy it.
void CONNECTION::ReceivedData(const void* data, int32_t length) {
    if (!data || length <= 0) return;
    PACKET* packet = new PACKET(nullptr, 0, length);
    if (!packet) return;
    packet->Write(data, length);
    if (m_pTopModule) {
        MODULE* bottom = GetBottomModule();
        if (bottom) bottom->ReceiveUp(packet);
    } else {
        DeliverUp(packet);
    }
    delete packet;
}

CONNECTION* CONNECTION::Clone() { return new CONNECTION(*this); }

uint32_t CONNECTION::NextPacketId() {
    // Zero is skipped because Send returns it for a refused message. After
    // SetLastPacketId(0xFFFFFFFF) the increment wraps to 0, the loop steps once more, and the id
    // is 1.
    uint32_t id = ++gLastPacketId;
    while (id == 0) id = ++gLastPacketId;
    return id;
}

void CONNECTION::SetLastPacketId(uint32_t id) { gLastPacketId.store(id); }

uint32_t CONNECTION::Send(const void* data, int32_t length) { return SendAddressed(data, length, nullptr, 0); }

uint32_t CONNECTION::SendAddressed(const void* data, int32_t length, const char* host, uint16_t port) {
    if (length <= 0) return 0;
    uint32_t id = NextPacketId();
    // An unqueued send returns its id whatever SendNow achieved; the outcome has to be taken from
    // the events. A queued one returns 0 when no mailbox took the message.
    if (!m_info.m_queued) {
        SendNow(id, data, length, host, port);
        return id;
    }
    bool accepted, full = false;
    uint32_t waiting;
    {
        // The lock covers the queueing and the byte count that belongs to it, and is released
        // before Report, so the user's callback does not run while this function holds up other
        // senders.
        COMM_LOCKED locked(m_sendLock);
        accepted = QueueLocked(id, data, length, host, port, &full);
        waiting = GetOverflowBytes();
    }
    if (!accepted) {
        COMM_setlasterror(COMM_ERROR_SEND_FAILED);
        id = 0;
        if (full)
            Report(COMM_EVENT_ERROR, COMM_ERROR_QUEUE_FULL, waiting);
        else
            Report(COMM_EVENT_ERROR, COMM_ERROR_SEND_FAILED, 4);
    }
    return id;
}

bool CONNECTION::QueueLocked(uint32_t id, const void* data, int32_t length, const char* host, uint16_t port,
                             bool* full) {
    // New messages go into the last mailbox even if an earlier one has regained room; filling the
    // earlier one would let them overtake messages already waiting.
    MAILBOX* last = m_overflow.empty() ? m_pMailbox : m_overflow.back();
    if (!last) return false;
    if (uint32_t(length) < last->GetFree() && last->Put(id, data, uint32_t(length), host, port)) return true;
    if (m_info.m_queueLimit == 0) return false;
    // Room for the message and its address block in a new mailbox, however long it is.
    const uint32_t needed = uint32_t(length) + MAILBOX::kHeaderSize + uint32_t(sizeof(MAILBOX_ADDRESS)) + 8;
    const uint32_t capacity = needed > m_info.m_mailboxSize ? needed : m_info.m_mailboxSize;
    // Overflow mailboxes count at full capacity and the first mailbox is not counted. With a limit
    // of 50000 and capacities of 20480, the totals 20480 and 40960 pass and a third, 61440, is
    // refused. The 64-bit sum cannot wrap past the limit.
    if (uint64_t(GetOverflowBytes()) + capacity > m_info.m_queueLimit) {
        *full = true;
        return false;
    }
    auto* more = new MAILBOX(capacity);
    if (!more || !(uint32_t(length) < more->GetFree() && more->Put(id, data, uint32_t(length), host, port))) {
        delete more;
        *full = true;
        return false;
    }
    m_overflow.push_back(more);
    return true;
}

uint32_t CONNECTION::GetOverflowBytes() const {
    uint32_t bytes = 0;
    for (const MAILBOX* mailbox : m_overflow) bytes += mailbox->GetCapacity();
    return bytes;
}

// Only the flush calls it, and senders put into the last mailbox, never into an emptied first
// one while others follow it.
bool CONNECTION::NextMailbox() {
    COMM_LOCKED locked(m_sendLock);
    // Emptiness is tested again under the lock, since a sender may have put a message into the
    // first mailbox after the flush found it empty; deleting it then would lose that message. A
    // false result ends the flush and leaves the message for the next pass.
    if (m_overflow.empty() || !m_pMailbox || m_pMailbox->GetFirst()) return false;
    delete m_pMailbox;
    m_pMailbox = m_overflow.front();
    m_overflow.pop_front();
    return true;
}

void CONNECTION::ClearOverflow() {
    for (MAILBOX* mailbox : m_overflow) delete mailbox;
    m_overflow.clear();
}

// Builds the packet with room for the headers of all modules in front of the data, sends it down
// and judges the result by the status left in the packet. Sent and queued both count as success,
// and FlushMailbox then removes the message. The packet is deleted either way, so a module that
// reports it as queued must have kept its own copy.
bool CONNECTION::SendNow(uint32_t id, const void* data, int32_t length, const char* host, uint16_t port) {
    PACKET_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.m_id = id;
    if (host) {
        // Copying one byte less than the field holds keeps the zero from the memset as terminator,
        // so a long host name is cut, not left open.
        std::strncpy(info.m_address, host, sizeof(info.m_address) - 1);
        info.m_port = port;
    }
    PACKET* packet = new PACKET(&info, GetHeaderSize(), length);
    if (!packet) return false;
    packet->SetStatus(PACKET_STATUS_PENDING);
    packet->Write(data, length);
    SendDown(packet);
    bool result = false;
    int32_t status = packet->GetStatus();
    if (status == PACKET_STATUS_SENT) {
        Notify(COMM_EVENT_SENT, COMM_PARAM(packet), id, this);
        result = true;
    } else if (status == PACKET_STATUS_QUEUED) {
        Notify(COMM_EVENT_SEND_QUEUED, COMM_PARAM(packet), id, this);
        result = true;
    } else if (status == 0 || status == 1 || status == 4 || status == 6) {
        Notify(COMM_EVENT_SEND_FAILED, COMM_PARAM(status), id, this);
    } else {
        TARN_ASSERT(!"unknown packet status");
    }
    delete packet;
    return result;
}

bool CONNECTION::SendDown(PACKET* packet) {
    if (m_pTopModule) return m_pTopModule->SendDown(packet);
    return DriverSend(packet) > 0;
}

int32_t CONNECTION::DriverSend(PACKET* packet) {
    if (!packet) return 0;
    if (!m_pDriver) {
        COMM_setlasterror(COMM_ERROR_NO_DRIVER);
        TARN_ASSERT(m_pDriver);
        return 0;
    }
    int32_t sent = m_pDriver->Send(this, packet);
    // A short send leaves the status as it was, so SendNow does not take part of a packet for a
    // sent one.
    if (sent == packet->GetLength()) packet->SetStatus(PACKET_STATUS_SENT);
    return sent;
}

bool CONNECTION::DeliverUp(PACKET* packet) {
    if (!packet) return false;
    TARN_ASSERT(m_pCallback);
    if (!m_pCallback) return false;
    m_pCallback->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(packet->GetData()), COMM_PARAM(packet->GetLength()), this);
    return true;
}

// Takes the first message afresh each time: another thread may refill an emptied mailbox from
// its start at any moment, so a removed record is never looked at again.
uint32_t CONNECTION::FlushMailbox() {
    MAILBOX* mailbox;
    {
        COMM_LOCKED locked(m_sendLock);
        mailbox = m_pMailbox;
    }
    // With nothing to send the driver is not asked whether the connection could take more (a
    // system call on every pass of its thread).
    if (!mailbox || !mailbox->GetFirst()) return 0;
    if (m_pDriver && !m_pDriver->CanSend(this)) return 0;
    if (m_flushing.exchange(true)) return 0;
    uint32_t sent = 0;
    for (;;) {
        MAILBOX_MESSAGE* message = mailbox->GetFirst();
        if (!message) {
            // the first mailbox is done: the next of the overflow goes on
            if (!NextMailbox()) break;
            COMM_LOCKED locked(m_sendLock);
            mailbox = m_pMailbox;
            continue;
        }
        // A message that could not be sent stays first and ends the loop, so order is kept and the
        // next pass tries it again. It is removed only after SendNow, because the data sent is
        // read from the mailbox record.
        if (!SendNow(message->GetId(), message->GetData(), int32_t(message->GetDataSize()), message->GetHost(),
                     message->GetPort()))
            break;
        mailbox->RemoveFirst();
        ++sent;
    }
    m_flushing.store(false);
    return sent;
}

bool CONNECTION::Update() {
    // The null packet gives the modules a turn without new data. With no modules it ends in
    // DriverSend, which returns 0 for null before it looks at the driver.
    SendDown(nullptr);
    FlushMailbox();
    if (m_closeWhenFlushed.load() && !HasUnsentOutput()) {
        bool empty;
        {
            // Mailbox and overflow are checked under one lock, so a message cannot move from one
            // to the other between the two tests and be missed.
            COMM_LOCKED locked(m_sendLock);
            empty = (!m_pMailbox || m_pMailbox->GetCount() == 0) && m_overflow.empty();
        }
        // MarkLost returns true just for the call that makes the change, so later passes do not
        // end the output again.
        if (empty && MarkLost()) EndOutput();
    }
    return true;
}

uint32_t CONNECTION::Flush() {
    if (m_state != CONNECTION_STATE_ONLINE) {
        COMM_setlasterror(COMM_ERROR_NOT_ONLINE);
        return 0;
    }
    // The lock is held for the whole wait, which keeps other threads from queueing more meanwhile.
    // Update takes it again on this thread, so COMM_LOCK must allow re-entry.
    COMM_LOCKED locked(m_sendLock);
    uint32_t before = m_pMailbox ? m_pMailbox->GetCount() : 0;
    uint32_t deadline = COMM_msec() + kFlushDeadlineMs;
    while (m_pMailbox && m_pMailbox->GetCount() > 0) {
        Update();
        THREAD_sleep(kFlushSleepMs);
        // The signed difference survives a wrap of the clock: started at 0xFFFFFF00, the deadline
        // is 0x6D0; at 0xFFFFFFF0 the difference is -1760 and the wait goes on, at 0x6DA it is 10
        // and it ends.
        if (int32_t(COMM_msec() - deadline) > 0) break;
    }
    uint32_t after = m_pMailbox ? m_pMailbox->GetCount() : 0;
    return before - after;
}

bool CONNECTION::Disconnect() {
    if (m_state == CONNECTION_STATE_OFFLINE) return true;
    // Closing is set before the driver is called and offline after it, so code that runs during
    // Close can tell a shutdown in progress from a finished one. A second call returns at the top.
    m_state.store(CONNECTION_STATE_CLOSING);
    if (m_pDriver) m_pDriver->Close(this);
    m_state.store(CONNECTION_STATE_OFFLINE);
    return true;
}

// Drops what waits to be sent and resets the modules, but keeps the state, the driver and the
// module stack.
bool CONNECTION::Reset() {
    {
        COMM_LOCKED locked(m_sendLock);
        ClearOverflow();
    }
    if (m_pMailbox) m_pMailbox->Clear();
    for (MODULE* m = m_pTopModule; m; m = m->GetLower()) m->Reset();
    return true;
}

// Goes straight to the driver, past mailbox and modules, so the data must already be in the form
// the peer expects. No send event is raised here.
bool CONNECTION::SendRaw(const void* data, int32_t length) {
    if (!m_pDriver || length <= 0) return false;
    PACKET* packet = new PACKET(nullptr, 0, length);
    if (!packet) return false;
    packet->Write(data, length);
    int32_t sent = m_pDriver->Send(this, packet);
    delete packet;
    return sent != 0;
}

bool CONNECTION::DeliverRaw(const void* data, int32_t length) {
    if (!m_pCallback) return false;
    m_pCallback->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(data), COMM_PARAM(length), this);
    return true;
}

// Swaps the pointer and nothing more: the old driver is neither told nor closed, and the caller
// gets it back.
DRIVER* CONNECTION::SetDriver(DRIVER* driver) {
    DRIVER* old = m_pDriver;
    m_pDriver = driver;
    return old;
}

int32_t CONNECTION::SetConnected(int32_t connected) {
    int32_t old = m_connected;
    m_connected = connected;
    return old;
}

// Overwrites any state, even a release; KeepRelease and MarkLost are the guarded ways.
int32_t CONNECTION::SetState(int32_t state) { return m_state.exchange(state); }

// A released connection stays released whatever its link reports afterwards.
bool CONNECTION::KeepRelease(int32_t state) {
    // A failed swap reloads the state into now, so the loop condition sees a release made in
    // between. If now was 4 and another thread stores 2, the swap fails, now becomes 2 and the
    // result is false.
    int32_t now = m_state.load();
    while (now != CONNECTION_STATE_DELETE)
        if (m_state.compare_exchange_weak(now, state)) return true;
    return false;
}

bool CONNECTION::MarkLost() {
    int32_t state = m_state.load();
    while (state == 3 || state == CONNECTION_STATE_ONLINE || state == CONNECTION_STATE_CLOSING)
        if (m_state.compare_exchange_weak(state, CONNECTION_STATE_LOST)) return true;
    return false;
}

COMM_CALLBACK* CONNECTION::SetCallback(COMM_CALLBACK* callback) {
    COMM_CALLBACK* old = m_pCallback;
    // Null is ignored, so a connection cannot lose its callback this way; the return value is the
    // current one in either case.
    if (callback) m_pCallback = callback;
    return old;
}

uint8_t CONNECTION::SetQueued(uint8_t queued) {
    uint8_t old = m_info.m_queued;
    m_info.m_queued = queued;
    return old;
}

bool CONNECTION::GetInfo(CONNECTION_INFO* out) const {
    if (!out) return false;
    *out = m_info;
    return true;
}

// The figures describe the first mailbox alone; what waits beyond it is found with
// GetOverflowBytes.
bool CONNECTION::GetSendStats(CONNECTION_SEND_STATS* out) const {
    if (!out) return false;
    out->m_queued = m_info.m_queued;
    out->m_capacity = m_pMailbox ? m_pMailbox->GetCapacity() : 0;
    out->m_count = m_pMailbox ? m_pMailbox->GetCount() : 0;
    out->m_free = m_pMailbox ? m_pMailbox->GetFree() : 0;
    return true;
}

// ---- module stack: the top module sees outgoing packets first; pushes go to the bottom ----

bool CONNECTION::PushModule(MODULE* module) {
    // From here on the connection owns the module: RemoveAllModules deletes it. SetConnection
    // matters too, as RemoveModule refuses a module that belongs to another connection.
    if (!module) return false;
    if (!m_pTopModule) {
        m_pTopModule = module;
    } else {
        MODULE* bottom = GetBottomModule();
        TARN_ASSERT(bottom);
        LinkModules(bottom, module);
    }
    module->SetConnection(this);
    return true;
}

MODULE* CONNECTION::GetBottomModule() const {
    MODULE* m = m_pTopModule;
    while (m && m->GetLower()) m = m->GetLower();
    return m;
}

// Either side may be null, which marks an end of the stack: the module that is given gets its link
// on that side cleared.
void CONNECTION::LinkModules(MODULE* upper, MODULE* lower) {
    if (upper) upper->SetLower(lower);
    if (lower) lower->SetUpper(upper);
}

bool CONNECTION::InsertModuleAbove(MODULE* module, MODULE* existing) {
    if (!module || !existing) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    COMM_LOCKED locked(m_moduleLock);
    // The upper neighbour must be read before the links change, since the second LinkModules
    // overwrites it. If there is none, the new module becomes the top.
    MODULE* upper = existing->GetUpper();
    LinkModules(upper, module);
    LinkModules(module, existing);
    if (!upper) m_pTopModule = module;
    module->SetConnection(this);
    return true;
}

bool CONNECTION::InsertModuleBelow(MODULE* module, MODULE* existing) {
    if (!module || !existing) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    COMM_LOCKED locked(m_moduleLock);
    MODULE* lower = existing->GetLower();
    LinkModules(module, lower);
    LinkModules(existing, module);
    module->SetConnection(this);
    return true;
}

// Unlinks the module and hands it back to the caller, who must delete it or insert it elsewhere.
// The neighbours are joined first, so the rest of the stack stays whole.
bool CONNECTION::RemoveModule(MODULE* module) {
    if (!module) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    if (module->GetConnection() != this) return false;
    COMM_LOCKED locked(m_moduleLock);
    MODULE* upper = module->GetUpper();
    MODULE* lower = module->GetLower();
    if (upper)
        upper->SetLower(lower);
    if (lower) lower->SetUpper(upper);
    if (m_pTopModule == module) m_pTopModule = lower;
    module->SetUpper(nullptr);
    module->SetLower(nullptr);
    module->SetConnection(nullptr);
    return true;
}

void CONNECTION::RemoveAllModules() {
    while (MODULE* module = m_pTopModule) {
        RemoveModule(module);
        delete module;
    }
    m_pTopModule = nullptr;
}

// The search runs from the top, so of several modules of one type the uppermost is found.
MODULE* CONNECTION::FindModule(int32_t type) const {
    for (MODULE* m = m_pTopModule; m; m = m->GetLower())
        if (m->GetType() == type) return m;
    return nullptr;
}

int32_t CONNECTION::GetHeaderSize() const { return m_pTopModule ? m_pTopModule->GetTotalHeaderSize() : 0; }

int32_t CONNECTION::GetReliableQueueState() const {
    // The cast of a null result is null too, so a connection without llpacket gives 0.
    auto* llpacket = dynamic_cast<MODULE_LLPACKET*>(FindModule(MODULE_TYPE_LLPACKET));
    if (!llpacket) return 0;
    return llpacket->GetQueueState(1);
}

}  // namespace TARNCOMM
