/*
 * Runs the benchmark against a real file in a temporary track folder, with a car whose position
 * the tests set and read directly through its physics body. Each test selects recording or
 * playback by argument flags, calls Bench_Update once per simulated step and then checks the file,
 * the car and the printed text. Standard output is captured for the whole test, and Said cuts it
 * into the pieces that are compared.
 */
#include "source/utilities/render_util/bench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/trackmanager.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/renderobjects.h"
#include "tools/datakit/lib/trackfiles.h"

namespace bench_test {

// The systems started over a folder of demo tracks, track 0 current, a human car of our own.
class BenchTest : public filetestkit::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    BenchTest() { folder = "benchtest"; }
    void SetUp() override {
        FileSystemTest::SetUp();
        ArgManager::Clear();
        Fs_MakeDirs(Host("TRACKS/track00/level00"));
        Write("TRACKS/Tracks.ini", datakit::IniText(datakit::TracksIni(datakit::DemoTracks())));
        ClearInitError();
        InstallTestKit_WriteRecord();
        // Answers message boxes at once, so that a failed assertion cannot halt the run waiting
        // for a user.
        Win_SetMessageBoxHook([](const MsgBoxInfo&) { return IDIGNORE; });
        testing::internal::CaptureStdout();
        SystemManager_Create();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[2], PathSystem::kPathSize, "TRACKS\\");
        trackManager()->SetCurrentTrack(0);
        // Throws away what start-up printed, so that later checks see the benchmark's output
        // alone.
        Said();
        car.m_body = Newton_Alloc();
        Car_SetHumanCarObj(0, &car);
        // The benchmark's counters are globals and would otherwise carry over from the test
        // before.
        Bench_Reset();
    }
    void TearDown() override {
        Bench_Reset();
        // The global human car slot points into this fixture, so it is emptied before the fixture
        // goes away.
        Car_SetHumanCarObj(0, nullptr);
        Newton_Free(car.m_body);
        car.m_body = nullptr;
        SystemManager_Shutdown();
        // Closes the capture that SetUp or the last Said left open; googletest allows one standard
        // output capture at a time.
        testing::internal::GetCapturedStdout();
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        FileSystemTest::TearDown();
    }
    // What was printed since the last look.
    static std::string Said() {
        const std::string s = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return s;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string BenchFile() const { return Host("TRACKS/track00/level00/Bench.bin"); }
    Car_tObj car;
};

TEST_F(BenchTest, RecordingWritesTheMinuteOnceAndPlayingMovesTheCarAlongIt) {
    ArgManager::SetFlag(ARG_RECORDBENCH, 1);
    // Call 3600 stores the last position and writes the file; the three calls after it each print
    // "bench done".
    for (uint32_t i = 0; i < kBenchRecords + 3; ++i) {
        car.m_body->position[0] = float(i);
        car.m_body->position[2] = -2.0f * float(i);
        Bench_Update(0);
    }
    EXPECT_EQ(Count(Said(), "bench done\n"), 3u);
    FILE* f = std::fopen(BenchFile().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One float more than the file should hold, so a file that is too long shows up as a larger
    // read count.
    std::vector<float> path(kBenchRecords * 3 + 1);
    EXPECT_EQ(std::fread(path.data(), 4, path.size(), f), size_t(kBenchRecords * 3));
    std::fclose(f);
    // Record 10 starts at float 30; its x is 10 and its z is -2 * 10 = -20.
    EXPECT_EQ(path[3 * 10], 10.0f);
    EXPECT_EQ(path[3 * 10 + 2], -20.0f);

    // Played back with a frame every other step: 1800 frames over the minute, 30 a second.
    ArgManager::Clear();
    ArgManager::SetFlag(ARG_DOBENCH, 1);
    Bench_Reset();
    for (uint32_t i = 0; i < kBenchRecords; ++i) {
        Bench_Update(int(i % 2));
        // Call i plays record i, so after call 99 the car stands at x 99 and z -198.
        if (i == 99) {
            EXPECT_EQ(car.m_body->position[0], 99.0f);
            EXPECT_EQ(car.m_body->position[2], -198.0f);
        }
    }
    EXPECT_EQ(Said(), "");
    // The path is used up, so both calls print the result, and the one with step index 0 adds no
    // frame.
    Bench_Update(0);
    Bench_Update(1);
    EXPECT_EQ(Count(Said(), "frames 1800 frames per second: 30.000000\n"), 2u);
}

TEST_F(BenchTest, AMissingOrShortPathPlaysNothingAndBothOptionsWorkTogether) {
    ArgManager::SetFlag(ARG_DOBENCH, 1);
    car.m_body->position[0] = 5.0f;
    // Runs past the path's length to show that without a loaded path the result is never printed
    // either.
    for (int i = 0; i < int(kBenchRecords) + 10; ++i) Bench_Update(0);
    EXPECT_EQ(car.m_body->position[0], 5.0f);
    EXPECT_EQ(Said(), "");

    // One record short of the full length, which the loader must refuse as a whole instead of
    // playing the part it has.
    const datakit::Bytes shortPath = datakit::BenchPath({{1, 2, 3}}, kBenchRecords - 1);
    Write("TRACKS/track00/level00/Bench.bin", std::string(shortPath.begin(), shortPath.end()));
    Bench_Reset();
    for (int i = 0; i < 10; ++i) Bench_Update(0);
    EXPECT_EQ(car.m_body->position[0], 5.0f);

    // Both: the recording fills its minute while the (missing) path is tried once.
    std::remove(BenchFile().c_str());
    ArgManager::SetFlag(ARG_RECORDBENCH, 1);
    Bench_Reset();
    // 3600 calls fill and write the recording, and the one extra call prints the single "bench
    // done".
    for (uint32_t i = 0; i <= kBenchRecords; ++i) Bench_Update(0);
    EXPECT_EQ(Count(Said(), "bench done\n"), 1u);
    FILE* f = std::fopen(BenchFile().c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

}  // namespace bench_test
