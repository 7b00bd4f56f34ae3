// The batch transform over a large point array, as the game's collision and vehicle code uses it.
#include <benchmark/benchmark.h>

#include <vector>

#include "cmn/tarn/vecmath.h"
#include "cmn/tarn/xform.h"

namespace {

// Times two batch operations over the same repeatable points, with the matrix built from the same
// angles before the clock starts. The transform writes to a separate array at a given stride,
// while the rotation works in place.
constexpr int kPoints = 100000;

std::vector<float> MakePoints() {
    std::vector<float> p(3 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
        p[3 * i] = static_cast<float>(i % 97) - 48.0f;
        p[3 * i + 1] = static_cast<float>(i % 31) * 0.5f;
        p[3 * i + 2] = static_cast<float>(i % 53) + 1.0f;
    }
    return p;
}

void BM_v3transformarray(benchmark::State& state) {
    const std::vector<float> in = MakePoints();
    // Eight floats per point are 32 bytes, the larger stride registered below; at stride 12 only
    // the first three eighths are needed.
    std::vector<float> out(8 * kPoints);
    float m[9];
    anglestom3(0.1f, 0.2f, 0.3f, m);
    const float t[3] = {5, -2, 40};
    const int32_t stride = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        v3transformarray(kPoints, in.data(), m, t, out.data(), stride);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_v3transformarray)->Arg(12)->Arg(32);

void BM_v3rotatearray(benchmark::State& state) {
    std::vector<float> pts = MakePoints();
    float m[9];
    anglestom3(0.1f, 0.2f, 0.3f, m);
    for (auto _ : state) {
        // Input and output are one array, so each pass rotates the result of the pass before.
        v3rotatearray(kPoints, pts.data(), m, pts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_v3rotatearray);

}  // namespace
