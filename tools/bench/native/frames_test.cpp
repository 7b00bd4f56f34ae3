// The recorded game frames (make bench-frames, named by TZ2_GAME_FRAMES) drawn through the queue
// and its threads under the sanitizers: the same images on one, two and eight threads as when
// every draw is drawn before its call returns. The first kFrames of them (the chase, the patrol
// car's lights, the HUD and its mirror): the thread sanitizer draws them some fifty times slower.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "port/d3d8/raster.h"
#include "tools/bench/frames_ours.h"

namespace {

constexpr int kFrames = 40;

// The frames' checksum on `threads` threads, queued or each draw drawn at once.
uint64_t FramesHash(const char* path, int threads, bool deferred) {
    D3D8Test::SetRasterDeferred(deferred);
    D3D8Test::SetRasterThreads(threads);
    gameframes::OursFrames frames;
    std::string error;
    EXPECT_TRUE(frames.Load(path, &error)) << error;
    return error.empty() ? frames.Hash(kFrames) : 0;
}

TEST(GameFrames, TheSameOnOneTwoAndEightThreadsAsDrawnAtOnce) {
    const char* path = std::getenv("TZ2_GAME_FRAMES");
    if (!path) GTEST_SKIP() << "TZ2_GAME_FRAMES names no recording";
    const bool deferred = D3D8Test::RasterDeferred();
    const uint64_t atOnce = FramesHash(path, 1, false);
    for (int threads : {1, 2, 8}) EXPECT_EQ(FramesHash(path, threads, true), atOnce) << threads << " threads";
    D3D8Test::SetRasterDeferred(deferred);
    D3D8Test::SetRasterThreads(1);
}

}  // namespace
