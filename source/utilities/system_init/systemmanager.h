// The game's systems and the manager that owns them, plus the process-wide init error that a
// failing start-up leaves for the main function.
//
// Every long-lived part of the game is a GameSystem in a fixed table of 35 slots. The manager
// builds them all, then drives them through their life: SystemInit and LevelInit in slot
// order, SystemDeInit and LevelDeInit in reverse, LevelReset on the track first and then on all.
// A slot is empty only when its allocation failed; empty slots are skipped everywhere.
#pragma once

#include <cstdint>
#include <functional>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/gamesystem.h"

class AntiPhysics;
class Audio;
class AudioLoader;
class CameraSystem;
class CarManager;
class CEventManager;
class CharacterSystem;
class Client;
class CRCSystem;
class DedicatedConsole;
class EnviroReflection;
class FE;
class FogSystem;
class FontsManager;
class GameRules;
class CInputMediator;
class LevelManager;
class LOD;
class NetGame;
class ParticleSystem;
class PathSystem;
class PlatformSystem;
class RaceManager;
class Replay;
class Server;
class ShadowManager;
class SkeletonSystem;
class SkidSystem;
class Speech;
class StartLine;
class Streamer;
class TrackManager;
class VehicleManager;
class WorldLightManager;
namespace AI {
class System;
}

enum {
    kNumSystems = 35,
    kSlotTrack = 8,
    kSlotTrackManager = 9,
    kSlotCarManager = 16,
    kSlotGameRules = 17,
    kSlotAISystem = 18,
    kSlotAudio = 19,
    kSlotRaceManager = 22,
    kSlotSkidSystem = 28,
    kSlotLOD = 34,
};

class SystemManager {
public:
    // Builds every system in the table's order; a failed allocation leaves its slot empty.
    SystemManager();
    // Deletes the systems from slot 34 down to 0.
    ~SystemManager();
    SystemManager(const SystemManager&) = delete;
    SystemManager& operator=(const SystemManager&) = delete;

    // Slot order; stops right after the slot that leaves an init error.
    void SystemInitAll();
    void PostInitAll();
    void SystemDeInitAll();
    void LevelInitAll();
    void LevelDeInitAll();
    void LevelResetAll();
    void FrontEndInitAll();
    void FrontEndDeInitAll();

    // The slot's system, null when empty or out of range; no assert.
    GameSystem* GetSystem(int slot) const;
    // The system's name, as its memory block is tagged; null out of range.
    static const char* GetSystemName(int slot);

    // One accessor per slot: the system, or the assert "Invalid System Pointer" and null.
    CRCSystem* GetCRCSystem();
    PathSystem* GetPathSystem();
    DedicatedConsole* GetDedicatedConsole();
    PlatformSystem* GetPlatformSystem();
    FontsManager* GetFontsManager();
    LevelManager* GetLevelManager();
    AudioLoader* GetAudioLoader();
    EnviroReflection* GetEnviroReflection();
    Streamer* GetTrack();
    TrackManager* GetTrackManager();
    SkeletonSystem* GetSkeletonSystem();
    CharacterSystem* GetCharacterSystem();
    VehicleManager* GetVehicleManager();
    WorldLightManager* GetWorldLightManager();
    CEventManager* GetEventManager();
    ParticleSystem* GetParticleSystem();
    CarManager* GetCarManager();
    GameRules* GetGameRules();
    AI::System* GetAISystem();
    Audio* GetAudio();
    Speech* GetSpeech();
    // The whole object, whose system part the slot holds.
    AntiPhysics* GetAntiPhysics();
    RaceManager* GetRaceManager();
    FE* GetFrontEnd();
    CInputMediator* GetInputSystem();
    NetGame* GetNetGame();
    Server* GetServer();
    Client* GetClient();
    SkidSystem* GetSkidSystem();
    CameraSystem* GetCameraSystem();
    ShadowManager* GetShadowManager();
    FogSystem* GetFogSystem();
    Replay* GetReplay();
    StartLine* GetStartLine();
    LOD* GetLOD();

private:
    GameSystem* Checked(int slot) {
        GameSystem* system = mSystems[slot];
        if (!system) SSASSERT(0, "Invalid System Pointer");
        return system;
    }
    GameSystem* mSystems[kNumSystems];
};

// The one manager; null before SystemManager_Create and after SystemManager_Shutdown.
SystemManager* systemManager();
// Whether the manager exists and the slot holds its system. Code that also runs outside a race
// (a car stepped by a tool or a test, with or without a manager) asks this before it takes the
// system through an accessor, which asserts on an empty slot.
bool SystemBuilt(int slot);

// Starts the GUI library; when no manager exists, builds one and starts its systems in slot
// order, stopping at the first init error. Returns the manager.
SystemManager* SystemManager_Create();
// Stops the systems in reverse order, destroys the manager and restores the GUI library.
void SystemManager_Shutdown();

// The GUI library's start and restore around the manager's life.
void GUI_Startup();
void GUI_Shutdown();
// Critical sections the GUI library made through the game's routines and has not deleted.
int GUI_GetMutexCount();
// The routines the game hands to the GUI library.
struct GUISystemRoutines;
extern const GUISystemRoutines GUIRoutines;

// The first error stored wins; returns the stored code.
int SetInitError(int code);
int GetInitError();
// A table the start-up cannot do without is missing or empty: a debug line names it, the init
// error becomes the corrupt-files code (when none came first) and its box names the file.
void SetInitErrorMissingFile(const char* path);
// The file named with the stored error; empty when none was.
const char* GetInitErrorFile();
// Test seam: forget the stored error.
void ClearInitError();

// The save-data folder: the Path System's folder 12, or with the option "savedata" that
// folder's name extended by the option's value (value 2: "...\Korvane Zelmora 2\" becomes
// "...\Korvane Zelmora 22\").
const char* GetSaveDataPath();

// Set when a fault was caught during a level start or reset; the front end then ends the
// program at its next frame, after leaving the crash marker.
extern uint8_t gLevelFault;
// One blank written into "stats.ini" of the save-data folder: the mark of a run that faulted.
void WriteCrashMarker();

// Global accessors: the manager accessor on the one manager (asserting when there is none).
CRCSystem* GetCRCSystem();
DedicatedConsole* dedicatedConsole();
FontsManager* fontsManager();
LevelManager* levelManager();
EnviroReflection* enviroReflection();
Streamer* track();
TrackManager* trackManager();
SkeletonSystem* skeletonSystem();
CharacterSystem* characterSystem();
VehicleManager* vehicleManager();
WorldLightManager* worldLightManager();
CEventManager* eventManager();
ParticleSystem* particleSystem();
CarManager* carManager();
GameRules* gameRules();
AI::System* aiSystem();
Audio* audio();
Speech* speech();
AntiPhysics* antiPhysics();
RaceManager* raceManager();
FE* frontEnd();
NetGame* netgame();
Server* server();
Client* client();
SkidSystem* skidSystem();
ShadowManager* shadowManager();
FogSystem* fogSystem();
Replay* replay();
StartLine* startLine();

// ---- test seam ---------------------------------------------------------------------------------

enum SystemOp {
    SYSOP_CONSTRUCT,
    SYSOP_DESTROY,
    SYSOP_SYSTEMINIT,
    SYSOP_SYSTEMDEINIT,
    SYSOP_LEVELINIT,
    SYSOP_LEVELDEINIT,
    SYSOP_LEVELRESET,
    SYSOP_FRONTENDINIT,
    SYSOP_FRONTENDDEINIT,
    SYSOP_POSTINIT,
    // Calls of the fan-outs into other modules; their slot is -1.
    SYSOP_INICACHEFLUSH,
    SYSOP_READYVIVFLUSH,
    SYSOP_NEWTONRESETPOOL,
    SYSOP_COMPARTMENTRESET,
    SYSOP_BOOMRESTART,
    SYSOP_SIMCLOCKSTART,
};

struct SystemCall {
    int slot;
    SystemOp op;
    const char* name;  // the slot's system name; null for slot -1
    int memClass;      // the slot's memory class; -1 for slot -1
};

// Sees every call the manager makes on a system (and into other modules), just before it is
// made. For SYSOP_CONSTRUCT a false result leaves the slot empty, as a failed allocation does;
// other results are ignored. An empty function removes the hook.
void SystemManager_SetCallHook(std::function<bool(const SystemCall&)> hook);
