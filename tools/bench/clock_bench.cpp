// The virtual clock's cost per turn: the main thread and two registered threads each wait 1 ms
// of virtual time in a loop, so every millisecond is three hand-overs. "items" are turns.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "port/win/clock.h"

namespace {

void BM_ClockTurns(benchmark::State& state) {
    const int helpers = int(state.range(0));
    Clock::SetVirtual(true);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        Clock::Thread* t = Clock::Register("turns");
        threads.emplace_back([t, &stop] {
            Clock::Adopt(t);
            while (!stop.load()) Clock::SleepMs(1);
            Clock::Unregister();
        });
    }
    for (auto _ : state) Clock::SleepMs(1);
    stop.store(true);
    Clock::SleepMs(2);
    for (std::thread& t : threads) t.join();
    Clock::SetVirtual(false);
    state.SetItemsProcessed(state.iterations() * (helpers + 1));
}
BENCHMARK(BM_ClockTurns)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

}  // namespace
