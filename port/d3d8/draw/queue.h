// The queued draws: a draw set up on the calling thread is queued in a scene with its pixel state
// and its triangles binned into the tiles of a grid; the tile threads draw a sent scene a tile at
// a time, each tile's draws in draw order, while the calling thread fills the other.
#pragma once

#include <deque>
#include <memory>

#include "port/d3d8/draw/setup.h"

namespace D3D8Raster {

// Draws are set up on the calling thread and queued in a scene: each keeps its pixel state and
// its triangles, binned into the tiles of a grid fixed on the target's top-left corner. The
// worker threads draw a sent scene a tile at a time, each tile's draws in draw order, while the
// calling thread fills the other scene; it helps draw when it must wait. Anything that reads
// or writes a target waits for the queue (D3D8_FinishDraws), so the image is the one drawing at
// once would give, for any thread count.
constexpr int kGridCols = 32, kGridRows = 32;  // targets up to 2048 x 2048; bigger ones are drawn at once
constexpr size_t kSceneDraws = 512;            // a scene this full is sent, waiting for the other
constexpr size_t kSceneTris = 1 << 16;         // ... or with this many triangles
// Free threads take a scene once it holds this much work for each of them (pixels of triangle
// boxes, 16 whole tiles): waking them for less costs the calling thread more than they save it.
constexpr int64_t kSendWork = 16 << (2 * kTileShift);
// A draw of this many triangles or more is set up by the tile threads (QueuedSetUp), in runs of
// about kSetUpRun triangles, at most 16; the threads transform its vertices too, in slices of
// kVertexSlice.
constexpr UINT kSetUpLater = 128, kSetUpRun = 256, kVertexSlice = 128;

// Whether draws are queued (TZ2_RASTER_SYNC=1 turns it off).
extern bool gDeferred;

struct QueuedDraw {
    Pipe pipe;
    TriFn draw;
    int setUp = -1;  // the set-up the tile threads do for it (Scene::setUps), or none
};

// A big draw's set-up left to the tile threads: its primitives in runs of batches, kept in draw
// order, that the threads set up and bin as they come, before the scene's first tile; its tiles
// take their triangles from the runs' bins.
struct QueuedSetUp {
    SetUp setUp;
    int draw;
    D3DPRIMITIVETYPE type;
    UINT primitives;
    VertexList vertices;
    size_t firstBatch;
    int runs;
    // Whether the threads transform its vertices first (Scene::vertexWork), and the slices of
    // them not yet done: its runs wait for none to be left.
    bool transform = false;
    int slicesLeft = 0;
};

// What a draw's vertices are made from and what processing them reads of the device state: their
// layout, the vertex program, its declaration and constants (or no program: the fixed-function
// pipeline and its frame), and each stream's first vertex the draw may use and stride.
struct VertexWork {
    D3D8VertexLayout layout;
    std::shared_ptr<const D3D8ShaderProgram> vs;
    std::shared_ptr<const D3D8VsDecl> decl;
    const uint8_t* data[16] = {};
    UINT stride[16] = {};
    float constants[96][4];
    D3D8VertexFrame fixed;
};

// Vertices [from, to) of the work transformed and lit into out[from, to).
void transformVertices(const VertexWork& w, UINT from, UINT to, D3D8Vertex* out);

// Calls at(k, pixels) for each grid tile k that the triangle's box covers, with the pixels of
// the box on it, row by row.
template <typename F>
void forTilesOf(const Tri& t, F&& at) {
    for (int ty = t.minY >> kTileShift; ty <= t.maxY >> kTileShift; ++ty) {
        const int h = std::min(t.maxY, ((ty + 1) << kTileShift) - 1) - std::max(t.minY, ty << kTileShift) + 1;
        for (int tx = t.minX >> kTileShift; tx <= t.maxX >> kTileShift; ++tx) {
            const int w = std::min(t.maxX, ((tx + 1) << kTileShift) - 1) - std::max(t.minX, tx << kTileShift) + 1;
            at(ty * kGridCols + tx, (int64_t)w * h);
        }
    }
}

// Bins a batch set up for a queued draw into the grid's tiles, on the thread that set it up.
void binQueued(Batch& b);

struct Scene {
    // A tile's entry for a batch's whole list of triangles on it (see binQueued), next to those
    // for a draw (odd numbers) and for one triangle (its address).
    static constexpr uintptr_t kListEntry = 2;
    OwnVector<QueuedDraw> draws;
    // The triangles, a batch for each run of a draw's set-up; a batch is left as it is once its
    // draw is queued, so the tiles may point at its triangles.
    std::deque<Batch, OwnAllocator<Batch>> batches;
    size_t batchesUsed = 0, tris = 0;
    // Per tile: a draw's number (2 d + 1) and then that draw's triangles on it (their addresses,
    // or lists of them), in draw order; a draw the threads set up has its number alone, on every
    // tile of its viewport.
    OwnVector<OwnVector<uintptr_t>> bins = OwnVector<OwnVector<uintptr_t>>(kGridCols * kGridRows);
    std::vector<int> lastDraw = std::vector<int>(kGridCols * kGridRows, -1);
    std::vector<int64_t> cost = std::vector<int64_t>(kGridCols * kGridRows, 0);  // pixels of triangle boxes
    OwnVector<int> busy;  // the tiles with entries; once sent, the costliest first
    int64_t work = 0;       // pixels of triangle boxes over all tiles
    std::atomic<int> next{0}, left{0};
    // The set-ups the threads do, their runs in order over all of them, and the vertices and
    // indices kept for them (a store per set-up, kept between scenes).
    OwnVector<QueuedSetUp> setUps;
    OwnVector<std::pair<int, int>> runs;  // set-up and run
    using VertexStore = std::vector<D3D8Vertex, UninitAllocator<D3D8Vertex>>;
    std::deque<VertexStore, OwnAllocator<VertexStore>> vertexStores;
    std::deque<OwnVector<uint32_t>, OwnAllocator<OwnVector<uint32_t>>> indexStores;
    // For a set-up whose vertices the threads transform: its vertex work, with copies of the
    // caller's streams (it may change them once the draw returns); and the slices of every such
    // set-up's vertices, which the threads take before any run.
    std::deque<VertexWork, OwnAllocator<VertexWork>> vertexWork;
    using InputStore = std::vector<uint8_t, UninitAllocator<uint8_t>>;
    std::deque<InputStore, OwnAllocator<InputStore>> inputStores;
    OwnVector<std::pair<int, int>> slices;  // set-up and slice
    std::atomic<int> nextSlice{0};
    std::atomic<int> nextRun{0}, runsDone{0};
    std::atomic<bool> setUpDone{true};
    // The threads' job: the set-ups' runs, then the tiles as they come.
    const Job job{this, [](const void* scene, int) { static_cast<Scene*>(const_cast<void*>(scene))->Work(); }};

    void Work();
    bool Full() const { return draws.size() >= kSceneDraws || tris >= kSceneTris; }
    Batch* TakeBatch();
    // Storage for the vertices and the indices of the next set-up queued, kept until the scene is
    // drawn.
    VertexStore& TakeVertices(size_t count);
    OwnVector<uint32_t>& TakeIndices(size_t count);
    // The vertex work of the next set-up queued, whose `count` vertices the threads transform into
    // its vertex store: `from`, with the streams it reads copied, kept until the scene is drawn.
    void TakeVertexWork(const VertexWork& from, UINT count);
    // Queues a draw whose triangles are in the last `count` batches taken.
    void Queue(const Pipe& p, TriFn draw, int count);
    // Queues a draw whose `primitives` the threads set up in `runs` runs, from `vertices`; with
    // `transform`, after transforming them from the work taken for it (TakeVertexWork).
    void QueueSetUp(const SetUp& f, TriFn draw, D3DPRIMITIVETYPE type, UINT primitives, const VertexList& vertices,
                    int runs, bool transform = false);
    void DrawTile(int k) const;
    // Ready for the threads: the costliest tiles go first, so that none is left to finish alone.
    void Seal();
    // Empty again, keeping its storage but for triangles beyond twice a full scene's.
    void Clear();

private:
    // The tile's list for draw d, its number put first once.
    OwnVector<uintptr_t>& binOf(int k, int d);
    void SortBusy();
    // The set-ups' vertex slices and then their runs as the threads take them (a run once its
    // set-up's vertices are done); whoever finishes the last run merges their tiles' costs and
    // steps the draws' mip levels, and every thread waits for that before a tile.
    void SetUpRuns();
    void FinishSetUps();
};

class DrawQueue {
public:
    Scene& Filling() { return m_scenes[m_filling]; }

    // Whether the worker threads are free (a scene they have drawn is put away).
    bool Idle() {
        if (m_sent && m_sent->left.load(std::memory_order_acquire) == 0 && workers().TryFinish()) PutAway();
        return !m_sent;
    }

    // After a draw is queued: the filling scene goes to the threads when they are free and it
    // holds enough work for them, or when it is full (once they have drawn the other).
    void Queued() {
        Scene& f = Filling();
        if (!f.Full() && (f.work < kSendWork * D3D8Test::RasterThreads() || !Idle())) return;
        if (m_sent) Retire();
        Send();
    }

    // Sends the filling scene once the threads have drawn the one they have, without waiting
    // for it to be drawn.
    void SendFilling() {
        if (m_sent) Retire();
        Send();
    }

    // Draws everything queued, or the scenes up to `scene`; the calling thread helps.
    void Finish(uint64_t scene = ~0ull) {
        if (m_sent) Retire();
        if ((!Filling().draws.empty() || !m_decodes.empty()) && scene >= D3D8_FillingScene.load(std::memory_order_relaxed)) {
            Send();
            if (m_sent) Retire();  // a scene with nothing on its tiles is put away as it is sent
        }
    }

    // The decoded copy of a texture level for a draw about to be queued, without waiting for the
    // scenes that draw the level or read its copy: filled when the draw's scene is sent, by when
    // those are drawn. Null where the level must be decoded now: a palette may change before
    // then, or the copy's storage is not yet its size while queued draws read it (it must not
    // move under them).
    const uint32_t* DecodeLater(IDirect3DSurface8* s) {
        IDirect3DSurface8::Decoded& d = s->DecodedCopy();
        if (s->Format() == D3DFMT_P8) return nullptr;
        const uint64_t drawn = D3D8_DrawnScenes.load(std::memory_order_relaxed);
        const uint64_t filling = D3D8_FillingScene.load(std::memory_order_relaxed);
        const size_t size = (size_t)(s->Width() + 1) * (s->Height() + 1);
        if (d.argb.size() != size && s->ReadIn() > drawn) return nullptr;
        if (d.generation == s->Generation()) {
            if (d.pending) return d.argb.data();  // already due in the filling scene
            return nullptr;                       // up to date
        }
        if (!d.pending && s->WrittenIn() <= drawn && s->ReadIn() <= drawn) return nullptr;  // nothing to wait for
        // The copy is filled before any draw of the filling scene: its pixels' last writes, the
        // copy's last readers and any decode already due there must be in an earlier scene.
        if (d.pending || s->WrittenIn() == filling || s->ReadIn() == filling) {
            if (m_sent) Retire();
            Send();
        }
        d.argb.resize(size);  // filled as the scene is sent
        d.pending = true;
        d.generation = s->Generation();
        d.palette = nullptr;
        m_decodes.push_back(s);
        return d.argb.data();
    }

private:
    // The scenes are numbered as they fill: the sent one is drawn once this one's number less one is.
    // Every scene before the filling one is drawn when it is sent.
    void Send() {
        for (IDirect3DSurface8* s : m_decodes) D3D8_DecodePending(s);
        m_decodes.clear();
        Scene& f = Filling();
        m_filling ^= 1;
        m_sentNumber = D3D8_FillingScene.fetch_add(1, std::memory_order_relaxed);
        if (f.busy.empty()) {
            f.Clear();
            D3D8_DrawnScenes.store(m_sentNumber, std::memory_order_relaxed);
            return;
        }
        f.Seal();
        m_sent = &f;
        workers().Start(std::min(D3D8Test::RasterThreads(), (int)f.busy.size()), f.job);
    }

    void Retire() {
        workers().Finish();
        PutAway();
    }

    // Once the threads are done with the sent scene.
    void PutAway() {
        m_sent->Clear();
        m_sent = nullptr;
        D3D8_DrawnScenes.store(m_sentNumber, std::memory_order_relaxed);
    }

    Scene m_scenes[2];
    uint64_t m_sentNumber = 0;
    int m_filling = 0;
    Scene* m_sent = nullptr;  // the scene the threads draw
    OwnVector<IDirect3DSurface8*> m_decodes;  // copies the filling scene reads, filled as it is sent
};

extern DrawQueue* gQueue;

inline DrawQueue& queue() {
    if (!gQueue) gQueue = new DrawQueue;  // never destroyed, as the threads
    return *gQueue;
}

// Whether the next draw is queued, or drawn at once.
inline bool deferring() { return gDeferred; }

// Whether a target or depth surface (or none) is drawn beside the queue, at once on the calling
// thread: it fits one tile and no queued work writes or reads it.
bool unqueuedTarget(const IDirect3DSurface8* s);

// A texture level's texels for the draw being set up. A draw that is not queued after all is
// drawn once the queue is finished, which fills the copy first.
const uint32_t* sampledLevel(IDirect3DSurface8* level, const PALETTEENTRY* palette, uint32_t paletteGeneration);

}  // namespace D3D8Raster
