// The draw recorder: with TZ2_DRAW_RECORD=file the device writes the draws of a stretch of
// frames (TZ2_DRAW_RECORD_FRAMES=first,count in present numbers, default 1,300) as they reach
// the rasteriser, so that a benchmark can draw the game's own frames again, through this
// rasteriser and through another one: the vertices after transform and lighting, the state the
// pixels read, the textures they sample (decoded) and the clears.
//
// The file: "TZ2DRAW1", the back buffer's width and height, then records of a u32 kind, a u32
// byte length and the payload, all little-endian u32 words (floats as their bits):
//   TEXTURE  id, flags (1 opaque, 2 render target, 4 the id's first content), level count, then
//            per level width, height and (not for a render target) width * height A8R8G8B8 texels
//   TARGET   id, width, height: a render target or depth surface the state may name
//   STATE    a D3D8DrawState, written when it changed
//   DRAW     kind (points, lines or triangles, as lists), pretransformed, coordinate sets, words
//            per set (2: u and v, or 4), vertex count, index count, the vertices (position,
//            diffuse and specular as A8R8G8B8, fog, the sets' coordinates) and the indices; only
//            the vertices the primitives use
//   CLEAR    flags, colour, z, stencil, rectangle count, rectangles (x1, y1, x2, y2)
//   PSHADER  id, token count, tokens
//   PRESENT  the frame's end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/raster.h"

enum : uint32_t {
    D3D8DREC_TEXTURE = 1,
    D3D8DREC_TARGET,
    D3D8DREC_STATE,
    D3D8DREC_DRAW,
    D3D8DREC_CLEAR,
    D3D8DREC_PSHADER,
    D3D8DREC_PRESENT,
};
enum : uint32_t { D3D8DREC_OPAQUE = 1, D3D8DREC_RENDERTARGET = 2, D3D8DREC_FIRST = 4 };
// The id of the device's own surfaces: the back buffer, or its automatic depth surface.
enum : uint32_t { D3D8DREC_DEVICE = 0xFFFFFFFFu };

// What the pixels of a draw read besides its vertices. Ids name textures and surfaces of the
// recording (0: none).
struct D3D8DrawState {
    uint32_t renderStates[D3D8_RENDERSTATE_COUNT];
    uint32_t stageStates[D3D8_STAGE_COUNT][D3D8_STAGESTATE_COUNT];
    uint32_t textures[D3D8_STAGE_COUNT];
    float texMatrix[D3D8_STAGE_COUNT][16];
    uint32_t viewport[4];  // x, y, width, height
    float minZ, maxZ;
    float projection23, projection33;  // whether the projection keeps eye distance in w
    uint32_t pixelShader;
    float pixelConstants[8][4];
    uint32_t target, depth;
};
static_assert(sizeof(D3D8DrawState) % 4 == 0);

namespace D3D8DrawRecord {

// Records frames [first, first + count) to `path` from now on, as the variables would (tests).
void Start(const char* path, uint32_t first, uint32_t count);

// -- recording (the device calls these) --
// Whether the draws of that frame are recorded.
bool RecordsFrame(uint32_t frameNumber);
// A draw as the rasteriser gets it: `indices` number the vertices in list order for `type`
// (D3DPT_POINTLIST, D3DPT_LINELIST or D3DPT_TRIANGLELIST); `sets` coordinate sets of
// `coords` words are kept.
void Draw(IDirect3DDevice8* dev, bool pretransformed, D3DPRIMITIVETYPE type, const D3D8Vertex* verts,
          uint32_t vertexCount, const std::vector<uint32_t>& indices, int sets, int coords);
void Clear(IDirect3DDevice8* dev, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
           DWORD stencil);
void Present(IDirect3DDevice8* dev);
// A texture or surface goes away: its address may come back as another one.
void Forget(const void* resource);

// -- reading --
struct Record {
    uint32_t kind;
    const uint32_t* words;
    uint32_t count;  // words
};
struct Recording {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> words;
    std::vector<Record> records;
    uint32_t frames = 0;
};
// Reads and checks a recording: every record's length, and every count inside it, against the
// bytes there. False with the reason in `error`.
bool Read(const char* path, Recording* out, std::string* error);

// Views of checked records.
struct Texture {
    uint32_t id, flags, levels;
    const uint32_t* level[16];
    uint32_t w[16], h[16];
};
Texture TextureOf(const Record& r);
struct DrawCall {
    D3DPRIMITIVETYPE type;
    bool pretransformed;
    uint32_t sets, coords, vertexCount, indexCount;
    const uint32_t* vertices;  // 7 + coords * sets words each
    const uint32_t* indices;
};
DrawCall DrawOf(const Record& r);
// A recorded vertex as the rasteriser takes it (coordinate sets beyond `sets` are zero).
void VertexOf(const DrawCall& d, uint32_t index, D3D8Vertex* out);

}  // namespace D3D8DrawRecord
