// Shared by the connection manager's tests: the heap and threads, loopback-only sockets, a
// fresh netlog.txt, and a message handler that records what reaches it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmn/comm/commtestkit.h"
#include "pc/tarn/threads.h"
#include "port/sock/sock.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/utilities/memory/memclass.h"
#include "tests/support/workdir.h"

namespace nettest {

// A stream listener on 127.0.0.1, on a port the system picks, that takes connections but never
// says a word (also a stand-in whose port is all that matters).
struct SilentServer {
    SilentServer() {
        s = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Sock::bind(s, &any);
        Sock::listen(s, 8);
        Sock::getsockname(s, &any);
        port = ntohs(any.sin_port);
    }
    ~SilentServer() { Sock::closesocket(s); }
    Sock::SOCKET s;
    uint16_t port;
};

using commtest::WaitFor;

// A server's game data sets the process's handling, catch-up and time factors, which every later
// car step reads: a fixture that lets a client hear one holds this, so the factors go back.
struct KeepHandlingFactors {
    ~KeepHandlingFactors() {
        gCatchUpBase = catchUpBase;
        gCatchUp = catchUp;
        gHumanTimeComp = humanTimeComp;
    }
    const float catchUpBase = gCatchUpBase;
    const float catchUp = gCatchUp;
    const float humanTimeComp = gHumanTimeComp;
};

// A message built field by field: the kind and length, zeros elsewhere, little-endian fields,
// texts copied as given (a text that fills its field has no terminator).
class MsgBuilder {
public:
    MsgBuilder(uint8_t id, uint32_t length) : m_bytes(length, 0) { m_bytes[0] = id; }
    MsgBuilder& U8(uint32_t at, uint8_t v) { return Put(at, &v, 1); }
    MsgBuilder& U16(uint32_t at, uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return Put(at, b, 2);
    }
    MsgBuilder& U32(uint32_t at, uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return Put(at, b, 4);
    }
    MsgBuilder& F32(uint32_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(at, bits);
    }
    MsgBuilder& Text(uint32_t at, const std::string& text) { return Put(at, text.data(), uint32_t(text.size())); }
    std::vector<uint8_t> Bytes() const { return m_bytes; }
    operator std::vector<uint8_t>() const { return m_bytes; }

private:
    MsgBuilder& Put(uint32_t at, const void* v, uint32_t n) {
        if (uint64_t(at) + n <= m_bytes.size()) std::memcpy(m_bytes.data() + at, v, n);
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

struct HEARD {
    char what;  // R received, C connected, N new connection, L lost
    TARNCOMM::CONNECTION* connection;
    std::vector<uint8_t> data;
    std::thread::id thread;
};

class RecordingHandler : public NetMessage {
public:
    void OnReceive(TARNCOMM::CONNECTION* c, const uint8_t* data, uint32_t length) override {
        Add({'R', c, std::vector<uint8_t>(data, data + length), std::this_thread::get_id()});
    }
    void OnConnected(TARNCOMM::CONNECTION* c) override { Add({'C', c, {}, std::this_thread::get_id()}); }
    void OnNewConnection(TARNCOMM::CONNECTION* c) override { Add({'N', c, {}, std::this_thread::get_id()}); }
    void OnConnectionLost(TARNCOMM::CONNECTION* c) override { Add({'L', c, {}, std::this_thread::get_id()}); }

    std::vector<HEARD> Of(char what) {
        std::lock_guard<std::mutex> l(m_lock);
        std::vector<HEARD> out;
        for (const HEARD& h : m_heard)
            if (h.what == what) out.push_back(h);
        return out;
    }
    int Count(char what) { return int(Of(what).size()); }
    std::string Kinds() {
        std::lock_guard<std::mutex> l(m_lock);
        std::string out;
        for (const HEARD& h : m_heard) out += h.what;
        return out;
    }

private:
    void Add(HEARD h) {
        std::lock_guard<std::mutex> l(m_lock);
        m_heard.push_back(std::move(h));
    }
    std::mutex m_lock;
    std::vector<HEARD> m_heard;
};

class NetFixture : public testing::Test {
protected:
    explicit NetFixture(const char* folder) : dir(folder) {}
    static void SetUpTestSuite() {
        MemClass_InitHeap();
        THREAD_init();
    }
    void SetUp() override {
        Sock::SetLoopbackOnly(true);
        Sock::WSAStartup(0x0202);
        gNetLogFile.Close();
    }
    void TearDown() override {
        gNetLogFile.Close();
        Sock::WSACleanup();
        Sock::SetLoopbackOnly(false);
    }
    std::string Log() { return ReadWholeFile(dir.path() + "/netlog.txt"); }

    ScopedWorkDir dir;
};

}  // namespace nettest
