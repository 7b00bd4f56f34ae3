/*
 * Runs the kit's host, browser, master and version check against each other over loopback sockets,
 * with a virtual clock that moves only when a test advances it. The fixture can host a game with
 * fixed replies and make a server list whose callbacks are recorded in heard. Run steps the ends
 * in a fixed order, so an answer sent by one can be read by the next within the same frame. Tests
 * that need a hostile or silent partner use a bare UDP peer instead. After each test the start-up
 * balance must be zero, which catches a socket left open.
 */
#include "port/online/online.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/online/onlinetestkit_test.h"
#include "port/win/clock.h"

namespace online_test {

using onlinetest::UdpPeer;

// An ASSERT leaves the function it stands in, so this has to return void. The reply callbacks are
// owed room for a whole reply of 1400 bytes.
void Fill(char* out, int maxlen, const char* text) {
    ASSERT_GE(maxlen, 1400);
    std::snprintf(out, size_t(maxlen), "%s", text);
}
void Basic(char* out, int maxlen, void*) { Fill(out, maxlen, "\\gamename\\krv6\\gamever\\240"); }
void Info(char* out, int maxlen, void*) { Fill(out, maxlen, "\\hostname\\Arcade\\hostport\\8511\\numplayers\\2"); }
void Rules(char* out, int maxlen, void*) { Fill(out, maxlen, "\\res\\6\\dir\\2"); }
void Players(char* out, int maxlen, void*) { Fill(out, maxlen, ""); }

struct HEARD {
    int message;
    std::string address;
    int port;
    std::string hostname;
};

// Copies the server's values at once, since a handle is no longer valid after its list is cleared.
// A state change is recorded without touching the server argument.
void Record(Online::ServerList*, int message, void* instance, Online::Server* server) {
    auto* heard = static_cast<std::vector<HEARD>*>(instance);
    if (message == Online::LIST_SERVERREPLIED)
        heard->push_back({message, Online::Server_Address(server), Online::Server_QueryPort(server),
                          Online::Server_String(server, "hostname", "")});
    else
        heard->push_back({message, "", 0, ""});
}

class OnlineKitTest : public testing::Test {
protected:
    // Clock and loopback limit come first, so nothing in a test can depend on real time or reach
    // the network.
    void SetUp() override {
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        onlinetest::ClearSettings();
        onlinetest::SetSetting("LanTarget", "127.0.0.1");
        base = onlinetest::PickBasePort();
    }
    // Host and list are closed before the balance is read. A Master made inside a test body is
    // gone by then, so its socket does not count either.
    void TearDown() override {
        Online::Report_Shutdown();
        Online::Report_SetMasterName("");
        if (list) Online::List_Free(list);
        Sock::SetLayer(nullptr);
        onlinetest::ClearSettings();
        EXPECT_EQ(Online::StartupBalance(), 0);
        Sock::SetLoopbackOnly(false);
    }
    void Host(const char* key = "abcdef") {
        ASSERT_EQ(Online::Report_Start(nullptr, base, "krv6", key, Basic, Info, Rules, Players, nullptr), 0);
    }
    // The recorder gets heard as its instance, so one vector collects the callbacks of all the
    // lists a test makes this way.
    void MakeList(const char* key = "abcdef") {
        list = Online::List_Create("krv6", "krv6", key, 10, Record, 1, &heard);
        ASSERT_NE(list, nullptr);
    }
    // A few frames of both ends, 50 ms apart.
    void Run(int frames, bool master = false) {
        for (int i = 0; i < frames; ++i) {
            Online::Report_Process(master);
            if (service) service->Process();
            Online::List_Think(list);
            Clock::AdvanceNs(50000000ull);
        }
    }
    int Count(int message) {
        int n = 0;
        for (const HEARD& h : heard) n += h.message == message;
        return n;
    }

    uint16_t base = 0;
    // Freed by TearDown when not null, so a test that frees it early has to replace or clear it.
    Online::ServerList* list = nullptr;
    // Borrowed from the test body and used only by Run.
    Online::Master* service = nullptr;
    std::vector<HEARD> heard;
};

TEST_F(OnlineKitTest, OnlyWellFormedQueriesAreAnsweredAndNeverMuchLargerThanTheQuery) {
    Host();
    const int port = Online::Report_Port();
    ASSERT_GE(port, base);
    ASSERT_LT(port, base + 10);
    UdpPeer asker;
    // The word takes 8 bytes and zeros fill up to 360, so the reply may reach four times that,
    // 1440, which covers the limit of 1400.
    const std::string status = std::string("\\status\\") + std::string(Online::kQuerySize - 8, '\0');
    const struct {
        std::string query;
        std::string reply;  // empty: none
    } cases[] = {
        {status, "\\gamename\\krv6\\gamever\\240\\hostname\\Arcade\\hostport\\8511\\numplayers\\2\\res\\6\\dir\\2"},
        {std::string("\\rules\\\\basic\\") + std::string(40, '\0'), "\\gamename\\krv6\\gamever\\240\\res\\6\\dir\\2"},
        {"\\basic\\", "\\gamename\\krv6\\gamever\\240"},  // 7 bytes ask for 25: within four times
        {"\\info\\", ""},                                 // 6 bytes may not fetch 41
        {"\\status\\x", ""},
        {"\\secure\\abc", ""},
        {"hello", ""},
        {std::string(300, 'a'), ""},
    };
    // The second case asks for rules before basic and still gets basic first: the reply's order is
    // fixed, not the query's. A failure prints a query only up to its first zero byte.
    for (const auto& c : cases) {
        asker.SendTo(uint16_t(port), c.query);
        Online::Report_Process(false);
        std::string reply;
        const bool got = asker.Receive(&reply);
        EXPECT_EQ(got, !c.reply.empty()) << c.query.c_str();
        EXPECT_EQ(reply, c.reply) << c.query.c_str();
    }
}

TEST_F(OnlineKitTest, AHostTakesTheNextFreePortAndLogsIt) {
    std::vector<std::string> lines;
    // A lambda can become a plain function pointer only without captures, so it reaches the local
    // vector through a static pointer.
    static std::vector<std::string>* sink;
    sink = &lines;
    Online::SetLogger([](const char* text) { sink->push_back(text); });
    // Holds the base port, so the host must settle on the next one.
    UdpPeer squatter(base);
    ASSERT_TRUE(squatter.Bound());
    Host();
    EXPECT_EQ(Online::Report_Port(), base + 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Online: answering queries on UDP port " + std::to_string(base + 1) + "\n");
    // The logger writes into a local vector and has to be gone before that vector is.
    Online::SetLogger(nullptr);
}

TEST_F(OnlineKitTest, ALanPassFindsTheHostAndEndsWithAStateChange) {
    Host();
    MakeList();
    // The range has 11 ports, of which the host answers on one.
    ASSERT_EQ(Online::List_UpdateLan(list, 1, base, base + 10, 1), 0);
    EXPECT_EQ(Online::List_State(list), Online::LIST_QUERYING);
    EXPECT_EQ(Online::List_UpdateLan(list, 1, base, base + 10, 1), Online::LIST_ERR_BUSY);
    // Twelve frames are 600 ms of virtual time, in which the silent ports must have been given up.
    Run(12);
    EXPECT_EQ(Online::List_State(list), Online::LIST_IDLE);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, Online::LIST_SERVERREPLIED);
    EXPECT_EQ(heard[0].address, "127.0.0.1");
    EXPECT_EQ(heard[0].port, Online::Report_Port());
    EXPECT_EQ(heard[0].hostname, "Arcade");
    EXPECT_EQ(heard[1].message, Online::LIST_STATECHANGED);

    // A single-server query of the same host updates the same server.
    ASSERT_EQ(Online::List_UpdateServer(list, "127.0.0.1", Online::Report_Port(), 1, 5), 0);
    Run(2);
    // Two in all, one from the LAN pass and one from this query; the state changes add up
    // likewise.
    EXPECT_EQ(Count(Online::LIST_SERVERREPLIED), 2);
    EXPECT_EQ(Count(Online::LIST_STATECHANGED), 2);
}

TEST_F(OnlineKitTest, ATooLongReplyIsDroppedAndAHaltReportsAtTheNextThink) {
    UdpPeer hostile(base);
    MakeList();
    ASSERT_EQ(Online::List_UpdateServer(list, "127.0.0.1", base, 1, 5), 0);
    // Over 2000 bytes, beyond the 1400 a reply may have.
    EXPECT_EQ(hostile.Answer("\\hostname\\" + std::string(2000, 'x')), 1);
    Run(1);
    EXPECT_EQ(Count(Online::LIST_SERVERREPLIED), 0);
    // The dropped reply does not end the query: the list goes on waiting for a proper one.
    EXPECT_EQ(Online::List_State(list), Online::LIST_QUERYING);
    Online::List_Halt(list);
    EXPECT_EQ(Online::List_State(list), Online::LIST_IDLE);
    EXPECT_TRUE(heard.empty());  // the state change comes with the next think, not inside the halt
    EXPECT_EQ(hostile.Answer("\\hostname\\late"), 0);
    Run(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, Online::LIST_STATECHANGED);
}

TEST_F(OnlineKitTest, ValuesByKeyWithTheirDefaultsAndThePing) {
    UdpPeer host(base);
    static struct {
        int numplayers, bad, missing, ping;
        std::string empty, odd, fallback;
    } seen;
    // The static object outlives the test, so values of an earlier run are wiped.
    seen = {};
    list = Online::List_Create("krv6", "krv6", "k", 5,
                               [](Online::ServerList*, int m, void*, Online::Server* s) {
                                   if (m != Online::LIST_SERVERREPLIED) return;
                                   seen.numplayers = Online::Server_Int(s, "numplayers", -1);
                                   seen.bad = Online::Server_Int(s, "bad", -1);
                                   seen.missing = Online::Server_Int(s, "missing", -7);
                                   seen.empty = Online::Server_String(s, "empty", "?");
                                   seen.odd = Online::Server_String(s, "odd", "none");
                                   seen.fallback = Online::Server_String(s, "nokey", "");
                                   seen.ping = Online::Server_Ping(s);
                               },
                               1, nullptr);
    ASSERT_EQ(Online::List_UpdateServer(list, "127.0.0.1", base, 1, 5), 0);
    // The query left inside List_UpdateServer, so the 30 ms added here lie between query and reply
    // and are the ping expected below.
    Clock::AdvanceNs(30000000ull);
    // Holds a number, a text that is no number ("x1"), an empty value, and a last key with nothing
    // after it.
    EXPECT_EQ(host.Answer("\\hostname\\A\\numplayers\\3\\bad\\x1\\empty\\\\odd"), 1);
    Online::List_Think(list);
    EXPECT_EQ(seen.numplayers, 3);
    EXPECT_EQ(seen.bad, -1);
    EXPECT_EQ(seen.missing, -7);
    EXPECT_EQ(seen.empty, "");
    EXPECT_EQ(seen.odd, "none");  // a key without a value is no pair
    EXPECT_EQ(seen.fallback, "");
    EXPECT_EQ(seen.ping, 30);
}

TEST_F(OnlineKitTest, InternetListsComeFromTheMasterForTheRightKeyOnly) {
    Online::Master master;
    master.AddGame("krv6", "abcdef");
    ASSERT_TRUE(master.Start(0));
    service = &master;
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    // The port is known only after Start(0), so the setting is written afterwards.
    onlinetest::SetSetting("ServicePort", std::to_string(master.Port()));
    Host();
    MakeList();
    // One frame is enough: the host reports first and the master reads the report right after.
    Run(1, true);
    EXPECT_EQ(master.ServerCount("krv6"), 1);
    ASSERT_EQ(Online::List_UpdateInternet(list, 1, 0, 1), 0);
    EXPECT_EQ(Online::List_State(list), Online::LIST_LISTING);
    Run(4, true);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].port, Online::Report_Port());
    EXPECT_EQ(heard[0].hostname, "Arcade");
    EXPECT_EQ(heard[1].message, Online::LIST_STATECHANGED);

    // A list asked with another key gets no answer and ends empty.
    Online::List_Free(list);
    // Events of the first list would otherwise be counted for the second.
    heard.clear();
    MakeList("wrong!");
    ASSERT_EQ(Online::List_UpdateInternet(list, 1, 0, 1), 0);
    // No answer will come, so the list has to run out of time: 50 frames are 2.5 s.
    Run(50, true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, Online::LIST_STATECHANGED);

    // A game that leaves is no longer listed.
    Online::Report_Exiting();
    // The farewell is sent at once, without another Report_Process.
    master.Process();
    EXPECT_EQ(master.ServerCount("krv6"), 0);
}

TEST_F(OnlineKitTest, WithoutServiceOrKeyNothingLeavesTheMachine) {
    onlinetest::CountingLayer layer;
    Sock::SetLayer(&layer);
    MakeList();
    EXPECT_EQ(Online::List_UpdateInternet(list, 1, 0, 1), Online::LIST_ERR_NOSERVICE);
    Online::List_Free(list);
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    // The port only has to be set; the missing key stops the list before anything is sent to it.
    onlinetest::SetSetting("ServicePort", "9");
    MakeList("");
    EXPECT_EQ(Online::List_UpdateInternet(list, 1, 0, 1), Online::LIST_ERR_NOKEY);
    EXPECT_EQ(Online::List_State(list), Online::LIST_IDLE);
    // Hosting itself works without a key, but the processing below must send no report to the
    // master.
    Host("");
    Run(3, true);
    EXPECT_EQ(layer.sends, 0);
    EXPECT_TRUE(heard.empty());
    // The sockets were made on this test's layer: they close on it before it goes.
    Online::Report_Shutdown();
    Online::List_Free(list);
    // Already freed, so TearDown must not free it again.
    list = nullptr;
    Sock::SetLayer(nullptr);
}

// A version check's answer tells the player to fetch a patch: only the service's own counts,
// however many others come first.
TEST_F(OnlineKitTest, OnlyTheServiceAnswersAVersionCheck) {
    UdpPeer service;
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    onlinetest::SetSetting("ServicePort", std::to_string(service.Port()));
    onlinetest::SetSetting("ProductId", "krv6");
    static std::vector<std::string> answers;
    answers.clear();
    ASSERT_TRUE(Online::Http_CheckVersion(
        "1.0",
        [](bool available, bool, const char* name, int, const char*, void*) {
            answers.push_back(std::string(available ? "patch " : "none ") + name);
        },
        nullptr));
    std::string request;
    sockaddr_in asker = {};
    // The request's source port is where the check waits, so both the service and the stranger can
    // aim at it.
    ASSERT_TRUE(service.Receive(&request, &asker));
    UdpPeer stranger;
    for (int i = 0; i < 20; ++i) stranger.SendTo(ntohs(asker.sin_port), "\\patch\\1\\name\\evil\\url\\http://x");
    // At 8 datagrams a think the 20 forged ones are used up in the third, so nothing stands before
    // the real answer.
    for (int i = 0; i < 4; ++i) Online::Http_Think();
    EXPECT_TRUE(answers.empty());
    service.SendTo(ntohs(asker.sin_port), "\\patch\\0\\name\\current");
    for (int i = 0; i < 4 && answers.empty(); ++i) Online::Http_Think();
    EXPECT_EQ(answers, std::vector<std::string>{"none current"});
}

// A reply is larger than its query: one source gets a few answers a second, whatever it sends.
TEST_F(OnlineKitTest, OneSourceGetsAFewAnswersASecond) {
    Host();
    UdpPeer asker;
    // The clock stands still, so all 30 fall within the same second and 10 of them are answered.
    for (int i = 0; i < 30; ++i) asker.SendTo(uint16_t(Online::Report_Port()), "\\basic\\");
    Online::Report_Process(false);
    std::string reply;
    int answered = 0;
    while (asker.Receive(&reply)) ++answered;
    EXPECT_EQ(answered, 10);
    // Still the same virtual second, so the spent allowance gives nothing more.
    asker.SendTo(uint16_t(Online::Report_Port()), "\\basic\\");
    Online::Report_Process(false);
    EXPECT_FALSE(asker.Receive(&reply));
    // A game hosted again keeps no tally of the last one's port.
    Host();
    asker.SendTo(uint16_t(Online::Report_Port()), "\\basic\\");
    Online::Report_Process(false);
    EXPECT_TRUE(asker.Receive(&reply));
    // A whole second on, the source is answered as well.
    Clock::AdvanceNs(1000000000ull);
    asker.SendTo(uint16_t(Online::Report_Port()), "\\basic\\");
    Online::Report_Process(false);
    EXPECT_TRUE(asker.Receive(&reply));
}

// A flood must not hold the game's thread: the version check, the hosted game's query port and
// the server browser each read a bounded number of waiting datagrams a think, the rest later.
TEST_F(OnlineKitTest, EachReaderTakesABoundedNumberOfDatagramsAThink) {
    onlinetest::CountingLayer layer;
    const int kFlood = 100;
    // The datagrams waiting on the reader's socket at each of two thinks.
    auto readsOverTwoThinks = [&](const std::function<void()>& think) {
        std::vector<int> reads;
        for (int i = 0; i < 2; ++i) {
            layer.reads = 0;
            // The counting layer is in place only during the think, so the traffic of the test's
            // own peers is not counted.
            Sock::SetLayer(&layer);
            think();
            Sock::SetLayer(nullptr);
            reads.push_back(layer.reads);
        }
        return reads;
    };
    UdpPeer flooder;

    UdpPeer checkService;
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    onlinetest::SetSetting("ServicePort", std::to_string(checkService.Port()));
    onlinetest::SetSetting("ProductId", "krv6");
    ASSERT_TRUE(Online::Http_CheckVersion("1.0", [](bool, bool, const char*, int, const char*, void*) {}, nullptr));
    std::string request;
    sockaddr_in asker = {};
    ASSERT_TRUE(checkService.Receive(&request, &asker));
    // Twelve is more than one think's 8 and less than two thinks' 16, so the second count shows
    // the rest being taken.
    for (int i = 0; i < 12; ++i) flooder.SendTo(ntohs(asker.sin_port), "\\patch\\1");
    // The second count is 4, not 5, so the final look at an empty queue does not add to it. The
    // parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(readsOverTwoThinks(Online::Http_Think), (std::vector<int>{8, 4}));
    checkService.SendTo(ntohs(asker.sin_port), "\\patch\\0");
    Online::Http_Think();  // the answer closes the check's socket

    Host();
    for (int i = 0; i < kFlood; ++i) flooder.SendTo(uint16_t(Online::Report_Port()), "\\basic\\");
    // All 100 are read, 64 and then 36, though far fewer are answered: the bound is on reading,
    // not on replies.
    EXPECT_EQ(readsOverTwoThinks([] { Online::Report_Process(false); }), (std::vector<int>{64, kFlood - 64}));

    UdpPeer host;
    MakeList();
    ASSERT_EQ(Online::List_UpdateServer(list, "127.0.0.1", host.Port(), 1, 5), 0);
    std::string query;
    sockaddr_in browser = {};
    ASSERT_TRUE(host.Receive(&query, &browser));
    // None of these comes from the queried server, and they use up the browser's reads all the
    // same.
    for (int i = 0; i < kFlood; ++i) flooder.SendTo(ntohs(browser.sin_port), "\\hostname\\x");
    EXPECT_EQ(readsOverTwoThinks([this] { Online::List_Think(list); }), (std::vector<int>{64, kFlood - 64}));
}

}  // namespace online_test
