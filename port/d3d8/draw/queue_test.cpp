// The tile threads and the draw queue: the same image for any thread count, queued or drawn at
// once, the workers' processors, queued clears and copies, textures sampled as they were when
// each draw was issued, and no memory taken from the C library's heap.
#include "port/d3d8/rastertest.h"

#include <malloc.h>
#include <sched.h>
#include <atomic>
#include <set>

#include "port/d3d8/raster.h"
#include "port/d3d8/shader.h"
#include "tests/support/freshdeath.h"

namespace rastertest {

// Clears in a row, queued: one that repeats the rectangles of the clear before it on the same
// surfaces is drawn with it in one pass (colour and depth, then the stencil, as a frame starts);
// every pixel keeps the bits each clear left, as when each clear is done before it returns.
TEST_F(Raster, ClearsInARowLeaveWhatEachOneSets) {
    struct Clear {
        DWORD flags;
        D3DCOLOR colour;
        float z;
        DWORD stencil;
        bool part;  // the middle of the screen, not the whole
    };
    const DWORD target = D3DCLEAR_TARGET, depth = D3DCLEAR_ZBUFFER, stencil = D3DCLEAR_STENCIL;
    const std::vector<std::vector<Clear>> cases = {
        {{target | depth, 0xFF102030, 0.25f, 0, false}, {stencil, 0, 1.0f, 0x5A, false}},
        {{stencil, 0, 1.0f, 0x5A, false}, {depth, 0, 0.75f, 0, false}},
        {{target | depth | stencil, 0xFF102030, 0.25f, 0x11, false}, {target, 0xFF405060, 1.0f, 0, false},
         {stencil, 0, 1.0f, 0x22, false}},
        {{depth, 0, 0.25f, 0, true}, {stencil, 0, 1.0f, 0x5A, false}},
        {{target, 0xFF102030, 1.0f, 0, true}, {target | stencil, 0xFF405060, 1.0f, 0x5A, true}},
        {{target | depth, 0xFF102030, 0.25f, 0, true}, {stencil, 0, 1.0f, 0x5A, true}, {depth, 0, 0.5f, 0, false}},
    };
    auto run = [&](const std::vector<Clear>& clears) {
        Create(80, 72);
        const D3DRECT part = {8, 4, 70, 60};
        dev->Clear(0, nullptr, target | depth | stencil, 0xFF777777, 0.5f, 0xC3);
        for (const Clear& c : clears) dev->Clear(c.part ? 1 : 0, c.part ? &part : nullptr, c.flags, c.colour, c.z, c.stencil);
        IDirect3DSurface8 *rt = Target(), *ds = dev->State().depthStencil;
        std::vector<uint32_t> words((const uint32_t*)rt->Bits(), (const uint32_t*)(rt->Bits() + rt->ByteSize()));
        words.insert(words.end(), (const uint32_t*)ds->Bits(), (const uint32_t*)(ds->Bits() + ds->ByteSize()));
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        return words;
    };
    const bool deferred = D3D8Test::RasterDeferred();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        D3D8Test::SetRasterDeferred(false);
        const std::vector<uint32_t> atOnce = run(cases[i]);
        D3D8Test::SetRasterDeferred(true);
        for (int threads : {1, 3}) {
            D3D8Test::SetRasterThreads(threads);
            EXPECT_TRUE(run(cases[i]) == atOnce) << threads << " threads";
        }
    }
    D3D8Test::SetRasterDeferred(deferred);
    // The first case by value: the first clear's colour and depth, the second's stencil.
    D3D8Test::SetRasterDeferred(true);
    Create(8, 8);
    dev->Clear(0, nullptr, target | depth, 0xFF102030, 0.25f, 0);
    dev->Clear(0, nullptr, stencil, 0, 1.0f, 0x5A);
    EXPECT_EQ(At(3, 3), 0xFF102030u);
    EXPECT_EQ(StencilAt(3, 3), 0x5Au);
    IDirect3DSurface8* ds = dev->State().depthStencil;
    EXPECT_EQ(D3D8Fmt_Read(ds->Format(), ds->Bits() + 3 * ds->Pitch() + 12) >> 8, D3D8Fmt_PackDepth(ds->Format(), 0.25f, 0) >> 8);
    D3D8Test::SetRasterDeferred(deferred);
}

std::vector<uint32_t> scene(IDirect3DDevice8* dev) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    uint32_t seed = 99;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    // Enough small triangles that vertices and set-up are shared out too.
    std::vector<TLVertex> v;
    for (int t = 0; t < 1500; ++t) {
        float cx = rnd(-10, 138), cy = rnd(-10, 106);
        for (int k = 0; k < 3; ++k)
            v.push_back({cx + rnd(-12, 12), cy + rnd(-12, 12), rnd(0, 1), rnd(0.2f, 1), 0x80000000u | (seed & 0xFFFFFF),
                         0, rnd(0, 2), rnd(0, 2)});
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetVertexShader(kTLFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1500, v.data(), sizeof(TLVertex));
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

TEST_F(Raster, TheImageIsTheSameForAnyThreadCount) {
    Create(128, 96);
    D3D8Test::SetRasterThreads(1);
    std::vector<uint32_t> one = scene(dev);
    for (int n : {2, 4, 7}) {
        D3D8Test::SetRasterThreads(n);
        EXPECT_TRUE(scene(dev) == one) << n << " threads";
    }
}

TEST_F(Raster, WorkersRunOnEveryProcessorWhateverTheThreadThatStartsThemIsKeptTo) {
    // The game's virtual time keeps the threads taking turns to one processor, and a thread
    // inherits the processors of the one that starts it: new workers take all back.
    if (D3D8Test::Processors() < 2) GTEST_SKIP() << "one processor";
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    Create(1024, 256);
    D3D8Test::SetRasterThreads(16);  // more workers than any other test starts
    scene(dev);
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(D3D8Test::FewestWorkerProcessors(), D3D8Test::Processors());
}

// Big draws (hundreds of triangles) as a list from the caller's memory, as an indexed list from
// buffers and as a strip, each source overwritten once its draw has returned; then lit and fogged
// ones from a buffer, and ones through a vertex program, whose vertices are transformed after
// their calls have returned: their sources, the transforms, lights, material, fog and constants
// changed, the light switched off and the program deleted once each draw has returned.
std::vector<uint32_t> bigDrawsScene(IDirect3DDevice8* dev) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    Lcg rnd{41};
    auto vertex = [&]() {
        return TLVertex{rnd(-20, 220), rnd(-20, 170), rnd(0, 1), rnd(0.2f, 1), 0xC0000000u | (rnd.seed & 0xFFFFFF), 0, rnd(0, 2),
                        rnd(0, 2)};
    };
    const TLVertex scribbled{100, 75, 0, 1, 0xFFFF00FF, 0, 0, 0};
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetVertexShader(kTLFvf);
    std::vector<TLVertex> list;
    for (int k = 0; k < 3 * 700; ++k) list.push_back(vertex());
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 700, list.data(), sizeof(TLVertex));
    std::fill(list.begin(), list.end(), scribbled);

    const UINT count = 400, triangles = 900;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    dev->CreateVertexBuffer(count * sizeof(TLVertex), 0, kTLFvf, D3DPOOL_MANAGED, &vb);
    dev->CreateIndexBuffer(triangles * 3 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    for (UINT k = 0; k < count; ++k) reinterpret_cast<TLVertex*>(bytes)[k] = vertex();
    vb->Unlock();
    ib->Lock(0, 0, &bytes, 0);
    for (UINT k = 0; k < triangles * 3; ++k) {
        rnd(0, 1);
        reinterpret_cast<uint16_t*>(bytes)[k] = (uint16_t)(rnd.seed % count);
    }
    ib->Unlock();
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    dev->SetIndices(ib, 0);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, count, 0, triangles);
    vb->Lock(0, 0, &bytes, 0);
    for (UINT k = 0; k < count; ++k) reinterpret_cast<TLVertex*>(bytes)[k] = scribbled;
    vb->Unlock();
    ib->Lock(0, 0, &bytes, 0);
    std::memset(bytes, 0, triangles * 3 * 2);
    ib->Unlock();
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();

    std::vector<TLVertex> strip;
    for (int k = 0; k < 602; ++k) strip.push_back(vertex());
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 600, strip.data(), sizeof(TLVertex));
    std::fill(strip.begin(), strip.end(), scribbled);

    DWORD zEnable = 0;
    dev->GetRenderState(D3DRS_ZENABLE, &zEnable);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);  // over what the list and the strip left
    auto lit = [&]() {
        const float nx = rnd(-1, 1), ny = rnd(-1, 1), nz = rnd(-1, 0);
        return LVertex{rnd(-3, 3), rnd(-2, 2), rnd(2, 6), nx, ny, nz, 0xFF000000u | (rnd.seed & 0xFFFFFF), 0, 0};
    };
    D3DMATRIX world = identity(), view = identity(), projection = perspective(1.2f, 4.0f / 3.0f, 1, 10);
    world.m[3][2] = 0.5f;
    view.m[3][0] = -0.25f;
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT8 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.7f, 0.5f, 1};
    sun.Ambient = {0.1f, 0.1f, 0.2f, 1};
    sun.Direction = {0.3f, -0.5f, 1};
    D3DLIGHT8 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.2f, 0.6f, 0.9f, 1};
    lamp.Specular = {1, 1, 1, 1};
    lamp.Position = {1, 1, 2};
    lamp.Range = 8;
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.25f;
    dev->SetLight(0, &sun);
    dev->SetLight(1, &lamp);
    dev->LightEnable(0, TRUE);
    dev->LightEnable(1, TRUE);
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 0.9f, 0.8f, 1};
    material.Ambient = {0.5f, 0.5f, 0.5f, 1};
    material.Specular = {0.6f, 0.6f, 0.6f, 1};
    material.Power = 12;
    dev->SetMaterial(&material);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF80A0C0);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGSTART, asDword(2.5f));
    dev->SetRenderState(D3DRS_FOGEND, asDword(7));
    dev->CreateVertexBuffer(count * sizeof(LVertex), 0, kLFvf, D3DPOOL_MANAGED, &vb);
    vb->Lock(0, 0, &bytes, 0);
    for (UINT k = 0; k < count; ++k) reinterpret_cast<LVertex*>(bytes)[k] = lit();
    vb->Unlock();
    dev->SetVertexShader(kLFvf);
    dev->SetStreamSource(0, vb, sizeof(LVertex));
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count / 3);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, count - 2);
    vb->Lock(0, 0, &bytes, 0);
    for (UINT k = 0; k < count; ++k) reinterpret_cast<LVertex*>(bytes)[k] = LVertex{0, 0, 3, 0, 0, -1, 0xFFFF00FF, 0, 0};
    vb->Unlock();
    world.m[3][0] = 2;
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_PROJECTION, &view);
    sun.Diffuse = {0, 0, 0, 1};
    dev->SetLight(0, &sun);
    dev->LightEnable(1, FALSE);
    material.Power = 1;
    dev->SetMaterial(&material);
    dev->SetRenderState(D3DRS_FOGSTART, asDword(0));
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetStreamSource(0, nullptr, 0);
    vb->Release();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);

    // oPos = v0 by the rows c0-c3; oD0 = v1 x c4.
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    const DWORD fn[] = {D3DVS_VERSION(1, 1),
                        D3DSIO_M4x4, D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_POSITION), D3D8Sh_Src(D3DSPR_INPUT, 0),
                        D3D8Sh_Src(D3DSPR_CONST, 0),
                        D3DSIO_MUL, D3D8Sh_Dst(D3DSPR_ATTROUT, 0), D3D8Sh_Src(D3DSPR_INPUT, 1), D3D8Sh_Src(D3DSPR_CONST, 4),
                        D3DSHADER_END_TOKEN};
    DWORD program = 0;
    dev->CreateVertexShader(decl, fn, &program, 0);
    float c[5][4] = {{0.4f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.25f, 0.25f}, {0.1f, -0.2f, 0.5f, 1}, {1, 0.75f, 0.5f, 1}};
    // The rows above are columns of the matrix: m4x4 takes a dot product with each register.
    dev->SetVertexShaderConstant(0, c, 5);
    struct ProgramVertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    std::vector<ProgramVertex> programmed;
    for (int k = 0; k < 3 * 600; ++k) programmed.push_back({rnd(-2.5f, 2.5f), rnd(-2, 2), rnd(-1, 3), 0xFF000000u | (rnd.seed & 0xFFFFFF)});
    dev->SetVertexShader(program);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 600, programmed.data(), sizeof(ProgramVertex));
    std::fill(programmed.begin(), programmed.end(), ProgramVertex{0, 0, 0, 0xFFFF00FF});
    c[4][1] = 0;
    c[0][0] = 2;
    dev->SetVertexShaderConstant(0, c, 5);
    dev->SetVertexShader(kTLFvf);
    dev->DeleteVertexShader(program);
    dev->SetRenderState(D3DRS_ZENABLE, zEnable);
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

// Big draws without indices and one with them, queued together in one scene while the threads draw
// a slow one: each keeps its own vertices and indices.
std::vector<uint32_t> mixedBigDrawsScene(IDirect3DDevice8* dev) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Lcg rnd{7};
    auto vertex = [&](float x, float y, float size) {
        return TLVertex{x + rnd(0, size), y + rnd(0, size), 0.5f, 1, 0x20000000u | (rnd.seed & 0xFFFFFF), 0, 0, 0};
    };
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetVertexShader(kTLFvf);
    const UINT n = 520;
    std::vector<TLVertex> slow, list, indexed;
    for (UINT k = 0; k < 3 * n; ++k) slow.push_back(vertex(-40, -40, 200));
    for (UINT k = 0; k < 3 * n; ++k) list.push_back(vertex(10, 10, 40));
    for (UINT k = 0; k < n; ++k) indexed.push_back(vertex(60, 60, 60));
    std::vector<uint16_t> index;
    for (UINT k = 0; k < 3 * n; ++k) index.push_back((uint16_t)((k * 7 + k / 3) % n));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n, slow.data(), sizeof(TLVertex));
    // More than a block of the queue's stores of draws without indices before the one with them.
    for (int k = 0; k < 48; ++k) dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n, list.data(), sizeof(TLVertex));
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, n, index.data(), D3DFMT_INDEX16, indexed.data(), sizeof(TLVertex));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n, list.data(), sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

// The tile threads set up big draws after their calls have returned, from vertices and indices
// kept for them: the image is the one each draw drawn at once gives, for any thread count.
TEST_F(Raster, BigDrawsSetUpByTheThreadsDrawWhatTheirCallsWereGiven) {
    Create(200, 150);
    const bool deferred = D3D8Test::RasterDeferred();
    for (auto* scene : {bigDrawsScene, mixedBigDrawsScene}) {
        D3D8Test::SetRasterDeferred(false);
        const std::vector<uint32_t> atOnce = scene(dev);
        EXPECT_GT(std::set<uint32_t>(atOnce.begin(), atOnce.end()).size(), 100u) << "the scene draws little";
        D3D8Test::SetRasterDeferred(true);
        for (int threads : {1, 2, 8}) {
            D3D8Test::SetRasterThreads(threads);
            EXPECT_TRUE(scene(dev) == atOnce) << threads << " threads";
        }
    }
    D3D8Test::SetRasterDeferred(deferred);
}

// A process kept to fewer processors than the machine has starts one tile thread per processor it
// may use, not one per processor of the machine, which would keep more threads than processors
// busy. The count is read at the first use: the child is a fresh process started on one processor.
TEST(RasterWorkers, AreOnePerProcessorTheProcessMayUse) {
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    {
        FreshProcessDeathTests fresh;
        EXPECT_EXIT(std::exit(D3D8Test::Processors() * 100 + D3D8Test::RasterThreads()), testing::ExitedWithCode(101), "");
    }
    sched_setaffinity(0, sizeof before, &before);
}

// Draws that change state between them, over tiles: big triangles reaching past the screen,
// slivers and degenerate ones across tile edges, alpha-tested and blended overlaps.
std::vector<uint32_t> tiledScene(IDirect3DDevice8* dev) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Lcg rnd{7};
    uint32_t& seed = rnd.seed;
    auto colour = [&] { return (uint32_t)(rnd(0, 1) * 255) << 24 | (seed & 0xFFFFFF); };
    std::vector<TLVertex> v;
    for (int t = 0; t < 60; ++t)
        for (int k = 0; k < 3; ++k) v.push_back({rnd(-60, 260), rnd(-60, 210), rnd(0, 1), 1, colour(), 0, 0, 0});
    for (int t = 0; t < 40; ++t) {  // slivers along and across the tile edges at 64 and 128
        float x = 64.0f * (float)(1 + t % 2) - 0.5f + rnd(-1, 1), y = rnd(0, 150);
        v.push_back({x, y, rnd(0, 1), 1, colour(), 0, 0, 0});
        v.push_back({x + rnd(-0.3f, 0.3f), y + rnd(20, 80), rnd(0, 1), 1, colour(), 0, 0, 0});
        v.push_back(t % 4 ? TLVertex{x + 120, y + rnd(-1, 1), 0.5f, 1, colour(), 0, 0, 0} : v[v.size() - 2]);
    }
    dev->SetVertexShader(kTLFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x60);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 60, v.data() + 30, sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 50, v.data() + 60, sizeof(TLVertex));
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DSurface8* rt = dev->State().renderTarget;
    const uint32_t* p = (const uint32_t*)rt->Bits();
    return std::vector<uint32_t>(p, p + rt->Width() * rt->Height());
}

TEST_F(Raster, TiledDrawsAreTheSameForOneTwoAndEightThreads) {
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}) {
        Create(200, 150, depth);
        D3D8Test::SetRasterThreads(1);
        std::vector<uint32_t> one = tiledScene(dev);
        EXPECT_GT(std::set<uint32_t>(one.begin(), one.end()).size(), 100u) << "the scene draws little";
        for (int n : {2, 8}) {
            D3D8Test::SetRasterThreads(n);
            EXPECT_TRUE(tiledScene(dev) == one) << n << " threads, depth format " << depth;
        }
        const bool deferred = D3D8Test::RasterDeferred();
        D3D8Test::SetRasterDeferred(!deferred);  // queued, or each draw drawn before it returns
        EXPECT_TRUE(tiledScene(dev) == one) << "deferred " << !deferred << ", depth format " << depth;
        D3D8Test::SetRasterDeferred(deferred);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// Draws are queued and drawn later by the worker threads: a texture changed after a draw, or
// drawn into before one, gives each draw the texels of its own time, and reading the target
// sees every draw.
TEST_F(Raster, QueuedDrawsReadTheTexelsOfTheirTime) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(64, 64);
        IDirect3DTexture8* tex = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFFFF0000u));
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 0, 32, 64, 0xFFFFFFFF);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>((uint8_t*)lr.pBits + y * lr.Pitch)[x] = 0xFF00FF00u;
        ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
        Rect(32, 0, 64, 64, 0xFFFFFFFF);

        // A picture drawn into a texture, then sampled over the whole screen.
        IDirect3DTexture8* rtt = nullptr;
        ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
        IDirect3DSurface8 *level = nullptr, *back = Target();
        back->AddRef();
        ASSERT_EQ(rtt->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        Rect(0, 0, 32, 32, 0xFF0000FF);
        ASSERT_EQ(dev->SetRenderTarget(back, dev->State().depthStencil), D3D_OK);
        dev->SetTexture(0, rtt);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Rect(0, 48, 64, 64, 0xFFFFFFFF);

        EXPECT_EQ(At(5, 5), 0xFFFF0000u);
        EXPECT_EQ(At(40, 5), 0xFF00FF00u);
        EXPECT_EQ(At(5, 60), 0xFF0000FFu);
        EXPECT_EQ(At(60, 60), 0xFF0000FFu);
        dev->SetTexture(0, nullptr);
        level->Release();
        rtt->Release();
        tex->Release();
        back->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// Present leaves its copy to the front image in the queue behind the frame's draws: the image
// read afterwards is the frame presented, not what the next one has drawn since.
TEST_F(Raster, TheFrontImageIsTheFramePresentedWhileTheNextIsDrawn) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(160, 120);
        const UINT left = 60 * 160 + 10, right = 60 * 160 + 150;
        Rect(0, 0, 160, 120, 0xFF0000FF);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        Rect(0, 0, 80, 120, 0xFFFF0000);
        EXPECT_EQ(dev->FrontImage()[left], 0xFF0000FFu);
        EXPECT_EQ(dev->FrontImage()[right], 0xFF0000FFu);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        Rect(0, 0, 160, 120, 0xFFFFFFFF);
        EXPECT_EQ(dev->FrontImage()[left], 0xFFFF0000u);
        EXPECT_EQ(dev->FrontImage()[right], 0xFF00FF00u);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
}

// A copy counted for the window thread is drawn without waiting for more draws: its count comes
// to 0 by the tile threads alone, the frame in it.
TEST_F(Raster, ACountedCopyIsDrawnWithoutWaitingForMoreDraws) {
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(200, 150);
        Rect(0, 0, 200, 150, 0xFF0000FF);
        Rect(0, 0, 100, 150, 0xFFFF0000);
        IDirect3DSurface8* back = nullptr;
        ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        std::vector<uint32_t> copy(200 * 150, 0);
        std::atomic<int> left{-1};
        uint64_t scene = 0;
        ASSERT_TRUE(D3D8_QueueCopy(back, copy.data(), 200, 150, &scene, &left));
        for (long k = 0; left.load(std::memory_order_acquire) != 0 && k < 10000000; ++k) sched_yield();
        EXPECT_EQ(left.load(), 0);
        EXPECT_EQ(copy[75 * 200 + 10], 0xFFFF0000u);
        EXPECT_EQ(copy[75 * 200 + 190], 0xFF0000FFu);
        EXPECT_EQ(copy[149 * 200 + 199], 0xFF0000FFu);
        back->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
    D3D8Test::SetRasterDeferred(deferred);
}

// How draws are cut into scenes depends on the pace of the threads, and so do the sizes the
// queue's containers grow to: none of that may come from the C library's heap, whose addresses
// the game keeps, or two runs of the same inputs would leave two different heaps.
TEST_F(Raster, QueuedDrawsTakeNothingFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps the C library's count";
#endif
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        D3D8Test::SetRasterThreads(threads);
        Create(256, 256);
        Rect(0, 0, 256, 256, 0xFF0000FF);  // the draw's own scratch, and the threads
        D3D8_FinishDraws();
        const size_t before = mallinfo2().uordblks;
        // Scenes of hundreds of draws, sent as they fill while the threads draw.
        for (int k = 0; k < 3000; ++k) Rect(k % 200, k % 150, k % 200 + 56, k % 150 + 100, 0xFF000000u | (uint32_t)k);
        D3D8_FinishDraws();
        EXPECT_EQ(mallinfo2().uordblks, before);
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
    }
    D3D8Test::SetRasterDeferred(deferred);
}

// A texture drawn into, sampled, written again (a clear, then a draw over half of it) and
// sampled again, all before the image is read: each sampling draw sees the texture as it was
// when it was issued, queued on any number of threads as when every draw is drawn at once.
static std::vector<uint32_t> resampledTextureScene(IDirect3DDevice8* dev, IDirect3DSurface8* back, IDirect3DTexture8* rtt) {
    IDirect3DSurface8* level = nullptr;
    rtt->GetSurfaceLevel(0, &level);
    auto rect = [&](float x0, float x1, D3DCOLOR colour, bool textured) {
        dev->SetTexture(0, textured ? rtt : nullptr);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        TLVertex q[4] = {{x0 - 0.5f, -0.5f, 0.5f, 1, colour, 0, 0, 0},
                         {x1 - 0.5f, -0.5f, 0.5f, 1, colour, 0, 1, 0},
                         {x0 - 0.5f, 15.5f, 0.5f, 1, colour, 0, 0, 1},
                         {x1 - 0.5f, 15.5f, 0.5f, 1, colour, 0, 1, 1}};
        dev->SetVertexShader(kTLFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex));
    };
    dev->SetRenderTarget(back, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetRenderTarget(level, nullptr);
    rect(0, 16, 0xFF0000FF, false);
    dev->SetRenderTarget(back, nullptr);
    rect(0, 16, 0xFFFFFFFF, true);
    dev->SetRenderTarget(level, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    dev->SetRenderTarget(back, nullptr);
    rect(16, 32, 0xFFFFFFFF, true);
    dev->SetRenderTarget(level, nullptr);
    rect(0, 8, 0xFFFF0000, false);
    dev->SetRenderTarget(back, nullptr);
    rect(32, 48, 0xFFFFFFFF, true);
    rect(48, 64, 0xFFFFFFFF, true);  // the same picture again
    dev->SetTexture(0, nullptr);
    level->Release();
    const uint32_t* p = (const uint32_t*)back->Bits();
    return std::vector<uint32_t>(p, p + back->Width() * back->Height());
}

TEST_F(Raster, ATextureDrawnAgainIsSampledAsItWasWhenEachDrawWasIssued) {
    Create(64, 16, D3DFMT_UNKNOWN);
    IDirect3DTexture8* rtt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
    IDirect3DSurface8* back = Target();
    back->AddRef();
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(false);
    const std::vector<uint32_t> atOnce = resampledTextureScene(dev, back, rtt);
    const uint32_t blue = 0xFF0000FF, green = 0xFF00FF00, red = 0xFFFF0000;
    const struct {
        int x;
        uint32_t argb;
    } spots[] = {{2, blue}, {13, blue}, {18, green}, {29, green}, {34, red}, {39, red}, {41, green}, {50, red}, {60, green}};
    for (const auto& s : spots) EXPECT_EQ(atOnce[8 * 64 + s.x], s.argb) << "drawn at once, x " << s.x;
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 2, 8}) {
        D3D8Test::SetRasterThreads(threads);
        EXPECT_TRUE(resampledTextureScene(dev, back, rtt) == atOnce) << threads << " threads";
    }
    D3D8Test::SetRasterDeferred(deferred);
    back->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}


// The sun's measure in small: a square of the frame copied, more of the frame queued behind it,
// the square reduced through a small target drawn beside the queue, read back, and the textures
// released while queued draws may still read them. Each step sees what drawing everything at once
// gives, whatever the thread count.
TEST_F(Raster, ASquareCopiedMidFrameAndReducedBesideTheQueueReadsTheFrameAsDrawn) {
    auto run = [&]() {
        std::vector<uint32_t> seen;
        Create(320, 200);
        Lcg rnd{7};
        for (int k = 0; k < 40; ++k) {
            const float x = rnd(0, 280), y = rnd(0, 160);
            Rect(x, y, x + rnd(8, 200), y + rnd(8, 120), 0xFF000000u | (uint32_t)rnd(0, 16777215.0f), rnd(0.1f, 0.9f));
        }
        Rect(100, 40, 132, 72, 0x80FFFFFFu, 0.05f);  // the square, across four tiles
        IDirect3DTexture8 *copy = nullptr, *small = nullptr;
        EXPECT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &copy), D3D_OK);
        EXPECT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small), D3D_OK);
        IDirect3DSurface8 *copyLevel = nullptr, *smallLevel = nullptr, *back = Target(), *depth = dev->State().depthStencil;
        back->AddRef();
        depth->AddRef();
        copy->GetSurfaceLevel(0, &copyLevel);
        small->GetSurfaceLevel(0, &smallLevel);
        const RECT square = {100, 40, 132, 72};
        const POINT at = {0, 0};
        EXPECT_EQ(dev->CopyRects(back, &square, 1, copyLevel, &at), D3D_OK);
        // More of the frame behind the copy, over the square too.
        Rect(0, 0, 320, 200, 0x40102030u, 0.95f);
        EXPECT_EQ(dev->SetRenderTarget(smallLevel, nullptr), D3D_OK);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        dev->SetTexture(0, copy);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Rect(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ(dev->SetRenderTarget(back, depth), D3D_OK);
        dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        dev->SetTexture(0, small);
        Rect(200, 120, 264, 184, 0xFFFFFFFF, 0.0f);  // the small picture in the frame, queued
        dev->SetTexture(0, nullptr);
        copyLevel->Release();
        smallLevel->Release();
        // The copy: no queued draw reads it. The small one: the frame's last draw does.
        EXPECT_EQ(copy->Release(), 0u);
        EXPECT_EQ(small->Release(), 0u);
        IDirect3DSurface8* image = nullptr;
        EXPECT_EQ(dev->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
        EXPECT_EQ(dev->CopyRects(back, &square, 1, image, &at), D3D_OK);
        for (UINT y = 0; y < 32; ++y)
            for (UINT x = 0; x < 32; ++x) seen.push_back(reinterpret_cast<const uint32_t*>(image->Bits() + y * image->Pitch())[x]);
        image->Release();
        for (UINT y = 0; y < 200; ++y)
            for (UINT x = 0; x < 320; ++x) seen.push_back(At(x, y));
        back->Release();
        depth->Release();
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        return seen;
    };
    const bool deferred = D3D8Test::RasterDeferred();
    D3D8Test::SetRasterDeferred(false);
    const std::vector<uint32_t> atOnce = run();
    // The square as copied, reduced: the small picture's pixels are the square's, every fourth.
    ASSERT_EQ(atOnce.size(), 32u * 32 + 320 * 200);
    EXPECT_EQ(atOnce[32 * 32 + 120 * 320 + 200], 0x80FFFFFFu);
    D3D8Test::SetRasterDeferred(true);
    for (int threads : {1, 3, 8}) {
        D3D8Test::SetRasterThreads(threads);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(run() == atOnce) << threads << " threads, run " << k;
    }
    D3D8Test::SetRasterDeferred(deferred);
}

}  // namespace rastertest

