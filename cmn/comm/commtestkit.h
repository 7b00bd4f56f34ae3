// Shared by the comm layer's tests: a heap, captured reports, the comm layer started with
// given settings, a recording callback and a recording driver.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmn/comm/comm.h"
#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/threads.h"
#include "port/sock/sock.h"

namespace commtest {

// A reliable-layer datagram: the 12-byte header, then each sub-packet behind its 2-byte length.
inline std::vector<uint8_t> Datagram(uint32_t sequence, uint32_t link, uint8_t flags,
                              const std::vector<std::string>& subPackets = {}) {
    // Room for the header has to exist before EncodeHeader writes through data().
    std::vector<uint8_t> out(12);
    TARNCOMM::LLPACKET_HEADER h = {sequence, link, flags, {0, 0, 0}};
    TARNCOMM::MODULE_LLPACKET::EncodeHeader(h, out.data());
    for (const std::string& s : subPackets) {
        // The length goes low byte first: 300 bytes give 0x2C, 0x01. Two bytes hold at most 65535.
        out.push_back(uint8_t(s.size()));
        out.push_back(uint8_t(s.size() >> 8));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// Inline, so the test files that include this header share one buffer and one lock.
inline std::mutex gPrintedLock;
inline std::string gPrinted;

// The print device that SetUp installs. It only appends, and under the lock, since reports may
// come from other threads.
inline void Capture(int, const char* text) {
    std::lock_guard<std::mutex> l(gPrintedLock);
    gPrinted += text;
}

inline std::string Printed() {
    std::lock_guard<std::mutex> l(gPrintedLock);
    return gPrinted;
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits in 10 ms sleeps (virtual time lets the service thread run) until done() holds; the
// bound is only reached by a failure.
inline bool WaitFor(const std::function<bool()>& done, int passes = 3000) {
    // With the default passes the wait is bounded at 3000 sleeps of 10 ms, 30 seconds of the
    // tests' clock.
    for (int i = 0; i < passes; ++i) {
        if (done()) return true;
        THREAD_sleep(10);
    }
    // One more look, for a condition that came true during the last sleep.
    return done();
}

struct EVENT {
    int32_t event;
    TARNCOMM::COMM_PARAM first;
    TARNCOMM::COMM_PARAM second;
    TARNCOMM::COMM_BASE_OBJECT* sender;
    std::vector<uint8_t> data;  // event 1
    std::thread::id thread;
};

// Keeps each notification in order of arrival, together with the thread it came on. Readers get
// copies, so a test can go through them while other threads go on notifying.
class RecordingCallback : public TARNCOMM::COMM_CALLBACK {
public:
    int32_t Notify(int32_t event, TARNCOMM::COMM_PARAM first, TARNCOMM::COMM_PARAM second,
                   TARNCOMM::COMM_BASE_OBJECT* sender) override {
        EVENT e{event, first, second, sender, {}, std::this_thread::get_id()};
        // For this event first is the address of the bytes and second their count. They are copied
        // so that the record does not depend on the sender's buffer.
        if (event == TARNCOMM::COMM_EVENT_RECEIVED && first)
            e.data.assign(reinterpret_cast<const uint8_t*>(first), reinterpret_cast<const uint8_t*>(first) + second);
        std::function<void(const EVENT&)> hook;
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_events.push_back(e);
            // Copied under the lock but called after its release, so a hook may call Events, Clear
            // or OnEvent, or cause another Notify, without blocking on m_lock.
            hook = m_hook;
        }
        if (hook) hook(e);
        return 0;
    }
    std::vector<EVENT> Events() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_events;
    }
    std::vector<EVENT> Of(int32_t event) {
        std::vector<EVENT> out;
        for (const EVENT& e : Events())
            if (e.event == event) out.push_back(e);
        return out;
    }
    int CountOf(int32_t event) { return int(Of(event).size()); }
    // The hook stays installed.
    void Clear() {
        std::lock_guard<std::mutex> l(m_lock);
        m_events.clear();
    }
    // Runs on the notifying thread after the event is recorded.
    void OnEvent(std::function<void(const EVENT&)> hook) {
        std::lock_guard<std::mutex> l(m_lock);
        m_hook = std::move(hook);
    }

private:
    std::mutex m_lock;
    std::vector<EVENT> m_events;
    std::function<void(const EVENT&)> m_hook;
};

// A driver whose sends are scripted: each Send takes the next scripted count (-1: the whole
// packet, the default) and records the bytes it was given.
class RecordingDriver : public TARNCOMM::DRIVER {
public:
    explicit RecordingDriver(int32_t id = 4) : DRIVER(id) {}
    // Stops here and not only in the base class, because by the time ~DRIVER runs the members and
    // overrides of this class are gone.
    ~RecordingDriver() override { Stop(); }
    bool Open(TARNCOMM::CONNECTION* c) override {
        ++m_opens;
        return AddConnection(c);
    }
    bool Close(TARNCOMM::CONNECTION* c) override {
        ++m_closes;
        RemoveConnection(c);
        return true;
    }
    int32_t GetHeaderSize() const override { return m_headerSize; }
    bool CanSend(TARNCOMM::CONNECTION*) override { return m_canSend; }
    int32_t Send(TARNCOMM::CONNECTION*, TARNCOMM::PACKET* packet) override {
        std::lock_guard<std::mutex> l(m_lock);
        int32_t n = packet->GetLength();
        if (!m_script.empty()) {
            int32_t scripted = m_script.front();
            m_script.pop_front();
            // A negative entry leaves n at the packet's full length.
            if (scripted >= 0) n = scripted;
        }
        // The whole packet is recorded whatever count is returned: a scripted 3 for a packet of 10
        // bytes still stores 10. m_sent and m_ids grow together, so one index fits both.
        m_sent.emplace_back(packet->GetData(), packet->GetData() + packet->GetLength());
        m_ids.push_back(packet->GetInfo()->m_id);
        return n;
    }
    // Reads nothing; it counts the pass and reports success.
    bool ServiceBlock(TARNCOMM::CONNECTION_POOL*) override {
        ++m_reads;
        return true;
    }
    bool ProcessStates(TARNCOMM::CONNECTION_POOL* block) override {
        ++m_statePasses;
        return DRIVER::ProcessStates(block);
    }
    bool Update(int32_t kind) override {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_kinds.push_back(kind);
        }
        // Called with m_lock released, since a Send made from inside the base update takes the
        // same lock.
        return DRIVER::Update(kind);
    }
    std::vector<std::vector<uint8_t>> Sent() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_sent;
    }
    std::vector<int32_t> Kinds() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_kinds;
    }

    std::mutex m_lock;
    std::deque<int32_t> m_script;
    std::vector<std::vector<uint8_t>> m_sent;
    std::vector<uint32_t> m_ids;
    std::vector<int32_t> m_kinds;
    bool m_canSend = true;
    int32_t m_headerSize = 0;
    std::atomic<int> m_opens{0}, m_closes{0}, m_reads{0}, m_statePasses{0};
};

// A heap, captured reports and the comm layer started with the given settings.
class CommTest : public testing::Test {
protected:
    // The 48 MB behind the game's heap. As a member it outlives TearDown, where the comm layer
    // still frees blocks into it.
    std::vector<uint8_t> region = std::vector<uint8_t>(48 << 20);
    COMM_SETTINGS settings = {1, 0};
    // False leaves COMM_init to the test; the COMM_shutdown in TearDown does nothing if the layer
    // was not started.
    bool startComm = true;

    void SetUp() override {
        THREAD_init();
        MEMCLASS_reset();
        // The heap must stand before COMM_init, which allocates the deferred calls' lock from it.
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        PRINT_init();
        PRINT_setdevice(4, "capture", Capture);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        {
            std::lock_guard<std::mutex> l(gPrintedLock);
            // The buffer outlives a single test, so reports of the previous one are dropped here.
            gPrinted.clear();
        }
        Sock::SetLoopbackOnly(true);
        if (startComm) {
            ASSERT_TRUE(COMM_init(&settings));
        }
    }
    void TearDown() override {
        // Comes first, while the heap and the socket layer that the drivers and connections used
        // are still in place.
        COMM_shutdown();
        Sock::SetLayer(nullptr);
        PRINT_restore();
        PRINT_init();
        MEMCLASS_reset();
    }
    // Repeatable filler: the same seed gives the same bytes. The product wraps in 32 bits and bits
    // 16 to 23 are taken, so seed 1 becomes 0x41C67EA6 and the first byte is 0xC6.
    static std::vector<uint8_t> Bytes(size_t n, uint32_t seed = 1) {
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            b[i] = uint8_t(seed >> 16);
        }
        return b;
    }
};

}  // namespace commtest
