/*
 * Drives the in-memory Direct3D 8 device through its interface and checks return codes, reference
 * counts, device state, the recorded call list and the presented pixels. The fixture makes a fresh
 * Direct3D object for each of its tests; a test then picks a profile if it needs one, creates the
 * device and works on it. Profile, recorder and current device are shared by the whole process, so
 * they are put back before and after each fixture test. Present moves the back buffer into the
 * front image, which is where the pixel checks read. The last tests need no device and check the
 * pixel format helpers with packed values worked out by hand.
 */
#include "port/d3d8/d3d8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"

namespace d3d8_test {

// The zeroed rest matters: a windowed device is refused if it names a refresh rate. Passing
// D3DFMT_UNKNOWN turns the automatic depth surface off, and another value both turns it on and
// names its format.
D3DPRESENT_PARAMETERS windowedParams(D3DFORMAT depth = D3DFMT_D24S8) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    pp.AutoDepthStencilFormat = depth;
    return pp;
}

// Holds one Direct3D object and at most one device. A test that gives up the device itself must
// set dev to null, or TearDown releases it a second time.
class Device : public testing::Test {
protected:
    // The recorder is reset before Direct3DCreate8 because a failure scripted for that call and
    // left over from an earlier test would make it return null.
    void SetUp() override {
        D3D8Test::ResetProfile();
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    // The zero counts turn a leaked reference into a failure of the test that leaked it. dev is
    // null when the test made no device or has already given it up.
    void TearDown() override {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        EXPECT_EQ(d3d->Release(), 0u);
        D3D8Rec::Reset();
        D3D8Rec::Enable(false);
        D3D8Test::ResetProfile();
    }
    // CreateDevice gets the address of the member and not of the argument, as it writes back into
    // the structure: a back buffer count of 0 comes back as at least 1. Tests later pass the same
    // params to Reset to ask for the same settings again. dev is overwritten, so an earlier device
    // must be released first.
    HRESULT Create(D3DPRESENT_PARAMETERS pp, DWORD behaviour = D3DCREATE_MIXED_VERTEXPROCESSING) {
        params = pp;
        return d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behaviour, &params, &dev);
    }
    // Reads the front image, so a draw or clear shows up only after Present. Rows are packed
    // without padding: with a width of 64, pixel (10, 10) is element 10 * 64 + 10 = 650. Nothing
    // checks x and y against the size.
    uint32_t Pixel(UINT x, UINT y) const { return dev->FrontImage()[y * dev->FrontWidth() + x]; }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(Device, PresentsClearedFramesIntoTheMemoryImage) {
    // expected has alpha 0xFF whatever alpha the clear colour had. For R5G6B5, 0x80 becomes 16 in
    // five bits (10000) and widens to 10000100 = 0x84, while in six bits it becomes 32 (100000)
    // and widens to 10000010 = 0x82, which gives 0x848284.
    struct Case {
        D3DFORMAT format;
        BOOL windowed;
        D3DCOLOR colour;
        uint32_t expected;
    };
    // 16-bit targets widen their channels by repeating the top bits.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, TRUE, 0x00123456, 0xFF123456},
        {D3DFMT_A8R8G8B8, FALSE, 0x80FF0000, 0xFFFF0000},
        {D3DFMT_R5G6B5, FALSE, 0xFF0000FF, 0xFF0000FF},
        {D3DFMT_R5G6B5, FALSE, 0xFF808080, 0xFF848284},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        D3DPRESENT_PARAMETERS pp = windowedParams();
        pp.Windowed = c.windowed;
        pp.BackBufferFormat = c.format;
        // Full screen needs a size that is one of the adapter's display modes, so 64 x 48 will not
        // do here.
        if (!c.windowed) {
            pp.BackBufferWidth = 640;
            pp.BackBufferHeight = 480;
            pp.AutoDepthStencilFormat = D3DFMT_D16;
        }
        ASSERT_EQ(Create(pp), D3D_OK);
        const D3DCOLOR frames[3] = {0xFF000000, c.colour, 0xFFFFFFFF};
        // Black, the case's colour and white follow each other, so an image left over from the
        // frame before cannot pass for the new one.
        for (int f = 0; f < 3; ++f) {
            D3DCOLOR colour = f == 1 ? c.colour : frames[f];
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            uint32_t want = f == 1 ? c.expected : frames[f] | 0xFF000000u;
            EXPECT_EQ(Pixel(0, 0), want) << "frame " << f;
            // The far corner fails if the image has the wrong size or row length, which pixel (0,
            // 0) would not show.
            EXPECT_EQ(Pixel(dev->FrontWidth() - 1, dev->FrontHeight() - 1), want) << "frame " << f;
        }
        EXPECT_EQ(dev->PresentCount(), 3u);
        EXPECT_EQ(dev->Release(), 0u);
        // Keeps TearDown from releasing this device again after the last case.
        dev = nullptr;
    }
}

TEST_F(Device, ClearKeepsToTheViewportRectanglesAndMasks) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    // Fills colour, depth and stencil with known values while the view port still covers the whole
    // target, so the narrower clears below can be told apart from what was there.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 0.5f, 7),
              D3D_OK);
    // Covers x 10 to 29 and y 10 to 19.
    D3DVIEWPORT8 vp = {10, 10, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    // Right and bottom edges are exclusive, so this spans 0 to 14 both ways and meets the view
    // port in 10 to 14. Hence (10, 10) and (14, 14) turn green while (9, 9) and (15, 14) stay
    // black.
    D3DRECT r = {0, 0, 15, 15};  // only its overlap with the view port is cleared
    ASSERT_EQ(dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // The depth argument of 1.0 must be ignored, since only the stencil flag is given. The view
    // port still applies, so (12, 12) goes to 3 and (0, 0) keeps 7.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 3), D3D_OK);  // depth untouched
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(9, 9), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(14, 14), 0xFF00FF00u);
    EXPECT_EQ(Pixel(15, 14), 0xFF000000u);

    IDirect3DSurface8* ds = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&ds), D3D_OK);
    // Steps 4 bytes a pixel, which holds for D24S8 only; another depth format in the fixture's
    // defaults would need another step.
    auto at = [&](UINT x, UINT y) { return D3D8Fmt_Read(ds->Format(), ds->Bits() + y * ds->Pitch() + x * 4); };
    EXPECT_EQ(D3D8Fmt_UnpackStencil(D3DFMT_D24S8, at(12, 12)), 3u);
    // 24 bits cannot hold 0.5 exactly, as half of 16777215 is not a whole number; the rounding
    // error is about 3e-8, well within the tolerance.
    EXPECT_NEAR(D3D8Fmt_UnpackDepth(D3DFMT_D24S8, at(12, 12)), 0.5f, 1e-6f);
    EXPECT_EQ(D3D8Fmt_UnpackStencil(D3DFMT_D24S8, at(0, 0)), 7u);
    EXPECT_EQ(ds->Release(), 0u);

    // Stencil needs a stencil format, depth a depth surface.
    EXPECT_EQ(dev->SetRenderTarget(nullptr, nullptr), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A count of 1 with no rectangles is a contradiction and is refused, not taken as a clear of
    // the whole target.
    EXPECT_EQ(dev->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(Device, LostDeviceWaitsForNotResetThenResets) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    // The 2 counts answers of TestCooperativeLevel: two calls still report the device as lost and
    // the third reports that it may be reset. The Present and Reset in between do not use up the
    // count.
    D3D8Test::SetLost(IDirect3DDevice8::LOST_LOST, 2);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Reset(&params), D3DERR_DEVICELOST);  // not yet
    // Drawing calls go on quietly while lost.
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Being ready for a reset is not enough for Present, which goes on failing until Reset has
    // succeeded.
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Reset(&params), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // A device can also come back by itself, without a reset.
    D3D8Test::SetLost(IDirect3DDevice8::LOST_LOST);
    // With no count given the device never moves on to the not-reset state by itself, however
    // often it is asked.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);  // -1: stays lost until switched
    D3D8Test::SetLost(IDirect3DDevice8::LOST_NONE);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

TEST_F(Device, ResetFailsWhileADefaultPoolObjectIsHeld) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &managed), D3D_OK);
    // Asking for 0 levels makes the full chain: 16, 8, 4, 2 and 1, so five levels. This texture
    // and the image surface stay held through the loop below to show that objects outside the
    // default pool do not block a reset.
    EXPECT_EQ(managed->GetLevelCount(), 5u);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);

    using Make = std::function<D3D8Object*(IDirect3DDevice8*)>;
    // Each maker hands back one reference owned by the caller, as the common base type, so that
    // the loop can release them alike. One such reference must be enough to make Reset fail.
    const std::pair<const char*, Make> holders[] = {
        {"vertex buffer",
         [](IDirect3DDevice8* d) {
             IDirect3DVertexBuffer8* vb = nullptr;
             d->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_DEFAULT, &vb);
             return vb;
         }},
        {"index buffer",
         [](IDirect3DDevice8* d) {
             IDirect3DIndexBuffer8* ib = nullptr;
             d->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib);
             return ib;
         }},
        {"render-target texture's level",
         [](IDirect3DDevice8* d) {
             IDirect3DTexture8* t = nullptr;
             d->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t);
             IDirect3DSurface8* s = nullptr;
             // The surface is a part of the texture, and holding it alone must block the reset
             // just as holding the texture would.
             t->GetSurfaceLevel(0, &s);
             t->Release();  // the level's reference keeps the texture
             return s;
         }},
        {"depth surface",
         [](IDirect3DDevice8* d) {
             IDirect3DSurface8* s = nullptr;
             d->CreateDepthStencilSurface(128, 128, D3DFMT_D16, D3DMULTISAMPLE_NONE, &s);
             return s;
         }},
        {"back buffer",
         [](IDirect3DDevice8* d) {
             IDirect3DSurface8* s = nullptr;
             d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s);
             return s;
         }},
        {"automatic depth surface",
         [](IDirect3DDevice8* d) {
             IDirect3DSurface8* s = nullptr;
             d->GetDepthStencilSurface(&s);
             return s;
         }},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.first);
        // The object is held across the first Reset and given up before the second. The second
        // Reset is also needed for the next entry, which would otherwise start on a device that is
        // still waiting to be reset.
        D3D8Object* held = h.second(dev);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(dev->Reset(&params), D3DERR_INVALIDCALL);
        EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);  // a failed reset leaves it lost
        // Zero holds for the back buffer and the automatic depth surface too, although the device
        // itself still uses them: the returned number counts only the caller's references.
        EXPECT_EQ(held->Release(), 0u);
        EXPECT_EQ(dev->Reset(&params), D3D_OK);
        EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    }
    // Managed and system-memory objects live on through the resets.
    D3DSURFACE_DESC desc;
    // Level 4 of a 16-pixel texture is 16 >> 4 = 1 pixel wide.
    EXPECT_EQ(managed->GetLevelDesc(4, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(managed->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
}

TEST_F(Device, ResetUnbindsDefaultPoolObjectsTheCallerReleased) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3DTexture8* t = nullptr;
    // Two default-pool objects are bound and then released, so that from there on only the
    // device's bindings keep them alive. Reset must drop those bindings by itself, or it would be
    // blocked by objects the caller can no longer release.
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_DEFAULT, &vb), D3D_OK);
    ASSERT_EQ(dev->SetTexture(0, t), D3D_OK);
    // 96 bytes at a stride of 24 make four vertices.
    ASSERT_EQ(dev->SetStreamSource(0, vb, 24), D3D_OK);
    // The device's bindings do not show in the caller's counts.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(dev->Reset(&params), D3D_OK);
    IDirect3DBaseTexture8* bound = nullptr;
    EXPECT_EQ(dev->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(Device, ReferenceCountsFollowTheCallersReferences) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3D8* again = nullptr;
    ASSERT_EQ(dev->GetDirect3D(&again), D3D_OK);
    // The same object comes back with one more reference, which is why releasing it leaves 1.
    EXPECT_EQ(again, d3d);
    EXPECT_EQ(again->Release(), 1u);

    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    // A level shares its texture's count: creating gives 1, GetSurfaceLevel 2 and AddRef 3.
    // Releasing the level then leaves 2, and releasing the texture leaves 1.
    EXPECT_EQ(t->AddRef(), 3u);
    EXPECT_EQ(level->Release(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    // A live object holds its device: releasing the device reports it.
    EXPECT_EQ(dev->Release(), 1u);
    // dev may still be used although the caller's reference is gone, because the texture holds the
    // device. Binding the texture must not turn this into a cycle that keeps both alive for good.
    ASSERT_EQ(dev->SetTexture(1, t), D3D_OK);
    // The last outside reference goes here and takes texture, binding and device with it. dev
    // dangles from this point, so it is cleared at once, and the null current device shows that
    // the device is really gone.
    EXPECT_EQ(t->Release(), 0u);  // the binding keeps it, and the device goes with it
    dev = nullptr;
    EXPECT_EQ(D3D8Test::CurrentDevice(), nullptr);

    // The Direct3D object outlives a device released after it.
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    d3d->AddRef();
    // The live device has a use for the Direct3D object, yet the count shows only the fixture's
    // own reference.
    EXPECT_EQ(d3d->Release(), 1u);
}

TEST_F(Device, UserPointerDrawsUnsetStreamZeroAndTheIndices) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    float verts[4][6] = {};
    // The two triangles share the edge between vertices 1 and 2, the same quad that a four-vertex
    // strip gives.
    const WORD idx[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(dev->SetVertexShader(0x142), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    for (int indexed = 0; indexed < 2; ++indexed) {
        // Both bindings are set again in each pass, since the draw from user memory at the end of
        // the pass before has cleared them.
        ASSERT_EQ(dev->SetStreamSource(0, vb, 24), D3D_OK);
        ASSERT_EQ(dev->SetIndices(ib, 0), D3D_OK);
        // Proves that the bindings are good before the user-pointer draw, so the refusal at the
        // end of the pass can only come from that draw.
        ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        HRESULT hr = indexed ? dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, verts, 24)
                             : dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, verts, 24);
        ASSERT_EQ(hr, D3D_OK);
        EXPECT_EQ(dev->State().streams[0].buffer, nullptr);
        // Both forms must drop the index buffer, not only the one that is given indices.
        EXPECT_EQ(dev->State().indices, nullptr);
        // With stream 0 empty there is nothing to draw from. The refusal shows that the pointer of
        // the user's vertices is not kept for later draws.
        EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
}

// The preconditions are met one at a time, first the vertex format and then the scene, so each
// early refusal has a single cause. The table then varies only the ranges.
TEST_F(Device, DrawsAreCheckedAgainstSceneBindingsAndRanges) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &vb), D3D_OK);  // 4 vertices
    ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);  // 6 indices
    ASSERT_EQ(dev->SetStreamSource(0, vb, 24), D3D_OK);
    ASSERT_EQ(dev->SetIndices(ib, 0), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // no vertex format yet
    ASSERT_EQ(dev->SetVertexShader(0x142), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // outside a scene
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    // Scenes do not nest, and the refused call leaves the first scene open for the draws that
    // follow.
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    // The draws are stored as closures and run in the loop, so building the table touches neither
    // the device nor its state.
    struct Case {
        const char* what;
        HRESULT expected;
        std::function<HRESULT()> draw;
    };
    // A strip of 2 triangles reads 2 + 2 = 4 vertices, so starting at 1 it would end at 5, past
    // the 4 held. A list of 2 triangles reads 6. Likewise 6 indices starting at 1 end at 7, past
    // the 6 held. For the vertex range only its start must lie in the buffer: 1 is accepted
    // although 1 + 4 is too far, and 4 is refused because the last vertex is 3.
    const Case cases[] = {
        {"strip of 4", D3D_OK, [&] { return dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"strip past the end", D3DERR_INVALIDCALL, [&] { return dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2); }},
        {"list of 6 from 4", D3DERR_INVALIDCALL, [&] { return dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); }},
        {"type 7", D3DERR_INVALIDCALL, [&] { return dev->DrawPrimitive((D3DPRIMITIVETYPE)7, 0, 1); }},
        {"indexed", D3D_OK, [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2); }},
        {"indices past the end", D3DERR_INVALIDCALL,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 1, 2); }},
        // The vertex count is a hint that ends with the buffer: the library passes the index count.
        {"vertex range past the end", D3D_OK,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 4, 0, 2); }},
        {"index count as vertex count", D3D_OK,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2); }},
        {"vertex range starting past the end", D3DERR_INVALIDCALL,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 1, 0, 2); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.draw(), c.expected) << c.what;
    // The base vertex index moves the vertex range the buffer must hold.
    ASSERT_EQ(dev->SetIndices(ib, 4), D3D_OK);
    // This is the draw that passed in the table, but its range now starts at 4 + 0 = 4, one past
    // the last vertex.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    // The scene was closed by the call before, so there is nothing left to end.
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(Device, ShaderHandlesNeverLookLikeVertexFormats) {
    // Set before Create, so the device is made under this profile.
    D3D8Test::SetProfile(D3D8Test::MakeProfile("shaders"));
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    // A vertex shader may be a declaration with no program, as in the first create below. The
    // programs here hold nothing but a version and an end token, since only handles and versions
    // are under test.
    const DWORD decl[] = {0x20000000, 0x40020000, D3DVSD_END_TOKEN};
    const DWORD vs[] = {D3DVS_VERSION(1, 1), D3DSHADER_END_TOKEN};
    const DWORD ps[] = {D3DPS_VERSION(1, 1), D3DSHADER_END_TOKEN};
    const DWORD ps14[] = {D3DPS_VERSION(1, 4), D3DSHADER_END_TOKEN};
    DWORD h[4] = {};
    ASSERT_EQ(dev->CreateVertexShader(decl, nullptr, &h[0], 0), D3D_OK);
    ASSERT_EQ(dev->CreateVertexShader(decl, vs, &h[1], D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);
    ASSERT_EQ(dev->CreatePixelShader(ps, &h[2]), D3D_OK);
    EXPECT_EQ(dev->CreatePixelShader(ps14, &h[3]), D3DERR_INVALIDCALL);
    // SetVertexShader takes either a vertex format code or a handle in the same DWORD, and bit 0
    // tells them apart: 0x142 is even and a format, while a handle must be odd. The loop stops at
    // 3 because the fourth shader was refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h[i] & 1u, 1u) << i;
    EXPECT_NE(h[0], h[1]);
    EXPECT_EQ(dev->SetVertexShader(h[1]), D3D_OK);
    EXPECT_EQ(dev->SetVertexShader(h[1] + 2), D3DERR_INVALIDCALL);  // odd but never handed out
    EXPECT_EQ(dev->SetVertexShader(0x142), D3D_OK);
    // The vertex format has replaced h[1] by now, so this deletes a shader that is not bound. The
    // pixel shader below is deleted while bound.
    EXPECT_EQ(dev->DeleteVertexShader(h[1]), D3D_OK);
    EXPECT_EQ(dev->DeleteVertexShader(h[1]), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetPixelShader(h[2]), D3D_OK);
    EXPECT_EQ(dev->DeletePixelShader(h[2]), D3D_OK);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    DWORD current = 1;
    EXPECT_EQ(dev->GetPixelShader(&current), D3D_OK);
    EXPECT_EQ(current, 0u);  // deleting the bound shader falls back to fixed function

    // Every constant write reaches the device; a range past the registers is refused.
    const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A register is four floats, so two from 94 fill 94 and 95, the last one. Two from 95 would
    // need a register 96.
    EXPECT_EQ(dev->SetVertexShaderConstant(94, c, 2), D3D_OK);
    EXPECT_EQ(dev->SetVertexShaderConstant(95, c, 2), D3DERR_INVALIDCALL);
    // This is c[7]. Had the refused call written its first register before failing, c[3] = 4 would
    // stand here.
    EXPECT_EQ(dev->State().vertexConstants[95][3], 8.0f);
    EXPECT_EQ(dev->SetPixelShaderConstant(7, c, 1), D3D_OK);
    EXPECT_EQ(dev->SetPixelShaderConstant(8, c, 1), D3DERR_INVALIDCALL);
}

TEST_F(Device, ProgramsAreRefusedWithoutShaderSupport) {
    D3D8Test::SetProfile(D3D8Test::MakeProfile("noshaders"));
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    const DWORD decl[] = {0x20000000, D3DVSD_END_TOKEN};
    const DWORD vs[] = {D3DVS_VERSION(1, 1), D3DSHADER_END_TOKEN};
    const DWORD ps[] = {D3DPS_VERSION(1, 1), D3DSHADER_END_TOKEN};
    // A value other than 0, to show that a refused create clears the handle. Asking for software
    // processing does not get round the missing shader support.
    DWORD h = 5;
    EXPECT_EQ(dev->CreateVertexShader(decl, vs, &h, D3DUSAGE_SOFTWAREPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(dev->CreatePixelShader(ps, &h), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateVertexShader(decl, nullptr, &h, 0), D3D_OK);  // a declaration alone is fine
}

TEST_F(Device, RecorderNotesCallsAndInjectsFailures) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    // Drops what Create recorded, so that the counts and positions below start from zero.
    D3D8Rec::Reset();
    ASSERT_EQ(dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    const D3D8CallRecord* last = D3D8Rec::Last("SetRenderState");
    ASSERT_NE(last, nullptr);
    // Arguments are kept as plain 32-bit values: D3DRS_LIGHTING is 137, or 0x89 in the text form,
    // and FALSE is 0.
    EXPECT_EQ(last->args, (std::vector<uint32_t>{137, 0}));
    EXPECT_EQ(last->Text(), "SetRenderState(0x89, 0x0) = 0x0");

    // The second call after this one fails, twice; the rest go through.
    D3D8Rec::Fail("SetRenderState", E_FAIL, 1, 2);
    const HRESULT expected[] = {D3D_OK, E_FAIL, E_FAIL, D3D_OK};
    for (HRESULT e : expected) EXPECT_EQ(dev->SetRenderState(D3DRS_FOGENABLE, TRUE), e);
    // One call for lighting and four for fog; the two that failed are counted as well.
    EXPECT_EQ(D3D8Rec::Count("SetRenderState"), 5u);
    // Position 0 is the lighting call and position 1 the fog call that was let through, so
    // position 2 is the first one made to fail.
    EXPECT_TRUE(D3D8Rec::Calls()[2].injected);

    // A failed call changes nothing and clears its out-parameters.
    D3D8Rec::Fail("SetRenderState", D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), D3DERR_INVALIDCALL);
    // Less-or-equal is the default comparison. It is still in place, so the failure was injected
    // before the state was written.
    EXPECT_EQ(dev->State().renderStates[D3DRS_ZFUNC], (DWORD)D3DCMP_LESSEQUAL);
    D3D8Rec::Fail("GetBackBuffer", E_OUTOFMEMORY);
    // A pointer that is not null and is never followed; only a write by the failing call can turn
    // it into null.
    IDirect3DSurface8* bb = reinterpret_cast<IDirect3DSurface8*>(1);
    EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), E_OUTOFMEMORY);
    EXPECT_EQ(bb, nullptr);

    // Scripted validation answers come first, then the device's own check.
    DWORD passes = 0;
    D3D8Rec::ScriptValidate(D3D_OK, 2);
    // Uses up the scripted answer of 2 passes. The next call finds none left and gets 1 from the
    // device's own check.
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // The colour operation itself is accepted when set; that the card cannot do it comes out only
    // in ValidateDevice, which then reports 0 passes.
    ASSERT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP), D3D_OK);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    EXPECT_EQ(passes, 0u);
}

TEST_F(Device, StateSettersKnowThePublishedNumbers) {
    ASSERT_EQ(Create(windowedParams(), D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
    DWORD v = 0;
    EXPECT_EQ(dev->GetRenderState(D3DRS_ZENABLE, &v), D3D_OK);
    EXPECT_EQ(v, (DWORD)D3DZB_TRUE);  // with an automatic depth surface
    // 11 lies in a gap between the defined states and 174 just past the last of them, so both the
    // holes and the end of the range are covered.
    EXPECT_EQ(dev->SetRenderState((D3DRENDERSTATETYPE)11, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderState((D3DRENDERSTATETYPE)174, 0), D3DERR_INVALIDCALL);
    // A software device cannot switch to hardware processing.
    EXPECT_EQ(dev->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE), D3DERR_INVALIDCALL);
    // Stages run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)12, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v), D3D_OK);
    // A stage starts out with the texture coordinate set of its own number, so this default is not
    // the same for all stages.
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(dev->SetVertexShader(0x143), D3DERR_INVALIDCALL);  // bit 0 set: not a format code

    // Translation sits in the fourth row, so m[3][2] read back below is the 3.
    D3DMATRIX m = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}}};
    // There are 256 world matrices and 255 is the last. Transform 24 comes right after the eight
    // texture transforms, 16 to 23, and names nothing.
    EXPECT_EQ(dev->SetTransform(D3DTS_WORLDMATRIX(255), &m), D3D_OK);
    EXPECT_EQ(dev->SetTransform((D3DTRANSFORMSTATETYPE)24, &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->State().world[255].m[3][2], 3.0f);

    // Lights enabled before being set are white directional lights.
    BOOL on = FALSE;
    // Light 4 has been neither set nor enabled, so it does not exist yet. Enabling it creates it
    // with the default values read below.
    EXPECT_EQ(dev->GetLightEnable(4, &on), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->LightEnable(4, TRUE), D3D_OK);
    EXPECT_EQ(dev->GetLightEnable(4, &on), D3D_OK);
    EXPECT_TRUE(on);
    D3DLIGHT8 light{};
    EXPECT_EQ(dev->GetLight(4, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);

    // Palettes are kept by number with no small limit; only known ones become current.
    PALETTEENTRY pal[256] = {};
    // The fourth byte must come back unchanged in peFlags, where a palette carries its alpha.
    pal[1] = {0x11, 0x22, 0x33, 0x44};
    // The same call fails before the entries are stored and succeeds after, so storing must come
    // first. 70000 does not fit in 16 bits.
    EXPECT_EQ(dev->SetCurrentTexturePalette(70000), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetPaletteEntries(70000, pal), D3D_OK);
    EXPECT_EQ(dev->SetCurrentTexturePalette(70000), D3D_OK);
    ASSERT_NE(dev->Palette(70000), nullptr);
    EXPECT_EQ(dev->Palette(70000)[1].peFlags, 0x44);
}

TEST_F(Device, LocksFollowThePoolAndLockableRules) {
    D3DPRESENT_PARAMETERS pp = windowedParams();
    ASSERT_EQ(Create(pp), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // not made lockable
    // Must come before the Reset below, which fails while the caller holds a back buffer.
    EXPECT_EQ(bb->Release(), 0u);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK), D3D_OK);
    // 64 pixels of 4 bytes give 256 bytes a row.
    EXPECT_EQ(lr.Pitch, 64 * 4);
    EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(bb->UnlockRect(), D3D_OK);
    // Locks and unlocks must pair up; the refused second lock above does not count as one.
    EXPECT_EQ(bb->UnlockRect(), D3DERR_INVALIDCALL);
    EXPECT_EQ(bb->Release(), 0u);

    // Textures: default-pool ones lock only when dynamic; DXT pitches count block rows.
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();
    // 0 levels give 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so level 4 used below is the last.
    ASSERT_EQ(dev->CreateTexture(16, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // DXT1 stores 4 x 4 pixels in 8 bytes, so 16 pixels are 4 blocks, or 32 bytes for a row of
    // blocks.
    EXPECT_EQ(lr.Pitch, 32);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    // The size of 4 x 4 is right for one block, but the left edge of 2 falls inside a block, and a
    // block cannot be locked in part.
    RECT unaligned = {2, 0, 6, 4};
    EXPECT_EQ(t->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(4, &lr, nullptr, 0), D3D_OK);  // 1 x 1: one block
    EXPECT_EQ(lr.Pitch, 8);
    t->Release();
    // Refused for its width: 24 is not a power of two, which the card's caps demand.
    EXPECT_EQ(dev->CreateTexture(24, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);

    // Buffers: ranges are checked and contents survive every kind of lock.
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(16, 16, &p, 0), D3D_OK);
    std::memset(p, 0xAB, 16);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // Offset 0 with size 0 locks the whole buffer, so the offsets checked below count from its
    // start.
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(p[16], 0xAB);
    // The byte before the locked range is still 0, so the earlier lock pointed at offset 16
    // exactly and a new buffer starts out cleared.
    EXPECT_EQ(p[15], 0x00);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // 60 + 8 = 68 runs past the 64 bytes. The pointer left from the earlier lock is cleared, so
    // the caller cannot go on writing through it.
    EXPECT_EQ(vb->Lock(60, 8, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(p, nullptr);
    // A size of 0 does not excuse an offset past the end.
    EXPECT_EQ(vb->Lock(65, 0, &p, 0), D3DERR_INVALIDCALL);
    // The two refused locks left the buffer unlocked.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(Device, CopyRectsAndTheFrontBufferCopyReadTheTarget) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    // A block 4 wide and 8 high in the bottom right corner. Its colour differs from the rest, so a
    // copy taken from the wrong place shows.
    D3DRECT corner = {60, 40, 64, 48};
    ASSERT_EQ(dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFA0B0C0, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    IDirect3DSurface8* img = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &img), D3D_OK);
    RECT src = {60, 40, 64, 48};
    // The block lands on columns 2 to 5 of the image, so column 1 must stay 0 while 2 and 5 hold
    // the block's colour.
    POINT at = {2, 0};
    ASSERT_EQ(dev->CopyRects(bb, &src, 1, img, &at), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint32_t* row = static_cast<const uint32_t*>(lr.pBits);
    // The top byte of X8R8G8B8 has no meaning, so it is masked off before comparing.
    EXPECT_EQ(row[1] & 0xFFFFFF, 0u);
    EXPECT_EQ(row[2] & 0xFFFFFF, 0xA0B0C0u);
    EXPECT_EQ(row[5] & 0xFFFFFF, 0xA0B0C0u);
    EXPECT_EQ(img->UnlockRect(), D3D_OK);
    // 6 + 4 = 10 is wider than the 8-pixel image. Such a copy is refused as a whole, not cut to
    // fit.
    POINT outside = {6, 0};
    EXPECT_EQ(dev->CopyRects(bb, &src, 1, img, &outside), D3DERR_INVALIDCALL);
    IDirect3DSurface8* img16 = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(64, 48, D3DFMT_R5G6B5, &img16), D3D_OK);
    // A count of 0 without rectangles asks for the whole surface. Both are 64 x 48, so the format
    // is the only thing that can make this fail.
    EXPECT_EQ(dev->CopyRects(bb, nullptr, 0, img16, nullptr), D3DERR_INVALIDCALL);  // no format conversion
    img16->Release();
    img->Release();
    bb->Release();

    // The front buffer copy covers the desktop; the window's image sits at its corner.
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(dev->GetDisplayMode(&mode), D3D_OK);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(64, 48, D3DFMT_A8R8G8B8, &front), D3D_OK);
    // The size of the window is not enough; the image must have the size of the display mode.
    EXPECT_EQ(dev->GetFrontBuffer(front), D3DERR_INVALIDCALL);
    front->Release();
    ASSERT_EQ(dev->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
    auto px = [&](UINT x, UINT y) { return *reinterpret_cast<const uint32_t*>(front->Bits() + y * front->Pitch() + x * 4); };
    EXPECT_EQ(px(0, 0), 0xFF102030u);
    EXPECT_EQ(px(63, 47), 0xFFA0B0C0u);
    // One pixel right of the 64-pixel window, where the desktop shows black.
    EXPECT_EQ(px(64, 47), 0xFF000000u);
    front->Release();
}

TEST_F(Device, FlipChainsHandTheirBuffersOn) {
    // No depth surface here, so clears may pass the target flag only.
    D3DPRESENT_PARAMETERS pp = windowedParams(D3DFMT_UNKNOWN);
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.BackBufferCount = 2;
    ASSERT_EQ(Create(pp), D3D_OK);
    IDirect3DSurface8* second = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &second), D3D_OK);
    second->Release();
    // Two back buffers are numbered 0 and 1.
    EXPECT_EQ(dev->GetBackBuffer(2, D3DBACKBUFFER_TYPE_MONO, &second), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);  // what the second buffer held
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The two back buffers take turns, so the third present shows the first one again with its
    // blue still in it. A flip chain must therefore keep the contents that are handed on, and the
    // front image takes no turn of its own.
    EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
}

TEST_F(Device, CreationChecksPresentationParameters) {
    // change edits a fresh copy of the windowed defaults, so a case states only what differs from
    // parameters that are known to work.
    struct Case {
        const char* what;
        std::function<void(D3DPRESENT_PARAMETERS&)> change;
        DWORD behaviour;
        HRESULT expected;
    };
    const Case cases[] = {
        {"four back buffers", [](auto& p) { p.BackBufferCount = 4; }, D3DCREATE_MIXED_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
        {"windowed with a refresh rate", [](auto& p) { p.FullScreen_RefreshRateInHz = 60; },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"windowed 16-bit on a 32-bit desktop", [](auto& p) { p.BackBufferFormat = D3DFMT_R5G6B5; },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"full screen size without a mode",
         [](auto& p) {
             p.Windowed = FALSE;
             // No display mode is 720 wide, so the size fails although the format is fine.
             p.BackBufferWidth = 720;
         },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"full screen 800 x 600 at 75 Hz, immediate",
         [](auto& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = 800;
             p.BackBufferHeight = 600;
             // A refresh rate may be named in full screen, where 800 x 600 at 75 Hz is among the
             // modes; the windowed case above is refused for naming one.
             p.FullScreen_RefreshRateInHz = 75;
             p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
         },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3D_OK},
        {"an interval the card lacks",
         [](auto& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = 640;
             p.BackBufferHeight = 480;
             p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_TWO;
         },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"a colour format as depth", [](auto& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; },
         D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"two kinds of vertex processing", [](auto&) {},
         D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"no back buffer count means one", [](auto& p) { p.BackBufferCount = 0; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS pp = windowedParams();
        c.change(pp);
        EXPECT_EQ(Create(pp, c.behaviour), c.expected) << c.what;
        if (dev) {
            // Looks at params, the copy that CreateDevice wrote to, and not at pp. For the last
            // case the 0 passed in must have become at least 1.
            EXPECT_GE(params.BackBufferCount, 1u);
            EXPECT_EQ(dev->Release(), 0u);
            // Needed by the next case, as the test for a device above would otherwise see the old
            // pointer after a refused create.
            dev = nullptr;
        }
    }
}

TEST_F(Device, ProfilesDescribeTheCard) {
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_INCR);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_STRNE(id.Description, "");
    EXPECT_NE(id.VendorId, 0x10DEu);
    EXPECT_NE(id.VendorId, 0x1002u);
    // There is a single adapter, number 0.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
    ASSERT_GT(d3d->GetAdapterModeCount(0), 0u);
    D3DDISPLAYMODE m;
    // Modes are numbered from 0, so the count itself is one past the last.
    EXPECT_EQ(d3d->EnumAdapterModes(0, d3d->GetAdapterModeCount(0), &m), D3DERR_INVALIDCALL);

    // fullScreen is the expected answer for the pair of display and back buffer formats, depthOk
    // the one for the depth format on the profile's own desktop format.
    struct Case {
        const char* profile;
        D3DFORMAT display, backBuffer;
        HRESULT fullScreen;
        D3DFORMAT depth;
        HRESULT depthOk;
    };
    // A profile is a list of names with commas between them. An unknown name is passed over
    // without spoiling the others, as the last row shows. The 16bit rows show that such a card
    // refuses a 32-bit display yet still offers D24S8.
    const Case cases[] = {
        {"", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3D_OK, D3DFMT_D24S8, D3D_OK},
        {"16bit", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE, D3DFMT_D16, D3D_OK},
        {"16bit", D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3D_OK, D3DFMT_D24S8, D3D_OK},
        {"nostencil", D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3D_OK, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {"nostencil, nod24x8", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3D_OK, D3DFMT_D24X8, D3DERR_NOTAVAILABLE},
        {"bogus, nod24x8", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3D_OK, D3DFMT_D32, D3D_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The Direct3D object was made in SetUp under the default profile, so its answers must
        // come from the profile in force at the time of the call.
        D3D8Test::SetProfile(D3D8Test::MakeProfile(c.profile));
        EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, c.display, c.backBuffer, FALSE), c.fullScreen);
        // Read after the profile is set, because the desktop format depends on the profile.
        D3DFORMAT adapter = D3D8Test::Profile().desktop.Format;
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, c.depth),
                  c.depthOk);
    }
    D3D8Test::SetProfile(D3D8Test::MakeProfile("16bit"));
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_X8R8G8B8),
              D3DERR_NOTAVAILABLE);
    // A card may accept a depth format and still refuse to pair it with a colour format.
    D3D8Profile p = D3D8Test::MakeProfile("");
    // The pair is a colour format and a depth format. D24S8 with the same colour format is checked
    // as well, to show that only the listed pair is refused.
    p.depthMismatches.push_back({D3DFMT_X8R8G8B8, D3DFMT_D32});
    D3D8Test::SetProfile(p);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    D3D8Test::SetProfile(D3D8Test::MakeProfile("swvp"));
    // This profile has no hardware vertex processing, and mixed processing needs it; software
    // processing alone goes through.
    EXPECT_EQ(Create(windowedParams(), D3DCREATE_MIXED_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(windowedParams(), D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
}

TEST_F(Device, ResetRebuildsTheSwapChainAtTheNewSize) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    // This view port and the lighting state below are moved off their defaults on purpose, so that
    // the reset has something to restore.
    D3DVIEWPORT8 vp = {0, 0, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    // Kept apart from params, which still holds the windowed settings for the last reset of the
    // test.
    D3DPRESENT_PARAMETERS pp = windowedParams(D3DFMT_D16);
    pp.Windowed = FALSE;
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(bb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(bb->Release(), 0u);
    // States go back to their defaults and the view port covers the new target.
    D3DVIEWPORT8 now;
    ASSERT_EQ(dev->GetViewport(&now), D3D_OK);
    EXPECT_EQ(now.Width, 800u);
    // Lighting was set to FALSE above, and TRUE is its default.
    EXPECT_EQ(dev->State().renderStates[D3DRS_LIGHTING], (DWORD)TRUE);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(dev->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    // No rate was asked for, and the mode that was picked runs at 60 Hz.
    EXPECT_EQ(mode.RefreshRate, 60u);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The front image takes the new size along with the back buffer.
    EXPECT_EQ(dev->FrontWidth(), 800u);
    // Bad parameters leave the device waiting for a good reset.
    pp.BackBufferWidth = 801;
    // No display mode is 801 wide. The device is not left running on its old swap chain but has to
    // be reset again.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&params), D3D_OK);
}

TEST_F(Device, RecordsAWholeTexturedQuadFrame) {
    ASSERT_EQ(Create(windowedParams()), D3D_OK);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    // Six floats a vertex: position, a colour and a texture coordinate pair. The colour slot holds
    // 0.0f, whose bits are all zero. Four of them make 4 * 6 * 4 = 96 bytes, the exact size of the
    // buffer.
    const float quad[4][6] = {{-1, -1, 0, 0, 0, 1}, {1, -1, 0, 0, 1, 1}, {-1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 0}};
    std::memcpy(p, quad, sizeof(quad));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // Leaves out the calls that set up the texture and the buffer, so the list compared below
    // holds the frame alone.
    D3D8Rec::Reset();
    const D3DMATRIX identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    ASSERT_EQ(dev->SetTransform(D3DTS_WORLD, &identity), D3D_OK);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    // These flags add up to 0x142, the code used when creating the buffers. They describe 12 bytes
    // of position, 4 of colour and 8 of texture coordinates, which is the stride of 24.
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(dev->SetStreamSource(0, vb, 24), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Both objects are still bound and yet answer 0. The releases do not show up in the recorded
    // names either.
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(tex->Release(), 0u);
    const std::vector<std::string> expected = {"Clear",          "BeginScene",      "SetTransform",
                                               "SetTexture",     "SetTextureStageState", "SetVertexShader",
                                               "SetStreamSource", "DrawPrimitive",   "EndScene",
                                               "Present"};
    EXPECT_EQ(D3D8Rec::Names(), expected);
    // The primitive type comes first, and a triangle strip is 5; start vertex 0 and 2 triangles
    // follow.
    EXPECT_EQ(D3D8Rec::Last("DrawPrimitive")->args, (std::vector<uint32_t>{5, 0, 2}));
    // Arguments keep the order of the call: count, rectangles, flags, colour, depth and stencil at
    // 5.
    EXPECT_EQ(D3D8Rec::Last("Clear")->args[5], 0u);
    EXPECT_EQ(D3D8Rec::Last("Clear")->args[4], 0x3F800000u);  // 1.0f as its bits
}

// Runs without the fixture, so it has to clear the scripted failure itself before other tests
// create their Direct3D object.
TEST(Direct3D, RefusesOtherInterfaceVersions) {
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
    D3D8Rec::Fail("Direct3DCreate8", E_FAIL);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    D3D8Rec::Reset();
}

// Depth fills the bits above the stencil, and a stencil value is cut to the bits the format has:
// 0x1AB becomes 0xAB in eight bits, 0x1F becomes 0xF in four with the unused bits left 0, and 3
// becomes 1 in the single bit of D15S1. D16, D24X8 and D32 drop it.
TEST(D3D8Format, DepthLayoutsPutStencilInTheLowBits) {
    struct Case {
        D3DFORMAT f;
        float z;
        DWORD stencil;
        uint32_t packed;
    };
    const Case cases[] = {
        {D3DFMT_D16, 1.0f, 5, 0xFFFF},         {D3DFMT_D15S1, 1.0f, 3, 0xFFFF},
        {D3DFMT_D15S1, 0.0f, 1, 0x0001},       {D3DFMT_D24S8, 1.0f, 0x1AB, 0xFFFFFFAB},
        {D3DFMT_D24X8, 0.0f, 9, 0x00000000},   {D3DFMT_D24X4S4, 1.0f, 0x1F, 0xFFFFFF0F},
        {D3DFMT_D32, 1.0f, 0, 0xFFFFFFFF},     {D3DFMT_D16, 2.0f, 0, 0xFFFF},  // z is clamped
    };
    for (const Case& c : cases) EXPECT_EQ(D3D8Fmt_PackDepth(c.f, c.z, c.stencil), c.packed) << c.f;
}

TEST(D3D8Format, ColourRoundTripsThroughEveryColourFormat) {
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
                                 D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4,
                                 D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A8};
    for (D3DFORMAT f : formats) {
        // Full and empty channels survive exactly whatever the width.
        for (uint32_t argb : {0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
            // Goes to the packed form and back. The sample colours are opaque, so formats without
            // alpha can match too: they read back with alpha 0xFF.
            uint32_t back = D3D8Fmt_ToArgb(f, D3D8Fmt_FromArgb(f, argb));
            // A8 keeps only alpha, so the colour channels come back as 0 and need an expectation
            // of their own.
            if (f == D3DFMT_A8) {
                EXPECT_EQ(back, argb & 0xFF000000u) << f;
                continue;
            }
            EXPECT_EQ(back, argb) << f << " " << std::hex << argb;
        }
    }
    // Four bits a channel, alpha on top: 0x80 gives 8, 0xFF gives F, 0x80 gives 8 and 0x40 gives
    // 4.
    EXPECT_EQ(D3D8Fmt_FromArgb(D3DFMT_A4R4G4B4, 0x80FF8040), 0x8F84u);
    EXPECT_EQ(D3D8Fmt_ToArgb(D3DFMT_X1R5G5B5, 0x8000), 0xFF000000u);  // X bit ignored, opaque
    // Widths and heights are rounded up to whole 4 x 4 blocks. Six pixels take 2 blocks of 8 bytes
    // in DXT1, four pixels take 1 block of 16 bytes in DXT5, and 5 rows of pixels take 2 rows of
    // blocks.
    EXPECT_EQ(D3D8Fmt_Pitch(D3DFMT_DXT1, 6), 16u);
    EXPECT_EQ(D3D8Fmt_Pitch(D3DFMT_DXT5, 4), 16u);
    EXPECT_EQ(D3D8Fmt_Rows(D3DFMT_DXT3, 5), 2u);
}

}  // namespace d3d8_test
