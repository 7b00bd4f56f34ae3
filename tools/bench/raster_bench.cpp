// The software device drawing a game-sized frame: 640 x 480, 20,000 lit, fogged triangles with
// two texture stages, three layers deep (3x overdraw, drawn back to front so every layer is
// shaded). Reports frames per second on one thread and on one per processor, for the fixed-function
// pipeline and for the same frame through a vs.1.1 and a ps.1.1 program.
#include <benchmark/benchmark.h>

#include "tools/bench/raster_scene.h"

namespace {

using rasterbench::Scene;

void RunFrames(benchmark::State& state, bool shaders) {
    int threads = state.range(0) ? (int)state.range(0) : D3D8Test::Processors();
    D3D8Test::SetRasterThreads(threads);
    Scene scene(shaders);
    for (auto _ : state) scene.Frame();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.counters["triangles"] = scene.triangles;
}
void BM_RasterFrame(benchmark::State& state) { RunFrames(state, false); }
void BM_RasterFrameShaders(benchmark::State& state) { RunFrames(state, true); }
// 1 thread, then one per processor (0).
BENCHMARK(BM_RasterFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterFrameShaders)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
