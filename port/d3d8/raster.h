// The drawing half of the software device: vertex processing, texture decoding and sampling,
// rasterisation and the present-time image work (gamma, frame dumps).
#pragma once

#include <cstdint>
#include <vector>

#include "port/d3d8/d3d8.h"

// A vertex after transform and lighting: clip-space position (x, y, z, w), or for
// pre-transformed vertices the screen position with 1/w in pos[3]; colours as 0..1 floats;
// the vertex fog factor (1: no fog); texture coordinates per set after the texture transform
// (u, v, w, q).
struct D3D8Vertex {
    float pos[4];
    float diffuse[4];  // r, g, b, a
    float specular[4];
    float fog;
    float tex[8][4];
};

// What a vertex holds and where: byte offsets in the element's stream (-1 when absent).
struct D3D8VertexLayout {
    enum { POSITION, NORMAL, DIFFUSE, SPECULAR, TEX0, ELEMENTS = TEX0 + 8 };
    bool valid = false;
    bool pretransformed = false;
    int normal = -1, diffuse = -1, specular = -1;
    int texCount = 0;
    int tex[8] = {};
    int texDims[8] = {};
    int stream[ELEMENTS] = {};  // the stream each element comes from
    UINT streamSize[16] = {};   // bytes each stream's vertices need at least
    uint32_t streams = 0;       // bit per stream read
};
D3D8VertexLayout D3D8_VertexLayout(DWORD fvf);
// The layout a vertex-shader declaration gives the fixed-function pipeline, when it uses
// types the pipeline knows (position FLOAT3 or FLOAT4, normal FLOAT3, colours D3DCOLOR,
// texture coordinates FLOAT1 to FLOAT4); not valid otherwise.
D3D8VertexLayout D3D8_DeclarationLayout(const std::vector<DWORD>& declaration);

// What a draw's vertices share in the fixed-function pipeline, worked out once a draw from the
// device state: the transforms, lighting and fog, and every state the vertices read, held here so
// that they may be processed after the state has moved on (on the tile threads).
struct D3D8VertexFrame {
    D3DMATRIX wv, wvp;
    bool lighting, fog;
    float nm[3][3];
    // An enabled light moved into camera space, with its spot cone cosines.
    struct Light {
        D3DLIGHT8 l;
        float pos[3], dir[3];
        float cosTheta, cosPhi;
    };
    Light lights[8];
    int lightCount;
    float ambientRs[4];
    bool colourVertex;
    D3DMATERIAL8 material;
    DWORD renderStates[D3D8_RENDERSTATE_COUNT];
};
void D3D8_VertexFrame(const D3D8State& state, const D3D8VertexLayout& layout, D3D8VertexFrame* frame);

// Transforms, lights and fogs `count` vertices laid out by `layout`; stream k's first vertex
// is at data[k], its vertices stride[k] bytes apart.
void D3D8_ProcessVertices(const D3D8VertexFrame& frame, const D3D8VertexLayout& layout, const uint8_t* const* data,
                          const UINT* stride, UINT count, D3D8Vertex* out);

// The fog factor (1: no fog, 0: all fog) at distance `d` for D3DFOG_LINEAR, EXP and EXP2.
float D3D8_FogFactor(DWORD mode, float start, float end, float density, float d);

// One 4 x 4 block of DXT1, DXT3 or DXT5 as A8R8G8B8 texels, row by row.
void D3D8_DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);

// A surface's texels as A8R8G8B8, decoded again only when the surface or the palette changed:
// height + 1 rows of width + 1 texels, the last texel of each row and the last row repeating
// the first. P8 without a palette reads as opaque black.
const uint32_t* D3D8_SurfaceArgb(IDirect3DSurface8* surface, const PALETTEENTRY* palette, uint32_t paletteGeneration);
// Fills a copy that the queue marked pending (its size and generation already set) from the
// surface's pixels as they are, once every scene before the one that reads it is drawn.
void D3D8_DecodePending(IDirect3DSurface8* surface);

// Present-time work on the 32-bit front image: the gamma ramp (skipped when it is the
// identity) and, when TZ2_FRAME_DUMP names a folder, a PNG of every Nth frame
// (TZ2_FRAME_DUMP_EVERY, default 1) named frame_NNNNNN.png after the present count.
void D3D8_ApplyGamma(const D3DGAMMARAMP& ramp, uint32_t* pixels, size_t count);
// The ramp as byte tables, one a channel (the ramp's high bytes), and whether it is the identity.
struct D3D8GammaTable {
    uint8_t r[256], g[256], b[256];
    bool identity;
};
void D3D8_MakeGammaTable(const D3DGAMMARAMP& ramp, D3D8GammaTable* table);
void D3D8_DumpFrame(const uint32_t* pixels, UINT width, UINT height, uint32_t frameNumber);
// Whether D3D8_DumpFrame writes the frame of that number.
bool D3D8_FrameDumped(uint32_t frameNumber);
// Whether the draws of a frame write pixels. With TZ2_NO_PIXELS=1 (headless checks that read
// logs, not images) only the frames the dump keeps are drawn; the rest check their draws but
// neither transform vertices nor set up triangles, and a surface drawn only in such a frame
// keeps what it had. A texture target is also drawn in the frame before a drawn one, whose
// picture may sample what it rendered there.
bool D3D8_FrameDrawn(uint32_t frameNumber);
// Writes X8R8G8B8 rows as an RGB PNG; false with a message on standard error on failure.
bool D3D8_WritePng(const char* path, const uint32_t* pixels, UINT width, UINT height);

namespace D3D8Test {
// Worker threads that draw the screen tiles. The first use reads TZ2_RASTER_THREADS, default one
// per processor the process started with (its affinity's, at most 16). The image is the same for
// every count. Draws are queued: the calling thread transforms and sets them up while `count`
// threads draw those before (and the calling thread helps when it waits for them).
void SetRasterThreads(int count);
int RasterThreads();
// The fewest processors a tile worker started so far may run on (0: none started). Each runs
// on all the process started with, whatever the thread that started it was kept to.
int FewestWorkerProcessors();
// The processors the process started with.
int Processors();
// Off: every draw is drawn before it returns, by the calling thread and count - 1 workers, as
// TZ2_RASTER_SYNC=1 has it from the start.
void SetRasterDeferred(bool on);
bool RasterDeferred();
// Draws every span through the general pixel pipeline, not the copies specialised for
// common states (which must draw the same image).
void SetGeneralSpansOnly(bool on);
// How many slopes, of a sweep over float bit patterns that takes in every step and its
// neighbours, get another nearest mip level from the stepped levels than from the level of
// detail, for a texture of `levels` levels and a level bias (-1: the steps were not set up).
int SteppedLevelMismatches(int levels, float bias);
// How many of the `count` depths in [0, 1] get another 24-bit depth value from the four-pixel
// depth test's conversion than from the one-pixel code's.
int Depth24Mismatches(const float* z, int count);
// How many slopes, of a like sweep that takes in the limit and its neighbours, a mip-mapped
// sampler with this level bias reads from the top level alone by its magnification limit where
// the level of detail would blend in the next level, or not where it would not (-1: no limit).
int MagnifyLimitMismatches(float bias);
// Of `triangles` random triangles (near and far, small and beyond the screen) with a mip-mapped
// texture stage, how many pixels of their bounding boxes have a larger slope measure than the
// bound the set-up finds for a whole triangle, which lets a triangle below the first mip step
// skip the measure; `bounded` counts the triangles that got a bound.
int SlopeBoundMisses(int triangles, int* bounded);
}  // namespace D3D8Test
