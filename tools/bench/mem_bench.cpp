// Tagged allocation and free of mixed sizes in one memory class, against the system allocator,
// in the pattern of a level load: many small records, some large blocks, freed out of order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "cmn/tarn/memstd.h"

namespace {

constexpr int kBlocks = 2000;

std::vector<int> Sizes() {
    std::vector<int> s(kBlocks);
    unsigned r = 12345;
    for (int& v : s) {
        r = r * 1103515245u + 12345u;
        int k = int((r >> 16) % 100);
        v = k < 80 ? 16 + int(r % 240) : k < 97 ? 1024 + int(r % 8192) : 65536 + int(r % 65536);
    }
    return s;
}

// One class of 64 MB, made once.
int HeapClass() {
    static int cls = [] {
        static std::vector<uint8_t> region(80u << 20);
        MEM_initadr(region.data(), uint32_t(region.size()));
        void* base = MEM_alloc("bench class", 64 << 20, MEM_CLASSALIGN);
        MEMCLASS_create(5, "bench", base, 64 << 20, 4, 16, 4, 1, 1, 1);
        return 5;
    }();
    return cls;
}

void BM_TaggedAllocFree(benchmark::State& state) {
    const std::vector<int> sizes = Sizes();
    const uint32_t cls = uint32_t(HeapClass());
    std::vector<void*> p(kBlocks);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) p[i] = MEM_alloc("bench block", sizes[i], cls);
        for (int i = 0; i < kBlocks; i += 2) MEM_free(p[i]);
        for (int i = 1; i < kBlocks; i += 2) MEM_free(p[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_TaggedAllocFree);

void BM_SystemAllocFree(benchmark::State& state) {
    const std::vector<int> sizes = Sizes();
    std::vector<void*> p(kBlocks);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) p[i] = std::malloc(size_t(sizes[i]));
        for (int i = 0; i < kBlocks; i += 2) std::free(p[i]);
        for (int i = 1; i < kBlocks; i += 2) std::free(p[i]);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_SystemAllocFree);

}  // namespace
