// Binning of a queued draw's set-up, the texels a queued draw samples, and the queued clears and
// copies (Present's copy to the front image).
#include "port/d3d8/draw/queue.h"

#include "port/d3d8/format.h"

namespace D3D8Raster {

namespace {

// A queued clear's "triangle" on a tile: its box is the rectangle, A[0] the value, A[1] the bits
// kept, B[0] whether it is the depth surface's.
void clearTile(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int xa = std::max(t.minX, x0), xb = std::min(t.maxX, x1) + 1;
    const int ya = std::max(t.minY, y0), yb = std::min(t.maxY, y1) + 1;
    const uint32_t value = (uint32_t)t.A[0], keep = (uint32_t)t.A[1];
    uint8_t* bits = t.B[0] ? p.dsBits : p.rtBits;
    const size_t pitch = t.B[0] ? p.dsPitch : p.rtPitch;
    for (int y = ya; y < yb; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + (size_t)y * pitch);
        if (keep == 0)
            std::fill(row + xa, row + xb, value);
        else
            for (int x = xa; x < xb; ++x) row[x] = (row[x] & keep) | (value & ~keep);
    }
}

// Folds a clear into the one queued just before it when each of its rectangles is one that clear
// fills on the same surface (a clear of colour and depth, then of the stencil): the pixels take
// the second's values over the first's in one pass. Whether it did.
bool foldClear(Scene& scene, IDirect3DSurface8* rt, const D3DRECT& colourRect, uint32_t colour, IDirect3DSurface8* ds,
               const D3DRECT& depthRect, uint32_t depth, uint32_t keep) {
    if (scene.draws.empty() || scene.draws.back().draw != clearTile || scene.batchesUsed == 0) return false;
    const Pipe& last = scene.draws.back().pipe;
    Batch& b = scene.batches[scene.batchesUsed - 1];
    auto on = [](const IDirect3DSurface8* s, const D3DRECT& r) { return s && r.x1 < r.x2 && r.y1 < r.y2; };
    auto match = [&](bool depthSurface, const D3DRECT& r) -> Tri* {
        for (Tri& t : b.tris)
            if ((t.B[0] != 0) == depthSurface && t.minX == r.x1 && t.maxX == r.x2 - 1 && t.minY == r.y1 &&
                t.maxY == r.y2 - 1)
                return &t;
        return nullptr;
    };
    Tri *c = nullptr, *d = nullptr;
    if (on(rt, colourRect) && (last.rtBits != rt->DrawBits() || !(c = match(false, colourRect)))) return false;
    if (on(ds, depthRect) && (last.dsBits != ds->DrawBits() || !(d = match(true, depthRect)))) return false;
    if (!c && !d) return false;
    if (c) c->A[0] = colour;  // colour keeps no bits
    if (d) {
        const uint32_t firstValue = (uint32_t)d->A[0], firstKeep = (uint32_t)d->A[1];
        d->A[0] = (firstValue & ~firstKeep & keep) | (depth & ~keep);
        d->A[1] = firstKeep & keep;
    }
    return true;
}

bool withinGrid(const IDirect3DSurface8* s) {
    return !s || (s->Width() <= (UINT)(kGridCols << kTileShift) && s->Height() <= (UINT)(kGridRows << kTileShift));
}

// A queued copy's "triangle" on a tile: its box is the rectangle; the rows come from the pipe's
// target and go to the rows the depth fields name.
void copyTile(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int xa = std::max(t.minX, x0), xb = std::min(t.maxX, x1) + 1;
    const int ya = std::max(t.minY, y0), yb = std::min(t.maxY, y1) + 1;
    for (int y = ya; y < yb; ++y)
        std::memcpy(p.dsBits + (size_t)y * p.dsPitch + (size_t)xa * 4, p.rtBits + (size_t)y * p.rtPitch + (size_t)xa * 4,
                    (size_t)(xb - xa) * 4);
    if (p.copyLeft && p.copyLeft->fetch_sub(1, std::memory_order_acq_rel) == 1) p.copyLeft->notify_all();
}

}  // namespace

bool gDeferred = std::getenv("TZ2_RASTER_SYNC") == nullptr || std::atoi(std::getenv("TZ2_RASTER_SYNC")) == 0;

// Bins a batch set up for a queued draw into the grid's tiles, on the thread that set it up.
void binQueued(Batch& b) {
    constexpr size_t kTiles = (size_t)kGridCols * kGridRows;
    if (b.bins.size() < kTiles) b.bins.resize(kTiles);
    if (b.tileCost.size() < kTiles) b.tileCost.resize(kTiles);
    for (const int k : b.tiles) {
        b.bins[k].clear();
        b.tileCost[k] = 0;
    }
    b.tiles.clear();
    b.work = 0;
    b.tx0 = b.ty0 = kGridCols;
    b.tx1 = b.ty1 = -1;
    for (const Tri& t : b.tris) {
        b.tx0 = std::min(b.tx0, t.minX >> kTileShift);
        b.ty0 = std::min(b.ty0, t.minY >> kTileShift);
        b.tx1 = std::max(b.tx1, t.maxX >> kTileShift);
        b.ty1 = std::max(b.ty1, t.maxY >> kTileShift);
        forTilesOf(t, [&](int k, int64_t pixels) {
            OwnVector<const Tri*>& bin = b.bins[k];
            if (bin.empty()) b.tiles.push_back(k);
            bin.push_back(&t);
            b.tileCost[k] += pixels;
            b.work += pixels;
        });
    }
    b.binned = true;
}

void Scene::Work() {
    if (!setUpDone.load(std::memory_order_acquire)) SetUpRuns();
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < (int)busy.size();) {
        DrawTile(busy[i]);
        left.fetch_sub(1, std::memory_order_release);
    }
}

void Scene::SetUpRuns() {
    const int sliceCount = (int)slices.size();
    for (int i; (i = nextSlice.fetch_add(1, std::memory_order_relaxed)) < sliceCount;) {
        const int u = slices[i].first;
        QueuedSetUp& q = setUps[u];
        const UINT from = (UINT)slices[i].second * kVertexSlice, to = std::min(from + kVertexSlice, q.vertices.count);
        transformVertices(vertexWork[u], from, to, vertexStores[u].data());
        std::atomic_ref<int>(q.slicesLeft).fetch_sub(1, std::memory_order_release);
    }
    const int count = (int)runs.size();
    for (int i; (i = nextRun.fetch_add(1, std::memory_order_relaxed)) < count;) {
        QueuedSetUp& q = setUps[runs[i].first];
        // Every slice is taken by now: those of this set-up still being transformed are a few
        // moments' work.
        for (int spins = 0; std::atomic_ref<int>(q.slicesLeft).load(std::memory_order_acquire) > 0; ++spins)
            if (spins < 64)
                _mm_pause();
            else
                std::this_thread::yield();
        const int r = runs[i].second;
        Batch& out = batches[q.firstBatch + r];
        const UINT from = (UINT)((uint64_t)q.primitives * r / q.runs), to = (UINT)((uint64_t)q.primitives * (r + 1) / q.runs);
        setUpRun(q.setUp, q.type, from, to, q.vertices, out);
        binQueued(out);  // while its triangles are at hand
        if (runsDone.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            FinishSetUps();
            setUpDone.store(true, std::memory_order_release);
        }
    }
    // The last runs are being set up: a few moments at most.
    for (int spins = 0; !setUpDone.load(std::memory_order_acquire); ++spins)
        if (spins < 64)
            _mm_pause();
        else
            std::this_thread::yield();
}

void Scene::FinishSetUps() {
    for (const QueuedSetUp& q : setUps) {
        int64_t area = 0;
        for (int r = 0; r < q.runs; ++r) {
            const Batch& b = batches[q.firstBatch + r];
            area += b.area;
            for (const int k : b.tiles) cost[k] += b.tileCost[k];
            work += b.work;
        }
        stepLevelsIfLarge(draws[q.draw].pipe, area);
    }
    SortBusy();
}

Batch* Scene::TakeBatch() {
    if (batchesUsed == batches.size()) batches.emplace_back();
    Batch* b = &batches[batchesUsed++];
    b->tris.clear();
    b->area = 0;
    b->binned = false;
    return b;
}

Scene::VertexStore& Scene::TakeVertices(size_t count) {
    while (setUps.size() >= vertexStores.size()) vertexStores.emplace_back();
    VertexStore& v = vertexStores[setUps.size()];
    v.resize(count);
    return v;
}

void Scene::TakeVertexWork(const VertexWork& from, UINT count) {
    while (setUps.size() >= vertexWork.size()) vertexWork.emplace_back();
    while (setUps.size() >= inputStores.size()) inputStores.emplace_back();
    VertexWork& w = vertexWork[setUps.size()];
    w = from;
    // Only the bytes the vertices read: the last vertex of a stream may end short of its stride.
    size_t bytes[16] = {}, total = 0;
    for (int k = 0; k < 16; ++k)
        if (from.data[k] && count > 0) {
            bytes[k] = (size_t)(count - 1) * from.stride[k] + from.layout.streamSize[k];
            total += (bytes[k] + 15) & ~size_t(15);
        }
    InputStore& store = inputStores[setUps.size()];
    store.resize(total);
    uint8_t* at = store.data();
    for (int k = 0; k < 16; ++k)
        if (bytes[k]) {
            std::memcpy(at, from.data[k], bytes[k]);
            w.data[k] = at;
            at += (bytes[k] + 15) & ~size_t(15);
        }
}

OwnVector<uint32_t>& Scene::TakeIndices(size_t count) {
    while (setUps.size() >= indexStores.size()) indexStores.emplace_back();
    OwnVector<uint32_t>& v = indexStores[setUps.size()];
    v.resize(count);
    return v;
}

OwnVector<uintptr_t>& Scene::binOf(int k, int d) {
    OwnVector<uintptr_t>& bin = bins[k];
    if (lastDraw[k] != d) {
        if (bin.empty()) busy.push_back(k);
        bin.push_back(2 * (uintptr_t)d + 1);
        lastDraw[k] = d;
    }
    return bin;
}

void Scene::Queue(const Pipe& p, TriFn draw, int count) {
    const int d = (int)draws.size();
    draws.push_back(QueuedDraw{p, draw});
    for (size_t b = batchesUsed - (size_t)count; b < batchesUsed; ++b) {
        Batch& batch = batches[b];
        tris += batch.tris.size();
        // A tile's entries for this draw follow the draw's number, put there once.
        if (batch.binned) {
            // Binned already: each tile takes the batch's list for it as one entry.
            for (const int k : batch.tiles) {
                binOf(k, d).push_back(reinterpret_cast<uintptr_t>(&batch.bins[k]) | kListEntry);
                cost[k] += batch.tileCost[k];
            }
            work += batch.work;
            continue;
        }
        for (const Tri& t : batch.tris)
            forTilesOf(t, [&](int k, int64_t pixels) {
                binOf(k, d).push_back(reinterpret_cast<uintptr_t>(&t));
                cost[k] += pixels;
                work += pixels;
            });
    }
}

void Scene::QueueSetUp(const SetUp& f, TriFn draw, D3DPRIMITIVETYPE type, UINT primitives, const VertexList& vertices,
                       int count, bool transform) {
    const int d = (int)draws.size();
    draws.push_back(QueuedDraw{f.pipe, draw, (int)setUps.size()});
    const size_t first = batchesUsed;
    for (int r = 0; r < count; ++r) TakeBatch();
    const int sliceCount = transform ? (int)((vertices.count + kVertexSlice - 1) / kVertexSlice) : 0;
    for (int k = 0; k < sliceCount; ++k) slices.emplace_back((int)setUps.size(), k);
    setUps.push_back(QueuedSetUp{f, d, type, primitives, vertices, first, count, sliceCount > 0, sliceCount});
    for (int r = 0; r < count; ++r) runs.emplace_back((int)setUps.size() - 1, r);
    // Where its triangles land is known once the threads have set them up: each tile of the
    // viewport takes the draw.
    const TileGrid g(f.pipe);
    for (int ty = g.ty0; ty < g.ty0 + g.rows; ++ty)
        for (int tx = g.tx0; tx < g.tx0 + g.cols; ++tx) binOf(ty * kGridCols + tx, d);
    tris += primitives;
    // The set-up is work for the threads in itself: the scene goes as soon as they are free.
    work += kSendWork * D3D8Test::RasterThreads();
}

void Scene::DrawTile(int k) const {
    const int tx = k % kGridCols, ty = k / kGridCols;
    const int x0 = tx << kTileShift, y0 = ty << kTileShift;
    const int x1 = x0 + (1 << kTileShift) - 1, y1 = y0 + (1 << kTileShift) - 1;
    const QueuedDraw* d = nullptr;
    const OwnVector<uintptr_t>& bin = bins[k];
    for (size_t i = 0; i < bin.size(); ++i) {
        const uintptr_t e = bin[i];
        if (e & 1) {
            d = &draws[e >> 1];
            if (d->setUp < 0) continue;
            // The runs' lists for the tile, in draw order.
            const QueuedSetUp& q = setUps[d->setUp];
            for (int r = 0; r < q.runs; ++r) {
                const Batch& b = batches[q.firstBatch + r];
                if (b.Reaches(tx, ty) && !b.bins[k].empty()) drawTris(d->draw, d->pipe, b.bins[k], x0, y0, x1, y1);
            }
        } else if (e & kListEntry) {
            drawTris(d->draw, d->pipe, *reinterpret_cast<const OwnVector<const Tri*>*>(e - kListEntry), x0, y0, x1, y1);
        } else {
            if (i + 1 < bin.size() && !(bin[i + 1] & 3)) prefetchTri(reinterpret_cast<const Tri*>(bin[i + 1]));
            d->draw(d->pipe, *reinterpret_cast<const Tri*>(e), x0, y0, x1, y1);
        }
    }
}

void Scene::SortBusy() {
    std::sort(busy.begin(), busy.end(), [this](int a, int b) { return cost[a] > cost[b] || (cost[a] == cost[b] && a < b); });
}

void Scene::Seal() {
    SortBusy();  // again once the threads' set-ups have their tiles' costs
    next.store(0, std::memory_order_relaxed);
    left.store((int)busy.size(), std::memory_order_relaxed);
    nextSlice.store(0, std::memory_order_relaxed);
    nextRun.store(0, std::memory_order_relaxed);
    runsDone.store(0, std::memory_order_relaxed);
    setUpDone.store(runs.empty(), std::memory_order_relaxed);
}

void Scene::Clear() {
    for (int k : busy) {
        bins[k].clear();
        lastDraw[k] = -1;
        cost[k] = 0;
    }
    busy.clear();
    draws.clear();
    // A deleted vertex program lives on no longer than the scene that draws with it.
    for (size_t u = 0; u < setUps.size(); ++u)
        if (setUps[u].transform) {
            vertexWork[u].vs.reset();
            vertexWork[u].decl.reset();
        }
    setUps.clear();
    runs.clear();
    slices.clear();
    work = 0;
    size_t kept = 0;
    for (size_t b = 0; b < batchesUsed; ++b) {
        std::vector<Tri, UninitAllocator<Tri>>& v = batches[b].tris;
        v.clear();
        kept += v.capacity();
        if (kept > 2 * kSceneTris) {
            kept -= v.capacity();
            std::vector<Tri, UninitAllocator<Tri>>().swap(v);
        }
    }
    batchesUsed = 0;
    tris = 0;
}

DrawQueue* gQueue = nullptr;

bool unqueuedTarget(const IDirect3DSurface8* s) {
    return !s || (s->Width() <= 1u << kTileShift && s->Height() <= 1u << kTileShift && !s->QueuedDrawsUse());
}

// A texture level's texels for the draw being set up. A draw that is not queued after all is
// drawn once the queue is finished, which fills the copy first.
const uint32_t* sampledLevel(IDirect3DSurface8* level, const PALETTEENTRY* palette, uint32_t paletteGeneration) {
    if (deferring())
        if (const uint32_t* argb = queue().DecodeLater(level)) return argb;
    return D3D8_SurfaceArgb(level, palette, paletteGeneration);
}

}  // namespace D3D8Raster

namespace D3D8Test {

using namespace D3D8Raster;

void SetRasterDeferred(bool on) {
    D3D8_FinishDraws();
    gDeferred = on;
}

bool RasterDeferred() { return gDeferred; }

}  // namespace D3D8Test

// The entry points below are the device's and the port's own; what they call is the rasteriser's.
using namespace D3D8Raster;

std::atomic<uint64_t> D3D8_DrawnScenes{0}, D3D8_FillingScene{1};

bool D3D8_ClearsQueue(const IDirect3DSurface8* rt, const IDirect3DSurface8* ds) {
    return deferring() && withinGrid(rt) && withinGrid(ds) && !(unqueuedTarget(rt) && unqueuedTarget(ds));
}

void D3D8_QueueClear(IDirect3DSurface8* rt, const D3DRECT& colourRect, uint32_t colour, IDirect3DSurface8* ds,
                     const D3DRECT& depthRect, uint32_t depth, uint32_t keep) {
    DrawQueue& q = queue();
    Scene& scene = q.Filling();
    if (foldClear(scene, rt, colourRect, colour, ds, depthRect, depth, keep)) return;
    Batch* b = scene.TakeBatch();
    Pipe p{};
    auto add = [&](const D3DRECT& r, uint32_t value, uint32_t kept, bool depthSurface) {
        if (r.x1 >= r.x2 || r.y1 >= r.y2) return false;
        Tri& t = b->tris.emplace_back();
        t.minX = (int)r.x1;
        t.maxX = (int)r.x2 - 1;
        t.minY = (int)r.y1;
        t.maxY = (int)r.y2 - 1;
        t.A[0] = value;
        t.A[1] = kept;
        t.B[0] = depthSurface;
        return true;
    };
    bool colourQueued = false, depthQueued = false;
    if (rt && (colourQueued = add(colourRect, colour, 0, false))) {
        p.rtBits = rt->DrawBits();
        p.rtPitch = rt->Pitch();
    }
    if (ds && (depthQueued = add(depthRect, depth, keep, true))) {
        p.dsBits = ds->DrawBits();
        p.dsPitch = ds->Pitch();
    }
    if (b->tris.empty()) {
        --scene.batchesUsed;
        return;
    }
    // Filling pixels costs the threads far less than drawing them: a clear counts for a sixteenth
    // of its area towards sending the scene, so that it seldom goes alone.
    const int64_t work = scene.work;
    scene.Queue(p, clearTile, 1);
    scene.work = work + (scene.work - work) / 16;
    if (colourQueued) rt->DrawQueued();
    if (depthQueued) ds->DrawQueued();
    q.Queued();
}

bool D3D8_QueueCopy(IDirect3DSurface8* from, uint32_t* to, UINT width, UINT height, uint64_t* scene,
                    std::atomic<int>* left) {
    if (!deferring() || !withinGrid(from) || D3D8Fmt_Bits(from->Format()) != 32 || width > from->Width() ||
        height > from->Height() || width == 0 || height == 0)
        return false;
    DrawQueue& q = queue();
    Scene& filling = q.Filling();
    Batch* b = filling.TakeBatch();
    Tri& t = b->tris.emplace_back();
    t.minX = 0;
    t.maxX = (int)width - 1;
    t.minY = 0;
    t.maxY = (int)height - 1;
    Pipe p{};
    p.rtBits = from->DrawBits();
    p.rtPitch = from->Pitch();
    p.dsBits = reinterpret_cast<uint8_t*>(to);
    p.dsPitch = width * 4;
    if (left) left->store((int)((((height - 1) >> kTileShift) + 1) * (((width - 1) >> kTileShift) + 1)));
    p.copyLeft = left;
    // Counted as a clear is (see D3D8_QueueClear).
    const int64_t work = filling.work;
    filling.Queue(p, copyTile, 1);
    filling.work = work + (filling.work - work) / 16;
    // Whoever would change the pixels waits for the copy.
    from->DrawQueued();
    *scene = D3D8_FillingScene.load(std::memory_order_relaxed);
    q.Queued();
    // Another thread waits for it without driving the queue: the threads draw it now.
    if (left && *scene == D3D8_FillingScene.load(std::memory_order_relaxed)) q.SendFilling();
    return true;
}

void D3D8_FinishDraws() {
    if (gQueue) gQueue->Finish();
}

void D3D8_FinishScenes(uint64_t scene) {
    if (gQueue) gQueue->Finish(scene);
}

void D3D8_SendQueued() {
    if (gQueue && !gQueue->Filling().draws.empty()) gQueue->SendFilling();
}
