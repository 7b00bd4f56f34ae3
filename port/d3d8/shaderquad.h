// Pixel programs on four pixels at once. D3D8_CompileShader translates a pixel program into a
// list of operations (D3D8ShaderProgram::quad), one per instruction, that work on registers held
// as four-wide vectors: a register is four vectors (x, y, z, w), lane i of each belonging to pixel
// i. The results are those of D3D8_RunPixelProgram for each pixel, to the bit.
#pragma once

#include <emmintrin.h>

#include "port/d3d8/shader.h"

// The register file of a quad and what the program reads of its pixels. Registers in the
// interpreter's order: r0-r1, v0-v1, c0-c7, t0-t3, then one scratch register for co-issued pairs.
struct D3D8QuadRun {
    enum { TEMP = 0, IN = 2, CONST = 4, TEX = 12, SCRATCH = 16, REGS = 17 };
    __m128 r[REGS][4];
    __m128 mat[2];  // the matrix rows worked out so far
    int alive;      // bit per pixel not killed by texkill
    // Per coordinate set, its u, v, w and q rows of four pixels (coords[4 * set + k]).
    const float (*coords)[4];
    const float (*bump)[6];  // per stage: matrix 00, 01, 10, 11, luminance scale, offset
    // Samples stage `stage` at four pixels' u and v as r, g, b, a rows; `direct` as for
    // D3D8PixelIn::sample.
    void (*sample)(void* context, int stage, __m128 u, __m128 v, bool direct, __m128* out);
    void* context;
};

// Translates a checked pixel program into program->quad (called by D3D8_CompileShader).
void D3D8_TranslatePixelQuad(D3D8ShaderProgram* program);
// Loads the constants a program reads (as D3D8_PixelConstants prepared them) into a quad's registers.
void D3D8_QuadConstants(const float (*constants)[4], D3D8QuadRun& r);
// Runs the program on a quad whose v0, v1 (clamped colours), constants and coordinates are in
// place; returns the pixels texkill left (bit per pixel). r0 holds the result, not yet clamped.
int D3D8_RunPixelQuad(const D3D8ShaderProgram& program, D3D8QuadRun& r);
