/*
 * Checks the probe in three ways: its arithmetic on fixed numbers, whole probes over a simulated
 * network on a virtual clock, and one probe over real raw sockets when the environment names a
 * server. The simulated tests build a SimNet from a list of hops and a link speed, install it as
 * the socket layer and then call the probe. Results are judged by the returned rates and error
 * code, and also by the text of bandtest.txt, which shows which steps were taken. The log
 * therefore has to be removed before each probe whose lines are searched for.
 */
#include "source/utilities/bandwidth_detect/bandtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/fs/path.h"
#include "port/sock/simnet.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "tests/support/workdir.h"

namespace bandtest_test {

using Sock::SimNet;

// The path is built from the running program's own folder. Cutting after the last backslash keeps
// the separator, so "savedata" can be appended directly.
std::string LogPath() {
    char program[260] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    char* slash = std::strrchr(program, '\\');
    if (slash) slash[1] = 0;
    return Fs_MapPath((std::string(program) + "savedata\\bandtest.txt").c_str());
}

// Each SimNet is a local of its test, so TearDown takes the layer away before another test could
// reach a network that no longer exists.
class BandTestTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::SetVirtual(true);
        std::remove(LogPath().c_str());
        Fs_MakeDirs(LogPath().substr(0, LogPath().rfind('/')));
    }
    void TearDown() override { Sock::SetLayer(nullptr); }
    // Passes 0 as the own address, so the probe has to find it out itself. The burst is 12
    // packets, which the expected rates and log lines below rely on.
    uint32_t Run(SimNet* net, int* error, uint32_t* download, int retries = 0) {
        Sock::SetLayer(net);
        const uint32_t options = BandTest_Options(12, 50, 25);
        return BandTest_Detect(Sock::inet_addr(kServer), 0, 0, retries, error, download, BANDTEST_VERSION, &options);
    }
    static std::string Log() { return ReadWholeFile(LogPath()); }
    static constexpr const char* kServer = "90.9.9.9";
};

// Trimming drops the quickest and the slowest time: the eight add up to 131, less 10 and 50 is 71,
// and 71 / 6 = 11.8333. With no times at all the quickest is 1000000, a value no real ping would
// beat.
TEST(BandTestMath, PingAveragesChecksumsAndTheUploadFormula) {
    const uint32_t times[] = {10, 12, 11, 50, 13, 12, 11, 12};
    EXPECT_NEAR(Average_Ping(8, times, true), 11.8333, 0.001);
    EXPECT_EQ(Quickest_Ping(0, times), 1000000.0);
    EXPECT_EQ(Quickest_Ping(8, times), 10.0);
    // The words add up to 0x2DDF0; folding the carry gives 0xDDF0 + 2 = 0xDDF2, whose complement
    // is 0x220D.
    const uint8_t words[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(BandTest_Checksum(words, 8), 0x220D);
    // An odd last byte counts as the high half of a word, so 0x03 is added as 0x0300.
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(BandTest_Checksum(odd, 3), uint16_t(~(0x0102 + 0x0300)));
    // 12 packets of 500 bytes are 48000 bits; over 1000 - 40 = 960 ms that is 50000 bits per
    // second. In the next line the ping exceeds the total, so no time is left to divide by.
    EXPECT_EQ(BandTest_UploadFromTimes(12, 1000, 40.0), 50000u);
    EXPECT_EQ(BandTest_UploadFromTimes(12, 40, 40.4), 4294967295u);
}

TEST_F(BandTestTest, TheRouterIsTheFirstHopBeyondOurNetworkThatAnswers) {
    const struct {
        const char* what;
        std::vector<SimNet::HOP> hops;
        int routerTtl;  // the burst's time-to-live: the router's hop number plus 1
    } cases[] = {
        {"three hops: from hop 0, our /16 skipped",
         {{"10.0.0.1", 2, true}, {"80.1.1.1", 30, true}, {kServer, 60, true}},
         3},
        {"four hops: from hop 2",
         {{"10.0.0.1", 2, true}, {"80.1.1.1", 20, true}, {"81.1.1.1", 30, true}, {kServer, 60, true}},
         4},
        {"a silent hop is passed over",
         {{"10.0.0.1", 2, true}, {"80.1.1.1", 20, true}, {"81.1.1.1", 30, false}, {"10.0.9.9", 35, true},
          {"82.1.1.1", 40, true}, {kServer, 60, true}},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(LogPath().c_str());
        SimNet net("10.0.3.4", c.hops, 512000);
        // Starts at a value that is no result code, so BANDTEST_OK must really have been written
        // by the probe.
        int error = -1;
        uint32_t download = 0;
        EXPECT_GT(Run(&net, &error, &download), 0u);
        EXPECT_EQ(error, BANDTEST_OK);
        const std::string log = Log();
        EXPECT_NE(log.find("BandTest: Detected my IP as 10.0.3.4\r\n"), std::string::npos);
        // Both lines are searched for as one string: the time-to-live must be the one set directly
        // before the burst, not one logged at another step.
        EXPECT_NE(log.find("BandTest: About to call setsockopt with IP_TTL = " + std::to_string(c.routerTtl) +
                           "\r\nBandTest: Sending 12 500 byte UDP packets\r\n"),
                  std::string::npos)
            << log;
    }
}

TEST_F(BandTestTest, UploadAndDownloadFromTheBurstAndTheLargePings) {
    SimNet net("10.0.3.4", {{"10.0.0.1", 2, true}, {"80.1.1.1", 40, true}, {kServer, 60, true}}, 256000);
    int error = -1;
    uint32_t download = 0;
    // The link needs 12 * 494 * 8 / 256000 s = 185.25 ms for the burst. The probe counts 48000
    // bits over that time, so about 259109 is expected, slightly above the link's real rate.
    const uint32_t upload = Run(&net, &error, &download);
    EXPECT_EQ(error, BANDTEST_OK);
    // 12 packets of 494 bytes at 256 kbit/s, counted as 500 bytes each
    EXPECT_NEAR(double(upload), 12 * 500 * 8 * 1000 / (12 * 494 * 8 * 1000.0 / 256000), 8000.0);
    EXPECT_GE(download, upload);
    const std::string log = Log();
    EXPECT_NE(log.find("BandTest: Detecting downstream bandwidth - method 2\r\n"), std::string::npos);
    EXPECT_EQ(log.find("\n\n"), std::string::npos);

    // Beyond 575,999 bits per second the download is not measured: it is reported as the upload.
    std::remove(LogPath().c_str());
    // At this speed the burst takes about 12 ms, still long enough to give a rate rather than the
    // "too fast" value.
    SimNet fast("10.0.3.4", {{"10.0.0.1", 2, true}, {"80.1.1.1", 40, true}, {kServer, 60, true}}, 4000000);
    const uint32_t fastUpload = Run(&fast, &error, &download);
    EXPECT_GT(fastUpload, 575999u);
    EXPECT_EQ(download, fastUpload);
    EXPECT_EQ(Log().find("method 2"), std::string::npos);
}

TEST_F(BandTestTest, FailuresGiveTheirCodesAndOnlyLaterStepsAreRetried) {
    SimNet refused("10.0.3.4", {{kServer, 60, true}}, 256000);
    refused.refuseRaw = true;
    int error = 0;
    uint32_t download = 0;
    // Two retries are allowed, yet a refused raw socket must end the probe at once, without a
    // "Retry" line.
    EXPECT_EQ(Run(&refused, &error, &download, 2), 0u);
    EXPECT_EQ(error, BANDTEST_ERR_ACCESS);
    EXPECT_EQ(refused.rawSockets, 0);
    EXPECT_EQ(Log().find("Retry"), std::string::npos);

    // Only our own network on the way: no router to measure, tried again.
    std::remove(LogPath().c_str());
    // The server itself is inside 10.0.x.x, so no hop can count as external. Run always aims at
    // kServer, which is why the probe is called directly here.
    SimNet local("10.0.3.4", {{"10.0.0.1", 2, true}, {"10.0.0.2", 3, true}}, 256000);
    const uint32_t options = BandTest_Options(12, 50, 25);
    Sock::SetLayer(&local);
    EXPECT_EQ(BandTest_Detect(Sock::inet_addr("10.0.0.2"), 0, 0, 1, &error, &download, BANDTEST_VERSION, &options),
              0u);
    EXPECT_EQ(error, BANDTEST_ERR_NOROUTE);
    EXPECT_NE(Log().find("BandTest: Failed to find external router\r\nBandTest: Retry 1\r\n"), std::string::npos);

    // 256 is not BANDTEST_VERSION (257), so the call is turned down with its own code.
    EXPECT_EQ(BandTest_Detect(1, 0, 0, 0, &error, &download, 256, nullptr), 0u);
    EXPECT_EQ(error, BANDTEST_ERR_VERSION);
}

TEST_F(BandTestTest, ShortAndTruncatedResponsesAreRejected) {
    SimNet net("10.0.3.4", {{kServer, 60, true}}, 256000);
    Sock::SetLayer(&net);
    Sock::WSAStartup(0x0202);
    Sock::SOCKET s = Sock::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    uint32_t sequence = 0, responder = 0, own = 0;
    EXPECT_FALSE(Get_Ping_Response(s, &sequence, &responder, 0, &own));  // nothing waiting: no wait

    // An IP header, then an ICMP message of the given type, the whole cut to length bytes.
    auto packet = [](int ihl, uint8_t type, size_t length) {
        // The buffer is at least 80 bytes while it is filled, because the type byte may lie at
        // offset 60, beyond the requested length. The cut comes last.
        std::vector<uint8_t> b(std::max<size_t>(length, 80), 0);
        // The high half is IP version 4, the low half the header length in 32-bit words: 5 means
        // 20 bytes, 15 means 60. Byte 9 is the protocol, where 1 is ICMP.
        b[0] = uint8_t(0x40 | ihl);
        b[9] = 1;
        b[size_t(ihl * 4)] = type;
        b.resize(length);
        return b;
    };
    // Each length falls just short of a different need. 27 is one less than a 20-byte IP header
    // plus 8 bytes of ICMP; 64 leaves only 4 bytes after a 60-byte header; 40 leaves 12 bytes for
    // a quoted IP header of at least 20.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"shorter than 28 bytes", packet(5, 0, 27), "packet header too small"},
        {"shorter than its header says", packet(15, 0, 64), "packet header reported size too big"},
        {"a time-exceeded message without the quoted header", packet(5, 11, 40), "packet header reported size too big"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(LogPath().c_str());
        net.Inject("80.1.1.1", c.bytes);
        // False alone would not tell which check refused the packet, so the logged reason is
        // compared as well.
        EXPECT_FALSE(Get_Ping_Response(s, &sequence, &responder, Sock::inet_addr(kServer), &own));
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
    Sock::closesocket(s);
    Sock::WSACleanup();
}

// The probe over real raw sockets, on the chain of network namespaces that
// tools/racedemo/bandchain.sh builds and names the server of: the player at 10.1.0.2/16, a
// router inside that /16, one outside it, then the server. Real routers answer in real time,
// so the clock is the real one. Skipped anywhere else.
TEST(BandTestChain, FindsTheRouterBeyondOurNetworkAndMeasures) {
    const char* server = std::getenv("TZ2_BANDTEST_SERVER");
    if (!server) GTEST_SKIP() << "runs on the namespace chain of the band_chain test";
    // The fixture's tests switch the process to virtual time, and this test does not use the
    // fixture, so it sets the clock and clears the log itself.
    Clock::SetVirtual(false);
    std::remove(LogPath().c_str());
    Fs_MakeDirs(LogPath().substr(0, LogPath().rfind('/')));
    int error = -1;
    uint32_t download = 0;
    const uint32_t upload =
        BandTest_Detect(Sock::inet_addr(server), 0, 0, 1, &error, &download, BANDTEST_VERSION, nullptr);
    const std::string log = ReadWholeFile(LogPath());
    EXPECT_EQ(error, BANDTEST_OK) << log;
    EXPECT_GT(upload, 0u) << log;
    EXPECT_GE(download, upload) << log;
    // The router inside our /16 (hop 0) is passed over: the burst's time-to-live is router B's
    // hop number (2) plus 1.
    for (const char* line : {"Detected my IP as 10.1.0.2", "   00 : 10.1.0.1", "   01 : 10.2.0.2", "   02 : 10.3.0.2",
                             "About to call setsockopt with IP_TTL = 3", "Average ping time to external router"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace bandtest_test
