// Shared by the connection manager's tests: the heap and threads, loopback-only sockets, a
// fresh netlog.txt, and a message handler that records what reaches it.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmn/comm/commtestkit.h"
#include "pc/tarn/threads.h"
#include "port/sock/sock.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/utilities/memory/memclass.h"
#include "tests/support/workdir.h"

namespace nettest {

using commtest::WaitFor;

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
