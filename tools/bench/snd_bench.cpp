// The sound mixer's load: 128 resampled, low-passed voices mixed into stereo, one second of
// 44.1 kHz audio rendered in 10 ms ticks. "realtime" is seconds of audio per second of work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "snd/sndeffect.h"
#include "snd/sndmix.h"
#include "snd/sndresample.h"
#include "snd/sndsys.h"

namespace {

// Sets the mixer up once, starts all the voices on one shared waveform, and times only the
// rendering that follows. One benchmark iteration is 100 ticks of 441 frames, or 44100 frames.
constexpr int kVoices = 128;
constexpr int kRate = 44100;
constexpr int kTick = kRate / 100;

void BM_MixVoices(benchmark::State& state) {
    alignas(16) static uint8_t heap[409600];
    static std::vector<int16_t> wave(4096);
    // A sawtooth from -1000 to 999: sample 54 is 998, and sample 55 wraps (2035 % 2000) to -965.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t((int(i * 37) % 2000) - 1000);
    SNDSYS_init(heap, sizeof(heap));
    SNDMIX_INIT init{kRate, kVoices, 2, 1, nullptr};
    SNDMIX_init(&init);
    SNDMIX_setquality(50);
    for (int v = 0; v < kVoices; ++v) {
        SNDMIX_voicesetup(v, 8, 1, wave.data(), nullptr, nullptr, 1, int32_t(wave.size()), 0,
                          int32_t(wave.size()) - 1, 0, 0, 0, 0);
        // Rates run from 0x8000 for voice 0 to 0x17E00 for voice 127, so no two voices step
        // through the wave alike.
        SNDMIX_voicerate(v, 0x8000 + uint32_t(v) * 0x200);
        SNDMIX_voicelowpass(v, 0.4f);
        SNDMIX_setgain(v, 0, 0.01f);
        SNDMIX_setgain(v, 1, 0.02f);
        SNDMIX_voicestart(v);
    }
    std::vector<int16_t> out(2 * kTick);
    for (auto _ : state) {
        for (int tick = 0; tick < 100; ++tick) {
            int16_t* p = out.data();
            SNDMIX_render(&p, kTick);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The library multiplies the 1.0 by the iteration count and divides by the time: 5 ms per
    // iteration shows as 200.
    state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    SNDMIX_shutdown();
    SNDSYS_close();
}
BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond);

}  // namespace
