// A spinning, textured, lit cube drawn through the graphics library's render context on the
// software device: a quick look at the drawing path without any game data. Headless it runs a
// fixed number of frames on the virtual clock; TZ2_FRAME_DUMP=DIR keeps them as PNG files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/print.h"
#include "pc/tarn/winmain.h"
#include "port/d3d8/d3d8.h"
#include "port/win/clock.h"
#include "port/win/window.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/transform.h"

namespace {

// Builds the cube's vertices, indices and texture once, then redraws them each frame with a new
// world matrix. main sets up the clock, the device, the render context and the frame buffers in
// that order, because the later steps use what the earlier ones made. Each frame sets the whole
// scene state again, draws, and waits for its deadline. The loop ends at the frame limit or when
// the close handler raises gQuit.
const uint32_t kWidth = 320, kHeight = 240;
const uint64_t kFrameNs = 1000000000ull / 60;
const int kHeadlessFrames = 60;
const float kDegrees = 57.29578f;  // per radian

// The field order must match kFvf: position, normal, then one texture pair. Its size, 32 bytes, is
// also the stream stride.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

bool gQuit = false;

// Only raises the flag; the loop tests it before the next frame, so the current frame finishes and
// the cleanup after the loop still runs.
int OnClose(WINDISPLAY*, HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
    gQuit = true;
    *result = 0;
    return 1;
}

void PrintToStderr(const char*, const char* text) { std::fputs(text, stderr); }

// Nothing is copied: the result points into t and is valid only as long as t lives. It relies on
// Data() being sixteen floats laid out as in D3DMATRIX.
const D3DMATRIX* AsMatrix(const Vexl::Transform& t) { return reinterpret_cast<const D3DMATRIX*>(t.Data()); }

// Left-handed perspective: vertical field of view fov, depth range near..far.
D3DMATRIX Perspective(float fov, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float ys = 1.0f / std::tan(fov * 0.5f);
    m.m[0][0] = ys / aspect;
    m.m[1][1] = ys;
    // Maps depth to 0..1 after the divide by w. With 0.5 and 50 this is 1.0101 and the offset
    // below is -0.50505: z = 0.5 gives 0, and z = 50 gives 50 / 50 = 1.
    m.m[2][2] = zf / (zf - zn);
    // Copies the view-space z into w, which makes the divide shrink distant points.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

// Six faces of four corners each, so every face has its own normal and texture corners.
void BuildCube(Vertex* v, uint16_t* idx) {
    // In each row right cross up is the opposite of the normal. That gives all six faces the same
    // winding; swapping right and up in a row would get that face culled.
    static const float kFaces[6][3][3] = {
        // normal, right, up
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int f = 0; f < 6; ++f) {
        const float* n = kFaces[f][0];
        const float* r = kFaces[f][1];
        const float* u = kFaces[f][2];
        for (int c = 0; c < 4; ++c) {
            float a = kCorners[c][0], b = kCorners[c][1];
            Vertex& o = v[f * 4 + c];
            // The normal doubles as the face's centre. Face 0, corner 0 (a = b = -1) lands at (-1,
            // -1, -1) with texture corner (0, 1).
            o.x = n[0] + a * r[0] + b * u[0];
            o.y = n[1] + a * r[1] + b * u[1];
            o.z = n[2] + a * r[2] + b * u[2];
            o.nx = n[0];
            o.ny = n[1];
            o.nz = n[2];
            o.u = (a + 1) * 0.5f;
            // Flipped, since v grows downwards in the texture while b grows along the face's up.
            o.v = (1 - b) * 0.5f;
        }
        // Clockwise seen from outside: the front faces under the default culling.
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        // Face 2 owns vertices 8 to 11, so its indices, stored from 12 on, are 8, 9, 10, 8, 10,
        // 11.
        for (int i = 0; i < 6; ++i) idx[f * 6 + i] = uint16_t(f * 4 + quad[i]);
    }
}

// A checker of a warm tone and a blue gradient with a dark border, so the faces and their orientation show.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* d) {
    // The caller owns the returned texture and releases it; null means that creating or locking it
    // failed.
    IDirect3DTexture8* tex = nullptr;
    if (FAILED(d->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex))) return nullptr;
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(0, &lr, nullptr, 0))) {
        tex->Release();
        return nullptr;
    }
    for (int y = 0; y < 64; ++y) {
        // Pitch counts bytes and may exceed 64 * 4, so the row is found in bytes before the cast
        // to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
        for (int x = 0; x < 64; ++x) {
            bool border = x < 3 || y < 3 || x > 60 || y > 60;
            // Cells are 8 texels wide: x = 8, y = 4 gives 1 ^ 0, the warm tone, and x = 8, y = 8
            // gives 0, the blue one.
            bool odd = ((x >> 3) ^ (y >> 3)) & 1;
            // The sums peak at 0xAF and 0xDF, so neither spills into the next channel.
            uint32_t blue = 0xFF400000u | uint32_t(0x70 + y) << 8 | uint32_t(0xA0 + x);
            row[x] = border ? 0xFF302010u : odd ? 0xFFE0A040u : blue;
        }
    }
    tex->UnlockRect(0);
    return tex;
}

void SetScene(IDirect3DDevice8* d, IDirect3DTexture8* tex) {
    // The cube's corners are at most 1.73 from its centre, so its depths stay within about 3.27 to
    // 6.73, well inside the 0.5 to 50 range below.
    const Vexl::Transform view(0.0f, 0.0f, 5.0f);  // the camera 5 units in front of the cube
    D3DMATRIX proj = Perspective(0.9f, float(kWidth) / float(kHeight), 0.5f, 50.0f);
    d->SetTransform(D3DTS_VIEW, AsMatrix(view));
    d->SetTransform(D3DTS_PROJECTION, &proj);

    D3DMATERIAL8 mat{};
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&mat);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.95f, 0.85f, 1};
    // The way the light travels: left, down and away from the viewer, so it comes from the upper
    // right on the camera's side.
    light.Direction = {-0.4f, -0.6f, 0.7f};
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    // The vertices carry no colour, so both lighting colours come from the material.
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);

    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Given a vertex format code instead of a shader handle, Direct3D 8 uses its fixed-function
    // pipeline, which the transforms and light above feed.
    d->SetVertexShader(kFvf);
}

int Usage() {
    std::fprintf(stderr, "usage: tz2_cube [--frames N]   (headless: %d frames unless given)\n", kHeadlessFrames);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SYS_printhook = PrintToStderr;
    // Negative means no limit: a windowed run without --frames goes on until the window is closed.
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], &end, 10);
            // "12x" leaves end on the x and is refused; an empty string parses as 0 and fails the
            // lower bound.
            if (*end || frames < 1) return Usage();
        } else {
            return Usage();
        }
    }
    bool window = Win_UsesVideo();
    if (!window) {
        Clock::SetVirtual(true);
        if (frames < 0) frames = kHeadlessFrames;
    }

    Vexl::Device device;
    if (!device.Init()) {
        std::fprintf(stderr, "tz2_cube: the graphics library did not start\n");
        return 1;
    }
    Vexl::RenderContext* rc = device.NewRenderContext();
    if (!rc) {
        std::fprintf(stderr, "tz2_cube: no render context\n");
        return 1;
    }
    rc->SetWindowMode(1);
    rc->SetSize(float(kWidth), float(kHeight));
    rc->SetBackBufferDepth(32);
    rc->SetZBufferDepth(24);
    rc->SetWindowName("tz2 cube");
    if (!rc->SetupFrameBuffers() || !Vexl::gD3DDevice) {
        std::fprintf(stderr, "tz2_cube: no frame buffers\n");
        return 1;
    }
    WINDOW_sethandler(WM_CLOSE, OnClose);

    IDirect3DDevice8* d = Vexl::gD3DDevice;
    Vertex vertices[24];
    uint16_t indices[36];
    BuildCube(vertices, indices);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* tex = MakeTexture(d);
    BYTE* p = nullptr;
    // The || chain stops at the first failure, so no buffer is requested without a texture.
    if (!tex || FAILED(d->CreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb)) ||
        FAILED(d->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib))) {
        std::fprintf(stderr, "tz2_cube: the device refused the cube's resources\n");
        return 1;
    }
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices, sizeof(vertices));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();

    uint64_t start = Clock::NowNs();
    for (long frame = 0; !gQuit && (frames < 0 || frame < frames); ++frame) {
        // The angle follows the clock, so the cube turns at the same speed at any frame rate.
        float t = float(double(Clock::NowNs() - start) * 1e-9);
        rc->BeginFrame();
        SetScene(d, tex);
        Vexl::Transform spin, tilt, world;
        // 1.3 radians per second is about 74.5 degrees, a full turn in some 4.8 seconds. The tilt
        // starts at 0.5 radians, about 28.6 degrees.
        spin.BuildRotate(t * 1.3f * kDegrees, 0.0f, 1.0f, 0.0f);
        tilt.BuildRotate((t * 0.7f + 0.5f) * kDegrees, 1.0f, 0.0f, 0.0f);
        Vexl::Transform::Multiply(spin, tilt, &world);
        d->SetTransform(D3DTS_WORLD, AsMatrix(world));
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF182028, 1.0f, 0);
        d->BeginScene();
        d->SetStreamSource(0, vb, sizeof(Vertex));
        d->SetIndices(ib, 0);
        // Twelve triangles use all 36 indices, and 24 is the number of vertices they may refer to.
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, 0, 12);
        d->EndScene();
        rc->EndFrame();
        // Deadlines count from start, not from the previous frame, so one late frame does not push
        // back the rest.
        Clock::WaitUntilNs(start + uint64_t(frame + 1) * kFrameNs);
    }

    // The device holds references to bound resources, so they are unbound before this code drops
    // its own.
    d->SetTexture(0, nullptr);
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    tex->Release();
    vb->Release();
    ib->Release();
    return 0;
}
