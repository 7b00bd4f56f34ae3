/*
 * Runs the game loop, race start, restart and attract movie lookup against really started systems,
 * with everything around them replaced by hooks. A scripted front end hands back the next state
 * for each run, so a test steers the loop by its list of results. The call trace records a chosen
 * set of engine calls, and the message box hook collects texts, so the tests compare exact
 * sequences. The hooks point into the fixture object, which is why they are set after it exists
 * and cleared before it goes.
 */
#include "source/utilities/system_init/gameloop.h"

#include <gtest/gtest.h>

#include "cmn/tarn/print.h"

#include "tests/support/installtestkit.h"

#include <cstdio>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/cdaudio.h"
#include "source/utilities/audio/pc/audio.h"
#include "port/win/mci.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/trackfiles.h"

namespace gameloop_test {

// A file that can't be opened reads as empty text, the same as an empty file, so a missing audit
// record shows up as a failed line count and not as a crash.
std::string readFile(const char* path) {
    std::string text;
    if (FILE* f = Fs_fopen(path, "rb")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Counts line ends, not pieces of text: "a\nb" gives 1, so an audit line left open is not counted.
int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Each test gets freshly created systems, while the language and the heap are set up once for the
// whole suite.
class GameLoopTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        ArgManager::Clear();
        ClearInitError();
        // The attract movie's file is missing: the streamer says so from its file thread.
        mHook = SYS_printhook;
        SYS_printhook = [](const char*, const char*) {};
        // Answering here keeps a box from waiting for a user. The hook goes in before the systems
        // start, so boxes from their start are collected too.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        // The platform start brings up the file system the attract movie is looked for in.
        InstallTestKit_WriteRecord();
        SystemManager_Create();
        ASSERT_EQ(GetInitError(), 0);
        // The table of tracks, from a folder of the test's own.
        Fs_MakeDirs(Fs_MapPath("c:\\gamelooptracks"));
        std::string error;
        ASSERT_TRUE(datakit::IniWriteFile(Fs_MapPath("c:\\gamelooptracks\\Tracks.ini"),
                                          datakit::TracksIni(datakit::DemoTracks()), &error))
            << error;
        for (const datakit::TrackRecord& track : datakit::DemoTracks())
            ASSERT_TRUE(datakit::WriteStaticEnvMap(Fs_MapPath(("c:\\gamelooptracks\\" + track.name).c_str()), &error))
                << error;
        // The folder has to be redirected before the track manager's SystemInit below, which then
        // finds the test's table and not an installed one.
        std::snprintf(systemManager()->GetPathSystem()->mFolders[2], PathSystem::kPathSize, "c:\\gamelooptracks\\");
        trackManager()->SystemInit();
        // The audit file outlives a test, and a line left by an earlier one would spoil the count.
        std::remove(Fs_MapPath("c:\\audits.txt").c_str());
        // Only the listed names reach the trace; other traced calls are dropped, so the exact
        // comparisons depend on this list. A new name here can change what several tests expect.
        CallTrace_SetHook([this](const char* name, int argument) {
            std::string n = name;
            if (n == "VexlRender_PlayMovie" || n == "RaceManager::StartRace" || n == "TrackManager::SetCurrentTrack" ||
                n == "VexlInit_ChangeDisplayMode" || n == "NetGame::Reset" || n == "CDAudio_Stop" ||
                n == "CDAudio_Play" || n == "PCDevice_ResetForceFeedback")
                trace.push_back(n + " " + std::to_string(argument));
        });
    }
    void TearDown() override {
        FE::SetScript({});
        CallTrace_SetHook({});
        // The trace hook is already gone, so the shutdown adds nothing to the trace, while the box
        // hook stays until afterwards to answer any box the shutdown raises.
        SystemManager_Shutdown();
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        SYS_printhook = mHook;
    }
    // The front end answers from a list of (run, state it was given, result).
    void script(std::vector<std::tuple<FERun, int, int>> runs) {
        // The list is captured by value because the parameter is gone by the time the loop runs;
        // the position is the fixture's own counter.
        FE::SetScript([this, runs](FERun run, int state) {
            // A run beyond the list fails the test and answers 6, the quit state, so that the loop
            // ends instead of asking forever.
            if (calls >= runs.size()) {
                ADD_FAILURE() << "unexpected front-end run " << run;
                return 6;
            }
            // The counter moves on before the checks, so the run number in a failure message
            // starts at 1.
            auto [want, given, result] = runs[calls++];
            EXPECT_EQ(run, want) << "run " << calls;
            EXPECT_EQ(state, given) << "run " << calls;
            return result;
        });
    }

    // Index of the next script entry and, after the game, the number of runs made. A second script
    // in the same test needs it set back to 0.
    size_t calls = 0;
    std::vector<std::string> boxes, trace;
    SYS_PRINTHOOK mHook = nullptr;
};

TEST_F(GameLoopTest, TitleMenusRaceAgainResultsQuit) {
    script({{FE_RUN_TITLE, 0, 0},
            {FE_RUN_MENUS, 0, 8},   // attract movie, then the menus again
            {FE_RUN_MENUS, 8, 1},   // a race
            {FE_RUN_RACE, 0, 24},   // race again without the menus
            {FE_RUN_RACE, 0, 19},   // ended: race type 0, mode 2 -> 26
            {FE_RUN_MENUS, 26, 6}});
    // Mode 2 is what turns the last race's 19 into the 26 the final menu run expects.
    gameRules()->SetData(kGameMode, 2);
    EXPECT_EQ(DoGame(), 0);
    EXPECT_EQ(calls, 6u);
    // The race started again by state 24 has its own StartRace, but the network reset comes once,
    // after the second race, when the loop heads back to the menus.
    EXPECT_EQ(trace, (std::vector<std::string>{"VexlRender_PlayMovie 0", "RaceManager::StartRace 0",
                                               "RaceManager::StartRace 0", "NetGame::Reset 0"}));
    std::string audit = readFile("c:\\audits.txt");
    // Two races were played, and the record has two finished lines; the search at position 0 below
    // makes it a test of how the first one begins.
    EXPECT_EQ(lines(audit), 2);
    EXPECT_EQ(audit.rfind("OK\t0\t0\t", 0), 0u) << audit;
    // The test's tracks hold no drive: each of the two level starts names it, and nothing else is said.
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes) EXPECT_NE(box.find("drvpath.ini exists"), std::string::npos) << box;
}

TEST_F(GameLoopTest, DisplayChangeAndCdMusicAroundTheMovie) {
    // A race mode other than the menus' one.
    gRenderCaps.mRace.ZDepth = gRenderCaps.mFrontEnd.ZDepth + 1;
    gMusicSource = kMusicFromCD;
    gAudioMusicMode = kMusicFromCD;
    // The script reads this variable by reference, so it must be removed before the test returns.
    int current = 5;
    Mci_SetScript([&current](const std::string& command) -> std::string {
        if (command == "status cdaudio ready") return "true";
        if (command == "status cdaudio number of tracks") return "8";
        if (command == "status cdaudio current track") return std::to_string(current);
        return "";
    });
    CDAudio_Play(5);
    GUI_AddTask(Audio_MusicTask);
    // Drops the CDAudio_Play from the preparation above, so that the trace starts with the loop's
    // own calls.
    trace.clear();
    script({{FE_RUN_TITLE, 0, 0}, {FE_RUN_MENUS, 0, 8}, {FE_RUN_MENUS, 8, 1}, {FE_RUN_RACE, 0, 19},
            {FE_RUN_MENUS, 19, 6}});
    DoGame();
    // The display goes to the race mode and back for the menus; the CD resumes on its track.
    EXPECT_EQ(trace, (std::vector<std::string>{"CDAudio_Stop 5", "VexlRender_PlayMovie 0", "CDAudio_Play 5",
                                               "VexlInit_ChangeDisplayMode 0", "RaceManager::StartRace 0",
                                               "NetGame::Reset 0", "VexlInit_ChangeDisplayMode 1"}));
    EXPECT_TRUE(GUI_HasTask(Audio_MusicTask));
    GUI_RemoveTask(Audio_MusicTask);
    CDAudio_Stop();
    Mci_SetScript(nullptr);
    gAudioMusicMode = -1;
    gMusicSource = 0;
}

TEST_F(GameLoopTest, RestartStopsForcesAndResetsTheClock) {
    // Puts the clock a second ahead and runs frames until the simulation has caught up, so the
    // zero ticks checked below come from the restart.
    SimClock::Get().SetWallSeconds(1.0f);
    while (SimClock::Get().IsBehind()) Sim_RunFrame();
    trace.clear();
    Game_RestartRace();
    EXPECT_EQ(trace, (std::vector<std::string>{"PCDevice_ResetForceFeedback 0"}));
    EXPECT_EQ(SimClock::Get().GetTicks(), 0);
    EXPECT_FALSE(gSimRandomOkay);
}

TEST_F(GameLoopTest, AFailedMenuEndsTheGameWithoutARace) {
    script({{FE_RUN_TITLE, 0, 0}, {FE_RUN_MENUS, 0, 7}});
    EXPECT_EQ(DoGame(), 0);
    EXPECT_EQ(calls, 2u);
    // The message operand is evaluated only when the check fails, so front() is never called on an
    // empty trace.
    EXPECT_TRUE(trace.empty()) << trace.front();
}

TEST_F(GameLoopTest, OptionsSkipTitleAndMenus) {
    // "noplay": the first menu run gets state 0 without a title run.
    ArgManager::SetFlag(ARG_NOPLAY, 1);
    script({{FE_RUN_MENUS, 0, 6}});
    DoGame();
    EXPECT_EQ(calls, 1u);

    // "nofrontend": the menus never run; the title's state goes straight to the race.
    ArgManager::Clear();
    ArgManager::SetFlag(ARG_NOFRONTEND, 1);
    // The second script is read from its first entry only if the counter starts over.
    calls = 0;
    script({{FE_RUN_TITLE, 0, 1}, {FE_RUN_RACE, 0, 6}});
    DoGame();
    EXPECT_EQ(calls, 2u);
}

TEST_F(GameLoopTest, RaceEndRemapsByTypeModeAndNetwork) {
    // The cases fix the precedence: type 2 with mode 2 gives 25, so the race type goes before the
    // mode, and type 2 with mode 4 on a network gives 29, so the network goes before both.
    struct Case {
        int raceType, mode;
        bool network;
        int want;
    } cases[] = {{2, 2, false, 25}, {0, 2, false, 26}, {0, 4, false, 27}, {0, 0, false, 19}, {2, 4, true, 29}};
    for (const Case& c : cases) {
        gameRules()->SetRaceType(c.raceType);
        gameRules()->SetData(kGameMode, c.mode);
        netgame()->SetState(c.network, false);
        EXPECT_EQ(Game_RemapRaceEnd(19), c.want) << c.raceType << " " << c.mode << " " << c.network;
        // Only 19 is remapped: under each of the same settings 24 comes back unchanged.
        EXPECT_EQ(Game_RemapRaceEnd(24), 24);
    }
    netgame()->SetState(false, false);
}

TEST_F(GameLoopTest, TrackOptionsChooseTheRaceTrack) {
    // The order of the cases matters. Numbers out of range and text give track 0, then "7" selects
    // 7, and the testbed case after it expects that 7 to remain because track 12 can't be
    // selected.
    struct Case {
        const char* testbed;
        const char* track;
        int want;
    } cases[] = {{nullptr, "99", 0}, {nullptr, "0", 0}, {nullptr, "-3", 0}, {nullptr, "7", 7},
                 {"0", nullptr, 7 /* 12 has no record: the track before stays */}, {"1", "5", 5}, {nullptr, "x", 0}};
    for (const Case& c : cases) {
        // Options stay set until cleared, so without this a testbed flag would carry over into the
        // next case.
        ArgManager::Clear();
        if (c.testbed) {
            ArgManager::SetFlag(ARG_TESTBED, 1);
            ArgManager::SetValue(ARG_TESTBED, c.testbed);
        }
        if (c.track) {
            ArgManager::SetFlag(ARG_TRACK, 1);
            ArgManager::SetValue(ARG_TRACK, c.track);
        }
        trace.clear();
        Game_StartRace();
        EXPECT_EQ(trackManager()->GetCurrentTrackIndex(), c.want) << (c.track ? c.track : "-");
        if (c.testbed && !c.track) {
            // The testbed track is chosen first and stored in the rules.
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace[0], std::string("TrackManager::SetCurrentTrack ") + (c.testbed[0] == '0' ? "12" : "13"));
            EXPECT_EQ(gameRules()->GetData(kTrack), c.testbed[0] == '0' ? 12 : 13);
        }
        // With both options the testbed's track 13 is set first and the track option's 5 after it,
        // so the last call decides.
        if (c.testbed && c.track) {
            ASSERT_GE(trace.size(), 2u);
            EXPECT_EQ(trace[0], "TrackManager::SetCurrentTrack 13");
            EXPECT_EQ(trace[1], "TrackManager::SetCurrentTrack 5");
        }
        // Ends the level that the race start began, before the next case starts another.
        systemManager()->LevelDeInitAll();
    }
}

TEST_F(GameLoopTest, AttractMovieNameFallsBack) {
    PathSystem* paths = systemManager()->GetPathSystem();
    std::snprintf(paths->mFolders[7], sizeof paths->mFolders[7], "c:\\movies\\");
    Fs_MakeDirs(Fs_MapPath("c:\\movies"));
    // Files left by an earlier run would be found by the fallback and hide the English default.
    for (const char* f : {"c:\\movies\\tz2E.MAD", "c:\\movies\\tz2F.MAD", "c:\\movies\\tz2G.MAD"})
        std::remove(Fs_MapPath(f).c_str());
    char name[260];

    // Nothing there: English.
    gameRules()->SetData(kLanguage, 2);
    Game_AttractMovieName(name, sizeof name);
    EXPECT_STREQ(name, "c:\\movies\\tz2E.MAD");

    // The language's own file, else the first existing one in list order.
    auto touch = [](const char* f) { std::fclose(Fs_fopen(f, "wb")); };
    touch("c:\\movies\\tz2G.MAD");
    Game_AttractMovieName(name, sizeof name);
    EXPECT_STREQ(name, "c:\\movies\\tz2G.MAD");
    // Only the G file exists at this point, so language 1 gets the same name as language 2 did.
    gameRules()->SetData(kLanguage, 1);
    Game_AttractMovieName(name, sizeof name);
    EXPECT_STREQ(name, "c:\\movies\\tz2G.MAD");
    // Now F and G both exist, and language 8 gets F.
    touch("c:\\movies\\tz2F.MAD");
    gameRules()->SetData(kLanguage, 8);
    Game_AttractMovieName(name, sizeof name);
    EXPECT_STREQ(name, "c:\\movies\\tz2F.MAD");
    gameRules()->SetData(kLanguage, TEXT_ENGLISH);
}

}  // namespace gameloop_test
