/*
 * Drives the measurement as the game's main loop would, but on virtual time: Init, then steps of
 * 10 ms each followed by Update until the state leaves kMeasuring. The servers are simulated, or
 * left empty to force failure. Results are checked through the getters, the captured debug output
 * and the history file. The module keeps its state between tests, so the fixture resets it and
 * deletes the history file before and after each one.
 */
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"

#include <gtest/gtest.h>

#include <string>

#include "port/fs/path.h"
#include "port/sock/simnet.h"
#include "port/win/clock.h"
#include "source/utilities/bandwidth_detect/bandwidthhistory.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"

namespace bandwidthdetect_test {

std::string HistoryPath() { return Fs_MapPath((std::string(GetSaveDataPath()) + "bandwidthhistory.txt").c_str()); }

// One line as the history file stores it: the value, a space, its check value. The check value is
// printed as a signed number, so one of 2147483648 or more appears negative.
std::string Line(int value) { return std::to_string(value) + " " + std::to_string(int32_t(BandwidthHistory::CheckValue(value))) + "\n"; }

class BandwidthDetectTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::SetVirtual(true);
        BandwidthDetect::ResetForTest();
        Fs_MakeDirs(HistoryPath().substr(0, HistoryPath().rfind('/')));
        std::remove(HistoryPath().c_str());
    }
    void TearDown() override {
        Sock::SetLayer(nullptr);
        BandwidthDetect::ResetForTest();
        std::remove(HistoryPath().c_str());
    }
    // Returns nothing because ASSERT_NE can only be used in a void function.
    static void WriteHistory(const std::string& text) {
        FILE* f = std::fopen(HistoryPath().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
};

TEST_F(BandwidthDetectTest, KeepTwoDigits) {
    // 4194303 is 4294967295 >> 10, the largest rate DetectBW can pass in.
    for (auto c : {std::pair{1234, 1200}, {87, 87}, {4194303, 4100000}, {0, 0}, {100, 100}, {999, 990}})
        EXPECT_EQ(BandwidthDetect::KeepTwoDigits(c.first), c.second) << c.first;
}

TEST_F(BandwidthDetectTest, TheHistoryKeepsTheLastFiveValidValues) {
    EXPECT_EQ(BandwidthHistory::CheckValue(100), 1677721600u);
    // Six values are added and five kept, so the oldest, 100, drops out.
    for (int v : {100, 200, 300, 400, 500, 600}) BandwidthHistory::AddValue(v);
    EXPECT_EQ(ReadWholeFile(HistoryPath()), Line(200) + Line(300) + Line(400) + Line(500) + Line(600));

    // A damaged line and a value of 0 are passed over: (120 + 130) / 2 = 125, cut to 120.
    WriteHistory(Line(120) + "500 12345\n" + "0 0\n" + Line(130) + "junk\n");
    EXPECT_EQ(BandwidthHistory::GetHistoricalAverage(), 120);
    // Adding writes back only the lines that passed the check, so the damaged ones disappear from
    // the file.
    BandwidthHistory::AddValue(140);
    EXPECT_EQ(ReadWholeFile(HistoryPath()), Line(120) + Line(130) + Line(140));
}

TEST_F(BandwidthDetectTest, UsableUploadIsTheSmallerOfMeasuredAndHistory) {
    // Each row is measured upload, history average, expected result; 0 stands for "not known".
    for (auto c : {std::tuple{300, 250, 250}, {0, 250, 250}, {300, 0, 300}, {0, 0, 0}, {200, 250, 200}}) {
        BandwidthDetect::SetResultsForTest(std::get<0>(c), std::get<1>(c));
        EXPECT_EQ(BandwidthDetect::GetUsableUpKbps(), std::get<2>(c));
    }
}

TEST_F(BandwidthDetectTest, EmptyServersAreSkippedAndThreeFailuresAreLogged) {
    testing::internal::CaptureStdout();
    // No address has been set since the reset, so all three slots are empty and the thread fails
    // without needing a network.
    BandwidthDetect::Init();
    // The limit of 100 steps, one second of virtual time, makes a measurement that hangs fail the
    // test instead of blocking it.
    for (int i = 0; i < 100 && BandwidthDetect::GetState() == BandwidthDetect::kMeasuring; ++i) {
        Clock::AdvanceNs(10000000ull);
        BandwidthDetect::Update();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(BandwidthDetect::GetState(), BandwidthDetect::kDone);
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // Each search starts behind the last match, so the message must appear three separate
        // times, and the final one after them.
        at = out.find("gethostbyname failed.\n", at);
        ASSERT_NE(at, std::string::npos) << i << out;
        ++at;
    }
    EXPECT_NE(out.find("DetectBW failed multiple times.\n", at), std::string::npos);
    EXPECT_EQ(BandwidthDetect::GetUpKbps(), 0);
    EXPECT_EQ(ReadWholeFile(HistoryPath()), "");  // nothing measured, nothing kept
}

TEST_F(BandwidthDetectTest, AMeasurementOnTheSimulatedNetworkIsKeptInTheHistory) {
    Sock::SimNet net("10.0.3.4", {{"10.0.0.1", 2, true}, {"80.1.1.1", 40, true}, {"90.9.9.9", 60, true}}, 256000);
    Sock::SetLayer(&net);
    // The empty first slot fails, so the result must come from the second server.
    BandwidthDetect::SetPingIp(0, "");
    BandwidthDetect::SetPingIp(1, "90.9.9.9");
    BandwidthDetect::Init();
    BandwidthDetect::Retest();  // while measuring: nothing
    for (int i = 0; i < 2000 && BandwidthDetect::GetState() == BandwidthDetect::kMeasuring; ++i) {
        Clock::AdvanceNs(10000000ull);
        BandwidthDetect::Update();
    }
    ASSERT_EQ(BandwidthDetect::GetState(), BandwidthDetect::kDone);
    const int32_t up = BandwidthDetect::GetUpKbps();
    // The link carries 256000 bits per second. The probe counts slightly more than is really sent,
    // about 259109, which is 253 after the shift and 250 after the cut; the range leaves room for
    // timing.
    EXPECT_GE(up, 200);
    EXPECT_LE(up, 300);
    EXPECT_EQ(up, BandwidthDetect::KeepTwoDigits(up));
    // The history was empty, so exactly one line shows that finishing added the upload once.
    EXPECT_EQ(ReadWholeFile(HistoryPath()), Line(up));
    EXPECT_EQ(net.OpenCount(), 0);
}

TEST_F(BandwidthDetectTest, CloseStopsARunningProbeAndItsSocketsAreClosed) {
    // The server answers after a minute: the probe would wait and retry for long.
    Sock::SimNet net("10.0.3.4", {{"90.9.9.9", 60000, true}}, 256000);
    Sock::SetLayer(&net);
    BandwidthDetect::SetPingIp(0, "90.9.9.9");
    BandwidthDetect::Init();
    // One second in, the probe is still waiting for the 60-second answer, so Close meets a running
    // thread.
    Clock::AdvanceNs(1000000000ull);
    EXPECT_EQ(BandwidthDetect::GetState(), BandwidthDetect::kMeasuring);
    const uint64_t before = Clock::NowNs();
    BandwidthDetect::Close();
    // Measured on the virtual clock: Close may take less than 200 ms, so it cannot have waited for
    // the server's answer.
    EXPECT_LT(Clock::NowNs() - before, 200000000ull);
    EXPECT_EQ(BandwidthDetect::GetState(), BandwidthDetect::kDone);
    // The thread has been joined, so the probe must already have closed its sockets on the
    // cancelled path too.
    EXPECT_EQ(net.OpenCount(), 0);
    EXPECT_EQ(BandwidthDetect::GetUpKbps(), 0);
}

}  // namespace bandwidthdetect_test
