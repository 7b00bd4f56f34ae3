// The simulation benchmark: the game on the demo data set (run it in the data folder, as the game
// runs) plays the demo race with the player, 19 computer racers and 4 traffic cars, twice from
// the grid: once drawing a frame after every step, once without drawing. Each pass lets the start
// countdown go by unmeasured, then measures the frames of STEPS steps of racing, played as the
// race loop plays them: a frame's wait (the display's pace), its steps, its drawing. It prints
// simulated seconds per wall-clock second of both passes, their ratio, and the share of a frame
// (with drawing) that went to each system, in the system manager's order, then the physics (with
// the cars' dynamics, which the AI's tick steps), the game objects, the rest of the step and the
// drawing.
// Its last line sums up the pass without drawing: its simulated seconds per wall-clock second
// and the AI's and the physics' shares of its steps. With --bare only the pass without drawing
// runs, and the shares are those of its steps (for a profiler, which then sees the step alone).
//   tz2_race_bench [--steps N] [--bare] [game options...]
// Without game options it races -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 19
// -aicops 0 -checkpoints 0 -traffic. Headless on virtual time unless the environment says
// otherwise; the wall clock it measures with is the real one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

using WallClock = std::chrono::steady_clock;

// The game sends its standard output to its log file: the result goes to the output the bench
// was started with.
FILE* gOut = stdout;
int gSteps = 600;
bool gBare = false;
// The metered parts of the steps of the pass with drawing, and of the one without.
double gDrawnPartNs[kSimMeterParts] = {};
double gBarePartNs[kSimMeterParts] = {};
double* gPartNs = gDrawnPartNs;
// The parts begun and not yet ended, innermost last: an inner part's time is its own, not that
// of the part round it (a car's dynamics inside the AI's tick).
struct OpenPart {
    int part;
    WallClock::time_point since;
};
OpenPart gOpen[8];
int gOpenCount = 0;

double Since(WallClock::time_point start) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::now() - start).count());
}

void Book(int part, WallClock::time_point since, WallClock::time_point now) {
    if (part >= 0 && part < kSimMeterParts)
        gPartNs[part] += double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - since).count());
}

void Meter(int part, bool begin) {
    const WallClock::time_point now = WallClock::now();
    if (begin) {
        if (gOpenCount > 0) Book(gOpen[gOpenCount - 1].part, gOpen[gOpenCount - 1].since, now);
        if (gOpenCount < int(sizeof gOpen / sizeof gOpen[0])) gOpen[gOpenCount++] = {part, now};
        return;
    }
    if (gOpenCount == 0) return;
    --gOpenCount;
    Book(gOpen[gOpenCount].part, gOpen[gOpenCount].since, now);
    if (gOpenCount > 0) gOpen[gOpenCount - 1].since = now;
}

struct Pass {
    double waitNs = 0.0;  // the frame's wait, in which the loading and sound threads run
    double stepNs = 0.0;
    double drawNs = 0.0;
    int32_t ticks = 0;
    double Total() const { return waitNs + stepNs + drawNs; }
    // Simulated seconds per wall-clock second.
    double Rate() const { return Total() > 0.0 ? (double(ticks) / 60.0) / (Total() * 1e-9) : 0.0; }
};

// One frame as the race loop plays it: its wait for the display's turn (a sixtieth of a second
// after the frame before, on the game's clock), the steps that catch up with the clock, and its
// drawing if drawn.
uint64_t gFrameDue;
void Frame(bool draw, Pass* pass) {
    WallClock::time_point start = WallClock::now();
    const uint64_t now = Clock::NowNs();
    gFrameDue = gFrameDue > now ? gFrameDue : now;
    Clock::WaitUntilNs(gFrameDue);
    gFrameDue += 1000000000ull / 60;
    pass->waitNs += Since(start);
    start = WallClock::now();
    Sim_RunFrame();
    pass->stepNs += Since(start);
    if (draw) {
        start = WallClock::now();
        FE::DrawRaceFrame();
        pass->drawNs += Since(start);
    }
}

// From the grid: the countdown unmeasured, then frames until the measured steps have run.
Pass RunPass(FE* fe, bool draw) {
    fe->RestartRace();
    SimClock& clock = SimClock::Get();
    Pass countdown;
    for (int guard = 0; !clock.IsRaceStarted() && guard < 60 * 60; ++guard) Frame(draw, &countdown);
    gPartNs = draw ? gDrawnPartNs : gBarePartNs;
    for (int part = 0; part < kSimMeterParts; ++part) gPartNs[part] = 0.0;
    gOpenCount = 0;
    Sim_SetMeter(&Meter);
    Pass pass;
    const int32_t first = clock.GetTicks();
    while (clock.GetTicks() - first < gSteps) Frame(draw, &pass);
    pass.ticks = clock.GetTicks() - first;
    Sim_SetMeter(nullptr);
    return pass;
}

// A part's share of the frame and, for the parts of the step, of the step.
void Share(const char* name, double ns, double total, double step) {
    if (ns <= 0.0) return;
    if (step > 0.0)
        std::fprintf(gOut, "  %-24s %6.2f%% %6.2f%%\n", name, 100.0 * ns / total, 100.0 * ns / step);
    else
        std::fprintf(gOut, "  %-24s %6.2f%%\n", name, 100.0 * ns / total);
}

int Race() {
    SystemManager* systems = systemManager();
    FE* fe = systems ? systems->GetFrontEnd() : nullptr;
    if (!fe) {
        std::fprintf(stderr, "race bench: the game has no front end to race in\n");
        return 6;
    }
    fe->SetRaceWithoutScreens(true);
    const Pass drawn = gBare ? Pass{} : RunPass(fe, true);
    const Pass bare = RunPass(fe, false);
    fe->SetRaceWithoutScreens(false);

    GameRules* rules = systems->GetGameRules();
    const Pass& shown = gBare ? bare : drawn;
    std::fprintf(gOut, "race bench: %d players, %d computer racers, %d traffic cars, %d cops; %d steps (%.1f simulated s) "
                "of racing measured\n",
                rules ? rules->GetNumHumanPlayers() : 0, rules ? rules->GetNumAIRacers() : 0,
                rules ? rules->GetNumTrafficCars() : 0, rules ? rules->GetNumCops() : 0, shown.ticks,
                shown.ticks / 60.0);
    if (!gBare) std::fprintf(gOut, "with drawing:    %.3f simulated s per wall-clock s\n", drawn.Rate());
    std::fprintf(gOut, "without drawing: %.3f simulated s per wall-clock s\n", bare.Rate());
    if (drawn.Rate() > 0.0) std::fprintf(gOut, "without / with drawing: %.2f\n", bare.Rate() / drawn.Rate());
    const double* parts = gBare ? gBarePartNs : gDrawnPartNs;
    std::fprintf(gOut, gBare ? "share of a frame without drawing, and of its step:\n"
                      : "share of a frame with drawing, and of its step:\n");
    const double total = shown.Total();
    double metered = 0.0;
    for (int part = 0; part < kSimMeterParts; ++part) metered += parts[part];
    for (int slot = 0; slot < kNumSystems; ++slot) {
        char name[40];
        std::snprintf(name, sizeof name, "%2d %s", slot, SystemManager::GetSystemName(slot));
        Share(name, parts[slot], total, shown.stepNs);
    }
    Share("   physics", parts[kSimMeterPhysics], total, shown.stepNs);
    Share("   game objects", parts[kSimMeterObjects], total, shown.stepNs);
    Share("   rest of the step", shown.stepNs - metered, total, shown.stepNs);
    Share("   the frame's wait", shown.waitNs, total, 0.0);
    Share("   drawing", shown.drawNs, total, 0.0);
    const int cars = rules ? rules->GetNumHumanPlayers() + rules->GetNumAIRacers() + rules->GetNumTrafficCars() +
                                 rules->GetNumCops()
                           : 0;
    const double bareStep = bare.stepNs > 0.0 ? bare.stepNs : 1.0;
    std::fprintf(gOut, "race bench: %d cars, no drawing %.3f sim-s/s, AI %.1f %% of the step, physics %.1f %%\n", cars,
                bare.Rate(), 100.0 * gBarePartNs[kSlotAISystem] / bareStep,
                100.0 * gBarePartNs[kSimMeterPhysics] / bareStep);
    std::fflush(gOut);
    return 6;
}

int Script(FERun run, int state) {
    switch (run) {
        case FE_RUN_TITLE: return 0;
        case FE_RUN_MENUS: return state == 0 ? 1 : 6;
        case FE_RUN_RACE: return Race();
    }
    return 6;
}

}  // namespace

int main(int argc, char** argv) {
    FE_RegisterClasses();
    Win_FixAddressLayout(argv);
    if (FILE* out = fdopen(dup(fileno(stdout)), "w")) gOut = out;
    Win_CatchQuitSignals();
    setenv("TZ2_HEADLESS", "1", 0);
    setenv("TZ2_VIRTUAL_TIME", "1", 0);
    // The clock may have chosen before the environment was set.
    Clock::SetVirtual(std::strcmp(std::getenv("TZ2_VIRTUAL_TIME"), "0") != 0);
    unsetenv("TZ2_FRAME_DUMP");
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            const int steps = std::atoi(argv[++i]);
            if (steps > 0) gSteps = steps;
            continue;
        }
        if (std::strcmp(argv[i], "--bare") == 0) {
            gBare = true;
            continue;
        }
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    if (line.empty()) line = "-nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 19 -aicops 0 -checkpoints 0 -traffic";
    FE::SetScript(&Script);
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), 1);
}
