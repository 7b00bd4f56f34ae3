#include "source/game_objects/fe/fe.h"

#include <cstdio>
#include <cstdlib>

#include <utility>

#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aitraffic.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/pc/fe_pc_debug.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/replay.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/gameloop.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace {
std::function<int(FERun, int)> gScript;
std::function<void(const FENotice&)> gNotifyHook;

// Game events reach the current interface; until the screens exist only the hook listens.
void Post(const FENotice& notice) {
    if (gNotifyHook) gNotifyHook(notice);
}

// Until the results screens exist, the race's word in the debug log: where each racer is, how
// fast it goes, its place and how far it has come along the route.
void reportRacers(const char* when) {
    AI::System* ai = aiSystem();
    for (int i = 0; ai && i < ai->getNumRacers(); ++i) {
        const AI::RacerBase* racer = ai->getRacer(i);
        const Car_tObj* car = racer ? racer->getCar() : nullptr;
        if (!car || !car->GetBody()) continue;
        const float* at = Newton::Getposition(car->GetBody());
        DEBUGPRINTF("FE::RunRace %s: racer %d car %d at (%.1f, %.1f, %.1f) speed %.1f place %d race distance %.1f\n",
                    when, i, racer->getCarIndex(), double(at[0]), double(at[1]), double(at[2]),
                    double(racer->getSpeed()), racer->getRacePosition() + 1, double(racer->getRaceDistance()));
    }
    // The traffic cars on the road; the waiting ones have no place in the world.
    if (!ai) return;
    const AI::TrafficManager& traffic = ai->getTrafficManager();
    for (int i = 0; i < traffic.getCount(); ++i) {
        const AI::AITraffic* car = traffic.getCar(i);
        const Car_tObj* body = car && !car->isWaiting() ? car->getCar() : nullptr;
        if (!body || !body->GetBody()) continue;
        const float* at = Newton::Getposition(body->GetBody());
        DEBUGPRINTF("FE::RunRace %s: traffic %d car %d at (%.1f, %.1f, %.1f) speed %.1f\n", when, i, car->getCarIndex(),
                    double(at[0]), double(at[1]), double(at[2]), double(car->getSpeed()));
    }
}

// The race interface's share of the modal loop: the window messages that arrived since the last
// frame. A closed window or a quit request (a termination signal too) ends the run.
bool pumpRaceMessages() {
    bool quit = Win_QuitRequested();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT || msg.message == WM_CLOSE) quit = true;
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return quit;
}

// The drawing context's frame around the HUD view's paint: like the race's drawing context, it
// starts every frame on a cleared target and depth buffer (the scene passes leave them to it when
// the race mode has a stencil). The first frame after a lost focus resumes the game.
void drawRaceFrame() {
    if (!gVexlDisp) return;
    gVexlDisp->BeginFrame();
    if (gVexlView) {
        gVexlView->BeginView();
        gVexlView->ClearViewPort(3u);
        gVexlView->EndView();
    }
    HudView_Paint();
    gVexlDisp->EndFrame();
    VexlInit_OnFocusRegained();
}
}  // namespace

void FE::DrawRaceFrame() { drawRaceFrame(); }

void FE::SystemInit() { FE_InitPCInput(); }

int gRaceEndReason = 0;
char gZadavaDodezeFileName[120] = "";

const SetupFieldName gSetupFieldNames[] = {
    {"kGameMode", 1}, {"kRaceType", 2}, {"kRaceTime", 3}, {"kConnectionType", 4}, {"kTrack", 5},
    {"kDirection", 6}, {"kNumLaps", 7}, {"kNumRaces", 8}, {"kNight", 9}, {"kWeather", 10},
    {"kCops", 11}, {"kTraffic", 12}, {"kNumPlayers", 13}, {"kNumOpps", 14}, {"kOppCarClass", 15},
    {"kOppSkill", 16}, {"kLanguage", 17}, {"kAudioMode", 18}, {"kCamera1", 19}, {"kCamera2", 20},
    {"kCamera3", 21}, {"kCar", 22}, {"kTransmission", 24}, {"kOptionsView", 28},
    {"kOptionsGraphicsScreenRes", 29}, {"kOptionsGraphicsColorDepth", 30}, {"kOptionsGraphicsReflection", 31},
    {"kOptionsGraphicsTrackDetail", 32}, {"kOptionsGraphicsCarDetail", 33}, {"kOptionsGraphicsSpecialEffects", 34},
    {"kOptionsGraphicsViewAngle", 35}, {"kOptionsGraphicsHorizon", 36}, {"kOptionsGraphicsGamma", 37},
    {"kOptionsSplitScreenType", 38}, {"kOptionsP2Vib", 39}, {"kOptionsP1Vib", 40}, {"kOptionsJumpCam", 41},
    {"kOptions360Cam", 42}, {"kOptionsAutoSave", 43}, {"kOptionsHUDSpeedometer", 44}, {"kOptionsHUDMap", 45},
    {"kOptionsHUDRearViewMirror", 46}, {"kOptionsHUDVisible", 47}, {"kOptionsAudioMenuMusicVolume", 48},
    {"kOptionsAudioRaceMusicVolume", 49}, {"kOptionsAudioEngineVolume", 50}, {"kOptionsAudioVoiceVolume", 51},
    {"kOptionsAudioSfxVolume", 52}, {"kOptionsFFBStickVolume", 53}, {"kOptionsFFBRoadEffects", 54},
    {"kOptionsFFBCollision", 55}, {"kOptionsFFBEngine", 56}, {"kOptionsFFBRoadGrip", 57}, {"kReplay", 58},
    {"kCopsChaseAI", 59}, {"kSingleChallengeView", 60}, {"kDriverStatsList", 61}, {"kMPBrowserView", 62},
    {"kCheckPointControl", 63},
};
const int gSetupFieldNameCount = int(sizeof(gSetupFieldNames) / sizeof(gSetupFieldNames[0]));

void FE::NotifyInterface(int field, int count, const int32_t* values) {
    FENotice notice{FENotice::kValues, field, {}, {}};
    for (int i = 0; i < count; ++i) notice.values.push_back(values[i]);
    Post(notice);
}
void FE::NotifyValue(int field, int value) { Post({FENotice::kValue, field, {value}, {}}); }
void FE::NotifyLabel(int field, const char* token) { Post({FENotice::kLabel, field, {}, token ? token : ""}); }
void FE::NotifyEnable(int field, bool enable) { Post({FENotice::kEnable, field, {enable ? 1 : 0}, {}}); }
void FE::SetNotifyHook(std::function<void(const FENotice&)> hook) { gNotifyHook = std::move(hook); }

void FE::SetScript(std::function<int(FERun, int)> script) { gScript = std::move(script); }

// Until the screens exist: the title and the menus start one race; its results quit. The title
// has shown once it is asked for: the systems' after-start work runs then (without a graphics
// device it ran as the systems started).
int FE::RunTitle() {
    SystemManager* systems = systemManager();
    if (systems && gVexlDev) systems->PostInitAll();
    return gScript ? gScript(FE_RUN_TITLE, 0) : 0;
}

// Nobody is at the menus yet: the main menu, left alone, times out into the attract movie, and
// the menus that come back after it start the race from the options.
int FE::Run(int state) {
    if (gScript) return gScript(FE_RUN_MENUS, state);
    if (state == GAMESTATE_INITIAL) return GAMESTATE_ATTRACT;
    if (state == GAMESTATE_ATTRACT) return 1;
    return GAMESTATE_QUIT;
}

int FE::RestartRace() {
    if (GameRules* rules = gameRules()) rules->SetReplay(false);
    Game_RestartRace();
    return 20;
}

// The race phase: the race is put on its grid (every system's level reset), then, until the race
// screens exist (a test script stands in for the whole phase), frames at 60 a second until something sets a pending result (the race at its
// end, the quit key, a lost device), with a cap as a safety net. A race always ends the game run,
// whatever the race screens were asked for.
int FE::RunRace() {
    CarRecordTracking_CurrentRun()->ResetSlices();
    CarRecordTracking_Record()->ResetSlices();
    const int state = runRaceLoop();
    // The race's recording ends with its interface loop.
    if (Replay* recording = replay()) recording->FinishRecording();
    return state;
}

namespace {

// The safety net's length in steps; TZ2_RACE_STEPS shortens it for unattended runs and tests.
int32_t RaceStepLimit() {
    if (const char* e = std::getenv("TZ2_RACE_STEPS")) {
        char* end = nullptr;
        const long v = std::strtol(e, &end, 10);
        if (end != e && *end == 0 && v > 0 && v < FE::kRaceStepLimit) return int32_t(v);
    }
    return FE::kRaceStepLimit;
}

}  // namespace

int FE::runRaceLoop() {
    if (gScript) return gScript(FE_RUN_RACE, 0);
    SetResult(0);
    RestartRace();
    m_raceWithoutScreens = true;
    const int32_t start = SimClock::Get().GetTicks();
    const int32_t limit = RaceStepLimit();
    reportRacers("start");
    while (m_result == 0) {
        if (pumpRaceMessages()) {
            DEBUGPRINTF("FE::RunRace: quit requested\n");
            break;
        }
        if (SimClock::Get().GetTicks() - start >= limit) {
            DEBUGPRINTF("FE::RunRace: the race has not ended after %d steps; leaving it\n", int(limit));
            break;
        }
        Sleep(16);
        const int32_t before = SimClock::Get().GetTicks();
        Sim_RunFrame();
        drawRaceFrame();
        // The GUI's tasks, timers and idle handlers (the music among them) run in its pass.
        GUI_ProcessEvents();
        // Once a simulated second, the racers' progress.
        const int32_t after = SimClock::Get().GetTicks();
        if (after / 60 != before / 60) {
            char when[32];
            std::snprintf(when, sizeof when, "second %d", int((after - start) / 60));
            reportRacers(when);
        }
    }
    reportRacers("end");
    m_raceWithoutScreens = false;
    return 6;
}

// The languages in the order the key steps through them.
void FE::CycleLanguage() {
    static const int kOrder[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    const int count = int(sizeof(kOrder) / sizeof(kOrder[0]));
    if (ArgManager::IsSet(ARG_NOLANGKEY)) return;
    const int32_t now = TIMER_ticks();
    if (now - mLanguageKeyTime <= 59) return;
    mLanguageKeyTime = now;
    GameRules* rules = gameRules();
    if (!rules) return;
    const int current = rules->GetLanguage();
    int next = 0;
    for (int i = 0; i < count; ++i)
        if (kOrder[i] == current) next = kOrder[(i + 1) % count];
    if (next > 8) next = 0;
    CallTrace_Note("FE::CycleLanguage", next);
    rules->SetData(kLanguage, next);
    rules->SetData(kOptionsHUDSpeedometer, next == 0 ? 0 : 1);
    TextSys_Unload();
    TextSys_Load(next);
}

void FE::RestartSpeech() {
    CallTrace_Note("FE::RestartSpeech");
    Speech* voices = speech();
    if (!voices) return;
    voices->FrontEndDeInit();
    voices->SystemDeInit();
    voices->SystemInit();
    voices->PostInit();
    voices->FrontEndInit();
}

CareerOppCarList gCareerOppCarList;
