// The device's draw calls: a draw's vertices transformed and lit (on the tile threads too when
// it is big), its primitives assembled in draw order and set up in runs, then queued for the tile
// threads or drawn at once.
//
// Pixel centres sit on integer coordinates and edges follow the top-left rule, so a quad from
// (-0.5, -0.5) to (w - 0.5, h - 0.5) covers every pixel once. A draw's triangles are set up
// once and binned into 64 x 64 screen tiles that worker threads take whole: every pixel belongs
// to one tile, and each tile sees its triangles in draw order, so the image does not depend on
// the thread count.
#include "port/d3d8/drawrecord.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/queue.h"

namespace D3D8Raster {

namespace {

// Scratch kept between draws so drawing allocates only when a draw is bigger than any before.
Frame& frame() {
    static Frame* f = new Frame;
    return *f;
}

// The pixel state of a draw and the frame's set-up for it; false when the draw writes nothing.
bool beginDraw(IDirect3DDevice8* dev, const D3D8ShaderProgram* ps, bool pretransformed, Frame& f) {
    const D3D8State& s = dev->State();
    f.pretransformed = pretransformed;
    f.pipe = Pipe{};
    f.passDiffuse = ps && ps->passesDiffuse;
    if (f.passDiffuse) ps = nullptr;
    if (ps) {
        f.pipe.ps = ps;
        for (const D3D8ShaderOp& op : ps->ops) f.pipe.psKills = f.pipe.psKills || op.opcode == D3DSIO_TEXKILL;
        D3D8_PixelConstants(*ps, s.pixelConstants, f.pipe.psConst);
    }
    if (!buildPipe(s, dev, f)) return false;
    const D3DCAPS8& caps = D3D8Test::Profile().caps;
    f.gbLeft = caps.GuardBandLeft;
    f.gbTop = caps.GuardBandTop;
    f.gbRight = caps.GuardBandRight;
    f.gbBottom = caps.GuardBandBottom;
    setGuardBandPlanes(f);
    directValues(f);
    f.cull = s.renderStates[D3DRS_CULLMODE];
    f.fill = s.renderStates[D3DRS_FILLMODE];
    f.flat = s.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    for (Batch& b : f.batches) {
        b.tris.clear();
        b.area = 0;
        b.binned = false;
    }
    f.batchCount = 1;
    return true;
}

// Sets up `n` solid triangles in `runs` contiguous runs, kept in draw order, on `parts` threads
// that take the runs as they come: run r goes into batchOf(r), and done(r) follows it on the same
// thread.
template <typename VertexAt, typename BatchOf, typename Done>
void setUpRuns(Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt& vertexAt, int parts, int runs, BatchOf&& batchOf,
               Done&& done) {
    std::atomic<int> nextRun{0};
    workers().Run(parts, [&](int) {
        for (int part; (part = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
            UINT from = (UINT)((uint64_t)n * part / runs), to = (UINT)((uint64_t)n * (part + 1) / runs);
            setUpRun(f, type, from, to, vertexAt, batchOf(part));
            done(part);
        }
    });
}

// Whether a draw of `type` goes into the queue: solid triangles on a target within the tile grid
// (lines, points, wireframe and bigger targets are drawn at once).
bool queueable(const Frame& f, D3DPRIMITIVETYPE type) {
    return type != D3DPT_POINTLIST && type != D3DPT_LINELIST && type != D3DPT_LINESTRIP && f.fill != D3DFILL_WIREFRAME &&
           f.fill != D3DFILL_POINT && f.pipe.clipX1 <= kGridCols << kTileShift && f.pipe.clipY1 <= kGridRows << kTileShift;
}

// Whether a draw is drawn at once on the calling thread while the queue goes on: its target and
// depth surface are small and no queued work uses them, and no queued draw writes what it samples
// (the sampler has decoded it now, see sampledLevel). A small picture made from one read back
// (the sun's measure) then waits for nothing.
bool drawnAtOnce(const D3D8State& s, const Pipe& p) {
    if (!deferring() || !unqueuedTarget(s.renderTarget) || (p.dsBits && !unqueuedTarget(s.depthStencil))) return false;
    const uint64_t drawn = D3D8_DrawnScenes.load(std::memory_order_relaxed);
    for (int st = 0; st < p.stageCount; ++st)
        if (p.stages[st].textured)
            for (UINT l = 0; IDirect3DSurface8* level = static_cast<IDirect3DTexture8*>(s.textures[st])->Level(l); ++l)
                if (level->WrittenIn() > drawn || level->DecodedCopy().pending) return false;
    return true;
}

// Whether the tile threads set up a queued draw of `n` primitives (QueuedSetUp).
bool setUpLater(const D3D8State& s, const Frame& f, D3DPRIMITIVETYPE type, UINT n) {
    return deferring() && n >= kSetUpLater && queueable(f, type) && !drawnAtOnce(s, f.pipe);
}

// Marks what a queued draw writes and reads, so that whoever would change or read them first
// waits for it.
void markQueued(const D3D8State& s, const Pipe& p) {
    s.renderTarget->DrawQueued();
    if (p.dsBits) s.depthStencil->DrawQueued();
    for (int st = 0; st < p.stageCount; ++st)
        if (p.stages[st].textured)
            for (UINT l = 0; IDirect3DSurface8* level = static_cast<IDirect3DTexture8*>(s.textures[st])->Level(l); ++l)
                level->ReadQueued();
}

// Clips, sets up and queues `n` solid triangles (see drawPrimitives); false, with nothing
// done, for a draw that is not queueable.
template <typename VertexAt>
bool queueTriangles(const D3D8State& s, Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    if (!queueable(f, type)) return false;
    DrawQueue& q = queue();
    // The threads share the set-up of a big draw only when they have no scene to draw: then in
    // runs kept in draw order that they take as they come (a few per thread, so that one that
    // starts late does not hold up the others).
    const int parts = n >= 1024 && q.Idle() ? setUpParts(D3D8Test::RasterThreads()) : 1;
    const int runs = parts > 1 ? std::min(16, 4 * parts) : 1;
    Scene& scene = q.Filling();
    Batch* batch[16];
    for (int r = 0; r < runs; ++r) batch[r] = scene.TakeBatch();
    setUpRuns(f, type, n, vertexAt, parts, runs, [&](int r) -> Batch& { return *batch[r]; }, [&](int r) {
        if (runs > 1) binQueued(*batch[r]);  // on the thread that set it up, while its triangles are at hand
    });
    int64_t area = 0;
    for (int r = 0; r < runs; ++r) area += batch[r]->area;
    stepLevelsIfLarge(f.pipe, area);
    if (area > 0) {
        scene.Queue(f.pipe, chooseTri(f.pipe), runs);
        markQueued(s, f.pipe);
        q.Queued();
    } else {
        scene.batchesUsed -= (size_t)runs;
    }
    s.renderTarget->Touch();
    return true;
}

// Queues `n` solid triangles whose set-up the tile threads do, from `vertices`, which stay as they
// are until the draw is drawn: in runs of about kSetUpRun triangles.
void queueSetUp(const D3D8State& s, Frame& f, D3DPRIMITIVETYPE type, UINT n, const VertexList& vertices,
                bool transform = false) {
    DrawQueue& q = queue();
    const int runs = (int)std::min<UINT>(16, (n + kSetUpRun - 1) / kSetUpRun);
    q.Filling().QueueSetUp(f, chooseTri(f.pipe), type, n, vertices, runs, transform);
    markQueued(s, f.pipe);
    q.Queued();
    s.renderTarget->Touch();
}

// Clips, sets up and draws `n` primitives whose vertices are worked out: vertexAt(k) is the
// k-th vertex in draw order, or null for one the draw may not use.
template <typename VertexAt>
void drawPrimitives(const D3D8State& s, Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    // A draw beside the queue keeps off the threads, which may be drawing a scene.
    const bool beside = drawnAtOnce(s, f.pipe);
    if (deferring() && !beside) {
        if (queueTriangles(s, f, type, n, vertexAt)) return;
        D3D8_FinishDraws();  // this one is drawn at once, after those queued
    }
    const int threads = beside ? 1 : D3D8Test::RasterThreads();
    bool lastPixel = s.renderStates[D3DRS_LASTPIXEL] != 0;
    switch (type) {
        case D3DPT_POINTLIST:
            for (UINT k = 0; k < n; ++k)
                if (const D3D8Vertex* v = vertexAt(primitiveVertex(type, k, 0))) {
                    D3D8Vertex a, b;
                    if (!lineInside(f, *v, *v, &a, &b)) continue;
                    ScreenVert sa = toScreen(f, a);
                    if (insideGuardBand(f, sa)) drawLine(f, sa, sa, true);
                }
            break;
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP:
            for (UINT k = 0; k < n; ++k) {
                const D3D8Vertex *v0 = vertexAt(primitiveVertex(type, k, 0)), *v1 = vertexAt(primitiveVertex(type, k, 1));
                if (!v0 || !v1) continue;
                D3D8Vertex a, b;
                if (!lineInside(f, *v0, *v1, &a, &b)) continue;
                ScreenVert sa = toScreen(f, a), sb = toScreen(f, b);
                if (insideGuardBand(f, sa) && insideGuardBand(f, sb)) drawLine(f, sa, sb, lastPixel);
            }
            break;
        default: {
            // Solid triangles are set up in contiguous runs, kept in draw order, that the threads
            // take as they come (a few per thread, so that one that starts late does not hold up
            // the others); wireframe draws lines as it goes and stays on this thread.
            const int parts = f.fill == D3DFILL_WIREFRAME || f.fill == D3DFILL_POINT || n < 1024 ? 1 : threads;
            const int runs = parts > 1 ? std::min(16, 4 * parts) : 1;
            f.batchCount = runs;
            setUpRuns(f, type, n, vertexAt, parts, runs, [&](int r) -> Batch& { return f.batches[r]; }, [&](int r) {
                if (parts > 1) binBatch(f.pipe, f.batches[r]);  // while the triangles are at hand
            });
            break;
        }
    }
    int64_t area = 0;
    for (int b = 0; b < f.batchCount; ++b) area += f.batches[b].area;
    stepLevelsIfLarge(f.pipe, area);
    if (area > 0 && area < kInlineArea) {
        const TriFn draw = chooseTri(f.pipe);
        for (int b = 0; b < f.batchCount; ++b)
            for (const Tri& t : f.batches[b].tris) draw(f.pipe, t, t.minX, t.minY, t.maxX, t.maxY);
    } else if (area > 0) {
        binAndDraw(f, threads);
    }
    s.renderTarget->Touch();
}

// The draw as the rasteriser gets it, for the draw recorder: its primitives as a list of
// vertex numbers, those with a vertex the draw may not use left out.
template <typename VertexAt>
void recordDraw(IDirect3DDevice8* dev, const Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    const int per = type == D3DPT_POINTLIST ? 1 : type == D3DPT_LINELIST || type == D3DPT_LINESTRIP ? 2 : 3;
    std::vector<uint32_t> list;
    list.reserve((size_t)n * per);
    for (UINT k = 0; k < n; ++k) {
        const D3D8Vertex* v[3];
        bool all = true;
        for (int i = 0; i < per; ++i) all = all && (v[i] = vertexAt(primitiveVertex(type, k, i))) != nullptr;
        if (all)
            for (int i = 0; i < per; ++i) list.push_back((uint32_t)(v[i] - f.verts.data()));
    }
    // The coordinate sets the pixels read, and whether beyond u and v.
    int sets = 0, coords = 2;
    for (int st = 0; st < f.pipe.stageCount; ++st) {
        const Stage& g = f.pipe.stages[st];
        const bool read = f.pipe.ps ? f.pipe.ps->coordsRead[st] != 0 : g.textured && g.usesTexture;
        if (!read) continue;
        sets = std::max(sets, f.coordSet[st] + 1);
        if (f.pipe.ps || (f.ttff[st] & 0x1FF)) coords = 4;
    }
    const D3DPRIMITIVETYPE listType = per == 1 ? D3DPT_POINTLIST : per == 2 ? D3DPT_LINELIST : D3DPT_TRIANGLELIST;
    D3D8DrawRecord::Draw(dev, f.pretransformed, listType, f.verts.data(), (uint32_t)f.verts.size(), list, sets, coords);
}

// The draw's vertex input; false when the draw is dropped: a declaration missing, a layout the
// pipeline does not know, or a stream that does not hold every vertex the draw may use. Stream 0
// comes with the draw; the others from their buffers. A draw from user memory has stream 0 only.
bool vertexInput(const IDirect3DDevice8* dev, const D3D8Draw& d, VertexWork& in) {
    const D3D8State& s = dev->State();
    in.vs.reset();
    in.decl.reset();
    std::fill(std::begin(in.data), std::end(in.data), nullptr);
    std::fill(std::begin(in.stride), std::end(in.stride), 0u);
    if (s.vertexShader & 1) {
        // A declaration without a program feeds the fixed-function pipeline.
        const IDirect3DDevice8::Shader* sh = dev->VertexShader(s.vertexShader);
        if (!sh || !sh->decl) return false;
        if (sh->program) {
            in.vs = sh->program;
            in.decl = sh->decl;
            in.layout = in.decl->layout;
        } else {
            in.layout = D3D8_DeclarationLayout(sh->declaration);
        }
    } else {
        in.layout = D3D8_VertexLayout(s.vertexShader);
    }
    if (!in.layout.valid) return false;
    const int64_t firstUsed = (int64_t)d.firstVertex + d.baseVertex + d.minIndex;
    for (int k = 0; k < 16; ++k) {
        if (!(in.layout.streams & (1u << k))) continue;
        if (k == 0) {
            if (d.stride < in.layout.streamSize[0]) return false;
            in.data[0] = d.vertices + ((int64_t)d.minIndex + d.baseVertex) * (int64_t)d.stride;
            in.stride[0] = d.stride;
            continue;
        }
        const D3D8Stream& st = s.streams[k];
        if (!st.buffer || !s.streams[0].buffer || st.stride < in.layout.streamSize[k] || firstUsed < 0 ||
            (uint64_t)(firstUsed + d.numVertices) * st.stride > st.buffer->Length())
            return false;
        in.data[k] = st.buffer->Data() + (size_t)firstUsed * st.stride;
        in.stride[k] = st.stride;
    }
    return true;
}

// What processing the vertices reads of the device state, kept with the work: the vertex
// program's constants, or the fixed-function pipeline's frame.
void takeVertexState(const D3D8State& s, VertexWork& w) {
    if (w.vs)
        std::memcpy(w.constants, s.vertexConstants, sizeof(w.constants));
    else
        D3D8_VertexFrame(s, w.layout, &w.fixed);
}

// The work's first `count` vertices transformed and lit into `out`. Vertices are independent:
// big draws share them out in slices that the threads take as they come, so that a thread that
// starts late does not hold up the others.
void processVertices(const VertexWork& w, UINT count, D3D8Vertex* out) {
    if (!count) return;
    const int threads = D3D8Test::RasterThreads();
    const int parts =
        count >= 2048 && (!deferring() || queue().Idle()) ? (deferring() ? setUpParts(threads) : threads) : 1;
    const int slices = parts > 1 ? 4 * parts : 1;
    std::atomic<int> nextSlice{0};
    workers().Run(parts, [&](int) {
        for (int part; (part = nextSlice.fetch_add(1, std::memory_order_relaxed)) < slices;)
            transformVertices(w, (UINT)((uint64_t)count * part / slices), (UINT)((uint64_t)count * (part + 1) / slices), out);
    });
}

const D3D8ShaderProgram* pixelProgram(const IDirect3DDevice8* dev, bool* ok) {
    const D3D8State& s = dev->State();
    *ok = true;
    if (s.pixelShader == 0) return nullptr;
    const IDirect3DDevice8::Shader* sh = dev->PixelShader(s.pixelShader);
    *ok = sh && sh->program;
    return *ok ? sh->program.get() : nullptr;
}

}  // namespace

void transformVertices(const VertexWork& w, UINT from, UINT to, D3D8Vertex* out) {
    const uint8_t* data[16];
    for (int k = 0; k < 16; ++k) data[k] = w.data[k] ? w.data[k] + (size_t)from * w.stride[k] : nullptr;
    if (w.vs)
        D3D8_RunVertexShader(*w.vs, *w.decl, w.constants, data, w.stride, to - from, out + from);
    else
        D3D8_ProcessVertices(w.fixed, w.layout, data, w.stride, to - from, out + from);
}

}  // namespace D3D8Raster

// The entry points below are the device's and the port's own; what they call is the rasteriser's.
using namespace D3D8Raster;

void IDirect3DDevice8::Draw(const D3D8Draw& d) {
    const D3D8State& s = m_state;
    bool ok;
    const D3D8ShaderProgram* ps = pixelProgram(this, &ok);
    // Kept between draws: it is big, and the queue copies what it keeps of it.
    static VertexWork& in = *new VertexWork;
    if (!ok || !vertexInput(this, d, in)) return;
    Frame& f = frame();
    if (!beginDraw(this, ps, in.layout.pretransformed, f)) return;
    // A texture target is drawn in the frame before a drawn one too: pictures rendered into
    // textures on every second frame only (the reflection faces, the mirror's view) are sampled
    // by the next frame, and a target drawn in no drawn frame would stay black.
    const uint32_t frameNumber = m_presents + 1;
    const bool drawn = D3D8_FrameDrawn(frameNumber) || (s.renderTarget->Container() && D3D8_FrameDrawn(frameNumber + 1));
    const bool recorded = D3D8DrawRecord::RecordsFrame(frameNumber);
    if (!drawn && !recorded) {
        // A frame nobody will see: the draw is checked, but its vertices and triangles, which
        // would write no pixel, are not worked out.
        s.renderTarget->Touch();
        return;
    }
    // Every vertex the draw may use, [minIndex, minIndex + numVertices).
    const UINT first = d.minIndex, count = d.numVertices;
    takeVertexState(s, in);
    if (drawn && !recorded && setUpLater(s, f, d.type, d.primitiveCount)) {
        // The threads transform the vertices where they set them up, from copies of the input
        // and the indices kept with the queued draw: the caller may change its own.
        Scene& scene = queue().Filling();
        Scene::VertexStore& verts = scene.TakeVertices(count);
        scene.TakeVertexWork(in, count);
        VertexList list{verts.data(), first, count, nullptr, 0};
        if (d.indexed) {
            OwnVector<uint32_t>& index = scene.TakeIndices(d.vertexCount);
            for (UINT k = 0; k < d.vertexCount; ++k) {
                uint16_t i16;
                if (d.indexSize == 4) {
                    std::memcpy(&index[k], d.indices + (size_t)k * 4, 4);
                    continue;
                }
                std::memcpy(&i16, d.indices + (size_t)k * 2, 2);
                index[k] = i16;
            }
            list.index = index.data();
            list.indexCount = d.vertexCount;
        }
        queueSetUp(s, f, d.type, d.primitiveCount, list, true);
        return;
    }
    f.verts.resize(count);
    processVertices(in, count, f.verts.data());
    auto vertexAt = [&](UINT k) -> const D3D8Vertex* {
        uint32_t i;
        if (d.indexed) {
            if (d.indexSize == 4)
                std::memcpy(&i, d.indices + (size_t)k * 4, 4);
            else {
                uint16_t i16;
                std::memcpy(&i16, d.indices + (size_t)k * 2, 2);
                i = i16;
            }
        } else {
            i = k;
        }
        // Indices outside the range the caller promised are skipped, not read.
        if (i < first || i - first >= count) return nullptr;
        return &f.verts[i - first];
    };

    if (recorded) recordDraw(this, f, d.type, d.primitiveCount, vertexAt);
    if (drawn) drawPrimitives(s, f, d.type, d.primitiveCount, vertexAt);
    else s.renderTarget->Touch();
}

void IDirect3DDevice8::DrawProcessed(D3DPRIMITIVETYPE type, bool pretransformed, const D3D8Vertex* verts,
                                     UINT vertexCount, const uint32_t* indices, UINT indexCount) {
    bool ok;
    const D3D8ShaderProgram* ps = pixelProgram(this, &ok);
    Frame& f = frame();
    if (!ok || !beginDraw(this, ps, pretransformed, f)) return;
    const UINT per = type == D3DPT_POINTLIST ? 1 : type == D3DPT_LINELIST ? 2 : 3;
    const VertexList list{verts, 0, vertexCount, indices, indexCount};
    if (setUpLater(m_state, f, type, indexCount / per))
        queueSetUp(m_state, f, type, indexCount / per, list);
    else
        drawPrimitives(m_state, f, type, indexCount / per, list);
}
