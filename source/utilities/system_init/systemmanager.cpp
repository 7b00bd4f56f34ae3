/*
 * Builds the game's systems into numbered slots and carries start, level, front-end and stop
 * operations to them. SystemManager_Create makes the single manager, whose constructor follows
 * kBuildOrder; the later passes go by slot number instead, and run() skips empty slots, reports to
 * the call hook and makes the virtual call. The start ends at the first slot that leaves an init
 * error, a code kept here for the whole program. The free accessors reach the systems through the
 * global manager, and the remaining code serves the GUI library's locks and the save folder.
 */
#include "source/utilities/system_init/systemmanager.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/sync.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/camerasystem.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/prop/boominit.h"
#include "source/game_objects/skids/skidsystem.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/special_effects/particlesystem.h"
#include "source/game_objects/track/compartment.h"
#include "source/game_objects/track/startline.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/event/ceventmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/racemanager.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/game_objects/special_effects/shadowmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/pc/audioloader.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/replay.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/scripting/crc.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/dedicatedconsole.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/platformsystem.h"

namespace {

// Set only when the constructor has returned, so a system cannot reach the others through the free
// accessors while it is being built. It stays set while the manager is being deleted.
SystemManager* gSystemManager = nullptr;
// 0 means no error. SystemInitAll reads it after each slot, which is how a SystemInit without a
// return value stops the start.
int gInitError = 0;
// Belongs to the code in gInitError when a missing file caused it, and is empty otherwise. Longer
// paths are cut to 259 characters.
char gInitErrorFile[260] = "";
// The code whose box says the game's files are damaged.
const int kInitErrorCorruptFiles = 9;
// Told of an operation just before it happens. Its answer counts only for SYSOP_CONSTRUCT, where
// false leaves the slot empty.
std::function<bool(const SystemCall&)> gCallHook;

// ---- the table ---------------------------------------------------------------------------------

struct SlotInfo {
    // Serves as the allocation's name as well as the name in the debug log.
    const char* name;
    // A pointer and not a value, so the class number is read when the system is built and not when
    // this table is set up.
    int* memClass;
};

// The position is the slot number. It ties together kBuildOrder, the kSlot constants and the
// numbers given to Checked() below, so a system inserted in the middle would shift the meaning of
// those that follow.
const SlotInfo kSlots[kNumSystems] = {
    {"CRC System", &CLASS_LEVEL},        {"Path System", &CLASS_LEVEL},     {"DedicatedConsole", &CLASS_UI},
    {"Platform System", &CLASS_LEVEL},   {"FontsManager", &CLASS_UI},       {"LevelManager", &CLASS_LEVEL},
    {"AudioLoader", &CLASS_AUDIO},       {"EnviroReflection", &CLASS_CARS}, {"Track", &CLASS_TRACK},
    {"TrackManager", &CLASS_TRACK},      {"Skeleton System", &CLASS_LEVEL}, {"Character System", &CLASS_LEVEL},
    {"VehicleManager", &CLASS_LEVEL},    {"WorldLightManager", &CLASS_LEVEL}, {"CEventManager", &CLASS_LEVEL},
    {"ParticleSystem", &CLASS_LEVEL},    {"CarManager", &CLASS_CARS},       {"GameRules", &CLASS_LEVEL},
    {"AI::System", &CLASS_LEVEL},        {"Audio", &CLASS_AUDIO},           {"Speech", &CLASS_AUDIO},
    {"AntiPhysics", &CLASS_LEVEL},       {"RaceManager", &CLASS_LEVEL},     {"FrontEnd", &CLASS_UI},
    {"Input System", &CLASS_LEVEL},      {"Network game", &CLASS_LEVEL},    {"Server", &CLASS_LEVEL},
    {"Client", &CLASS_LEVEL},            {"SkidSystem", &CLASS_LEVEL},      {"CameraSystem", &CLASS_LEVEL},
    {"Shadow Manager", &CLASS_LEVEL},    {"FogSystem", &CLASS_LEVEL},       {"Replay", &CLASS_REPLAY},
    {"StartLine", &CLASS_LEVEL},         {"LOD", &CLASS_LEVEL},
};

// Returns the new system as its GameSystem base, or null when there was no memory for it.
typedef GameSystem* (*Builder)(const char* name, int cls);

// Serves the systems whose constructor takes no arguments; the others have a function of their own
// below.
template <class T>
GameSystem* build(const char* name, int cls) {
    return new (name, cls) T();
}

GameSystem* buildCRC(const char* name, int cls) {
    // The standard reflected CRC-32.
    return new (name, cls) CRCSystem(32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
}
GameSystem* buildNetGame(const char* name, int cls) { return new (name, cls) NetGame(1); }
GameSystem* buildServer(const char* name, int cls) { return new (name, cls) Server(1); }
// The slot holds the system part of the object.
GameSystem* buildAntiPhysics(const char* name, int cls) {
    // The return converts to the GameSystem base, which need not lie at the start of the object.
    AntiPhysics* object = new (name, cls) AntiPhysics();
    return object;
}

// The order in which the systems are built.
const struct {
    // Each slot from 0 to 34 appears once. A repeated slot would overwrite the first pointer and
    // lose that object, and a missing one would stay null. The console, for example, is built
    // first but lands in slot 2 and is started third.
    int slot;
    Builder builder;
} kBuildOrder[kNumSystems] = {
    {2, build<DedicatedConsole>}, {4, build<FontsManager>},      {12, build<VehicleManager>},
    {9, build<TrackManager>},     {14, build<CEventManager>},    {5, build<LevelManager>},
    {8, build<Streamer>},         {13, build<WorldLightManager>}, {7, build<EnviroReflection>},
    {18, build<AI::System>},      {17, build<GameRules>},        {16, build<CarManager>},
    {19, build<Audio>},           {20, build<Speech>},           {6, build<AudioLoader>},
    {15, build<ParticleSystem>},  {21, buildAntiPhysics},        {22, build<RaceManager>},
    {10, build<SkeletonSystem>},  {0, buildCRC},                 {24, build<CInputMediator>},
    {30, build<ShadowManager>},   {3, build<PlatformSystem>},    {1, build<PathSystem>},
    {25, buildNetGame},           {26, buildServer},             {27, build<Client>},
    {28, build<SkidSystem>},      {29, build<CameraSystem>},     {11, build<CharacterSystem>},
    {31, build<FogSystem>},       {23, build<FE>},               {32, build<Replay>},
    {33, build<StartLine>},       {34, build<LOD>},
};

// Slot -1 stands for a step that belongs to no system, and the hook then gets a null name and
// class -1. Without a hook the answer is true, so construction goes ahead.
bool notify(int slot, SystemOp op) {
    if (!gCallHook) return true;
    SystemCall call{slot, op, slot >= 0 ? kSlots[slot].name : nullptr, slot >= 0 ? *kSlots[slot].memClass : -1};
    return gCallHook(call);
}

// One operation on one slot; empty slots are skipped.
void run(GameSystem* system, int slot, SystemOp op) {
    if (!system) return;
    notify(slot, op);
    // Start and stop show in the debug log, system by system.
    if (op == SYSOP_SYSTEMINIT) printf_Link("SystemInit %s\n", kSlots[slot].name);
    // Printed before the call, as at the start, so when a system hangs or crashes the last such
    // line names it.
    if (op == SYSOP_SYSTEMDEINIT) printf_Link("SystemDeInit %s\n", kSlots[slot].name);
    // Construction, destruction and the steps with slot -1 do not pass through here; their callers
    // notify the hook themselves.
    switch (op) {
        case SYSOP_SYSTEMINIT: system->SystemInit(); break;
        case SYSOP_SYSTEMDEINIT: system->SystemDeInit(); break;
        case SYSOP_LEVELINIT: system->LevelInit(); break;
        case SYSOP_LEVELDEINIT: system->LevelDeInit(); break;
        case SYSOP_LEVELRESET: system->LevelReset(); break;
        case SYSOP_FRONTENDINIT: system->FrontEndInit(); break;
        case SYSOP_FRONTENDDEINIT: system->FrontEndDeInit(); break;
        case SYSOP_POSTINIT: system->PostInit(); break;
        default: break;
    }
}

// ---- the GUI library's system routines ---------------------------------------------------------

// Changed from whichever thread the GUI library makes or deletes its locks on.
std::atomic<int> MutexCount{0};

void guiDebugText(const char* text) { OutputDebugStringA(text); }

// The lock handed to the GUI library is a pointer to a critical section on the game's heap. It is
// null when memory runs out, and the three functions below accept null and do nothing.
GUILock guiCreateLock() {
    auto* section = static_cast<CRITICAL_SECTION*>(MemClass_NewUntagged(sizeof(CRITICAL_SECTION)));
    if (!section) return nullptr;
    InitializeCriticalSection(section);
    ++MutexCount;
    return section;
}

// A critical section may be entered again by the thread that holds it, but must then be left as
// many times.
void guiLock(GUILock lock) {
    if (lock) EnterCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
}

void guiUnlock(GUILock lock) {
    if (lock) LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
}

void guiDestroyLock(GUILock lock) {
    if (!lock) return;
    // The section lives inside the block, so it is deleted before the memory is given back.
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
    MemClass_Free(lock);
    // Matches the increment in guiCreateLock; a null lock was never counted and returns above.
    --MutexCount;
}

}  // namespace

// Filled by position, so the order here must follow the members of GUISystemRoutines.
const GUISystemRoutines GUIRoutines = {guiDebugText, guiCreateLock, guiLock, guiUnlock, guiDestroyLock};

// ---- the manager -------------------------------------------------------------------------------

SystemManager::SystemManager() {
    // Slots that the hook refuses keep this null, and run() and the destructor rely on it to tell
    // an empty slot.
    for (GameSystem*& system : mSystems) system = nullptr;
    for (const auto& entry : kBuildOrder) {
        const SlotInfo& info = kSlots[entry.slot];
        if (!notify(entry.slot, SYSOP_CONSTRUCT)) continue;
        mSystems[entry.slot] = entry.builder(info.name, *info.memClass);
        if (mSystems[entry.slot])
            printf_Link("built system %d %s\n", entry.slot, info.name);
        else
            printf_Link("no memory for system %d %s: its slot stays empty\n", entry.slot, info.name);
    }
}

// Goes down by slot number and not back through the build order: slot 34 is destroyed first and
// slot 0 last.
SystemManager::~SystemManager() {
    for (int slot = kNumSystems - 1; slot >= 0; --slot) {
        if (!mSystems[slot]) continue;
        notify(slot, SYSOP_DESTROY);
        printf_Link("destroying system %d %s\n", slot, kSlots[slot].name);
        delete mSystems[slot];
        // The manager is still reachable while the lower slots are destroyed, so a lookup of a
        // system already gone must find null and not a dead pointer.
        mSystems[slot] = nullptr;
    }
}

// Starts the systems in slot order. When one leaves an error, the slots after it are not started,
// and neither the post-init pass nor the simulation clock runs: a platform failure in slot 3
// leaves slots 4 to 34 untouched.
void SystemManager::SystemInitAll() {
    for (int slot = 0; slot < kNumSystems; ++slot) {
        run(mSystems[slot], slot, SYSOP_SYSTEMINIT);
        if (GetInitError() != 0) return;
    }
    // With a graphics device the front end runs it once the title screen has drawn.
    if (!gVexlDev) PostInitAll();
    notify(-1, SYSOP_SIMCLOCKSTART);
    SimClock_StartTask();
}

// A pass of its own, so a system's PostInit can count on the SystemInit of the others having run.
// The ini cache is flushed last, so that nothing read during the pass stays in it.
void SystemManager::PostInitAll() {
    for (int slot = 0; slot < kNumSystems; ++slot) run(mSystems[slot], slot, SYSOP_POSTINIT);
    notify(-1, SYSOP_INICACHEFLUSH);
    IniCache_Flush();
}

void SystemManager::SystemDeInitAll() {
    // Does not look at the init error, so after a failed start it also reaches systems whose
    // SystemInit never ran. Each SystemDeInit has to cope with that.
    for (int slot = kNumSystems - 1; slot >= 0; --slot) run(mSystems[slot], slot, SYSOP_SYSTEMDEINIT);
}

// Prepares the shared pools and then lets the systems set up the level from slot 0 upwards.
// Without the aicars option gNumAICars keeps the value it had.
void SystemManager::LevelInitAll() {
    if (ArgManager::IsSet(ARG_AICARS)) {
        const char* text = ArgManager::GetValue(ARG_AICARS);
        // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for this
        // call's.
        errno = 0;
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        // No digits leave end at text. For 5000000000 the range check works either way: with a
        // 32-bit long strtol reports ERANGE, with a 64-bit long the value exceeds INT_MAX. A
        // refused value becomes 0.
        if (end == text || errno == ERANGE || value < 0 || value > INT_MAX) {
            DEBUGPRINTF("aicars \"%s\" is no count of racers; none are added\n", text);
            value = 0;
        }
        gNumAICars = int(value);
    }
    notify(-1, SYSOP_NEWTONRESETPOOL);
    // Comes before the first LevelInit, so the systems find a fresh pool.
    Newton_InitPool();
    {
        // The 4 is the number of slots that step the bar in the loop below; change both together.
        // The block ends the object's life before the memory report.
        LoadProgress progress(4);
        for (int slot = 0; slot < kNumSystems; ++slot) {
            run(mSystems[slot], slot, SYSOP_LEVELINIT);
            // The step is taken after the slot has run, and also when the slot is empty, so the
            // bar still gets its four steps.
            if (slot == kSlotTrackManager || slot == kSlotCarManager || slot == kSlotAISystem || slot == kSlotAudio)
                progress.Step();
        }
    }
    MemClass_ReportUnused();
    notify(-1, SYSOP_BOOMRESTART);
    Boom_Restart();
}

void SystemManager::LevelDeInitAll() {
    printf_Link("start level deinit\n");
    // Emptied before the first LevelDeInit, so the systems take the level down with no entries
    // left in the registry.
    Sim_ClearRegistry();
    for (int slot = kNumSystems - 1; slot >= 0; --slot) run(mSystems[slot], slot, SYSOP_LEVELDEINIT);
    printf_Link("end level deinit\n");
}

// Puts a running level back to its start. The order matters: the seed is chosen, the generator
// seeded, and only then do the systems reset, so that numbers they draw follow from the seed.
void SystemManager::LevelResetAll() {
    printf_Link("start level reset\n");
    GameRules* rules = GetGameRules();
    // A replay keeps its recorded seed.
    if (rules && !rules->IsReplay()) rules->SetRandomSeed(uint32_t(Clock::ReadTsc()));
    // Without game rules the seed is 0, which gives the same numbers after each reset.
    Sim_SeedRandom(rules ? rules->GetRandomSeed() : 0);
    // True only while the systems reset; it is taken back after the loop.
    gSimRandomOkay = true;
    // The track first, so that every other system resets against the reset track.
    run(mSystems[kSlotTrack], kSlotTrack, SYSOP_LEVELRESET);
    notify(-1, SYSOP_BOOMRESTART);
    Boom_Restart();
    // This loop includes the track's slot, so the track gets LevelReset a second time and must
    // stand two in a row.
    for (int slot = 0; slot < kNumSystems; ++slot) run(mSystems[slot], slot, SYSOP_LEVELRESET);
    gSimRandomOkay = false;
    printf_Link("end level reset\n");
}

// Empties the archive and ini caches and resets the pools before the first FrontEndInit, so the
// front end does not work with what a level left in them.
void SystemManager::FrontEndInitAll() {
    notify(-1, SYSOP_READYVIVFLUSH);
    ReadyViv_Flush();
    notify(-1, SYSOP_INICACHEFLUSH);
    IniCache_Flush();
    // Switched before the pass, so vehicles loaded during a FrontEndInit already use the simple
    // models. The check covers an empty slot.
    if (VehicleManager* vehicles = GetVehicleManager()) vehicles->SetSimpleModelMode(true);
    notify(-1, SYSOP_COMPARTMENTRESET);
    Compartment_ResetForFrontEnd();
    notify(-1, SYSOP_NEWTONRESETPOOL);
    Newton_InitPool();
    for (int slot = 0; slot < kNumSystems; ++slot) run(mSystems[slot], slot, SYSOP_FRONTENDINIT);
}

// Also runs upwards from slot 0, unlike the level and system stops, which run downwards.
void SystemManager::FrontEndDeInitAll() {
    notify(-1, SYSOP_READYVIVFLUSH);
    ReadyViv_Flush();
    notify(-1, SYSOP_INICACHEFLUSH);
    IniCache_Flush();
    // Full models are back before the first FrontEndDeInit runs.
    if (VehicleManager* vehicles = GetVehicleManager()) vehicles->SetSimpleModelMode(false);
    for (int slot = 0; slot < kNumSystems; ++slot) run(mSystems[slot], slot, SYSOP_FRONTENDDEINIT);
}

// Gives null without an assert for an empty slot or a number outside 0 to 34.
GameSystem* SystemManager::GetSystem(int slot) const {
    return slot >= 0 && slot < kNumSystems ? mSystems[slot] : nullptr;
}

// Reads the fixed table, so the name is there even when the slot is empty.
const char* SystemManager::GetSystemName(int slot) {
    return slot >= 0 && slot < kNumSystems ? kSlots[slot].name : nullptr;
}

// static_cast keeps null and finds the whole object of a system part.
CRCSystem* SystemManager::GetCRCSystem() { return static_cast<CRCSystem*>(Checked(0)); }
// The number must be the slot of the class named in the cast: static_cast checks nothing at run
// time, so a wrong number would hand out one system as another type.
PathSystem* SystemManager::GetPathSystem() { return static_cast<PathSystem*>(Checked(1)); }
DedicatedConsole* SystemManager::GetDedicatedConsole() { return static_cast<DedicatedConsole*>(Checked(2)); }
PlatformSystem* SystemManager::GetPlatformSystem() { return static_cast<PlatformSystem*>(Checked(3)); }
FontsManager* SystemManager::GetFontsManager() { return static_cast<FontsManager*>(Checked(4)); }
LevelManager* SystemManager::GetLevelManager() { return static_cast<LevelManager*>(Checked(5)); }
AudioLoader* SystemManager::GetAudioLoader() { return static_cast<AudioLoader*>(Checked(6)); }
EnviroReflection* SystemManager::GetEnviroReflection() { return static_cast<EnviroReflection*>(Checked(7)); }
Streamer* SystemManager::GetTrack() { return static_cast<Streamer*>(Checked(8)); }
TrackManager* SystemManager::GetTrackManager() { return static_cast<TrackManager*>(Checked(9)); }
SkeletonSystem* SystemManager::GetSkeletonSystem() { return static_cast<SkeletonSystem*>(Checked(10)); }
CharacterSystem* SystemManager::GetCharacterSystem() { return static_cast<CharacterSystem*>(Checked(11)); }
VehicleManager* SystemManager::GetVehicleManager() { return static_cast<VehicleManager*>(Checked(12)); }
WorldLightManager* SystemManager::GetWorldLightManager() { return static_cast<WorldLightManager*>(Checked(13)); }
CEventManager* SystemManager::GetEventManager() { return static_cast<CEventManager*>(Checked(14)); }
ParticleSystem* SystemManager::GetParticleSystem() { return static_cast<ParticleSystem*>(Checked(15)); }
CarManager* SystemManager::GetCarManager() { return static_cast<CarManager*>(Checked(16)); }
GameRules* SystemManager::GetGameRules() { return static_cast<GameRules*>(Checked(17)); }
AI::System* SystemManager::GetAISystem() { return static_cast<AI::System*>(Checked(18)); }
Audio* SystemManager::GetAudio() { return static_cast<Audio*>(Checked(19)); }
Speech* SystemManager::GetSpeech() { return static_cast<Speech*>(Checked(20)); }
AntiPhysics* SystemManager::GetAntiPhysics() { return static_cast<AntiPhysics*>(Checked(21)); }
RaceManager* SystemManager::GetRaceManager() { return static_cast<RaceManager*>(Checked(22)); }
FE* SystemManager::GetFrontEnd() { return static_cast<FE*>(Checked(23)); }
CInputMediator* SystemManager::GetInputSystem() { return static_cast<CInputMediator*>(Checked(24)); }
NetGame* SystemManager::GetNetGame() { return static_cast<NetGame*>(Checked(25)); }
Server* SystemManager::GetServer() { return static_cast<Server*>(Checked(26)); }
Client* SystemManager::GetClient() { return static_cast<Client*>(Checked(27)); }
SkidSystem* SystemManager::GetSkidSystem() { return static_cast<SkidSystem*>(Checked(28)); }
CameraSystem* SystemManager::GetCameraSystem() { return static_cast<CameraSystem*>(Checked(29)); }
ShadowManager* SystemManager::GetShadowManager() { return static_cast<ShadowManager*>(Checked(30)); }
FogSystem* SystemManager::GetFogSystem() { return static_cast<FogSystem*>(Checked(31)); }
Replay* SystemManager::GetReplay() { return static_cast<Replay*>(Checked(32)); }
StartLine* SystemManager::GetStartLine() { return static_cast<StartLine*>(Checked(33)); }
LOD* SystemManager::GetLOD() { return static_cast<LOD*>(Checked(34)); }

// Null before SystemManager_Create and after SystemManager_Shutdown, with no assert; use this to
// ask whether the manager exists.
SystemManager* systemManager() { return gSystemManager; }

// For callers that can do without a system: unlike the accessors below, it raises no assert when
// the system or the manager is missing.
bool SystemBuilt(int slot) { return gSystemManager && gSystemManager->GetSystem(slot); }

namespace {
// The manager itself may be missing (before start-up, after shut-down): the same assert.
SystemManager* manager() {
    // Where the assert lets the program go on, the null returned here makes the accessors return
    // null instead of calling through a missing manager.
    if (!gSystemManager) SSASSERT(0, "Invalid System Pointer");
    return gSystemManager;
}
}  // namespace

// The accessors from here on share one pattern: manager() makes the check, and the manager's own
// getter then looks up the slot.
CRCSystem* GetCRCSystem() { return manager() ? gSystemManager->GetCRCSystem() : nullptr; }
DedicatedConsole* dedicatedConsole() { return manager() ? gSystemManager->GetDedicatedConsole() : nullptr; }
FontsManager* fontsManager() { return manager() ? gSystemManager->GetFontsManager() : nullptr; }
LevelManager* levelManager() { return manager() ? gSystemManager->GetLevelManager() : nullptr; }
EnviroReflection* enviroReflection() { return manager() ? gSystemManager->GetEnviroReflection() : nullptr; }
Streamer* track() { return manager() ? gSystemManager->GetTrack() : nullptr; }
TrackManager* trackManager() { return manager() ? gSystemManager->GetTrackManager() : nullptr; }
SkeletonSystem* skeletonSystem() { return manager() ? gSystemManager->GetSkeletonSystem() : nullptr; }
CharacterSystem* characterSystem() { return manager() ? gSystemManager->GetCharacterSystem() : nullptr; }
VehicleManager* vehicleManager() { return manager() ? gSystemManager->GetVehicleManager() : nullptr; }
WorldLightManager* worldLightManager() { return manager() ? gSystemManager->GetWorldLightManager() : nullptr; }
CEventManager* eventManager() { return manager() ? gSystemManager->GetEventManager() : nullptr; }
ParticleSystem* particleSystem() { return manager() ? gSystemManager->GetParticleSystem() : nullptr; }
CarManager* carManager() { return manager() ? gSystemManager->GetCarManager() : nullptr; }
GameRules* gameRules() { return manager() ? gSystemManager->GetGameRules() : nullptr; }
AI::System* aiSystem() { return manager() ? gSystemManager->GetAISystem() : nullptr; }
Audio* audio() { return manager() ? gSystemManager->GetAudio() : nullptr; }
Speech* speech() { return manager() ? gSystemManager->GetSpeech() : nullptr; }
AntiPhysics* antiPhysics() { return manager() ? gSystemManager->GetAntiPhysics() : nullptr; }
RaceManager* raceManager() { return manager() ? gSystemManager->GetRaceManager() : nullptr; }
FE* frontEnd() { return manager() ? gSystemManager->GetFrontEnd() : nullptr; }
NetGame* netgame() { return manager() ? gSystemManager->GetNetGame() : nullptr; }
Server* server() { return manager() ? gSystemManager->GetServer() : nullptr; }
Client* client() { return manager() ? gSystemManager->GetClient() : nullptr; }
SkidSystem* skidSystem() { return manager() ? gSystemManager->GetSkidSystem() : nullptr; }
ShadowManager* shadowManager() { return manager() ? gSystemManager->GetShadowManager() : nullptr; }
FogSystem* fogSystem() { return manager() ? gSystemManager->GetFogSystem() : nullptr; }
Replay* replay() { return manager() ? gSystemManager->GetReplay() : nullptr; }
StartLine* startLine() { return manager() ? gSystemManager->GetStartLine() : nullptr; }

// ---- life ----------------------------------------------------------------------------------------

SystemManager* SystemManager_Create() {
    // The GUI library comes first, because systems built or started below may already use it.
    GUI_Startup();
    if (!gSystemManager) {
        gSystemManager = new ("System Manager", CLASS_LEVEL) SystemManager();
        // Runs outside the constructor, when gSystemManager is set, so a SystemInit can use the
        // free accessors. After a failed start the manager is still returned; the caller learns of
        // the failure from GetInitError.
        if (gSystemManager) gSystemManager->SystemInitAll();
    }
    return gSystemManager;
}

// Takes the systems down in two passes, stop and then destroy, so no system is deleted while
// another still has to stop. The GUI library goes last, because its shutdown checks for leaks and
// whatever the systems held must be released by then.
void SystemManager_Shutdown() {
    if (gSystemManager) {
        gSystemManager->SystemDeInitAll();
        delete gSystemManager;
        gSystemManager = nullptr;
    }
    GUI_Shutdown();
}

// Replaces the earlier hook; an empty function turns the reports off.
void SystemManager_SetCallHook(std::function<bool(const SystemCall&)> hook) { gCallHook = std::move(hook); }

// ---- the GUI library ---------------------------------------------------------------------------

void GUI_Startup() {
    // 8 MiB with the gedit option, otherwise 4 MiB.
    uint32_t budget = ArgManager::IsSet(ARG_GEDIT) ? 0x800000u : 0x400000u;
    int error = GUI_Init(&GUIRoutines, budget, nullptr, GUI_VERSION);
    SSASSERT(error == GUI_OK, "Plexa failed to init\n");
    GUI_SetDebugOutput(guiDebugText);
}

void GUI_Shutdown() {
    int error = GUI_Restore();
    if (error != GUI_OK) {
        // Lists what is left in the GUI memory class before the assert, which may end the program.
        MemClass_DumpClass("guileaks", MB_GUI);
        SSASSERT(error == GUI_OK, "Plexa failed to restore, error %d\n", error);
    }
    // Checked after GUI_Restore, which is the library's last chance to delete its locks. A count
    // above zero means guiCreateLock ran more often than guiDestroyLock.
    SSASSERT(!MutexCount, "ERROR: critical section not freed by GUI");
}

int GUI_GetMutexCount() { return MutexCount; }

// ---- init error and save folder ----------------------------------------------------------------

int SetInitError(int code) {
    // The first error wins, since later ones are often its consequences: after SetInitError(2),
    // SetInitError(7) changes nothing and returns 2.
    if (gInitError == 0) gInitError = code;
    return gInitError;
}

int GetInitError() { return gInitError; }

void SetInitErrorMissingFile(const char* path) {
    DEBUGPRINTF("start-up stopped: %s is missing or holds no entry\n", path);
    // Under the same condition as the code and ahead of SetInitError, which makes gInitError
    // non-zero. The path is thus kept only when this failure is also the one whose code is kept.
    if (gInitError == 0) std::snprintf(gInitErrorFile, sizeof gInitErrorFile, "%s", path);
    SetInitError(kInitErrorCorruptFiles);
}

const char* GetInitErrorFile() { return gInitErrorFile; }

// Clears the code and the path together, so an old path cannot be read beside a new error.
void ClearInitError() {
    gInitError = 0;
    gInitErrorFile[0] = 0;
}

uint8_t gLevelFault = 0;

// Leaves a stats.ini holding a single space in the save folder. Mode "wb" empties an existing file
// first, so its old contents are lost.
void WriteCrashMarker() {
    const char* folder = GetSaveDataPath();
    size_t length = std::strlen(folder);
    // The format below adds its own backslash, so one at the end of the folder is left out.
    if (length > 0 && folder[length - 1] == '\\') --length;
    // Room for the longest folder the buffer in GetSaveDataPath can give: 259 characters, 10 for
    // \stats.ini and the closing null make 270.
    char path[300];
    std::snprintf(path, sizeof path, "%.*s\\stats.ini", int(length), folder);
    FILE* f = Fs_fopen(path, "wb");
    if (!f) {
        DEBUGPRINTF("WriteCrashMarker: cannot write %s\n", path);
        return;
    }
    std::fputc(' ', f);
    std::fclose(f);
}

const char* GetSaveDataPath() {
    // Shared by all calls: the next call with the option set overwrites the text, so a caller that
    // needs it longer must copy it.
    static char buffer[260];
    const char* folder = GamePath(PathSystem::kSaveFolder);
    if (!ArgManager::IsSet(ARG_SAVEDATA)) return folder;

    // The value only renames the last folder: no separators, nothing a path would read as more.
    const char* value = ArgManager::GetValue(ARG_SAVEDATA);
    if (std::strpbrk(value, "\\/:*?\"<>|") || std::strstr(value, "..")) {
        DEBUGPRINTF("savedata \"%s\" is no folder name; the save folder stays %s\n", value, folder);
        return folder;
    }
    size_t length = std::strlen(folder);
    // Without this cut the value would land behind the separator and name a subfolder.
    if (length > 0 && folder[length - 1] == '\\') --length;
    int written = std::snprintf(buffer, sizeof buffer, "%.*s%s\\", int(length), folder, value);
    // snprintf returns the length it needed, without the null. A result of 259 characters just
    // fits; 260 would be cut short, so the usual folder is returned instead of a shortened path.
    if (written < 0 || size_t(written) >= sizeof buffer) {
        DEBUGPRINTF("savedata \"%s\" makes the save folder too long; it stays %s\n", value, folder);
        return folder;
    }
    return buffer;
}
