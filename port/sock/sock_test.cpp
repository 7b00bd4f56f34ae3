/*
 * Exercises the real socket layer against the running system over loopback. The fixture sets the
 * process-wide layer, loopback switch and start-up count before each test and closes the sockets
 * listed in opened afterwards. The tests cover counted start-up, errors kept per thread, streams
 * whose peer has gone, overlong datagrams and high descriptors. The last one runs outside the
 * fixture, in a child process that makes calls while it exits.
 */
#include "port/sock/sock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/freshdeath.h"

namespace sock_test {

// Every test starts the layer once and cleans up after itself; sockets bind to 127.0.0.1.
class SockTest : public testing::Test {
protected:
    void SetUp() override {
        Sock::SetLayer(nullptr);
        Sock::SetLoopbackOnly(true);
        ASSERT_EQ(Sock::WSAStartup(0x0202), 0);
    }
    void TearDown() override {
        // A test that closes a listed socket itself must take it off the list, since the system
        // may have given its number to another socket.
        for (Sock::SOCKET s : opened) Sock::closesocket(s);
        Sock::WSACleanup();
        Sock::SetLoopbackOnly(false);
    }
    Sock::SOCKET Open(int type) {
        Sock::SOCKET s = Sock::socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
        EXPECT_NE(s, Sock::INVALID_SOCKET);
        opened.push_back(s);
        return s;
    }
    // Bound to the any-address on a port the system picks; returns where it really is.
    sockaddr_in Bind(Sock::SOCKET s) {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(Sock::bind(s, &a), 0);
        // Overwrites the address with the real one: port 0 becomes the port picked, and the
        // any-address reads as 127.0.0.1.
        EXPECT_EQ(Sock::getsockname(s, &a), 0);
        return a;
    }
    std::vector<Sock::SOCKET> opened;
};

TEST_F(SockTest, StartUpIsCountedAndRequired) {
    // The fixture's start makes this the second, so the clean-up below leaves the count at 1 and
    // the layer usable.
    ASSERT_EQ(Sock::WSAStartup(0x0202), 0);
    EXPECT_EQ(Sock::WSACleanup(), 0);
    // A refused version does not count, so the single clean-up that follows is enough to reach
    // zero.
    EXPECT_EQ(Sock::WSAStartup(0x0101), Sock::WSAEINVAL);
    EXPECT_EQ(Sock::WSACleanup(), 0);  // the fixture's start
    EXPECT_EQ(Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), Sock::INVALID_SOCKET);
    EXPECT_EQ(Sock::WSAGetLastError(), Sock::WSANOTINITIALISED);
    EXPECT_EQ(Sock::WSACleanup(), Sock::SOCKET_ERROR);
    ASSERT_EQ(Sock::WSAStartup(0x0202), 0);  // for the fixture's clean-up
}

TEST_F(SockTest, AddressesAndTheLastErrorPerThread) {
    EXPECT_EQ(Sock::inet_addr("1.2.3.4"), htonl(0x01020304));
    EXPECT_EQ(Sock::inet_addr("no address"), Sock::INADDR_NONE_WS);
    EXPECT_EQ(Sock::inet_addr(nullptr), Sock::INADDR_NONE_WS);
    const char* here = Sock::inet_ntoa(htonl(0x0A000001));
    std::string there;
    const char* thereBuffer = nullptr;
    std::thread([&] {
        thereBuffer = Sock::inet_ntoa(htonl(0x7F000001));
        // Copied while the thread still runs, because its buffer ends with it. Afterwards only the
        // pointer's value is compared.
        there = thereBuffer;
        EXPECT_EQ(Sock::WSAGetLastError(), 0);
    }).join();
    EXPECT_STREQ(here, "10.0.0.1");
    EXPECT_EQ(there, "127.0.0.1");
    EXPECT_NE(static_cast<const void*>(here), static_cast<const void*>(thereBuffer));

    // a port nobody listens on refuses; the error stays with this thread
    Sock::SOCKET probe = Open(SOCK_STREAM);
    sockaddr_in nobody = Bind(probe);
    // Bound once and closed, the port is known to have been free and now has no listener.
    Sock::closesocket(probe);
    // The next Open may receive the same descriptor number, which TearDown would otherwise close
    // twice.
    opened.clear();
    Sock::SOCKET s = Open(SOCK_STREAM);
    EXPECT_EQ(Sock::connect(s, &nobody), Sock::SOCKET_ERROR);
    EXPECT_EQ(Sock::WSAGetLastError(), Sock::WSAECONNREFUSED);
    int other = -1;
    std::thread([&] { other = Sock::WSAGetLastError(); }).join();
    EXPECT_EQ(other, 0);
}

TEST_F(SockTest, ListeningOnLoopbackReusesThePortAndSurvivesAClosedPeer) {
    Sock::SOCKET listener = Open(SOCK_STREAM);
    sockaddr_in at = Bind(listener);
    EXPECT_EQ(at.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    int reuse = 0, length = sizeof(reuse);
    ASSERT_EQ(Sock::getsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
    EXPECT_NE(reuse, 0);
    // A backlog far above the system's maximum must be accepted, not refused.
    ASSERT_EQ(Sock::listen(listener, 0x7FFFFFFF), 0);

    Sock::SOCKET near = Open(SOCK_STREAM);
    // The system completes the connection into the listener's queue, so one thread can connect
    // first and accept afterwards.
    ASSERT_EQ(Sock::connect(near, &at), 0);
    sockaddr_in peer;
    Sock::SOCKET far = Sock::accept(listener, &peer);
    ASSERT_NE(far, Sock::INVALID_SOCKET);
    Sock::closesocket(far);
    // writing to a closed stream fails with a reset, and no signal ends the process
    int result = 0;
    // The first sends may still succeed, until the peer's reset has come back. Whether the failure
    // is then EPIPE or ECONNRESET, the layer reports the same number.
    for (int i = 0; i < 100 && result != Sock::SOCKET_ERROR; ++i) result = Sock::send(near, "data", 4, 0);
    EXPECT_EQ(result, Sock::SOCKET_ERROR);
    EXPECT_EQ(Sock::WSAGetLastError(), Sock::WSAECONNRESET);
}

TEST_F(SockTest, AnOverlongDatagramIsDroppedWhole) {
    Sock::SOCKET in = Open(SOCK_DGRAM);
    sockaddr_in to = Bind(in);
    Sock::SOCKET out = Open(SOCK_DGRAM);
    // Longer than the 8192-byte buffer below, yet small enough to go as one datagram.
    std::vector<uint8_t> big(9000, 7);
    ASSERT_EQ(Sock::sendto(out, big.data(), int(big.size()), 0, &to), 9000);
    ASSERT_EQ(Sock::sendto(out, "small", 5, 0, &to), 5);
    uint8_t buffer[8192];
    sockaddr_in from;
    EXPECT_EQ(Sock::recvfrom(in, buffer, sizeof(buffer), 0, &from), Sock::SOCKET_ERROR);
    EXPECT_EQ(Sock::WSAGetLastError(), Sock::WSAEMSGSIZE);
    // Getting the small datagram now shows that no remainder of the long one was left in the
    // queue.
    EXPECT_EQ(Sock::recvfrom(in, buffer, sizeof(buffer), 0, &from), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "small");
}

// Readiness is asked by poll: a descriptor beyond the 1,024 that select could watch is served.
TEST_F(SockTest, ReadinessServesHighDescriptors) {
    const int kHigh = 1500;
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Descriptor 1500 needs a limit of at least 1501, as the limit is one above the highest number
    // allowed.
    if (limit.rlim_cur <= rlim_t(kHigh)) {
        if (limit.rlim_max <= rlim_t(kHigh)) GTEST_SKIP() << "descriptor limit too low";
        rlimit raised = limit;
        raised.rlim_cur = kHigh + 1;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    Sock::SOCKET low = Open(SOCK_DGRAM);
    sockaddr_in to = Bind(low);
    // Both numbers now name the same socket, so a datagram sent to low's address makes kHigh
    // readable.
    ASSERT_EQ(dup2(int(low), kHigh), kHigh);
    opened.push_back(Sock::SOCKET(kHigh));
    Sock::SOCKET out = Open(SOCK_DGRAM);

    Sock::SOCKSET set;
    Sock::SockSet_Zero(&set);
    Sock::SockSet_Add(&set, out);
    Sock::SockSet_Add(&set, Sock::SOCKET(kHigh));
    Sock::TIMEVAL now = {0, 0};
    EXPECT_EQ(Sock::select(&set, nullptr, nullptr, &now), 0);
    ASSERT_EQ(Sock::sendto(out, "x", 1, 0, &to), 1);
    // The select that timed out emptied the set, so it has to be filled again.
    Sock::SockSet_Zero(&set);
    Sock::SockSet_Add(&set, out);
    Sock::SockSet_Add(&set, Sock::SOCKET(kHigh));
    Sock::TIMEVAL wait = {5, 0};
    EXPECT_EQ(Sock::select(&set, nullptr, nullptr, &wait), 1);
    EXPECT_TRUE(Sock::SockSet_IsSet(&set, Sock::SOCKET(kHigh)));
    EXPECT_FALSE(Sock::SockSet_IsSet(&set, out));
    setrlimit(RLIMIT_NOFILE, &limit);
}

// A thread left running at exit (a driver's service thread) still waits in select after the
// static objects are destroyed. The child registers its late call first, so it runs last.
void WaitDuringExit() {
    // The result is ignored: what counts is that the call still finds a live layer object this
    // late.
    Sock::TIMEVAL now = {0, 0};
    Sock::select(nullptr, nullptr, nullptr, &now);
    // Ends the child at once with the status the test expects, running no further exit handlers.
    _exit(0);
}

void CallThenExit() {
    std::atexit(WaitDuringExit);
    Sock::SetLayer(nullptr);
    Sock::TIMEVAL now = {0, 0};
    // The first call to reach the real layer creates it, after the handler was registered. Exit
    // work runs in reverse order, so a destructor registered here would run before that handler.
    Sock::select(nullptr, nullptr, nullptr, &now);
    std::exit(0);
}

TEST(SockLayer, TheRealLayerServesCallsWhileTheProgramExits) {
    FreshProcessDeathTests fresh;  // the layer not yet made
    // A crash during exit would end the child by a signal, which does not match an exit with code
    // 0.
    EXPECT_EXIT(CallThenExit(), testing::ExitedWithCode(0), "");
}

}  // namespace sock_test
