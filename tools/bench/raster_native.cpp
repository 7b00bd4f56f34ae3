// The rasteriser against Mesa's llvmpipe, both native x86-64 (built by `make bench-native`).
//
// Both draw the scene of raster_scene.h at 640 x 480: the same triangle list and vertices, the
// same R5G6B5 textures and mip levels (bilinear within a level, nearest level), two stages
// modulating texture by lit colour, linear vertex fog from 10 to 40, depth test less-or-equal
// with writes, no blending. Where they differ: llvmpipe lights and fogs through its own
// fixed-function emulation (its fog distance is per fragment, ours per vertex), rounds and
// filters with its own precision, and draws into its own RGBA buffer; ours also presents the
// frame (a copy to the front image). The shader rows draw our frame through a vs.1.1 and a
// ps.1.1 program and compare them with llvmpipe's same fixed-function frame.
//
// The renderers are compared on equal processors: each count N (1, 2, 4 and all the benchmark may
// use) runs in a child process kept to N of them, with one tile thread per processor for ours and
// as many rasteriser threads for llvmpipe (which reads its count once); our calling thread sets
// up and helps draw, as llvmpipe's does. In the child the two renderers take turns in short timed
// runs so that a loaded machine hurts both alike; each figure is the median of its runs, in
// frames a second and in the processor time a frame takes (all the process's threads).
// The child's allocator keeps its memory (llvmpipe otherwise spends much of its time in page
// faults for buffers it frees every frame). The images are compared before timing: a mean
// absolute difference per channel above kMaxMeanDiff fails the run.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/bench/game_frames.h"
#include "tools/bench/raster_scene.h"

namespace {

using rasterbench::Scene;
constexpr int kW = 640, kH = 480;
constexpr double kMaxMeanDiff = 8.0;  // in 0..255 steps, per channel
constexpr int kRounds = 6;
constexpr double kRunSeconds = 0.4;
constexpr int kFrameRounds = 3;  // passes over the game's frames, each renderer

struct Reference {
    OSMesaContext ctx = nullptr;
    std::vector<uint8_t> buffer;
    GLuint tex[2] = {};
    const Scene* scene;

    explicit Reference(const Scene& s) : scene(&s) {
        ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        buffer.resize((size_t)kW * kH * 4);
        if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, kW, kH)) {
            std::fprintf(stderr, "bench-native: no OSMesa context\n");
            std::exit(1);
        }
        glViewport(0, 0, kW, kH);
        // The device's projection, with depth mapped from [0, 1] to GL's [-1, 1].
        float ys = 1.0f / std::tan(0.45f), zn = 1.0f, zf = 100.0f;
        GLfloat m[16] = {};
        m[0] = ys * 0.75f;
        m[5] = ys;
        m[10] = 2.0f * zf / (zf - zn) - 1.0f;
        m[11] = 1.0f;
        m[14] = -2.0f * zn * zf / (zf - zn);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1}, amb[4] = {0.25f, 0.25f, 0.25f, 1};
        const GLfloat dif[4] = {0.9f, 0.9f, 0.8f, 1};
        float lx = -0.3f, ly = 0.4f, lz = -0.8f, len = std::sqrt(lx * lx + ly * ly + lz * lz);
        const GLfloat pos[4] = {lx / len, ly / len, lz / len, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
        glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 10.0f);
        glFogf(GL_FOG_END, 40.0f);
        const GLfloat fogColour[4] = {0x80 / 255.0f, 0x88 / 255.0f, 0x90 / 255.0f, 0};
        glFogfv(GL_FOG_COLOR, fogColour);
        glGenTextures(2, tex);
        for (int t = 0; t < 2; ++t) {
            glActiveTexture(GL_TEXTURE0 + t);
            glBindTexture(GL_TEXTURE_2D, tex[t]);
            std::vector<uint16_t> texels;
            for (int lvl = 0, w = 64; w >= 1; ++lvl, w /= 2) {
                texels.resize((size_t)w * w);
                for (int y = 0; y < w; ++y)
                    for (int x = 0; x < w; ++x) texels[(size_t)y * w + x] = rasterbench::Texel565(t, x, y, w);
                glTexImage2D(GL_TEXTURE_2D, lvl, GL_RGB, w, w, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_TEXTURE_2D);
        }
        const auto* base = reinterpret_cast<const uint8_t*>(s.v.data());
        const GLsizei stride = sizeof(rasterbench::Vertex);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, base);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + 12);
        for (int t = 0; t < 2; ++t) {
            glClientActiveTexture(GL_TEXTURE0 + t);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, base + 28 + 8 * t);
        }
        glClearColor(0x80 / 255.0f, 0x88 / 255.0f, 0x90 / 255.0f, 1.0f);
        glClearDepth(1.0);
    }
    ~Reference() { OSMesaDestroyContext(ctx); }
    void Frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, (GLsizei)scene->idx.size(), GL_UNSIGNED_SHORT, scene->idx.data());
        glFinish();
    }
    // Row y from the top, as B, G, R, A bytes.
    const uint8_t* Row(int y) const { return buffer.data() + (size_t)(kH - 1 - y) * kW * 4; }
};

// Mean absolute difference per channel (R, G, B) between our back buffer and llvmpipe's image.
double MeanDiff(Scene& s, const Reference& r) {
    IDirect3DSurface8* back = nullptr;
    s.dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT lr;
    if (!back || back->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return 1e9;
    uint64_t sum = 0;
    for (int y = 0; y < kH; ++y) {
        const uint8_t* a = (const uint8_t*)lr.pBits + (size_t)y * lr.Pitch;
        const uint8_t* b = r.Row(y);
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) sum += (uint64_t)std::abs((int)a[4 * x + c] - (int)b[4 * x + c]);
    }
    if (const char* dump = std::getenv("TZ2_BENCH_DUMP")) {
        std::vector<uint32_t> a((size_t)kW * kH), b((size_t)kW * kH);
        for (int y = 0; y < kH; ++y) {
            std::memcpy(&a[(size_t)y * kW], (const uint8_t*)lr.pBits + (size_t)y * lr.Pitch, (size_t)kW * 4);
            std::memcpy(&b[(size_t)y * kW], r.Row(y), (size_t)kW * 4);
        }
        D3D8_WritePng((std::string(dump) + "/ours.png").c_str(), a.data(), kW, kH);
        D3D8_WritePng((std::string(dump) + "/llvmpipe.png").c_str(), b.data(), kW, kH);
    }
    back->UnlockRect();
    back->Release();
    return (double)sum / ((double)kW * kH * 3);
}

// Frames a second and processor milliseconds a frame.
struct Rate {
    double fps, cpuMs;
};

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// One short timed run, which ends once `finish` has drawn what is still queued.
template <typename F, typename G>
Rate TimedRun(F&& frame, G&& finish) {
    const double cpu = ProcessSeconds();
    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double elapsed = 0.0;
    do {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < kRunSeconds);
    finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {frames / seconds, 1000.0 * (ProcessSeconds() - cpu) / frames};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median rate of runs: frames a second, and processor time a frame.
Rate Median(const std::vector<Rate>& runs) {
    std::vector<double> fps, cpu;
    for (const Rate& r : runs) {
        fps.push_back(r.fps);
        cpu.push_back(r.cpuMs);
    }
    return {Median(fps), Median(cpu)};
}

// One processor count: prints "ours oursShaders llvmpipe meanDiff meanDiffShaders" in frames a
// second, then the three's processor milliseconds a frame.
int Child(int threads) {
    D3D8Test::SetRasterThreads(threads);
    Scene ours(false), shaded(true);
    Reference ref(ours);
    const char* renderer = (const char*)glGetString(GL_RENDERER);
    if (!renderer || !std::string(renderer).starts_with("llvmpipe")) {
        std::fprintf(stderr, "bench-native: the reference is %s, not llvmpipe\n", renderer ? renderer : "unknown");
        return 1;
    }
    auto draw = [](Scene& s) {
        s.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808890, 1.0f, 0);
        s.dev->BeginScene();
        s.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, s.vertices, 0, s.triangles);
        s.dev->EndScene();
    };
    draw(ours);
    draw(shaded);
    ref.Frame();
    double diff = MeanDiff(ours, ref), diffShaded = MeanDiff(shaded, ref);
    // The median run of each: a burst of other work on the machine moves one run, not the figure.
    std::vector<Rate> runs[3];
    for (int r = 0; r < kRounds; ++r) {
        runs[0].push_back(TimedRun([&] { ours.Frame(); }, D3D8_FinishDraws));
        runs[2].push_back(TimedRun([&] { ref.Frame(); }, [] {}));  // each frame ends with glFinish
        runs[1].push_back(TimedRun([&] { shaded.Frame(); }, D3D8_FinishDraws));
        runs[2].push_back(TimedRun([&] { ref.Frame(); }, [] {}));
    }
    const Rate o = Median(runs[0]), sh = Median(runs[1]), lp = Median(runs[2]);
    std::printf("%f %f %f %f %f %f %f %f\n", o.fps, sh.fps, lp.fps, diff, diffShaded, o.cpuMs, sh.cpuMs, lp.cpuMs);
    return 0;
}

// The game's frames on one processor count: prints "ours llvmpipe worstMeanDiff" in frames a
// second, then both's processor milliseconds a frame.
int FramesChild(int threads, const char* path) {
    D3D8Test::SetRasterThreads(threads);
    std::string error;
    std::unique_ptr<gameframes::Replays> frames = gameframes::Load(path, &error);
    if (!frames) {
        std::fprintf(stderr, "bench-native: %s\n", error.c_str());
        return 1;
    }
    const double diff = frames->Compare(std::getenv("TZ2_BENCH_DUMP"));
    auto pass = [&](auto&& run) {
        const double cpu = ProcessSeconds();
        auto start = std::chrono::steady_clock::now();
        run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Rate{frames->Frames() / seconds, 1000.0 * (ProcessSeconds() - cpu) / frames->Frames()};
    };
    std::vector<Rate> runs[2];
    for (int r = 0; r < kFrameRounds; ++r) {
        runs[0].push_back(pass([&] { frames->Ours(); }));
        runs[1].push_back(pass([&] { frames->Reference(); }));
    }
    const Rate o = Median(runs[0]), lp = Median(runs[1]);
    std::printf("%f %f %f %f %f\n", o.fps, lp.fps, diff, o.cpuMs, lp.cpuMs);
    return 0;
}

// The environment of a child run on `threads` threads.
std::string ChildCommand(int threads, const std::string& args) {
    return "LP_NUM_THREADS=" + std::to_string(threads) +
           " GALLIUM_DRIVER=llvmpipe MALLOC_TRIM_THRESHOLD_=1073741824"
           " MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TOP_PAD_=268435456 /proc/" +
           std::to_string(getpid()) + "/exe " + args;
}

// A child on the first `count` of the processors this process may use, with as many threads:
// the values it prints, or none when it fails.
std::vector<double> RunChild(const cpu_set_t& all, int count, const std::string& args, int values) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < count; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &some);
            ++taken;
        }
    sched_setaffinity(0, sizeof some, &some);  // the child starts with it
    FILE* p = popen(ChildCommand(count, args).c_str(), "r");
    sched_setaffinity(0, sizeof all, &all);
    std::vector<double> v((size_t)values);
    bool ok = p != nullptr;
    for (int k = 0; ok && k < values; ++k) ok = std::fscanf(p, "%lf", &v[(size_t)k]) == 1;
    if (p) pclose(p);
    if (!ok) v.clear();
    return v;
}

// "a/b/c" of the values.
std::string Slashed(const std::vector<double>& v) {
    std::string s;
    char b[32];
    for (size_t k = 0; k < v.size(); ++k) {
        std::snprintf(b, sizeof b, "%s%.2f", k ? "/" : "", v[k]);
        s += b;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") return Child(std::atoi(argv[2]));
    if (argc == 4 && std::string(argv[1]) == "--frames-child") return FramesChild(std::atoi(argv[2]), argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--frames-hash") {
        D3D8Test::SetRasterThreads(std::atoi(argv[2]));
        std::string error;
        std::unique_ptr<gameframes::Replays> frames = gameframes::Load(argv[3], &error);
        if (!frames) {
            std::fprintf(stderr, "bench-native: %s\n", error.c_str());
            return 1;
        }
        std::printf("game frames %016llx\n", (unsigned long long)frames->OursHash());
        return 0;
    }
    if (argc >= 3 && argc <= 5 && std::string(argv[1]) == "--frames-ours") {
        // Only our replay of the game's frames, on one thread unless told, for a profiler: twice
        // over, or once over the first frames when told how many.
        D3D8Test::SetRasterThreads(argc >= 4 ? std::atoi(argv[3]) : 1);
        std::string error;
        std::unique_ptr<gameframes::Replays> frames = gameframes::Load(argv[2], &error);
        if (!frames) {
            std::fprintf(stderr, "bench-native: %s\n", error.c_str());
            return 1;
        }
        if (argc == 5) {
            frames->OursFirst(std::atoi(argv[4]));
            return 0;
        }
        frames->Ours();
        frames->Ours();
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--ours") {
        // Only our frames, on one thread unless told, for a profiler.
        D3D8Test::SetRasterThreads(argc == 4 ? std::atoi(argv[3]) : 1);
        Scene scene(false);
        for (int k = std::atoi(argv[2]); k > 0; --k) scene.Frame();
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--hash") {
        // A checksum of our frames, without and with the shaders, to see a change leave the images alone.
        D3D8Test::SetRasterThreads(std::atoi(argv[2]));
        for (bool shaders : {false, true}) {
            Scene scene(shaders);
            scene.Frame();
            IDirect3DSurface8* back = nullptr;
            scene.dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
            D3DLOCKED_RECT lr;
            if (!back || back->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return 1;
            uint64_t h = 1469598103934665603ull;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW * 4; ++x) h = (h ^ ((const uint8_t*)lr.pBits)[(size_t)y * lr.Pitch + x]) * 1099511628211ull;
            back->UnlockRect();
            back->Release();
            std::printf("%s %016llx\n", shaders ? "shaders" : "plain", (unsigned long long)h);
        }
        return 0;
    }
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    const int all = std::max(1, CPU_COUNT(&allowed));
    std::vector<int> counts;
    for (int n : {1, 2, 4, all})
        if (n <= all && (counts.empty() || n > counts.back())) counts.push_back(n);
    std::string countNames;
    for (int n : counts) countNames += (countNames.empty() ? "" : "/") + std::to_string(n);
    std::printf("%-10s %9s %12s %12s %12s %7s %8s %21s %9s\n", "processors", "threads", "ours fps", "shaders fps",
                "llvmpipe fps", "ratio", "ratio sh", "cpu ms ours/sh/llvm", "diff");
    std::vector<double> ratio, ratioShaded, cpuRatio, cpuRatioShaded;
    double fps2 = 0.0;
    bool ok = true;
    for (int n : counts) {
        const std::vector<double> v = RunChild(allowed, n, "--child " + std::to_string(n), 8);
        if (v.empty()) {
            std::fprintf(stderr, "bench-native: the run on %d processors failed\n", n);
            return 1;
        }
        const double ours = v[0], shaded = v[1], lp = v[2], diff = v[3], diffShaded = v[4];
        ratio.push_back(ours / lp);
        ratioShaded.push_back(shaded / lp);
        cpuRatio.push_back(v[7] / v[5]);
        cpuRatioShaded.push_back(v[7] / v[6]);
        if (n == 2) fps2 = ours;
        std::printf("%-10d %4d/%-4d %12.1f %12.1f %12.1f %7.2f %8.2f %6.2f/%6.2f/%6.2f %4.2f/%4.2f\n", n, n + 1, n + 1,
                    ours, shaded, lp, ours / lp, shaded / lp, v[5], v[6], v[7], diff, diffShaded);
        if (diff > kMaxMeanDiff || diffShaded > kMaxMeanDiff) {
            std::printf("images differ: mean difference %.2f (shaders %.2f) above %.1f per channel\n", diff,
                        diffShaded, kMaxMeanDiff);
            ok = false;
        }
    }
    // The game's frames, from the recording named on the command line.
    std::vector<double> ratioGame, cpuRatioGame;
    const char* recording = argc == 2 ? argv[1] : nullptr;
    if (recording) {
        std::printf("%-10s %9s %12s %12s %7s %21s %9s  (game frames)\n", "processors", "threads", "ours fps",
                    "llvmpipe fps", "ratio", "cpu ms ours/llvm", "diff");
        for (int n : counts) {
            const std::vector<double> v =
                RunChild(allowed, n, "--frames-child " + std::to_string(n) + " '" + recording + "'", 5);
            if (v.empty()) {
                std::fprintf(stderr, "bench-native: the game frames' run on %d processors failed\n", n);
                return 1;
            }
            ratioGame.push_back(v[0] / v[1]);
            cpuRatioGame.push_back(v[4] / v[3]);
            std::printf("%-10d %4d/%-4d %12.1f %12.1f %7.2f %14.2f/%6.2f %9.2f\n", n, n + 1, n + 1, v[0], v[1],
                        v[0] / v[1], v[3], v[4], v[2]);
            if (v[2] > kMaxMeanDiff) {
                std::printf("game frames differ: mean difference %.2f above %.1f per channel\n", v[2], kMaxMeanDiff);
                ok = false;
            }
        }
    }
    std::printf("(threads: ours' tile threads and calling thread / llvmpipe's rasteriser threads and calling thread)\n");
    std::printf("rasteriser vs llvmpipe on %s processors: plain %s, shaders %s", countNames.c_str(), Slashed(ratio).c_str(),
                Slashed(ratioShaded).c_str());
    if (recording) std::printf(", game frames %s", Slashed(ratioGame).c_str());
    std::printf("; in processor time a frame: plain %s, shaders %s", Slashed(cpuRatio).c_str(),
                Slashed(cpuRatioShaded).c_str());
    if (recording) std::printf(", game frames %s", Slashed(cpuRatioGame).c_str());
    std::printf("; %dx%d on 2 processors %.1f fps\n", kW, kH, fps2);
    return ok ? 0 : 1;
}
