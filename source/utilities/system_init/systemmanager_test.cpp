/*
 * Drives the real system manager and the GUI library's start and restore, and checks the order and
 * side effects of the calls they make. Two hooks feed the tests: the manager's call hook appends
 * to a call log just before a system is called, and the message-box hook collects the text of
 * assertion boxes. A test usually sets its empty slots or its own callback first, then builds a
 * manager, runs an operation and compares the log with an expected slot sequence. The manager, the
 * init error, the options and the lock count are process-wide, so tests have to hand them back in
 * their starting state.
 */
#include "source/utilities/system_init/systemmanager.h"
#include "source/sim/render/pc/vexlinit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"

namespace systemmanager_test {

// The end test comes after the push, so equal ends give one element and the list is never empty:
// range(0, 3) is 0, 1, 2, 3 and range(34, 0) counts down through 35 values.
std::vector<int> range(int from, int to) {  // inclusive, either direction
    std::vector<int> v;
    for (int i = from;; i += from <= to ? 1 : -1) {
        v.push_back(i);
        if (i == to) break;
    }
    return v;
}

// GoogleTest makes a new fixture object for each test, so the log, the boxes and the empty-slot
// settings start blank. The hooks capture this object and must be gone before it is destroyed.
class SystemManagerTest : public testing::Test {
protected:
    // Runs once before the suite's first test; the heap and the language set here are shared by
    // the tests that follow.
    static void SetUpTestSuite() {
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        ArgManager::Clear();
        // The first stored error wins, so one left from earlier code would hide the code a test
        // stores and stop the system start early.
        ClearInitError();
        InstallTestKit_WriteRecord();
        // Answering "ignore" lets the code run on past a failed assertion, so a test can count the
        // boxes and read their text afterwards.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        // The call is logged before onCall runs, so a callback already finds it in the log. The
        // result is false just for the construction of a slot meant to stay empty; for other
        // operations it is true.
        SystemManager_SetCallHook([this](const SystemCall& call) {
            calls.push_back(call);
            if (onCall) onCall(call);
            return !(call.op == SYSOP_CONSTRUCT && (allEmpty || emptySlots.count(call.slot)));
        });
        testing::internal::CaptureStdout();  // the debug log's lines
    }
    // The order matters: the manager is shut down while both hooks are still set, so boxes raised
    // on the way land in the list and onCall still sees the calls. Tests that shut the manager
    // down themselves leave nothing to do here.
    void TearDown() override {
        if (systemManager()) SystemManager_Shutdown();
        // Ends the capture begun in SetUp. GoogleTest allows one stdout capture at a time, so the
        // next SetUp would abort if this one were still open.
        testing::internal::GetCapturedStdout();
        SystemManager_SetCallHook({});
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        ClearInitError();
    }
    // The slots that saw an operation, in call order.
    std::vector<int> slotsOf(SystemOp op) const {
        std::vector<int> slots;
        for (auto& c : calls)
            if (c.op == op) slots.push_back(c.slot);
        return slots;
    }
    // Every call from the first of the given operation on, as (slot, op) pairs.
    std::vector<std::pair<int, SystemOp>> from(SystemOp first) const {
        std::vector<std::pair<int, SystemOp>> out;
        // Latches at the first match: from there on calls of other operations are kept too, so a
        // comparison also catches anything interleaved or trailing.
        bool on = false;
        for (auto& c : calls) {
            on = on || c.op == first;
            if (on) out.push_back({c.slot, c.op});
        }
        return out;
    }
    // Drops the log of construction and start-up so that a test sees what it triggers itself.
    // Boxes are kept, and onCall has already run for the dropped calls.
    SystemManager* create() {
        SystemManager* m = SystemManager_Create();
        calls.clear();
        return m;
    }

    std::vector<SystemCall> calls;
    std::vector<std::string> boxes;
    // Runs inside the hook, before the system's own call, so it sees the state the previous step
    // left and can change it, for example by storing an init error.
    std::function<void(const SystemCall&)> onCall;
    // Consulted at construction, so it has to be filled before the manager is built; later changes
    // do not empty a slot.
    std::set<int> emptySlots;
    bool allEmpty = false;
};

// Construction order differs from slot order: slot 2 comes first and slot 34 last. The table's row
// i is matched with logged call i, so moving a system in the constructor means moving its row
// here.
TEST_F(SystemManagerTest, BuildsTheTableInItsOrderWithNamesAndClasses) {
    const struct {
        int slot;
        const char* name;
        int* cls;
    } order[] = {
        {2, "DedicatedConsole", &CLASS_UI},   {4, "FontsManager", &CLASS_UI},
        {12, "VehicleManager", &CLASS_LEVEL}, {9, "TrackManager", &CLASS_TRACK},
        {14, "CEventManager", &CLASS_LEVEL},  {5, "LevelManager", &CLASS_LEVEL},
        {8, "Track", &CLASS_TRACK},           {13, "WorldLightManager", &CLASS_LEVEL},
        {7, "EnviroReflection", &CLASS_CARS}, {18, "AI::System", &CLASS_LEVEL},
        {17, "GameRules", &CLASS_LEVEL},      {16, "CarManager", &CLASS_CARS},
        {19, "Audio", &CLASS_AUDIO},          {20, "Speech", &CLASS_AUDIO},
        {6, "AudioLoader", &CLASS_AUDIO},     {15, "ParticleSystem", &CLASS_LEVEL},
        {21, "AntiPhysics", &CLASS_LEVEL},    {22, "RaceManager", &CLASS_LEVEL},
        {10, "Skeleton System", &CLASS_LEVEL}, {0, "CRC System", &CLASS_LEVEL},
        {24, "Input System", &CLASS_LEVEL},   {30, "Shadow Manager", &CLASS_LEVEL},
        {3, "Platform System", &CLASS_LEVEL}, {1, "Path System", &CLASS_LEVEL},
        {25, "Network game", &CLASS_LEVEL},   {26, "Server", &CLASS_LEVEL},
        {27, "Client", &CLASS_LEVEL},         {28, "SkidSystem", &CLASS_LEVEL},
        {29, "CameraSystem", &CLASS_LEVEL},   {11, "Character System", &CLASS_LEVEL},
        {31, "FogSystem", &CLASS_LEVEL},      {23, "FrontEnd", &CLASS_UI},
        {32, "Replay", &CLASS_REPLAY},        {33, "StartLine", &CLASS_LEVEL},
        {34, "LOD", &CLASS_LEVEL},
    };
    {
        // Built directly rather than through SystemManager_Create, so no system is started and the
        // log holds the 35 constructions alone.
        SystemManager manager;
        ASSERT_EQ(calls.size(), 35u);
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(order[i].name);
            EXPECT_EQ(calls[i].op, SYSOP_CONSTRUCT);
            EXPECT_EQ(calls[i].slot, order[i].slot);
            EXPECT_STREQ(calls[i].name, order[i].name);
            EXPECT_EQ(calls[i].memClass, *order[i].cls);
            EXPECT_STREQ(SystemManager::GetSystemName(order[i].slot), order[i].name);
            EXPECT_NE(manager.GetSystem(order[i].slot), nullptr);
        }
        // The run-time cast proves that the object in the slot really is a Streamer, which a
        // static cast would merely assume.
        EXPECT_NE(dynamic_cast<Streamer*>(manager.GetSystem(kSlotTrack)), nullptr);
        // The slot holds the system part; the accessor gives the whole object, event part first.
        AntiPhysics* anti = manager.GetAntiPhysics();
        EXPECT_EQ(static_cast<GameSystem*>(anti), manager.GetSystem(21));
        EXPECT_EQ(static_cast<void*>(static_cast<CEventObject*>(anti)), static_cast<void*>(anti));
        // Converting to GameSystem* shifts the pointer to the system part, while a void pointer
        // keeps the raw address. The two differ, so reinterpreting the slot's pointer as
        // AntiPhysics without the cast would give a wrong address.
        EXPECT_NE(static_cast<void*>(manager.GetSystem(21)), static_cast<void*>(anti));
        // The manager dies at the closing brace below, which leaves just its destruction calls in
        // the log.
        calls.clear();
    }
    EXPECT_EQ(slotsOf(SYSOP_DESTROY), range(34, 0));
    EXPECT_TRUE(boxes.empty());
}

// The hook stores the error just before slot 3 is started; that start still takes place, and the
// loop ends after it, giving slots 0 to 3. Shut-down then covers all 35 slots, so SystemDeInit has
// to cope with a system whose SystemInit was not called.
TEST_F(SystemManagerTest, FirstInitErrorStopsSystemInitButEverySystemIsStopped) {
    // Slot 3 fails; a later failure during the shut-down cannot replace its code.
    onCall = [](const SystemCall& c) {
        if (c.op == SYSOP_SYSTEMINIT && c.slot == 3) SetInitError(7);
        if (c.op == SYSOP_SYSTEMDEINIT && c.slot == 10) {
            // The return value is the stored code, not the argument: 8 is offered, 7 comes back.
            EXPECT_EQ(SetInitError(8), 7);
        }
    };
    SystemManager_Create();
    EXPECT_EQ(GetInitError(), 7);
    EXPECT_EQ(slotsOf(SYSOP_SYSTEMINIT), range(0, 3));
    // A failed start also skips the post-init pass and the start of the simulation clock.
    EXPECT_TRUE(slotsOf(SYSOP_POSTINIT).empty());
    EXPECT_TRUE(slotsOf(SYSOP_SIMCLOCKSTART).empty());
    calls.clear();
    SystemManager_Shutdown();
    EXPECT_EQ(systemManager(), nullptr);
    // The code outlives the manager, so the main function can still read it after shut-down.
    EXPECT_EQ(GetInitError(), 7);
    EXPECT_EQ(slotsOf(SYSOP_SYSTEMDEINIT), range(34, 0));
    EXPECT_EQ(slotsOf(SYSOP_DESTROY), range(34, 0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SystemManagerTest, InitErrorKeepsTheFirstCode) {
    EXPECT_EQ(SetInitError(8), 8);
    EXPECT_EQ(SetInitError(7), 8);
    // Storing 0 does not reset the error either; ClearInitError does that.
    EXPECT_EQ(SetInitError(0), 8);
    EXPECT_EQ(GetInitError(), 8);
}

TEST_F(SystemManagerTest, WithoutAGraphicsDevicePostInitRunsAtOnceThenTheCacheIsFlushed) {
    // The graphics device goes again right after the platform made it.
    onCall = [](const SystemCall& c) {
        // The hook fires before slot 4 starts, when slot 3, the platform system, has finished its
        // own start.
        if (c.op == SYSOP_SYSTEMINIT && c.slot == 4) VexlInit_Shutdown();
    };
    SystemManager_Create();
    EXPECT_EQ(slotsOf(SYSOP_SYSTEMINIT), range(0, 34));
    std::vector<std::pair<int, SystemOp>> expected;
    for (int s : range(0, 34)) expected.push_back({s, SYSOP_POSTINIT});
    expected.push_back({-1, SYSOP_INICACHEFLUSH});
    expected.push_back({-1, SYSOP_SIMCLOCKSTART});
    // Comparing the log's whole tail shows that the cache flush follows the last post-init, the
    // clock start follows the flush, and nothing comes after.
    EXPECT_EQ(from(SYSOP_POSTINIT), expected);
    // A second create only restarts the GUI library, which asserts.
    SystemManager* again = SystemManager_Create();
    // The second call keeps the existing manager. The single box for the whole test also shows
    // that the first creation raised none.
    EXPECT_EQ(again, systemManager());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Plexa failed to init"), std::string::npos);
}

// Runs the manager's passes one after another with four holes in the table, at both ends and at
// the track slot that the level reset visits first.
TEST_F(SystemManagerTest, EmptySlotsAreSkippedEverywhere) {
    emptySlots = {0, 8, 21, 34};
    // The level reset reads the catch-up tables of the track class from the working folder.
    const std::string tables = Fs_MapPath("ai\\mediumTrack");
    Fs_MakeDirs(tables);
    const char* const names[] = {"trailhuman.txt", "leadhuman.txt", "finishline.txt"};
    // The temporary stream closes at the end of the statement, so each table is completely on disk
    // before the level reset reads it.
    for (const char* name : names) std::ofstream(tables + "/" + name) << "1\n";
    SystemManager* m = create();
    m->GetRaceManager()->CreateRace();  // as the game does before every level start
    m->LevelInitAll();
    m->LevelResetAll();
    m->LevelDeInitAll();
    m->FrontEndInitAll();
    m->FrontEndDeInitAll();
    m->PostInitAll();
    SystemManager_Shutdown();
    for (const char* name : names) std::remove((tables + "/" + name).c_str());
    // Calls into other modules carry slot -1, which is not in the set, so they pass this check.
    for (auto& c : calls) EXPECT_EQ(emptySlots.count(c.slot), 0u) << c.slot << " op " << c.op;
    // 35 slots less the 4 empty ones.
    EXPECT_EQ(slotsOf(SYSOP_LEVELINIT).size(), 31u);
    EXPECT_EQ(slotsOf(SYSOP_SYSTEMDEINIT).size(), 31u);
    // The message is evaluated on failure alone, when the list has at least one entry to index.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The 34 rows leave out slot 21: comparing raw addresses works where the system part sits at the
// start of the object, which is not so for AntiPhysics.
TEST_F(SystemManagerTest, AccessorsGiveTheirSlotOrAssert) {
    // Each accessor's result is its slot's system (through the class the accessor names).
    const std::vector<std::pair<int, std::function<const void*(SystemManager&)>>> accessors = {
        {1, [](SystemManager& m) { return (const void*)m.GetPathSystem(); }},
        {2, [](SystemManager& m) { return (const void*)m.GetDedicatedConsole(); }},
        {4, [](SystemManager& m) { return (const void*)m.GetFontsManager(); }},
        {5, [](SystemManager& m) { return (const void*)m.GetLevelManager(); }},
        {7, [](SystemManager& m) { return (const void*)m.GetEnviroReflection(); }},
        {8, [](SystemManager& m) { return (const void*)m.GetTrack(); }},
        {9, [](SystemManager& m) { return (const void*)m.GetTrackManager(); }},
        {10, [](SystemManager& m) { return (const void*)m.GetSkeletonSystem(); }},
        {11, [](SystemManager& m) { return (const void*)m.GetCharacterSystem(); }},
        {12, [](SystemManager& m) { return (const void*)m.GetVehicleManager(); }},
        {13, [](SystemManager& m) { return (const void*)m.GetWorldLightManager(); }},
        {15, [](SystemManager& m) { return (const void*)m.GetParticleSystem(); }},
        {16, [](SystemManager& m) { return (const void*)m.GetCarManager(); }},
        {17, [](SystemManager& m) { return (const void*)m.GetGameRules(); }},
        {18, [](SystemManager& m) { return (const void*)m.GetAISystem(); }},
        {19, [](SystemManager& m) { return (const void*)m.GetAudio(); }},
        {20, [](SystemManager& m) { return (const void*)m.GetSpeech(); }},
        {22, [](SystemManager& m) { return (const void*)m.GetRaceManager(); }},
        {23, [](SystemManager& m) { return (const void*)m.GetFrontEnd(); }},
        {24, [](SystemManager& m) { return (const void*)m.GetInputSystem(); }},
        {25, [](SystemManager& m) { return (const void*)m.GetNetGame(); }},
        {26, [](SystemManager& m) { return (const void*)m.GetServer(); }},
        {27, [](SystemManager& m) { return (const void*)m.GetClient(); }},
        {28, [](SystemManager& m) { return (const void*)m.GetSkidSystem(); }},
        {30, [](SystemManager& m) { return (const void*)m.GetShadowManager(); }},
        {31, [](SystemManager& m) { return (const void*)m.GetFogSystem(); }},
        {32, [](SystemManager& m) { return (const void*)m.GetReplay(); }},
        {33, [](SystemManager& m) { return (const void*)m.GetStartLine(); }},
        {34, [](SystemManager& m) { return (const void*)m.GetLOD(); }},
        {0, [](SystemManager& m) { return (const void*)m.GetCRCSystem(); }},
        {3, [](SystemManager& m) { return (const void*)m.GetPlatformSystem(); }},
        {6, [](SystemManager& m) { return (const void*)m.GetAudioLoader(); }},
        {14, [](SystemManager& m) { return (const void*)m.GetEventManager(); }},
        {29, [](SystemManager& m) { return (const void*)m.GetCameraSystem(); }},
    };
    {
        SystemManager full;
        for (auto& [slot, get] : accessors) EXPECT_EQ(get(full), (const void*)full.GetSystem(slot)) << slot;
        EXPECT_TRUE(boxes.empty());
    }
    // Set after the full manager is gone and before the next one is built, since the hook reads it
    // during construction.
    allEmpty = true;
    SystemManager empty;
    for (auto& [slot, get] : accessors) {
        // Emptied for each accessor, so the count of 1 below means one assertion per call and not
        // a running total.
        boxes.clear();
        EXPECT_EQ(get(empty), nullptr) << slot;
        ASSERT_EQ(boxes.size(), 1u) << slot;
        EXPECT_NE(boxes[0].find("Assert:\t0\n"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("systemmanager.h"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("Invalid System Pointer"), std::string::npos) << boxes[0];
    }
    boxes.clear();
    EXPECT_EQ(empty.GetAntiPhysics(), nullptr);  // a null system part stays null as the whole
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SystemManagerTest, GlobalAccessorsReachTheOneManager) {
    boxes.clear();
    // Asking without a manager costs one assertion and gives null. The count is still 1 at the
    // end, so creation and the later accessor calls added none.
    EXPECT_EQ(track(), nullptr);  // no manager
    EXPECT_EQ(boxes.size(), 1u);
    SystemManager* m = create();
    EXPECT_EQ(track(), m->GetTrack());
    EXPECT_EQ(antiPhysics(), m->GetAntiPhysics());
    EXPECT_EQ(frontEnd(), m->GetFrontEnd());
    EXPECT_EQ(netgame(), m->GetNetGame());
    EXPECT_EQ(GetCRCSystem(), m->GetCRCSystem());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SystemManagerTest, LevelInitStepsTheProgressAfterTheLoaders) {
    // -1 is no valid fraction, so a slot that LevelInit skipped would fail the comparison below.
    std::vector<float> fractionAt(35, -1.0f);
    onCall = [&](const SystemCall& c) {
        if (c.op == SYSOP_LEVELINIT) fractionAt[c.slot] = LoadProgress_GetFraction();
    };
    SystemManager* m = create();
    m->LevelInitAll();
    for (int slot = 0; slot < 35; ++slot) {
        // The fraction is read before a slot's own LevelInit, so a step shows from the next slot
        // on. Slot 9 still reads 0 and slot 10 reads 0.25: the quarter steps come after slots 9,
        // 16, 18 and 19.
        float expected = slot <= 9 ? 0.0f : slot <= 16 ? 0.25f : slot <= 18 ? 0.5f : slot == 19 ? 0.75f : 1.0f;
        EXPECT_FLOAT_EQ(fractionAt[slot], expected) << slot;
    }
    EXPECT_EQ(LoadProgress_GetFraction(), 0.0f) << "the counter is closed";
    EXPECT_EQ(slotsOf(SYSOP_LEVELINIT), range(0, 34));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().op, SYSOP_NEWTONRESETPOOL);
    EXPECT_EQ(calls.back().op, SYSOP_BOOMRESTART);

    calls.clear();
    m->LevelDeInitAll();
    EXPECT_EQ(slotsOf(SYSOP_LEVELDEINIT), range(34, 0));
}

TEST_F(SystemManagerTest, AiCarsOptionSetsTheRacerCount) {
    SystemManager* m = create();
    const struct {
        const char* value;  // null: option not given
        int count;
    } cases[] = {{"5", 5}, {"12abc", 12}, {nullptr, 12}, {"abc", 0}, {"-3", 0}, {"99999999999999", 0}};
    // The cases share one manager and their order counts: without the option the count keeps its
    // last value, so the null case expects the 12 left by "12abc". Leading digits are used, while
    // text without digits, a negative number or one too large gives 0.
    for (auto& c : cases) {
        ArgManager::Clear();
        if (c.value) {
            ArgManager::SetFlag(ARG_AICARS, 1);
            ArgManager::SetValue(ARG_AICARS, c.value);
        }
        m->LevelInitAll();
        EXPECT_EQ(gNumAICars, c.count) << (c.value ? c.value : "(none)");
    }
}

// The hook samples the random flag before each reset call, and the checks around LevelResetAll
// show that it is down again outside the pass.
TEST_F(SystemManagerTest, LevelResetRunsTheTrackFirstWhileRandomIsAllowed) {
    std::vector<std::pair<int, SystemOp>> seen;
    onCall = [&](const SystemCall& c) {
        if (c.op == SYSOP_LEVELRESET || c.op == SYSOP_BOOMRESTART) {
            seen.push_back({c.slot, c.op});
            EXPECT_TRUE(gSimRandomOkay) << c.slot;
        }
    };
    SystemManager* m = create();
    EXPECT_FALSE(gSimRandomOkay);
    Clock::AdvanceNs(0x12345678);  // virtual time: the counter is well past 0
    uint64_t before = Clock::ReadTsc();
    m->LevelResetAll();
    uint64_t after = Clock::ReadTsc();
    EXPECT_FALSE(gSimRandomOkay);
    // Outside a replay the race gets a new seed from the time-stamp counter's low word.
    uint32_t seed = m->GetGameRules()->GetRandomSeed();
    EXPECT_NE(seed, 0u);
    // The counter's low 32 bits may wrap between the two readings, say from 0xFFFFFFF0 to 0x10.
    // The seed then need not lie between them, so the range is checked only when they are in
    // order.
    if (uint32_t(before) <= uint32_t(after)) {
        EXPECT_GE(seed, uint32_t(before));
        EXPECT_LE(seed, uint32_t(after));
    }
    // Slot 8 appears twice: once ahead of the restart call and once more in its turn in the pass
    // over all slots.
    std::vector<std::pair<int, SystemOp>> expected = {{8, SYSOP_LEVELRESET}, {-1, SYSOP_BOOMRESTART}};
    for (int s : range(0, 34)) expected.push_back({s, SYSOP_LEVELRESET});
    EXPECT_EQ(seen, expected);
}

TEST_F(SystemManagerTest, FrontEndRunsFlushCachesAndSetTheVehicleFlag) {
    SystemManager* m = create();
    m->FrontEndInitAll();
    std::vector<std::pair<int, SystemOp>> expected = {{-1, SYSOP_READYVIVFLUSH},
                                                      {-1, SYSOP_INICACHEFLUSH},
                                                      {-1, SYSOP_COMPARTMENTRESET},
                                                      {-1, SYSOP_NEWTONRESETPOOL}};
    // The caches and pools are cleared before slot 0 is reached, so no system's front-end start
    // runs ahead of that.
    for (int s : range(0, 34)) expected.push_back({s, SYSOP_FRONTENDINIT});
    EXPECT_EQ(from(SYSOP_READYVIVFLUSH), expected);
    EXPECT_TRUE(m->GetVehicleManager()->IsSimpleModelMode());

    calls.clear();
    m->FrontEndDeInitAll();
    expected = {{-1, SYSOP_READYVIVFLUSH}, {-1, SYSOP_INICACHEFLUSH}};
    // Unlike SystemDeInit and LevelDeInit, the front end's de-init goes upwards from slot 0.
    for (int s : range(0, 34)) expected.push_back({s, SYSOP_FRONTENDDEINIT});
    EXPECT_EQ(from(SYSOP_READYVIVFLUSH), expected);
    EXPECT_FALSE(m->GetVehicleManager()->IsSimpleModelMode());
}

TEST_F(SystemManagerTest, SaveDataPathExtendsTheFolderName) {
    SystemManager* m = create();
    const char* folder = "C:\\Users\\Me\\Documents\\Qv Games\\Korvane Zelmora 2\\";
    std::strcpy(m->GetPathSystem()->mFolders[PathSystem::kSaveFolder], folder);
    // 3 + 240 + 1 = 244 characters. The 23-character value below would make 267, more than
    // Windows's MAX_PATH of 260, so that case expects the folder unchanged.
    std::string deep = "C:\\" + std::string(240, 'd') + "\\";
    const struct {
        const char* folder;
        const char* value;  // null: option not given
        std::string path;
    } cases[] = {
        {folder, nullptr, folder},
        {folder, "2", "C:\\Users\\Me\\Documents\\Qv Games\\Korvane Zelmora 22\\"},
        {folder, "_test", "C:\\Users\\Me\\Documents\\Qv Games\\Korvane Zelmora 2_test\\"},
        {"NoSlash", "3", "NoSlash3\\"},
        // A value that would reach another folder, or a path too long, keeps the plain folder.
        {folder, "\\..\\..\\Windows", folder},
        {folder, "..", folder},
        {folder, "x/y", folder},
        {deep.c_str(), "12345678901234567890123", deep},
    };
    for (auto& c : cases) {
        ArgManager::Clear();
        // Copies straight into the Path System's own buffer, which must have room for the longest
        // case, 244 characters and the terminator.
        std::strcpy(m->GetPathSystem()->mFolders[PathSystem::kSaveFolder], c.folder);
        if (c.value) {
            ArgManager::SetFlag(ARG_SAVEDATA, 1);
            ArgManager::SetValue(ARG_SAVEDATA, c.value);
        }
        EXPECT_EQ(GetSaveDataPath(), c.path) << (c.value ? c.value : "(none)");
    }
    // A refused value falls back quietly, without an assertion.
    EXPECT_TRUE(boxes.empty());
}

// ---- the GUI library's bracket -----------------------------------------------------------------

TEST_F(SystemManagerTest, GuiGetsItsBudgetAndEveryLockIsReturned) {
    // The option doubles the library's memory budget from 4 MiB to 8 MiB. No manager is created
    // here, because SystemManager_Create would start the library itself.
    const struct {
        bool gedit;
        uint32_t budget;
    } cases[] = {{false, 0x400000u}, {true, 0x800000u}};
    for (auto& c : cases) {
        ArgManager::Clear();
        if (c.gedit) ArgManager::SetFlag(ARG_GEDIT, 1);
        GUI_Startup();
        EXPECT_EQ(GUI_GetMemorySize(), c.budget);
        // The GUI mutex, the event manager's lock and the locks of its event queue and modal stack.
        EXPECT_EQ(GUI_GetMutexCount(), 4);
        GUI_Shutdown();
        // The count must be back at 0 before the second round, which expects exactly 4 again.
        EXPECT_EQ(GUI_GetMutexCount(), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

// Calls the routines without starting the library, so the count reflects this one lock. If locks
// were not recursive, the second lock call would hang the test instead of failing it.
TEST_F(SystemManagerTest, GuiLocksAreRecursiveAndIgnoreNull) {
    GUILock lock = GUIRoutines.createLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GUI_GetMutexCount(), 1);
    GUIRoutines.lock(lock);
    GUIRoutines.lock(lock);  // the holder may lock again
    GUIRoutines.unlock(lock);
    GUIRoutines.unlock(lock);
    GUIRoutines.lock(nullptr);
    GUIRoutines.unlock(nullptr);
    GUIRoutines.destroyLock(nullptr);
    // Destroying null must not lower the count, or it would no longer match the locks that exist.
    EXPECT_EQ(GUI_GetMutexCount(), 1);
    GUIRoutines.destroyLock(lock);
    EXPECT_EQ(GUI_GetMutexCount(), 0);
}

TEST_F(SystemManagerTest, GuiLeakedLockIsReported) {
    GUI_Startup();
    GUILock leaked = GUIRoutines.createLock();
    GUI_Shutdown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Assert:\t!MutexCount\n"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("ERROR: critical section not freed by GUI"), std::string::npos);
    // The lock outlives the library's restore and is still counted; destroying it here brings the
    // shared count back to 0 for later tests.
    GUIRoutines.destroyLock(leaked);
    EXPECT_EQ(GUI_GetMutexCount(), 0);
}

TEST_F(SystemManagerTest, GuiRestoreFailureDumpsTheLeaksAndAsserts) {
    // The leak dump goes to the current folder, so the test works in one of its own and reads the
    // file back from there.
    ScopedWorkDir dir("GuiRestoreFailure");
    MB_GUI = CLASS_UI;  // a class to dump, as the library's own would be
    GUI_Shutdown();     // never started: the library refuses
    // The class is a global; resetting it keeps later restores from using the borrowed one.
    MB_GUI = 0;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Assert:\terror == GUI_OK\n"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Plexa failed to restore, error 11"), std::string::npos) << boxes[0];
    EXPECT_FALSE(ReadWholeFile(dir.path() + "/guileaks.TXT").empty());
}

TEST_F(SystemManagerTest, IniFilesTakeTheGuiHeapOnceItHasStarted) {
    GUI_Startup();
    // A baseline, since start-up may already have made allocations of its own; the test looks at
    // the difference.
    int32_t before = GUI_GetNewCount();
    {
        // The object lives in an inner block so that its destructor gives the allocation back
        // while the library is still running, before GUI_Shutdown.
        IniLoadFile ini("");
        EXPECT_EQ(GUI_GetNewCount(), before + 1);
    }
    EXPECT_EQ(GUI_GetNewCount(), before);
    GUI_Shutdown();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace systemmanager_test
