// The processors the tile threads take, and the thread count.
#include "port/d3d8/draw/workers.h"

namespace D3D8Raster {

namespace {

struct StartProcessors {
    cpu_set_t set;
    bool known;
    StartProcessors() { known = sched_getaffinity(0, sizeof set, &set) == 0; }
};
const StartProcessors kStartProcessors;
std::atomic<int> gFewestWorkerProcessors{0};

}  // namespace

int processors() { return kStartProcessors.known ? std::max(1, CPU_COUNT(&kStartProcessors.set)) : 1; }

// A new worker runs on every processor of the process, whatever the thread that started it had.
void takeStartProcessors() {
    cpu_set_t now;
    if (kStartProcessors.known && sched_getaffinity(0, sizeof now, &now) == 0 && !CPU_EQUAL(&now, &kStartProcessors.set))
        sched_setaffinity(0, sizeof kStartProcessors.set, &kStartProcessors.set);
    const int count = sched_getaffinity(0, sizeof now, &now) == 0 ? CPU_COUNT(&now) : 1;
    int fewest = gFewestWorkerProcessors.load();
    while ((fewest == 0 || count < fewest) && !gFewestWorkerProcessors.compare_exchange_weak(fewest, count)) {
    }
}

int gThreads = 0;

// How many parts share a big draw's vertices or set-up while the threads have no scene to draw:
// the calling thread and the tile workers, as for drawing a scene, when they fit the processors
// (one thread stays with one part).
int setUpParts(int threads) { return threads > 1 && threads + 1 <= processors() ? threads + 1 : threads; }

}  // namespace D3D8Raster

namespace D3D8Test {

using namespace D3D8Raster;

void SetRasterThreads(int count) {
    D3D8_FinishDraws();
    gThreads = std::max(1, std::min(count, 16));
}

int RasterThreads() {
    if (gThreads == 0) {
        int n = processors();
        if (const char* e = std::getenv("TZ2_RASTER_THREADS")) {
            char* end = nullptr;
            long v = std::strtol(e, &end, 10);
            if (end != e && *end == 0 && v > 0) n = (int)v;
        }
        gThreads = std::max(1, std::min(n, 16));
    }
    return gThreads;
}

int FewestWorkerProcessors() { return gFewestWorkerProcessors.load(); }
int Processors() { return processors(); }

}  // namespace D3D8Test
