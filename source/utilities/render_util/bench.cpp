/*
 * Keeps one array of positions and a cursor for each direction: recording fills the array until
 * its minute is full and then writes it out, playback reads it back and hands one position per
 * step to the car's physics body. Bench_Update drives both from the argument flags, and the state
 * lasts until Bench_Reset.
 */
#include "source/utilities/render_util/bench.h"

#include <cstdio>

#include "port/fs/path.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

float gPath[kBenchRecords][3];
uint32_t gRecorded = 0;
bool gRecordDone = false;
bool gLoadTried = false;
bool gLoaded = false;
uint32_t gPlayed = 0;
uint32_t gFrames = 0;

Car_tObj* FirstHumanCar() { return getHumanCarObj(0); }

void Record() {
    if (gRecordDone) {
        std::printf("bench done\n");
        return;
    }
    if (gRecorded < kBenchRecords) {
        if (Car_tObj* car = FirstHumanCar()) car->GetPosition(gPath[gRecorded]);
        // Advances even without a car, so a recording takes 3600 steps regardless; such an entry
        // keeps what it held.
        ++gRecorded;
    }
    if (gRecorded < kBenchRecords) return;
    if (FILE* f = Fs_fopen(BWorld_GetLevelDataPath("Bench.bin"), "wb")) {
        std::fwrite(gPath, 1, sizeof gPath, f);
        std::fclose(f);
    }
    // Set even if the file could not be opened, so the write is tried once.
    gRecordDone = true;
}

void Play(int stepIndex) {
    if (!gLoadTried) {
        gLoadTried = true;
        if (FILE* f = Fs_fopen(BWorld_GetLevelDataPath("Bench.bin"), "rb")) {
            // A file shorter than 43200 bytes (3600 * 12) counts as not loaded.
            gLoaded = std::fread(gPath, 1, sizeof gPath, f) == sizeof gPath;
            std::fclose(f);
        }
    }
    if (!gLoaded) return;
    if (gPlayed < kBenchRecords) {
        if (stepIndex == 0) ++gFrames;
        Car_tObj* car = FirstHumanCar();
        if (car && car->GetBody()) Newton::Setposition(car->GetBody(), gPath[gPlayed]);
        ++gPlayed;
        return;
    }
    std::printf("frames %d frames per second: %f\n", int(gFrames), double(float(gFrames) / 60.0f));
}

}  // namespace

void Bench_Update(int stepIndex) {
    CallTrace_Note("Bench_Update", stepIndex);
    if (ArgManager::IsSet(ARG_RECORDBENCH)) Record();
    if (ArgManager::IsSet(ARG_DOBENCH)) Play(stepIndex);
}

void Bench_Reset() {
    gRecorded = 0;
    gRecordDone = false;
    gLoadTried = false;
    gLoaded = false;
    gPlayed = 0;
    gFrames = 0;
}
