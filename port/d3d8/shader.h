// Vertex and pixel shaders of version 1.1: the declaration reader, the token checker that turns
// a function token stream into a list of decoded instructions, and the interpreters the drawing
// code runs per vertex and per pixel.
//
// Token streams come from data files, so they are walked by their structure (instruction
// lengths follow from the opcodes) and anything unknown, out of range or out of order is
// refused before a program can run.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "port/d3d8/raster.h"

// Opcodes and register files of the published token format.
enum : DWORD {
    D3DSIO_NOP = 0,
    D3DSIO_MOV = 1,
    D3DSIO_ADD = 2,
    D3DSIO_SUB = 3,
    D3DSIO_MAD = 4,
    D3DSIO_MUL = 5,
    D3DSIO_RCP = 6,
    D3DSIO_RSQ = 7,
    D3DSIO_DP3 = 8,
    D3DSIO_DP4 = 9,
    D3DSIO_MIN = 10,
    D3DSIO_MAX = 11,
    D3DSIO_SLT = 12,
    D3DSIO_SGE = 13,
    D3DSIO_EXP = 14,
    D3DSIO_LOG = 15,
    D3DSIO_LIT = 16,
    D3DSIO_DST = 17,
    D3DSIO_LRP = 18,
    D3DSIO_FRC = 19,
    D3DSIO_M4x4 = 20,
    D3DSIO_M4x3 = 21,
    D3DSIO_M3x4 = 22,
    D3DSIO_M3x3 = 23,
    D3DSIO_M3x2 = 24,
    D3DSIO_TEXCOORD = 64,
    D3DSIO_TEXKILL = 65,
    D3DSIO_TEX = 66,
    D3DSIO_TEXBEM = 67,
    D3DSIO_TEXBEML = 68,
    D3DSIO_TEXREG2AR = 69,
    D3DSIO_TEXREG2GB = 70,
    D3DSIO_TEXM3x2PAD = 71,
    D3DSIO_TEXM3x2TEX = 72,
    D3DSIO_TEXM3x3PAD = 73,
    D3DSIO_TEXM3x3TEX = 74,
    D3DSIO_TEXM3x3SPEC = 76,
    D3DSIO_TEXM3x3VSPEC = 77,
    D3DSIO_EXPP = 78,
    D3DSIO_LOGP = 79,
    D3DSIO_CND = 80,
    D3DSIO_DEF = 81,
    D3DSIO_COMMENT = 0xFFFE,
    D3DSIO_END = 0xFFFF,

    D3DSI_COISSUE = 0x40000000u,
    D3DSPR_TEMP = 0,
    D3DSPR_INPUT = 1,
    D3DSPR_CONST = 2,
    D3DSPR_ADDR = 3,
    D3DSPR_TEXTURE = 3,
    D3DSPR_RASTOUT = 4,
    D3DSPR_ATTROUT = 5,
    D3DSPR_TEXCRDOUT = 6,
    D3DSRO_POSITION = 0,
    D3DSRO_FOG = 1,
    D3DSRO_POINT_SIZE = 2,
    D3DSP_WRITEMASK_ALL = 0x000F0000u,
    D3DSP_NOSWIZZLE = 0x00E40000u,
    D3DSPDM_SATURATE = 0x00100000u,
    D3DVS_ADDRMODE_RELATIVE = 0x00002000u,
    D3DSPSM_NONE = 0,
    D3DSPSM_NEG = 1,
    D3DSPSM_BIAS = 2,
    D3DSPSM_BIASNEG = 3,
    D3DSPSM_SIGN = 4,
    D3DSPSM_SIGNNEG = 5,
    D3DSPSM_COMP = 6,
};
// A destination or source parameter token: register file and number, plus the write mask
// (bits 0-3 for x, y, z, w) or the swizzle (four 2-bit selectors) and modifiers.
constexpr DWORD D3D8Sh_Dst(DWORD file, DWORD reg, DWORD mask = 0xF) {
    return 0x80000000u | (file << 28) | (mask << 16) | reg;
}
constexpr DWORD D3D8Sh_Src(DWORD file, DWORD reg, DWORD swizzle = 0xE4, DWORD modifier = 0) {
    return 0x80000000u | (file << 28) | (modifier << 24) | (swizzle << 16) | reg;
}

// Where a vertex-shader input register comes from.
struct D3D8VsInput {
    int stream = -1;  // -1: not loaded, reads (0, 0, 0, 1)
    UINT offset = 0;
    DWORD type = 0;
};

// A declaration read for a program: the inputs, the constants it loads when set and the
// streams it reads (layout.valid, layout.streams and layout.streamSize).
struct D3D8VsDecl {
    D3D8VsInput inputs[16];
    std::vector<std::pair<DWORD, std::vector<float>>> constants;  // first register, 4 floats a register
    D3D8VertexLayout layout;
};

// Reads a declaration of at most `limit` tokens up to its end token, copying the tokens
// read; false for anything malformed.
bool D3D8_ReadDeclaration(const DWORD* tokens, size_t limit, D3D8VsDecl* decl, std::vector<DWORD>* copy);

struct D3D8ShaderSrc {
    uint16_t reg;  // index in the interpreter's register array
    uint8_t swizzle[4];
    uint8_t modifier;
    bool relative;  // constant index + a0.x
};
struct D3D8ShaderDst {
    uint16_t reg;
    uint8_t mask;
    int8_t shift;  // result scale 2^shift (pixel shaders)
    bool saturate;
};
struct D3D8ShaderOp {
    uint16_t opcode;
    bool coissue;   // runs together with the instruction before it
    uint8_t stage;  // texture instructions: the stage sampled or the texture coordinates read
    D3D8ShaderDst dst;
    D3D8ShaderSrc src[3];
};
// A pixel program's instruction as an operation on four pixels at once (port/d3d8/shaderquad.h).
struct D3D8QuadRun;
struct D3D8QuadOp {
    void (*run)(const D3D8QuadOp& q, D3D8QuadRun& r);
    D3D8ShaderOp op;
    uint8_t row;  // matrix rows before the last: the row this one fills
};
struct D3D8ShaderProgram {
    bool pixel = false;
    DWORD version = 0;
    std::vector<D3D8ShaderOp> ops;
    std::vector<std::pair<int, std::array<float, 4>>> defs;  // constant register, value
    uint32_t texturesRead = 0;  // pixel shaders: bit per texture coordinate set read
    bool readsSpecular = false;
    // Pixel programs: the instructions translated once for four pixels at a time, the registers
    // a quad must clear first (bit per register read before it is wholly written) and, per
    // texture coordinate set, the components read (bit per component).
    std::vector<D3D8QuadOp> quad;
    uint32_t quadClear = 0;
    uint8_t coordsRead[4] = {};
    // Pixel programs that only read textures at their own coordinates and multiply them and the
    // colours ("tex t0; mul r0, v0, t0" and the like): the stages read (bit per stage) and the
    // registers multiplied, r0 = product[0] * product[1], then r0 * product[k] for each further
    // one, each result held to the range of its instruction (productSat: saturated). The drawing
    // code runs these without the operation list; productCount is 0 for every other program.
    uint8_t productTex = 0;
    uint8_t productCount = 0;
    uint16_t product[4] = {};
    bool productSat[3] = {};
    // Pixel programs that only pass the diffuse colour on ("mov r0, v0"): drawn as the
    // fixed-function pipeline without stages, which gives the same pixels.
    bool passesDiffuse = false;
};

// Checks and decodes a vs.1.1 (pixel false) or ps.1.1 function of at most `limit` tokens,
// at a version no higher than `maxVersion`'s low word; false for anything malformed.
bool D3D8_CompileShader(const DWORD* tokens, size_t limit, bool pixel, DWORD maxVersion, D3D8ShaderProgram* program,
                        std::vector<DWORD>* copy);

// What a vertex program writes.
struct D3D8VsOutput {
    float pos[4];
    float colour[2][4];
    float tex[8][4];
    float fog;
    float pointSize;
};
// Runs a vertex program on one vertex's input registers with the 96 constants.
void D3D8_RunVertexProgram(const D3D8ShaderProgram& program, const float (*constants)[4], const float (*inputs)[4],
                           D3D8VsOutput* out);
// Loads `count` vertices through the declaration and runs the program on each (stream k's first
// vertex at data[k], stride[k] bytes apart).
void D3D8_RunVertexShader(const D3D8ShaderProgram& program, const D3D8VsDecl& decl, const float (*constants)[4],
                          const uint8_t* const* data, const UINT* stride, UINT count, D3D8Vertex* out);

namespace D3D8Test {
// Whether vertex programs run on four vertices at once (the default; the last count % 4 run
// alone); off, every vertex runs alone, which must give the same vertices.
void SetVertexBatches(bool on);
}  // namespace D3D8Test

// What a pixel program sees of its pixel. `sample` reads stage `stage` at (u, v, w); `direct`
// is true for coordinates straight from the interpolated set (so the level may follow their
// slope), false for dependent reads.
struct D3D8PixelIn {
    float colour[2][4];
    float tex[4][4];
    const float (*constants)[4];  // 8 registers prepared by D3D8_PixelConstants
    float bump[4][6];             // per stage: matrix 00, 01, 10, 11, luminance scale, offset
    void (*sample)(void* context, int stage, const float* coord, bool direct, float* out);
    void* context;
};
// The constants a pixel program reads: the device's with the program's own definitions,
// held to the range the arithmetic keeps.
void D3D8_PixelConstants(const D3D8ShaderProgram& program, const float (*device)[4], float (*out)[4]);
// Runs a pixel program; false when texkill discards the pixel. `out` is r0, clamped to 0..1.
bool D3D8_RunPixelProgram(const D3D8ShaderProgram& program, const D3D8PixelIn& in, float* out);
