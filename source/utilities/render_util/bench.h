// The render benchmark's camera path: with "recordBench" the first human car's position at
// every simulation step for one minute goes to the level's "Bench.bin"; with "doBench" the car
// is moved along that path while rendered frames are counted, and the frame rate printed.
#pragma once

#include <cstdint>

enum : uint32_t { kBenchRecords = 3600, kBenchFileBytes = kBenchRecords * 12 };

// Once per simulation step, with the step's index within its frame (0 for the first).
void Bench_Update(int stepIndex);
// Back to nothing recorded, nothing tried (tests).
void Bench_Reset();
