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
// Each thread count runs in a child process (llvmpipe reads its thread count once), where the
// two renderers take turns in short timed runs so that a loaded machine hurts both alike; each
// figure is the median of its runs.
// The child's allocator keeps its memory (llvmpipe otherwise spends much of its time in page
// faults for buffers it frees every frame). The images are compared before timing: a mean
// absolute difference per channel above kMaxMeanDiff fails the run.
#include <GL/gl.h>
#include <GL/osmesa.h>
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

// Frames a second of one short timed run, which ends once `finish` has drawn what is still queued.
template <typename F, typename G>
double TimedRun(F&& frame, G&& finish) {
    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double elapsed = 0.0;
    do {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < kRunSeconds);
    finish();
    return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One thread count: prints "ours oursShaders llvmpipe meanDiff meanDiffShaders".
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
    std::vector<double> fps[3];
    for (int r = 0; r < kRounds; ++r) {
        fps[0].push_back(TimedRun([&] { ours.Frame(); }, D3D8_FinishDraws));
        fps[2].push_back(TimedRun([&] { ref.Frame(); }, [] {}));  // each frame ends with glFinish
        fps[1].push_back(TimedRun([&] { shaded.Frame(); }, D3D8_FinishDraws));
        fps[2].push_back(TimedRun([&] { ref.Frame(); }, [] {}));
    }
    std::printf("%f %f %f %f %f\n", Median(fps[0]), Median(fps[1]), Median(fps[2]), diff, diffShaded);
    return 0;
}

// The game's frames on one thread count: prints "ours llvmpipe worstMeanDiff" in frames a second.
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
        auto start = std::chrono::steady_clock::now();
        run();
        return frames->Frames() / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> fps[2];
    for (int r = 0; r < kFrameRounds; ++r) {
        fps[0].push_back(pass([&] { frames->Ours(); }));
        fps[1].push_back(pass([&] { frames->Reference(); }));
    }
    std::printf("%f %f %f\n", Median(fps[0]), Median(fps[1]), diff);
    return 0;
}

// The environment of a child run on `threads` threads.
std::string ChildCommand(int threads, const std::string& args) {
    return "LP_NUM_THREADS=" + std::to_string(threads) +
           " GALLIUM_DRIVER=llvmpipe MALLOC_TRIM_THRESHOLD_=1073741824"
           " MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TOP_PAD_=268435456 /proc/" +
           std::to_string(getpid()) + "/exe " + args;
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
    int all = (int)std::max(1u, std::thread::hardware_concurrency());
    std::vector<int> counts = {1, 2};
    if (all > 2) counts.push_back(all);
    std::printf("%-8s %12s %12s %12s %10s %10s %9s\n", "threads", "ours fps", "shaders fps", "llvmpipe fps",
                "ratio", "ratio sh", "diff");
    double ratio[3] = {}, ratioShaded[3] = {}, fps2 = 0.0;
    bool ok = true;
    for (size_t i = 0; i < counts.size(); ++i) {
        FILE* p = popen(ChildCommand(counts[i], "--child " + std::to_string(counts[i])).c_str(), "r");
        double ours = 0, shaded = 0, lp = 0, diff = 1e9, diffShaded = 1e9;
        if (!p || std::fscanf(p, "%lf %lf %lf %lf %lf", &ours, &shaded, &lp, &diff, &diffShaded) != 5) {
            std::fprintf(stderr, "bench-native: the run with %d threads failed\n", counts[i]);
            if (p) pclose(p);
            return 1;
        }
        pclose(p);
        ratio[i] = ours / lp;
        ratioShaded[i] = shaded / lp;
        if (counts[i] == 2) fps2 = ours;
        std::printf("%-8d %12.1f %12.1f %12.1f %10.2f %10.2f %4.2f/%4.2f\n", counts[i], ours, shaded, lp, ours / lp,
                    shaded / lp, diff, diffShaded);
        if (diff > kMaxMeanDiff || diffShaded > kMaxMeanDiff) {
            std::printf("images differ: mean difference %.2f (shaders %.2f) above %.1f per channel\n", diff,
                        diffShaded, kMaxMeanDiff);
            ok = false;
        }
    }
    // The game's frames, from the recording named on the command line.
    double ratioGame[3] = {};
    const char* recording = argc == 2 ? argv[1] : nullptr;
    if (recording) {
        std::printf("%-8s %12s %12s %10s %9s  (game frames)\n", "threads", "ours fps", "llvmpipe fps", "ratio", "diff");
        for (size_t i = 0; i < counts.size(); ++i) {
            std::string args = "--frames-child " + std::to_string(counts[i]) + " '" + recording + "'";
            FILE* p = popen(ChildCommand(counts[i], args).c_str(), "r");
            double ours = 0, lp = 0, diff = 1e9;
            if (!p || std::fscanf(p, "%lf %lf %lf", &ours, &lp, &diff) != 3) {
                std::fprintf(stderr, "bench-native: the game frames' run with %d threads failed\n", counts[i]);
                if (p) pclose(p);
                return 1;
            }
            pclose(p);
            ratioGame[i] = ours / lp;
            std::printf("%-8d %12.1f %12.1f %10.2f %9.2f\n", counts[i], ours, lp, ours / lp, diff);
            if (diff > kMaxMeanDiff) {
                std::printf("game frames differ: mean difference %.2f above %.1f per channel\n", diff, kMaxMeanDiff);
                ok = false;
            }
        }
    }
    const size_t last = counts.size() > 2 ? 2 : 1;
    std::printf("rasteriser vs llvmpipe: 1 thread %.2f, 2 threads %.2f, all threads %.2f; shaders: 1 thread %.2f, "
                "2 threads %.2f, all threads %.2f; ",
                ratio[0], ratio[1], ratio[last], ratioShaded[0], ratioShaded[1], ratioShaded[last]);
    if (recording)
        std::printf("game frames: 1 thread %.2f, 2 threads %.2f, all threads %.2f; ", ratioGame[0], ratioGame[1],
                    ratioGame[last]);
    std::printf("%dx%d on 2 threads %.1f fps\n", kW, kH, fps2);
    return ok ? 0 : 1;
}
