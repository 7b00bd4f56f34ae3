// The race watch: a quit request from outside or the safety net ends the race interface's run,
// and once a simulated second the racers' progress goes to the debug log.
#include "source/game_objects/fe/fe.h"

#include <cstdio>
#include <cstdlib>

#include "libs/plexa/include/gui/gui.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aitraffic.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/server.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/gameloop.h"
#include "source/utilities/system_init/systemmanager.h"

// The safety net's length in steps; TZ2_RACE_STEPS shortens it for unattended runs and tests.
int32_t FE::RaceStepLimit(const char* steps, bool hosting) {
    if (steps) {
        char* end = nullptr;
        const long v = std::strtol(steps, &end, 10);
        if (end != steps && *end == 0 && v > 0 && v < kRaceStepLimit) return int32_t(v);
    }
    return hosting ? INT32_MAX : int32_t(kRaceStepLimit);
}

namespace {

// A racer's place from 1: once the race has ranked its cars at its end, the results' place (the
// one the HUD, the results and the audit line give); until then the running position.
int WatchedPlace(const AI::RacerBase& racer) {
    RaceManager* races = raceManager();
    const Race* results = races ? races->GetResultRace() : nullptr;
    const int ranked = results ? results->GetPlace(racer.getCarIndex()) : int(Race::kNoPlace);
    return (ranked != int(Race::kNoPlace) ? ranked : racer.getRacePosition()) + 1;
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
                    double(racer->getSpeed()), WatchedPlace(*racer), double(racer->getRaceDistance()));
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


// A hosting game's race interface runs the whole server cycle (players waiting, races, results),
// so the net would send every client away after seven minutes: it only has one when asked.
int32_t ThisRaceStepLimit() {
    const Server* host = server();
    return FE::RaceStepLimit(std::getenv("TZ2_RACE_STEPS"), host && host->IsRunning());
}

void WatchRace(uint32_t);

// Outside the race (which watches for itself), a quit request (a termination signal, the
// window's close button) ends the open modal loops from the innermost out: a question answers
// nothing, and the screen under it ends the menus with 6, so the game shuts down in order.
void WatchQuit(uint32_t) {
    if (GUI_HasTask(WatchRace) || !Win_QuitRequested()) return;
    static bool reported = false;
    if (!reported) DEBUGPRINTF("FE: quit requested\n");
    reported = true;
    if (FE* fe = frontEnd()) fe->ClearHistory();
    if (GUI* modal = GUI_GetModal()) modal->Exit(GAMESTATE_QUIT, 0);
}

struct RaceWatch {
    int32_t start;
    int32_t limit;
    int32_t last;
};
RaceWatch gRaceWatch = {0, 0, 0};

// Once a GUI pass while the race interface runs: a quit request from outside or the safety net
// ends the race with 6 through the pending result; once a simulated second, the racers' progress.
void WatchRace(uint32_t) {
    FE* fe = frontEnd();
    if (!fe || fe->GetMode() != 0) return;
    if (pumpRaceMessages()) {
        DEBUGPRINTF("FE::RunRace: quit requested\n");
        fe->SetResult(GAMESTATE_QUIT);
        return;
    }
    const int32_t now = SimClock::Get().GetTicks();
    if (now - gRaceWatch.start >= gRaceWatch.limit) {
        DEBUGPRINTF("FE::RunRace: the race has not ended after %d steps; leaving it\n", int(gRaceWatch.limit));
        fe->SetResult(GAMESTATE_QUIT);
        return;
    }
    if (now / 60 != gRaceWatch.last / 60) {
        char when[32];
        std::snprintf(when, sizeof when, "second %d", int((now - gRaceWatch.start) / 60));
        reportRacers(when);
    }
    gRaceWatch.last = now;
}

}  // namespace

void FE::WatchForQuit() {
    if (!GUI_HasTask(WatchQuit)) GUI_AddTask(WatchQuit);
}

void FE::StartRaceWatch() {
    const int32_t now = SimClock::Get().GetTicks();
    gRaceWatch = {now, ThisRaceStepLimit(), now};
    reportRacers("start");
    GUI_AddTask(WatchRace);
}

void FE::StopRaceWatch() {
    GUI_RemoveTask(WatchRace);
    reportRacers("end");
}
