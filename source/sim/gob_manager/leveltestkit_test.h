// Shared by the level tests: the file system in a fresh folder with the install record, the
// systems running, track 0 current with its level folders under "TRACKS\", asserts answered
// Ignore and collected, and the debug log captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/gobsection.h"
#include "tools/datakit/lib/levelsection.h"
#include "tools/datakit/lib/trackfiles.h"
#include "vexl/testenv_test.h"

namespace leveltest {

class LevelTest : public filetestkit::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    LevelTest() { folder = "leveltest"; }
    void SetUp() override {
        FileSystemTest::SetUp();
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        vexltest::RecordProcessorClock();  // the platform start makes the graphics device
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        testing::internal::CaptureStdout();
        WriteTracks(datakit::DemoTracks());
        SystemManager_Create();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[2], PathSystem::kPathSize, "TRACKS\\");
        trackManager()->SetCurrentTrack(0);
        IniCache_Flush();
        boxes.clear();
    }
    void TearDown() override {
        IniCache_Flush();
        SystemManager_Shutdown();
        testing::internal::GetCapturedStdout();
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        FileSystemTest::TearDown();
    }
    // The debug log so far; capturing goes on.
    std::string Log() {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }
    // The table of tracks, read when the systems start.
    void WriteTracks(const std::vector<datakit::TrackRecord>& tracks) {
        Fs_MakeDirs(Host("TRACKS"));
        Write("TRACKS/Tracks.ini", datakit::IniText(datakit::TracksIni(tracks)));
    }
    void WriteLevelFile(const char* name, const datakit::Bytes& bytes, const char* level = "level00") {
        Fs_MakeDirs(Host(std::string("TRACKS/track00/") + level));
        Write(std::string("TRACKS/track00/") + level + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteLevelDat(const datakit::GobSection& gob, const datakit::LevelSection& level,
                       const char* folder = "level00") {
        datakit::GobSection g = gob;
        g.tail = datakit::WriteLevelSection(level);
        WriteLevelFile("level.dat", datakit::WriteGobSection(g), folder);
    }
    bool BoxSays(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> boxes;
};

}  // namespace leveltest
