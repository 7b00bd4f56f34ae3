/*
 * Checks the shader code at three depths: single instructions against values worked out by hand,
 * the token checker and declaration reader against malformed streams, and whole draws through a
 * device whose pixels are read back. Small helpers build parameter tokens, withEnds and compile
 * wrap them into a complete stream, and the resulting program goes to an interpreter or, as raw
 * tokens, to the device. A pixel program needs its constants prepared by D3D8_PixelConstants after
 * it is compiled and before it runs. Where two ways of running exist, one serves as the reference
 * and the other must match it to the bit. The sample log gSamples and the D3D8Test switches
 * outlive a single run, so the code that uses them clears or sets them around its own runs.
 */
#include "port/d3d8/shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/devicetest.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"

namespace shader_test {

// Gives the bit pattern of a float, which is how token streams and float-valued stage states carry
// one: F(1.5f) is 0x3FC00000. The memcpy keeps the bits as they are, where a cast would convert
// the value to an integer.
DWORD F(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Parameter shorthands.
DWORD dT(DWORD r, DWORD m = 0xF) { return D3D8Sh_Dst(D3DSPR_TEMP, r, m); }
// Mask bits 0 to 3 stand for x, y, z and w, so dO(0, 0x5) writes x and z of oT0 and leaves y and w
// at their starting values.
DWORD dO(DWORD t, DWORD m = 0xF) { return D3D8Sh_Dst(D3DSPR_TEXCRDOUT, t, m); }
// The texture file shares number 3 with the address file, so this token means t0-t3 only in a
// pixel program; in a vertex program the same bits name a0.
DWORD dTex(DWORD t) { return D3D8Sh_Dst(D3DSPR_TEXTURE, t); }
// The default swizzle 0xE4 is 11 10 01 00 in binary. Read from the lowest pair up, that selects
// components 0, 1, 2, 3, which leaves the register in its own order.
DWORD sT(DWORD r, DWORD swz = 0xE4, DWORD mod = 0) { return D3D8Sh_Src(D3DSPR_TEMP, r, swz, mod); }
DWORD sV(DWORD r, DWORD swz = 0xE4, DWORD mod = 0) { return D3D8Sh_Src(D3DSPR_INPUT, r, swz, mod); }
DWORD sC(DWORD r, DWORD swz = 0xE4, DWORD mod = 0) { return D3D8Sh_Src(D3DSPR_CONST, r, swz, mod); }
DWORD sTex(DWORD t, DWORD swz = 0xE4, DWORD mod = 0) { return D3D8Sh_Src(D3DSPR_TEXTURE, t, swz, mod); }
// Four 2-bit selectors, lowest pair first for x. YYYY is 01 01 01 01, and WZYX is 00 01 10 11, so
// x takes component 3 and w takes component 0.
constexpr DWORD XXXX = 0x00, YYYY = 0x55, ZZZZ = 0xAA, WWWW = 0xFF, WZYX = 0x1B;

// The version goes in front and the end token behind, so the bodies in the tables hold
// instructions only. The result is the full stream that both D3D8_CompileShader and the device's
// create calls expect.
std::vector<DWORD> withEnds(DWORD version, const std::vector<DWORD>& body) {
    std::vector<DWORD> t{version};
    t.insert(t.end(), body.begin(), body.end());
    t.push_back(D3DSHADER_END_TOKEN);
    return t;
}

// The limit passed is the exact length of the stream, so a body that swallows its end token, such
// as an over-long comment or a cut instruction, runs into the limit and must be refused. The
// decoded program holds its own data, because the token vector is gone when this returns.
bool compile(bool pixel, const std::vector<DWORD>& body, D3D8ShaderProgram* p) {
    std::vector<DWORD> t = withEnds(pixel ? D3DPS_VERSION(1, 1) : D3DVS_VERSION(1, 1), body);
    return D3D8_CompileShader(t.data(), t.size(), pixel, pixel ? D3DPS_VERSION(1, 1) : D3DVS_VERSION(1, 1), p,
                              nullptr);
}

// Infinities need the exact comparison: the difference of two equal infinities is a NaN, which no
// tolerance accepts. It also tells +inf from -inf, as in the cases for rcp and log of zero. `want`
// must hold four values.
void expectNear4(const float* got, const std::vector<float>& want, const std::string& name) {
    for (int k = 0; k < 4; ++k) {
        if (std::isinf(want[k]))
            EXPECT_EQ(got[k], want[k]) << name << " component " << k;
        else
            EXPECT_NEAR(got[k], want[k], 1e-5f) << name << " component " << k;
    }
}

// ---- vertex instructions ------------------------------------------------------------------------
struct VsCase {
    // The name is what a failure prints, so it says which behaviour the row pins down.
    const char* name;
    std::vector<DWORD> body;  // writes oT0, which starts as (0, 0, 0, 1)
    // All four components of oT0, including those the write mask leaves out. A row with mask 0x3
    // therefore ends in 0, 1, the starting z and w.
    std::vector<float> want;
};

// Each body runs alone on the same inputs and constants, and only oT0 is compared. Infinite
// results are part of what is expected: rcp of zero gives +inf and log of zero gives -inf, with no
// clamping to a large finite number.
TEST(VertexShader, InstructionsFollowTheirFormulas) {
    // The rows serve different cases: v0 and v1 the plain arithmetic, v2 the lit case with both
    // lights and, through its zero z, rcp and log of zero, v3 the lit case whose first component
    // is 0. The remaining registers are zero.
    float v[16][4] = {{1, -2, 3, 0.5f}, {0.25f, 4, -1, 2}, {0.5f, 0.25f, 0, 2}, {0, 0.5f, 0, 2}};
    float c[96][4] = {};
    // c5 and c6 hold fractions of both signs because floor-based instructions differ from
    // truncation only below zero: frc of -0.75 is -0.75 - (-1) = 0.25.
    const float c0[4] = {2, 0.5f, -3, 1}, c5[4] = {2.5f, -0.75f, 6, 8}, c6[4] = {1.25f, -0.75f, 0, -2};
    std::memcpy(c[0], c0, 16);
    std::memcpy(c[5], c5, 16);
    std::memcpy(c[6], c6, 16);
    // c1 becomes (1, 2, 3, 4) and c4 (13, 14, 15, 16). With v0 = (1, -2, 3, 0.5), the first row of
    // m4x4 gives 1 - 4 + 9 + 2 = 8, and m3x4, which drops the w term, gives 6.
    for (int r = 0; r < 4; ++r)  // rows c1-c4 of a matrix
        for (int k = 0; k < 4; ++k) c[1 + r][k] = (float)(r * 4 + k + 1);
    const float inf = INFINITY;
    // Some traces: rcp with the plain swizzle takes w, so v1.w = 2 gives 0.5. expp of 2.5 gives
    // 2^2 = 4, the fraction 0.5, 2^2.5 and 1. logp of 6 gives exponent 2, mantissa 1.5, log2(6)
    // and 1. lit of v2 gives 0.25^2 = 0.0625 in z. For relative reads, a0.x is the floor of -0.75,
    // so c2 becomes c1, while 90 + 8 = 98 lies past c95 and reads zero. The comment's length sits
    // in its high word, so the end-like word inside it is skipped.
    const VsCase cases[] = {
        {"mov swizzle", {D3DSIO_MOV, dO(0), sV(0, WZYX)}, {0.5f, 3, -2, 1}},
        {"mov negate", {D3DSIO_MOV, dO(0), sV(0, 0xE4, D3DSPSM_NEG)}, {-1, 2, -3, -0.5f}},
        {"mov mask", {D3DSIO_MOV, dO(0, 0x5), sV(0)}, {1, 0, 3, 1}},
        {"add", {D3DSIO_ADD, dO(0), sV(0), sV(1)}, {1.25f, 2, 2, 2.5f}},
        {"sub", {D3DSIO_SUB, dO(0), sV(0), sV(1)}, {0.75f, -6, 4, -1.5f}},
        {"mul", {D3DSIO_MUL, dO(0), sV(0), sV(1)}, {0.25f, -8, -3, 1}},
        {"mad", {D3DSIO_MAD, dO(0), sV(0), sV(1), sC(0)}, {2.25f, -7.5f, -6, 2}},
        {"dp3", {D3DSIO_DP3, dO(0), sV(0), sV(1)}, {-10.75f, -10.75f, -10.75f, -10.75f}},
        {"dp4", {D3DSIO_DP4, dO(0), sV(0), sV(1)}, {-9.75f, -9.75f, -9.75f, -9.75f}},
        {"rcp of w", {D3DSIO_RCP, dO(0), sV(1)}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rcp replicate", {D3DSIO_RCP, dO(0, 0x3), sV(1, XXXX)}, {4, 4, 0, 1}},
        {"rcp of zero", {D3DSIO_RCP, dO(0), sV(2, ZZZZ)}, {inf, inf, inf, inf}},
        {"rsq", {D3DSIO_RSQ, dO(0), sV(1, YYYY)}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rsq takes the magnitude", {D3DSIO_RSQ, dO(0), sC(6, WWWW)}, {0.70710677f, 0.70710677f, 0.70710677f, 0.70710677f}},
        {"min", {D3DSIO_MIN, dO(0), sV(0), sV(1)}, {0.25f, -2, -1, 0.5f}},
        {"max", {D3DSIO_MAX, dO(0), sV(0), sV(1)}, {1, 4, 3, 2}},
        {"slt", {D3DSIO_SLT, dO(0), sV(0), sV(1)}, {0, 1, 0, 1}},
        {"sge", {D3DSIO_SGE, dO(0), sV(0), sV(1)}, {1, 0, 1, 0}},
        {"exp", {D3DSIO_EXP, dO(0), sV(0, ZZZZ)}, {8, 8, 8, 8}},
        {"log", {D3DSIO_LOG, dO(0), sC(5, WWWW)}, {3, 3, 3, 3}},
        {"log of zero", {D3DSIO_LOG, dO(0), sV(2, ZZZZ)}, {-inf, -inf, -inf, -inf}},
        {"expp", {D3DSIO_EXPP, dO(0), sC(5, XXXX)}, {4, 0.5f, 5.656854f, 1}},
        {"expp negative", {D3DSIO_EXPP, dO(0), sC(5, YYYY)}, {0.5f, 0.25f, 0.59460354f, 1}},
        {"logp", {D3DSIO_LOGP, dO(0), sC(5, ZZZZ)}, {2, 1.5f, 2.5849625f, 1}},
        {"lit lit", {D3DSIO_LIT, dO(0), sV(2)}, {1, 0.5f, 0.0625f, 1}},
        {"lit facing away", {D3DSIO_LIT, dO(0), sV(3)}, {1, 0, 0, 1}},
        {"dst", {D3DSIO_DST, dO(0), sV(0), sV(1)}, {1, -8, 3, 2}},
        {"frc", {D3DSIO_FRC, dO(0), sC(6)}, {0.25f, 0.25f, 0, 0}},
        {"m4x4", {D3DSIO_M4x4, dO(0), sV(0), sC(1)}, {8, 18, 28, 38}},
        {"m4x3 leaves w", {D3DSIO_M4x3, dO(0), sV(0), sC(1)}, {8, 18, 28, 1}},
        {"m3x4", {D3DSIO_M3x4, dO(0), sV(0), sC(1)}, {6, 14, 22, 30}},
        {"m3x3", {D3DSIO_M3x3, dO(0), sV(0), sC(1)}, {6, 14, 22, 1}},
        {"m3x2", {D3DSIO_M3x2, dO(0), sV(0), sC(1)}, {6, 14, 0, 1}},
        {"temporaries", {D3DSIO_MUL, dT(3), sV(0), sC(0, XXXX), D3DSIO_ADD, dO(0), sT(3, WZYX), sT(3)}, {3, 2, 2, 3}},
        {"relative, a0 floors", {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ADDR, 0, 1), sC(5, YYYY),  // a0.x = -1
                                 D3DSIO_MOV, dO(0), sC(2) | D3DVS_ADDRMODE_RELATIVE},
         {1, 2, 3, 4}},
        {"relative past the end reads zero", {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ADDR, 0, 1), sC(5, WWWW),  // a0.x = 8
                                              D3DSIO_MOV, dO(0), sC(90) | D3DVS_ADDRMODE_RELATIVE},
         {0, 0, 0, 0}},
        {"relative matrix rows", {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ADDR, 0, 1), sV(1, XXXX),  // a0.x = 0
                                  D3DSIO_M4x4, dO(0), sV(0), sC(1) | D3DVS_ADDRMODE_RELATIVE},
         {8, 18, 28, 38}},
        {"def", {D3DSIO_DEF, D3D8Sh_Dst(D3DSPR_CONST, 40), F(1.5f), F(-2), F(0), F(7), D3DSIO_MOV, dO(0), sC(40)},
         {1.5f, -2, 0, 7}},
        {"comment and nop", {0x0002FFFE, 0x12345678, 0x0000FFFF, D3DSIO_NOP, D3DSIO_MOV, dO(0), sV(1)},
         {0.25f, 4, -1, 2}},
    };
    for (const VsCase& tc : cases) {
        D3D8ShaderProgram p;
        // This must stop the test, not just record a failure, because the lines after it run the
        // program that compile was to fill.
        ASSERT_TRUE(compile(false, tc.body, &p)) << tc.name;
        D3D8VsOutput out;
        D3D8_RunVertexProgram(p, c, v, &out);
        // The tolerance of 1e-5 leaves room for the rounding of exp, log and the square root; the
        // values in the table are written to about float precision.
        expectNear4(out.tex[0], tc.want, tc.name);
    }
}

// Writes reach four kinds of output and the rest is checked for its neutral start: an unwritten
// colour is (1, 1, 1, 1), and oT7, written only in y, keeps 0, 0 and 1 in x, z and w.
TEST(VertexShader, OutputsStartNeutralAndReachTheirRegisters) {
    float v[16][4] = {{1, 2, 3, 4}};
    float c[96][4] = {};
    D3D8ShaderProgram p;
    // Fog is a single value fed through mask x, and the source is replicated z, so v0.z = 3
    // arrives there. oD1 takes the reversed register, which shows that a swizzle applies to colour
    // outputs as well.
    ASSERT_TRUE(compile(false,
                        {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_POSITION), sV(0),
                         D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_FOG, 1), sV(0, ZZZZ),
                         D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ATTROUT, 1), sV(0, WZYX),
                         D3DSIO_MOV, dO(7, 0x2), sV(0)},
                        &p));
    // Nothing initialises this structure, so the neutral values checked below can only come from
    // the run itself.
    D3D8VsOutput o;
    D3D8_RunVertexProgram(p, c, v, &o);
    expectNear4(o.pos, {1, 2, 3, 4}, "oPos");
    EXPECT_EQ(o.fog, 3.0f);
    expectNear4(o.colour[0], {1, 1, 1, 1}, "oD0 unwritten");
    expectNear4(o.colour[1], {4, 3, 2, 1}, "oD1");
    expectNear4(o.tex[7], {0, 2, 0, 1}, "oT7");
}

// ---- pixel instructions -------------------------------------------------------------------------
struct Sampled {
    int stage;
    float coord[3];
    bool direct;
};
// Filled by echoSample in the order the program samples. It is global because the callback's
// context pointer is not used; clear it before a run whose reads are to be inspected, or entries
// of earlier runs stay in front.
std::vector<Sampled> gSamples;

// A texture that answers its coordinates, with alpha naming the stage.
void echoSample(void*, int stage, const float* c, bool direct, float* out) {
    // Three floats are read from the coordinate, so the caller of a sample function has to supply
    // u, v and w even for a flat texture.
    gSamples.push_back({stage, {c[0], c[1], c[2]}, direct});
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    // Alpha is 0.25, 0.5, 0.75 and 1 for stages 0 to 3, so the result of a dependent read shows in
    // its alpha which stage was sampled.
    out[3] = 0.25f * (float)(stage + 1);
}

struct PsCase {
    const char* name;
    std::vector<DWORD> body;
    std::vector<float> want;  // r0
};

// Builds one fixed pixel for the formula tests. Only the pointer to the constants is stored, so
// the caller's array must stay alive, and hold prepared values, while the program runs.
D3D8PixelIn pixelInputs(float (*constants)[4]) {
    D3D8PixelIn in{};
    const float v0[4] = {0.5f, 0.25f, 1, 0.75f}, v1[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(in.colour[0], v0, 16);
    std::memcpy(in.colour[1], v1, 16);
    // t3 reaches below 0 and above 1 on purpose: texcoord must clamp (-0.5, 1.5, 0.25) to (0, 1,
    // 0.25). The w components of t1 to t3, (1, 0, 0.5), are the eye ray of texm3x3vspec.
    const float t[4][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0.5f, 0}, {-0.5f, 1.5f, 0.25f, 0.5f}};
    std::memcpy(in.tex, t, sizeof(t));
    in.constants = constants;
    // With stage 0 reading (0.2, 0.4, 0.6), texbem moves u to 0.5 + 1 * 0.2 + 0.25 * 0.4 = 0.8 and
    // v to 0.5 + 0.5 * 0.2 + 2 * 0.4 = 1.4, seen as 1 in r0. texbeml then scales the colour by 0.6
    // * 0.5 + 0.1 = 0.4, giving 0.32 and 0.56. Stages other than 1 keep a zero matrix.
    const float bump1[6] = {1, 0.5f, 0.25f, 2, 0.5f, 0.1f};
    std::memcpy(in.bump[1], bump1, sizeof(bump1));
    in.sample = echoSample;
    return in;
}

// Programs that run four vertices at a time give the vertices that one at a time gives, to the
// bit, for every instruction they take, odd counts and values at the edges of the arithmetic.
TEST(VertexShader, FourAtATimeMatchesOneAtATime) {
    // The registers take 16, 16, 12, 4 and 4 bytes in this order, which has to stay equal to the
    // members of In below. v3 is left out and no program here reads it.
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                          D3DVSD_REG(2, D3DVSDT_FLOAT3), D3DVSD_REG(4, D3DVSDT_D3DCOLOR), D3DVSD_REG(5, D3DVSDT_UBYTE4),
                          D3DVSD_END()};
    D3D8VsDecl d;
    // The limit counts tokens, not bytes, hence the division by 4.
    ASSERT_TRUE(D3D8_ReadDeclaration(decl, sizeof(decl) / 4, &d, nullptr));
    const DWORD pos = D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_POSITION), fog = D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_FOG, 1);
    const DWORD d0 = D3D8Sh_Dst(D3DSPR_ATTROUT, 0), d1 = D3D8Sh_Dst(D3DSPR_ATTROUT, 1, 0x7);
    const DWORD neg = D3DSPSM_NEG, a0 = D3D8Sh_Dst(D3DSPR_ADDR, 0, 1);
    const DWORD rel = D3DVS_ADDRMODE_RELATIVE;
    // Together these cover the vertex opcodes with masks, swizzles, negation and relative
    // addresses. A batch of four has to treat each vertex apart where a0.x differs between them,
    // so several programs load a0 from per-vertex data and then index constants with it.
    const std::vector<std::vector<DWORD>> programs = {
        {D3DSIO_M4x4, pos, sV(0), sC(0), D3DSIO_MOV, d0, sV(4), D3DSIO_MOV, dO(0, 3), sV(2)},
        {D3DSIO_DP3, dT(0), sV(1), sC(4), D3DSIO_MAX, dT(0), sT(0), sC(8, XXXX), D3DSIO_MAD, d0, sT(0), sC(5), sC(6),
         D3DSIO_SUB, dT(1), sC(7, XXXX), sV(0, ZZZZ), D3DSIO_MUL, fog, sT(1), sC(7, YYYY), D3DSIO_DP4, pos, sV(0), sC(1)},
        {D3DSIO_MIN, dT(2), sV(0), sV(1, WZYX, neg), D3DSIO_MAX, dT(3), sV(1), sV(0, WZYX), D3DSIO_SLT, dO(1), sT(2), sT(3),
         D3DSIO_SGE, dO(2, 0x5), sV(0), sV(1, 0xE4, neg), D3DSIO_ADD, dO(3), sT(2), sV(2), D3DSIO_MOV, d1, sT(3, WWWW), D3DSIO_MOV, dO(7), sT(3)},
        {D3DSIO_M4x3, dT(0), sV(1), sC(2), D3DSIO_M3x4, dO(4), sV(2), sC(8), D3DSIO_M3x3, dO(5), sT(0), sC(3),
         D3DSIO_M3x2, dO(6), sV(0, 0xE4, neg), sC(9), D3DSIO_MOV, pos, sT(0)},
        {D3DSIO_MOV, a0, sV(2, XXXX), D3DSIO_MOV, d0, sC(4) | rel, D3DSIO_MOV, pos, sV(0)},
        // Skinning: two bones by their indexes times three, blended by the weights; rows past the
        // end of the constants (a matrix straddling it, far indexes) read as zero, negated or not.
        {D3DSIO_DEF, D3D8Sh_Dst(D3DSPR_CONST, 95), F(3), F(0.25f), F(-7), F(1),
         D3DSIO_MUL, dT(0), sV(5), sC(95, XXXX), D3DSIO_MOV, a0, sT(0, XXXX),
         D3DSIO_M4x3, dT(1, 7), sV(0), sC(10) | rel, D3DSIO_MUL, dT(1, 7), sT(1), sV(1, XXXX),
         D3DSIO_MOV, a0, sT(0, YYYY), D3DSIO_M4x3, dT(2, 7), sV(0), sC(10) | rel,
         D3DSIO_MAD, dT(1, 7), sT(2), sV(1, YYYY), sT(1), D3DSIO_MOV, dT(1, 8), sC(95, WWWW),
         D3DSIO_M4x4, pos, sT(1), sC(0), D3DSIO_MOV, a0, sT(0, ZZZZ), D3DSIO_MOV, dO(0), sC(10) | rel,
         D3DSIO_MOV, dO(1), sC(12, WZYX, neg) | rel, D3DSIO_MOV, a0, sV(2, XXXX),
         D3DSIO_M4x4, dO(2), sV(0), sC(93) | rel, D3DSIO_M3x2, dO(3, 3), sC(94, 0xE4, neg) | rel, sC(94) | rel,
         D3DSIO_MOV, a0, sV(1, WWWW), D3DSIO_MOV, dO(4), sC(95) | rel, D3DSIO_MOV, dO(5, 0xC), sC(3, WZYX, neg) | rel,
         D3DSIO_MOV, a0, sV(1, XXXX, neg), D3DSIO_DP4, dO(6), sV(0), sC(40) | rel, D3DSIO_MOV, dO(7), sV(5)},
        // The instructions of one value each on every special value, as w and through swizzles,
        // negated and masked.
        {D3DSIO_RCP, dO(0), sV(1, WWWW), D3DSIO_RSQ, dO(1), sV(1, XXXX), D3DSIO_EXP, dO(2), sV(1, YYYY),
         D3DSIO_LOG, dO(3), sV(1, ZZZZ), D3DSIO_FRC, dO(4), sV(1), D3DSIO_FRC, dO(5, 0x5), sV(0, WZYX, neg),
         D3DSIO_RCP, dO(6, 0xA), sV(0, 0xE4, neg), D3DSIO_RSQ, dT(0), sV(0, WZYX), D3DSIO_LOG, dT(0, 0x2), sV(0, XXXX, neg),
         D3DSIO_EXP, dT(0, 0x4), sV(0), D3DSIO_MOV, dO(7), sT(0), D3DSIO_MOV, pos, sV(0)},
        {D3DSIO_EXPP, dO(0), sV(1), D3DSIO_EXPP, dO(1, 0xA), sV(1, XXXX), D3DSIO_LOGP, dO(2), sV(1, YYYY),
         D3DSIO_LOGP, dO(3, 0x5), sV(0, 0xE4, neg), D3DSIO_LIT, dO(4), sV(1), D3DSIO_LIT, dO(5), sV(0, WZYX),
         D3DSIO_LIT, dO(6, 0x4), sV(1, 0x4E), D3DSIO_DST, dO(7), sV(1), sV(0, WZYX, neg), D3DSIO_MOV, pos, sV(0)},
        // Results of the libm instructions feeding others, and the address register from them.
        {D3DSIO_LOG, dT(0), sV(1), D3DSIO_EXPP, dT(1, 3), sT(0, 0xE4, neg), D3DSIO_MUL, dO(0), sT(1), sV(0),
         D3DSIO_LIT, dT(2), sV(0), D3DSIO_RCP, dT(3, 1), sT(2, ZZZZ), D3DSIO_MOV, a0, sT(3, XXXX),
         D3DSIO_MOV, dO(1), sC(90) | rel, D3DSIO_FRC, dT(4), sV(0), D3DSIO_MOV, a0, sT(4, YYYY),
         D3DSIO_MAD, dO(2), sC(40, YYYY) | rel, sT(4), sC(95) | rel, D3DSIO_DST, pos, sT(0), sT(2)},
    };
    float c[96][4];
    // The values are quarters from -1.25 to 1.25, for example remainder 10 gives 2.5 - 1.25 =
    // 1.25, so the constants are exact in binary and mixed in sign.
    for (int i = 0; i < 96; ++i)
        for (int k = 0; k < 4; ++k) c[i][k] = (float)((i * 7 + k * 3) % 11) / 4.0f - 1.25f;
    // The packed input of one vertex, 52 bytes without padding. Member order and types must follow
    // the declaration above, because the reader goes by byte offset.
    struct In {
        float v0[4], v1[4], v2[3];
        D3DCOLOR colour;
        uint8_t bones[4];
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<In> in;
    // Ordinary vertices first. The x of v2 runs through 0 to 3 and serves as an address offset,
    // and the first bone number reaches 50, which the skinning program multiplies by three to 150,
    // well past c95.
    for (int i = 0; i < 11; ++i)
        in.push_back({{(float)i * 0.3f - 1.0f, 0.5f, -0.0f, 1}, {0.5f, (float)i - 5.0f, 0.0f, -2.0f}, {(float)(i % 4), 1.5f, -3},
                      0x80FF4000u + (DWORD)i * 0x01020304u,
                      {(uint8_t)(i * 5), (uint8_t)(i * 3 + 1), (uint8_t)(i * 11 % 30), 0}});
    // Single odd values among ordinary neighbours: if one vertex of a batch influenced another,
    // the other three of its group would differ from their run alone.
    in[2].v0[1] = nan;
    in[3].v1[0] = inf;
    in[8].v0[2] = -inf;
    in[6].v1[1] = 0.5f;  // max and min of equal values
    // Then every value the instructions treat apart in every component: zeros, one, the edges of
    // the floor's exact range and of the address register's, denormals, infinities, NaNs with payloads.
    auto bits = [](DWORD d) {
        // Copies the pattern so that denormals and NaN payloads can be written down exactly, which
        // a float literal cannot do.
        float f;
        std::memcpy(&f, &d, 4);
        return f;
    };
    // The pairs matter more than the single numbers. 8388607.5 lies just below 2^23, from where
    // floats have no fraction left, and -8388609 lies beyond it on the other side. 95.5 floors to
    // the last constant while 96 is the first index past it. 0.99999994 is the largest float below
    // 1.
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.75f, 3.99f, 127.99f, 200.0f, -200.0f,
                             bits(0x00000300u), bits(0x80400001u), std::numeric_limits<float>::min(), 1e30f, -1e30f,
                             inf, -inf, nan, bits(0xFFC12345u), bits(0x7F800001u), 8388607.5f, -8388609.0f,
                             1024.5f, -1025.5f, 95.5f, 96.0f, -0.25f, 0.99999994f};
    const int ns = (int)(sizeof(special) / sizeof(special[0]));
    // One vertex is added per special value, 28 in all, so the full list holds 39 vertices.
    for (int j = 0; j < ns; ++j) {
        // Picks from the table at a fixed distance from j, wrapping round. As j passes through the
        // whole table, every component built with it takes every special value once, while the
        // components of one vertex differ from each other.
        auto at = [&](int k) { return special[(j + k) % ns]; };
        in.push_back({{at(5), at(11), at(17), at(23)},
                      {at(3), at(8), at(13), at(0)},
                      {at(1), (float)(j % 5) - 1.0f, at(7)},
                      0x01020304u * (DWORD)j,
                      {(uint8_t)(j * 7), (uint8_t)(255 - j), (uint8_t)(j * 13 % 40), (uint8_t)j}});
    }
    for (int p = 0; p < (int)programs.size(); ++p) {
        D3D8ShaderProgram prog;
        ASSERT_TRUE(compile(false, programs[p], &prog)) << p;
        // 4 is one batch, 7 is a batch and three left over, 11 is two batches and three, and 39 is
        // nine and three. The leftovers run alone even with batching on, so the counts also check
        // the step from batch to remainder.
        for (UINT count : {4u, 7u, 11u, (UINT)in.size()}) {
            // One pointer and one stride for each of the 16 possible streams. Only entry 0 is set,
            // as the declaration names stream 0 alone.
            const uint8_t* data[16] = {reinterpret_cast<const uint8_t*>(in.data())};
            const UINT stride[16] = {sizeof(In)};
            std::vector<D3D8Vertex> one(count), four(count);
            // The switch is global. The reference run turns batching off first, and the second run
            // turns it back on, which also leaves the default in place for the tests that follow.
            D3D8Test::SetVertexBatches(false);
            D3D8_RunVertexShader(prog, d, c, data, stride, count, one.data());
            D3D8Test::SetVertexBatches(true);
            D3D8_RunVertexShader(prog, d, c, data, stride, count, four.data());
            // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, and
            // a NaN matches only a NaN with the same payload, where == would reject even identical
            // NaNs.
            EXPECT_EQ(std::memcmp(one.data(), four.data(), count * sizeof(D3D8Vertex)), 0) << "program " << p << ", " << count;
        }
    }
}

// Each program runs on the one pixel of pixelInputs and r0 is compared. Because r0 is clamped to
// 0..1 on the way out, a negative or large intermediate shows as 0 or 1 in the table.
TEST(PixelShader, InstructionsFollowTheirFormulas) {
    // c2 holds 3 and -3 to show the range limit: they become 1 and -1 when the constants are
    // prepared, and the output clamp turns the -1 into 0, so the row expects (1, 0, 0.2, 0.9).
    const float device[8][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, -1, 0.25f}, {3, -3, 0.2f, 0.9f}, {0, 0, 1, 0}};
    const DWORD v0 = sV(0), v1 = sV(1), r0a = sT(0, WWWW);
    const DWORD mov = D3DSIO_MOV, co = D3DSI_COISSUE;
    // The result scale is a signed 4-bit power of two at bit 24: 1 doubles, 2 multiplies by four,
    // and 0xF is -1, which halves. Saturation is a separate bit and can be combined with a scale.
    const DWORD x2 = 1u << 24, x4 = 2u << 24, d2 = 0xFu << 24, sat = D3DSPDM_SATURATE;
    // Some traces: lrp gives v0 * v1 + (1 - v0) * c0, in x 0.05 + 0.25 = 0.3. cnd takes its first
    // choice when r0.a is above 0.5, so 0.75 picks c1 and 0.4 picks v1. In the pair, alpha reads
    // r0.z before the colour half replaces it, hence 0.3 and not 1. texm3x2 dots t1 and t2 with
    // the first read: 0.5 * 1.2 = 0.6 and 0.2 + 0.3 = 0.5. For texm3x3spec, 2 * 0.65 / 1.0325 =
    // 1.25908 times the normal, less the eye ray, gives 0.75545 in x.
    const PsCase cases[] = {
        {"mov", {mov, dT(0), v0}, {0.5f, 0.25f, 1, 0.75f}},
        {"add holds the range", {D3DSIO_ADD, dT(0), v0, v1}, {0.6f, 0.45f, 1, 1}},
        {"sub", {D3DSIO_SUB, dT(0), v0, v1}, {0.4f, 0.05f, 0.7f, 0.35f}},
        {"mad", {D3DSIO_MAD, dT(0), v0, v1, sC(0)}, {0.55f, 0.55f, 0.8f, 0.8f}},
        {"lrp", {D3DSIO_LRP, dT(0), v0, v1, sC(0)}, {0.3f, 0.425f, 0.3f, 0.425f}},
        {"dp3 with _bx2", {D3DSIO_DP3, dT(0), sV(0, 0xE4, D3DSPSM_SIGN), sC(3)}, {1, 1, 1, 1}},
        {"cnd picks on r0.a", {mov, dT(0), v0, D3DSIO_CND, dT(0), r0a, sC(1), v1}, {1, 0, 0, 0.25f}},
        {"cnd other side", {mov, dT(0), v1, D3DSIO_CND, dT(0), r0a, sC(1), v1}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"constants are held to the range", {mov, dT(0), sC(2)}, {1, 0, 0.2f, 0.9f}},
        {"_x2", {D3DSIO_MUL, dT(0) | x2, v0, sC(0)}, {0.5f, 0.25f, 1, 0.75f}},
        {"_x4", {D3DSIO_MUL, dT(0) | x4, v0, sC(0)}, {1, 0.5f, 1, 1}},
        {"_d2", {mov, dT(0) | d2, v0}, {0.25f, 0.125f, 0.5f, 0.375f}},
        {"_sat then negate", {mov, dT(1) | sat, sV(0, 0xE4, D3DSPSM_NEG), mov, dT(0), sT(1, 0xE4, D3DSPSM_COMP)},
         {1, 1, 1, 1}},
        {"_bias", {mov, dT(0), sV(0, 0xE4, D3DSPSM_BIAS)}, {0, 0, 0.5f, 0.25f}},
        {"negated _bias", {mov, dT(0), sV(1, 0xE4, D3DSPSM_BIASNEG)}, {0.4f, 0.3f, 0.2f, 0.1f}},
        {"negated _bx2", {mov, dT(0), sV(1, 0xE4, D3DSPSM_SIGNNEG)}, {0.8f, 0.6f, 0.4f, 0.2f}},
        {"complement", {mov, dT(0), sV(0, 0xE4, D3DSPSM_COMP)}, {0.5f, 0.75f, 0, 0.25f}},
        {"alpha replicate", {mov, dT(0), sV(1, WWWW)}, {0.4f, 0.4f, 0.4f, 0.4f}},
        {"the pair reads before it writes",
         {mov, dT(0), v1, mov, dT(0, 7), v0, mov | co, dT(0, 8), sT(0, ZZZZ)},
         {0.5f, 0.25f, 1, 0.3f}},
        {"tex", {D3DSIO_TEX, dTex(0), mov, dT(0), sTex(0)}, {0.2f, 0.4f, 0.6f, 0.25f}},
        {"texcoord clamps", {D3DSIO_TEXCOORD, dTex(3), mov, dT(0), sTex(3)}, {0, 1, 0.25f, 1}},
        {"texbem", {D3DSIO_TEX, dTex(0), D3DSIO_TEXBEM, dTex(1), sTex(0), mov, dT(0), sTex(1)}, {0.8f, 1, 0, 0.5f}},
        {"texbeml", {D3DSIO_TEX, dTex(0), D3DSIO_TEXBEML, dTex(1), sTex(0), mov, dT(0), sTex(1)},
         {0.32f, 0.56f, 0, 0.5f}},
        {"texreg2ar", {D3DSIO_TEX, dTex(0), D3DSIO_TEXREG2AR, dTex(1), sTex(0), mov, dT(0), sTex(1)},
         {0.25f, 0.2f, 0, 0.5f}},
        {"texreg2gb", {D3DSIO_TEX, dTex(0), D3DSIO_TEXREG2GB, dTex(1), sTex(0), mov, dT(0), sTex(1)},
         {0.4f, 0.6f, 0, 0.5f}},
        {"texm3x2", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2PAD, dTex(1), sTex(0), D3DSIO_TEXM3x2TEX, dTex(2), sTex(0),
                     mov, dT(0), sTex(2)},
         {0.6f, 0.5f, 0, 0.75f}},
        {"texm3x2 with _bx2 rows", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2PAD, dTex(1), sTex(0, 0xE4, D3DSPSM_SIGN),
                                    D3DSIO_TEXM3x2TEX, dTex(2), sTex(0, 0xE4, D3DSPSM_SIGN), mov, dT(0), sTex(2)},
         {0, 0, 0, 0.75f}},
        {"texm3x3", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2), sTex(0),
                     D3DSIO_TEXM3x3TEX, dTex(3), sTex(0), mov, dT(0), sTex(3)},
         {0.6f, 0.5f, 0.65f, 1}},
        // Normal (0.6, 0.5, 0.65) reflects the eye ray (0, 0, 1).
        {"texm3x3spec", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2),
                         sTex(0), D3DSIO_TEXM3x3SPEC, dTex(3), sTex(0), sC(3), mov, dT(0), sTex(3)},
         {0.7554479f, 0.6295400f, 0, 1}},
        // Eye ray from the w components: (1, 0, 0.5).
        {"texm3x3vspec", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2),
                          sTex(0), D3DSIO_TEXM3x3VSPEC, dTex(3), sTex(0), mov, dT(0), sTex(3)},
         {0.0750605f, 0.8958838f, 0.6646489f, 1}},
    };
    float consts[8][4];
    for (const PsCase& tc : cases) {
        D3D8ShaderProgram p;
        ASSERT_TRUE(compile(true, tc.body, &p)) << tc.name;
        // Must follow compile, since the program's own def values are merged over the device's
        // constants, and must come before the run, which reads only the prepared array.
        D3D8_PixelConstants(p, device, consts);
        D3D8PixelIn in = pixelInputs(consts);
        // Keeps the log from growing over the whole table; this test does not look at its entries.
        gSamples.clear();
        float out[4];
        ASSERT_TRUE(D3D8_RunPixelProgram(p, in, out)) << tc.name;
        expectNear4(out, tc.want, tc.name);
    }
}

// Checks which stage is read, in which order and with what kind of coordinates, rather than the
// colour. A chain of three reads is used in which the second and third depend on the one before.
TEST(PixelShader, TexturesAreReadWhereTheInstructionsSay) {
    const float device[8][4] = {};
    float consts[8][4];
    D3D8ShaderProgram p;
    ASSERT_TRUE(compile(true,
                        {D3DSIO_TEX, dTex(0), D3DSIO_TEXBEM, dTex(1), sTex(0), D3DSIO_TEXREG2AR, dTex(2), sTex(1),
                         D3DSIO_MOV, dT(0), sTex(2)},
                        &p));
    D3D8_PixelConstants(p, device, consts);
    D3D8PixelIn in = pixelInputs(consts);
    gSamples.clear();
    float out[4];
    ASSERT_TRUE(D3D8_RunPixelProgram(p, in, out));
    // Stops here if the count is off, because the checks below index the first three entries.
    ASSERT_EQ(gSamples.size(), 3u);
    EXPECT_EQ(gSamples[0].stage, 0);
    EXPECT_TRUE(gSamples[0].direct);  // straight from the coordinates: level from their slope
    // texbem starts from its own coordinates but shifts them by a texel, so the read counts as
    // dependent and must not take its mip level from the slope of the coordinates.
    EXPECT_EQ(gSamples[1].stage, 1);
    EXPECT_FALSE(gSamples[1].direct);
    EXPECT_EQ(gSamples[2].stage, 2);
    // The echo gives alpha 0.25 * (1 + 1) = 0.5 for stage 1, and texreg2ar uses that alpha as its
    // u.
    EXPECT_NEAR(gSamples[2].coord[0], 0.5f, 1e-6f);  // alpha of stage 1's read
    // Bits 0 and 1 are set, for tex and for texbem, which both use their own coordinate set. Bit 2
    // stays clear although stage 2 is sampled.
    EXPECT_EQ(p.texturesRead, 0x3u);   // texreg2ar reads no coordinates of its own
}

// Coordinate set 1 is (0.5, 0.5, 0.5, 1), so the untouched pixel survives. Then x, y and z are
// made slightly negative one at a time, and any one of them alone must discard the pixel.
TEST(PixelShader, TexkillDiscardsOnANegativeCoordinate) {
    const float device[8][4] = {};
    float consts[8][4];
    D3D8ShaderProgram p;
    ASSERT_TRUE(compile(true, {D3DSIO_TEXKILL, dTex(1), D3DSIO_MOV, dT(0), sV(0)}, &p));
    D3D8_PixelConstants(p, device, consts);
    D3D8PixelIn in = pixelInputs(consts);
    float out[4];
    EXPECT_TRUE(D3D8_RunPixelProgram(p, in, out));
    for (int k = 0; k < 3; ++k) {
        // A fresh copy per component, so a coordinate made negative in one pass does not cause the
        // discard in the next.
        D3D8PixelIn neg = in;
        neg.tex[1][k] = -0.001f;
        EXPECT_FALSE(D3D8_RunPixelProgram(p, neg, out)) << k;
    }
    D3D8PixelIn q = in;
    q.tex[1][3] = -1.0f;  // the fourth coordinate does not count
    EXPECT_TRUE(D3D8_RunPixelProgram(p, q, out));
}

// ---- what the checker refuses -------------------------------------------------------------------
TEST(ShaderChecker, RefusesMalformedPrograms) {
    const DWORD rel = D3DVS_ADDRMODE_RELATIVE, a0 = D3D8Sh_Dst(D3DSPR_ADDR, 0, 1);
    // The body goes without version and end token, which compile adds, so the refusal has to come
    // from the body and not from the header.
    struct Case {
        const char* name;
        bool pixel;
        std::vector<DWORD> body;
    };
    // The rows sit next to a limit or rule where they can. m4x4 from c93 needs c93 to c96, one
    // more than exists. Four texture and eight arithmetic instructions are the most allowed, so
    // the rows have five and nine. texm3x3tex wants two pads in front and gets one. The over-long
    // comment claims 0x7FFF tokens in a stream of three. A temporary or a0 must be written before
    // it is read, which spares the interpreters from defining what an unset register holds.
    const Case cases[] = {
        {"unknown opcode", false, {30, dO(0), sV(0)}},
        {"pixel opcode in a vertex program", false, {D3DSIO_TEX, dO(0)}},
        {"vertex opcode in a pixel program", true, {D3DSIO_DP4, dT(0), sV(0), sV(1)}},
        {"writes an input", false, {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_INPUT, 0), sV(1)}},
        {"reads an output", false, {D3DSIO_MOV, dO(0), D3D8Sh_Src(D3DSPR_TEXCRDOUT, 0)}},
        {"temporary read before written", false, {D3DSIO_MOV, dO(0), sT(2)}},
        {"temporary past r11", false, {D3DSIO_MOV, dT(12), sV(0)}},
        {"input past v15", false, {D3DSIO_MOV, dO(0), sV(16)}},
        {"constant past c95", false, {D3DSIO_MOV, dO(0), sC(96)}},
        {"matrix rows past c95", false, {D3DSIO_M4x4, dO(0), sV(0), sC(93)}},
        {"texture output past oT7", false, {D3DSIO_MOV, dO(8), sV(0)}},
        {"relative before a0 is set", false, {D3DSIO_MOV, dO(0), sC(0) | rel}},
        {"relative on an input", false, {D3DSIO_MOV, a0, sV(0), D3DSIO_MOV, dO(0), sV(0) | rel}},
        {"a0 from something but mov", false, {D3DSIO_ADD, a0, sV(0), sV(1)}},
        {"empty write mask", false, {D3DSIO_MOV, dO(0, 0), sV(0)}},
        {"saturate in a vertex program", false, {D3DSIO_MOV, dO(0) | D3DSPDM_SATURATE, sV(0)}},
        {"pixel modifier in a vertex program", false, {D3DSIO_MOV, dO(0), sV(0, 0xE4, D3DSPSM_COMP)}},
        {"parameter without its top bit", false, {D3DSIO_MOV, dO(0) & 0x7FFFFFFF, sV(0)}},
        {"instruction with its top bit", false, {D3DSIO_MOV | 0x80000000u, dO(0), sV(0)}},
        {"co-issue in a vertex program", false, {D3DSIO_MOV | D3DSI_COISSUE, dO(0), sV(0)}},
        {"comment longer than the stream", false, {0x7FFFFFFE}},
        {"def past c95", false, {D3DSIO_DEF, D3D8Sh_Dst(D3DSPR_CONST, 96), F(0), F(0), F(0), F(0)}},
        {"def of a NaN", true, {D3DSIO_DEF, D3D8Sh_Dst(D3DSPR_CONST, 0), 0x7FC00000u, F(0), F(0), F(0)}},
        {"texture instruction after arithmetic", true, {D3DSIO_MOV, dT(0), sV(0), D3DSIO_TEX, dTex(0)}},
        {"texture register never filled", true, {D3DSIO_MOV, dT(0), sTex(1)}},
        {"r1 read before written", true, {D3DSIO_MOV, dT(0), sT(1)}},
        {"stage sampled twice", true, {D3DSIO_TEX, dTex(0), D3DSIO_TEXCOORD, dTex(0)}},
        {"stages out of order", true, {D3DSIO_TEX, dTex(1), D3DSIO_TEX, dTex(0)}},
        {"texbem from a later stage", true, {D3DSIO_TEXBEM, dTex(1), sTex(2)}},
        {"texm3x2tex without its pad", true, {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2TEX, dTex(1), sTex(0)}},
        {"texm3x3 pad run cut short", true,
         {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3TEX, dTex(2), sTex(0)}},
        {"pad left open", true, {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2PAD, dTex(1), sTex(0)}},
        {"texm3x3spec eye from a texture", true,
         {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2), sTex(0),
          D3DSIO_TEXM3x3SPEC, dTex(3), sTex(0), sTex(0)}},
        {"five texture instructions", true,
         {D3DSIO_TEX, dTex(0), D3DSIO_TEX, dTex(1), D3DSIO_TEX, dTex(2), D3DSIO_TEX, dTex(3), D3DSIO_TEXKILL, dTex(0)}},
        {"nine arithmetic instructions", true,
         {D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0),
          D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0), D3DSIO_MOV, dT(0), sV(0),
          D3DSIO_MOV, dT(0), sV(0)}},
        {"pair with overlapping masks", true,
         {D3DSIO_MOV, dT(0, 7), sV(0), D3DSIO_MOV | D3DSI_COISSUE, dT(0, 0xF), sV(1)}},
        {"pair opening the program", true, {D3DSIO_MOV | D3DSI_COISSUE, dT(0, 8), sV(1)}},
        {"source modifier _x2 of a later version", true, {D3DSIO_MOV, dT(0), sV(0, 0xE4, 7)}},
        {"result scale _x8", true, {D3DSIO_MOV, dT(0) | (3u << 24), sV(0)}},
        {"writes a constant", true, {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_CONST, 0), sV(0)}},
        {"color input past v1", true, {D3DSIO_MOV, dT(0), sV(2)}},
        {"relative address in a pixel program", true, {D3DSIO_MOV, dT(0), sC(0) | rel}},
        {"instruction cut by the end", false, {D3DSIO_MAD, dO(0), sV(0)}},
    };
    // EXPECT rather than ASSERT: one wrongly accepted body does not hide the result of the rows
    // after it.
    for (const Case& c : cases) {
        D3D8ShaderProgram p;
        EXPECT_FALSE(compile(c.pixel, c.body, &p)) << c.name;
    }
    // The header: the type's prefix and only versions 1.0 and 1.1, as far as the card claims.
    D3D8ShaderProgram p;
    const DWORD end = D3DSHADER_END_TOKEN;
    // `claimed` is the highest version the device says it supports, passed as maxVersion, and `ok`
    // is the expected answer. Version 1.0 passes under a claim of 1.1, but not the other way
    // round, and versions 2.0 and ps.1.4 are refused even when claimed.
    struct Head {
        DWORD version;
        bool pixel;
        DWORD claimed;
        bool ok;
    } heads[] = {
        {D3DVS_VERSION(1, 1), false, D3DVS_VERSION(1, 1), true},
        {D3DVS_VERSION(1, 0), false, D3DVS_VERSION(1, 1), true},
        {D3DVS_VERSION(1, 1), false, D3DVS_VERSION(1, 0), false},
        {D3DVS_VERSION(2, 0), false, D3DVS_VERSION(2, 0), false},
        {D3DPS_VERSION(1, 1), false, D3DVS_VERSION(1, 1), false},
        {D3DPS_VERSION(1, 4), true, D3DPS_VERSION(1, 4), false},
        {D3DPS_VERSION(1, 1), true, 0, false},
    };
    for (const Head& h : heads) {
        // A header followed at once by the end token. An empty program is accepted, so the outcome
        // depends on the version and the claim alone.
        DWORD t[] = {h.version, end};
        EXPECT_EQ(D3D8_CompileShader(t, 2, h.pixel, h.claimed, &p, nullptr), h.ok) << std::hex << h.version;
    }
    // No end token within reach.
    DWORD open[] = {D3DVS_VERSION(1, 1), D3DSIO_MOV, dO(0), sV(0)};
    // The instruction itself is complete, but the limit of 4 is reached where the next token
    // should be, and the checker has to stop there instead of looking further for an end.
    EXPECT_FALSE(D3D8_CompileShader(open, 4, false, D3DVS_VERSION(1, 1), &p, nullptr));
}

// One declaration with every kind of token the reader takes, checked field by field, then a list
// of broken ones of which only the return value matters.
TEST(ShaderChecker, ReadsDeclarations) {
    D3D8VsDecl d;
    std::vector<DWORD> copy;
    const DWORD good[] = {D3DVSD_STREAM(0),
                          D3DVSD_REG(0, D3DVSDT_FLOAT3),
                          D3DVSD_SKIP(1),
                          D3DVSD_REG(3, D3DVSDT_D3DCOLOR),
                          D3DVSD_STREAM(2),
                          D3DVSD_REG(5, D3DVSDT_SHORT2),
                          (D3DVSD_TOKEN_CONSTMEM << 29) | (1u << 25) | 10,
                          F(1), F(2), 0xFFFFFFFFu, F(4),  // a data word that looks like the end
                          (D3DVSD_TOKEN_EXT << 29) | (1u << 24),
                          0xABCDEF01u,
                          D3DVSD_END()};
    ASSERT_TRUE(D3D8_ReadDeclaration(good, 64, &d, &copy));
    // The limit given is just a ceiling. The reader stops at the end token and copies it too, 14
    // tokens here, including the constant's data word that looks like an end and the word skipped
    // by the extension token.
    EXPECT_EQ(copy.size(), sizeof(good) / 4);
    // Streams 0 and 2 are used, so bits 0 and 2 are set: 1 + 4 = 5.
    EXPECT_EQ(d.layout.streams, 0x5u);
    // Three floats are 12 bytes, the skipped DWORD adds 4 and the colour another 4, which makes
    // 20. Register 3 therefore starts at offset 16, after the gap.
    EXPECT_EQ(d.layout.streamSize[0], 20u);
    EXPECT_EQ(d.layout.streamSize[2], 4u);
    EXPECT_EQ(d.inputs[3].offset, 16u);
    EXPECT_EQ(d.inputs[5].stream, 2);
    // Register 1 is not declared, and -1 marks it as not loaded.
    EXPECT_EQ(d.inputs[1].stream, -1);
    ASSERT_EQ(d.constants.size(), 1u);
    EXPECT_EQ(d.constants[0].first, 10u);
    EXPECT_EQ(d.constants[0].second[1], 2.0f);

    // Here each limit is the exact length of its vector, so the rows without data or without an
    // end token must be caught by the limit. Two constant registers loaded from c95 would need
    // c96, the same kind of edge as in the program checks.
    const std::vector<std::vector<DWORD>> bad = {
        {D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()},                                            // no stream
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT2), D3DVSD_END()},  // twice
        {D3DVSD_STREAM(0), D3DVSD_REG(0, 8), D3DVSD_END()},                                       // type
        {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT1), D3DVSD_END()},                         // register
        {D3DVSD_STREAM(0), D3DVSD_STREAM(0), D3DVSD_END()},                                       // stream twice
        {D3DVSD_STREAM(0) | 0x10000000u, D3DVSD_END()},                                           // tessellator
        {D3DVSD_TOKEN_TESSELLATOR << 29, D3DVSD_END()},
        {(D3DVSD_TOKEN_CONSTMEM << 29) | (2u << 25) | 95, F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0),
         D3DVSD_END()},                                                                           // past c95
        {(D3DVSD_TOKEN_CONSTMEM << 29) | (15u << 25), D3DVSD_END()},                             // data missing
        {6u << 29, D3DVSD_END()},
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4)},                                        // no end
    };
    // d and copy are reused from row to row and are not inspected, so whatever a refused
    // declaration leaves in them has no effect here.
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(D3D8_ReadDeclaration(bad[i].data(), bad[i].size(), &d, &copy)) << i;
}

// ---- through the device -------------------------------------------------------------------------
class ShaderDevice : public DeviceTest {
protected:
    // Opens a device of the given size with a 32-bit target and switches off culling and lighting,
    // so triangles of either winding are drawn and vertex colours arrive unlit.
    void Create(UINT w, UINT h) {
        CreateDevice(w, h, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        // A fatal failure inside CreateDevice returns only from that helper, so without this check
        // the next lines could use a device that was not created.
        if (HasFatalFailure()) return;
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    // The colour is the background the tests compare with. Pixels() drops the top byte, so it
    // reads back as 0x203040. Depth 1 lets nearer geometry pass.
    void Clear() { ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0), D3D_OK); }
    // Reads the render target row by row into a tightly packed array of width * height values, so
    // pixel (x, y) is at y * width + x. It assumes 4 bytes a pixel, which holds for the format
    // chosen in Create.
    std::vector<uint32_t> Pixels() const {
        IDirect3DSurface8* rt = dev->State().renderTarget;
        std::vector<uint32_t> out;
        for (UINT y = 0; y < rt->Height(); ++y)
            for (UINT x = 0; x < rt->Width(); ++x) {
                uint32_t v;
                // Rows are a pitch apart, which may be more than width * 4 bytes, so the address
                // must be worked out from Pitch().
                std::memcpy(&v, rt->Bits() + y * rt->Pitch() + x * 4, 4);
                // The target is X8R8G8B8, whose top byte carries no colour; leaving it in could
                // make equal pictures compare as different.
                out.push_back(v & 0xFFFFFF);
            }
        return out;
    }
};

// Vertices of the skinned grid: position, four weights, four bone numbers, colour.
struct SkinVertex {
    // 12 + 16 + 4 + 4 = 36 bytes without padding. The declarations used with it list the same
    // types in the same order, so a new or moved member means changing them as well.
    float x, y, z;
    float w[4];
    uint8_t bones[4];
    D3DCOLOR colour;
};
// Matches D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats and then the colour, 16 bytes.
struct PlainVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Skins one grid twice, once here with plain floats and drawn through the fixed pipeline, once by
// a vertex program with relative addressing. The images must agree exactly, so the CPU code
// repeats the order of the program's multiplications and additions instead of a merely equivalent
// formula.
TEST_F(ShaderDevice, SkinnedGridMatchesTheSameGridBlendedOnTheCpu) {
    Create(64, 64);
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                          D3DVSD_REG(2, D3DVSDT_UBYTE4), D3DVSD_REG(3, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    // c0.x = 4 registers a bone; bones from c8; the view-projection in c4-c7.
    const DWORD a0 = D3D8Sh_Dst(D3DSPR_ADDR, 0, 1), rel = D3DVS_ADDRMODE_RELATIVE;
    // Turns the bone numbers into register offsets once for all four bones: bone 2 times c0.x = 4
    // gives 8, and c8 + 8 = c16 is the first row of that bone's matrix.
    std::vector<DWORD> body = {D3DSIO_MUL, dT(1), sV(2), sC(0, XXXX)};
    const DWORD pick[4] = {XXXX, YYYY, ZZZZ, WWWW};
    // Appends the steps for each bone: load a0 from its offset, transform the position by its
    // matrix into r2, then add r2 times its weight to r3.
    for (int b = 0; b < 4; ++b) {
        std::vector<DWORD> step = {D3DSIO_MOV, a0, sT(1, pick[b]), D3DSIO_M4x4, dT(2), sV(0), sC(8) | rel};
        body.insert(body.end(), step.begin(), step.end());
        // The first bone uses mul because r3 has not been written yet; a mad that read it would be
        // refused by the checker.
        if (b == 0) {
            std::vector<DWORD> s2 = {D3DSIO_MUL, dT(3), sT(2), sV(1, pick[b])};
            body.insert(body.end(), s2.begin(), s2.end());
        } else {
            std::vector<DWORD> s2 = {D3DSIO_MAD, dT(3), sT(2), sV(1, pick[b]), sT(3)};
            body.insert(body.end(), s2.begin(), s2.end());
        }
    }
    // The blended position goes through the view-projection rows in c4 to c7, and the vertex
    // colour is passed on unchanged.
    std::vector<DWORD> tail = {D3DSIO_M4x4, D3D8Sh_Dst(D3DSPR_RASTOUT, D3DSRO_POSITION), sT(3), sC(4),
                               D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ATTROUT, 0), sV(3)};
    body.insert(body.end(), tail.begin(), tail.end());
    std::vector<DWORD> fn = withEnds(D3DVS_VERSION(1, 1), body);
    DWORD vs = 0;
    ASSERT_EQ(dev->CreateVertexShader(decl, fn.data(), &vs, D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);

    // Constant registers hold matrix rows: out.i = dot(in, row i).
    float c[40][4] = {};
    // The number of registers a bone takes. It has to agree with the spacing of the matrices
    // copied below, 8 + 4 * b.
    c[0][0] = 4;
    const float vp[4][4] = {{0.75f, 0, 0, 0}, {0, 0.75f, 0, 0}, {0, 0, 0.5f, 0.25f}, {0, 0, 0, 1}};
    std::memcpy(c[4], vp, sizeof(vp));
    const float bones[4][3][4] = {  // rows 0-2; row 3 is (0, 0, 0, 1)
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{0.875f, -0.25f, 0, 0.125f}, {0.25f, 0.875f, 0, -0.0625f}, {0, 0, 1, 0.25f}},
        {{1.125f, 0, 0, -0.25f}, {0, 0.75f, 0, 0.1875f}, {0, 0, 1, 0}},
        {{0.5f, 0.5f, 0, 0}, {-0.5f, 1, 0, 0.25f}, {0, 0, 0.5f, 0.5f}},
    };
    // Each bone gets its three stored rows, and the fourth row becomes (0, 0, 0, 1) by setting w
    // alone, since the array started at zero.
    for (int b = 0; b < 4; ++b) {
        std::memcpy(c[8 + 4 * b], bones[b], sizeof(bones[b]));
        c[8 + 4 * b + 3][3] = 1;
    }
    ASSERT_EQ(dev->SetVertexShaderConstant(0, c, 40), D3D_OK);

    // A grid big enough that vertex work is shared between threads when there are several.
    const int n = 48;
    std::vector<SkinVertex> sv;
    std::vector<PlainVertex> pv;
    // Every weight is a multiple of 1/8, so each set adds up to exactly 1 in floating point.
    // Weights such as 0.1 would leave w slightly off 1 and break the exact comparison.
    const float weights[4][4] = {{1, 0, 0, 0}, {0.5f, 0.25f, 0.125f, 0.125f}, {0, 0.75f, 0, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f}};
    // The sum runs from x to w. Floating-point addition depends on its order, so another order
    // could change the last bit and with it a pixel.
    auto dot4 = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            SkinVertex v{};
            v.x = -1.0f + 2.0f * (float)i / (float)(n - 1);
            v.y = -1.0f + 2.0f * (float)j / (float)(n - 1);
            v.z = 0.5f * (float)((i + j) % 3) / 2.0f;
            // Weight set and first bone change in blocks of 5 columns and 7 rows, so neighbouring
            // vertices inside one batch can use different matrices.
            int k = (i / 5 + j / 7) % 4;
            std::memcpy(v.w, weights[k], 16);
            for (int b = 0; b < 4; ++b) v.bones[b] = (uint8_t)((k + b) % 4);
            // i * 5 and j * 5 reach at most 235, so both fit their byte, and the product is cut to
            // its low byte.
            v.colour = 0xFF000000u | (uint32_t)(i * 5) << 16 | (uint32_t)(j * 5) << 8 | (uint32_t)((i * j) & 0xFF);
            sv.push_back(v);
            // The same blend, in the same order, on the CPU.
            const float p[4] = {v.x, v.y, v.z, 1};
            float acc[4];
            for (int b = 0; b < 4; ++b) {
                const float(*m)[4] = bones[v.bones[b]];
                float row3[4] = {0, 0, 0, 1};
                float r[4] = {dot4(p, m[0]), dot4(p, m[1]), dot4(p, m[2]), dot4(p, row3)};
                // Mirrors the program: the first bone is a plain product, like mul, and the others
                // are product plus sum, like mad. Starting from a zero sum would be a different
                // sequence of operations.
                for (int e = 0; e < 4; ++e) acc[e] = b == 0 ? r[e] * v.w[b] : r[e] * v.w[b] + acc[e];
            }
            float clip[4];
            for (int e = 0; e < 4; ++e) clip[e] = dot4(acc, vp[e]);
            // PlainVertex has no w, so the fixed pipeline assumes 1 there. The comparison only
            // makes sense if the program's output w is exactly 1 as well.
            ASSERT_EQ(clip[3], 1.0f);  // the weights sum to one exactly
            pv.push_back({clip[0], clip[1], clip[2], v.colour});
        }
    std::vector<uint16_t> idx;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // a and b are neighbours in a row, d and e the ones in the next row. The two triangles
            // a, b, d and b, e, d share the edge b-d and have the same winding. The highest index,
            // 2303, fits 16 bits.
            uint16_t a = (uint16_t)(j * n + i), b = (uint16_t)(a + 1), d = (uint16_t)(a + n), e = (uint16_t)(d + 1);
            idx.insert(idx.end(), {a, b, d, b, e, d});
        }
    const UINT tris = (UINT)idx.size() / 3, verts = (UINT)sv.size();

    Clear();
    // The positions are already in clip space with w = 1, and the test sets no transform, so this
    // draw passes them through unchanged.
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, verts, tris, idx.data(), D3DFMT_INDEX16, pv.data(),
                                          sizeof(PlainVertex)),
              D3D_OK);
    std::vector<uint32_t> cpu = Pixels();
    int covered = 0;
    for (uint32_t p : cpu) covered += p != 0x203040;
    // Guards against a hollow success: two pictures with nothing but background would also be
    // equal. At least 1366 of the 4096 pixels must be covered.
    EXPECT_GT(covered, 64 * 64 / 3);

    // Runs the same draw on one and on three threads; how the work is divided must not show in any
    // pixel.
    for (int threads : {1, 3}) {
        D3D8Test::SetRasterThreads(threads);
        Clear();
        ASSERT_EQ(dev->SetVertexShader(vs), D3D_OK);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, verts, tris, idx.data(), D3DFMT_INDEX16,
                                              sv.data(), sizeof(SkinVertex)),
                  D3D_OK);
        std::vector<uint32_t> gpu = Pixels();
        int differ = 0;
        // Counts the differing pixels, so a failure shows whether a few edge pixels or the whole
        // picture is off.
        for (size_t i = 0; i < gpu.size(); ++i) differ += gpu[i] != cpu[i];
        EXPECT_EQ(differ, 0) << threads << " threads";
    }
}

// Draws a textured quad with the default stage, which multiplies texture and diffuse, and then
// with a two-instruction program that does the same; the results must be identical. The same quad
// then checks texkill inside a real draw.
TEST_F(ShaderDevice, PixelProgramMatchesTheStageItStandsFor) {
    Create(32, 32);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>((uint8_t*)lr.pBits + y * lr.Pitch)[x] =
                0xFF000000u | (uint32_t)(x * 32) << 16 | (uint32_t)(y * 32) << 8 | (uint32_t)((x ^ y) * 30);
    ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    // Follows XYZRHW, DIFFUSE and TEX1. Pixel centres lie at whole coordinates, so corners at -0.5
    // and 31.5 cover exactly the 32 x 32 pixels, and u runs from 0 to 1 across them.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    } q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF8040, 0, 0},
              {31.5f, -0.5f, 0.5f, 1, 0xFF40FF80, 1, 0},
              {-0.5f, 31.5f, 0.5f, 1, 0xFF8040FF, 0, 1},
              {31.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);

    Clear();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);  // stage 0 modulates
    // The reference image has to be taken before the stage is disabled below.
    std::vector<uint32_t> stage = Pixels();

    std::vector<DWORD> fn = withEnds(D3DPS_VERSION(1, 1), {D3DSIO_TEX, dTex(0), D3DSIO_MUL, dT(0), sTex(0), sV(0)});
    DWORD ps = 0;
    ASSERT_EQ(dev->CreatePixelShader(fn.data(), &ps), D3D_OK);
    ASSERT_EQ(dev->SetPixelShader(ps), D3D_OK);
    // The stage states no longer matter.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Stage 0 is disabled by now, so if the draw still used the stage states, the texture would
    // drop out and the comparison would fail.
    Clear();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    EXPECT_EQ(Pixels(), stage);

    // texkill drops the pixels whose coordinate goes negative, and only those.
    std::vector<DWORD> kill = withEnds(D3DPS_VERSION(1, 1), {D3DSIO_TEXKILL, dTex(0), D3DSIO_MOV, dT(0), sV(0)});
    DWORD psKill = 0;
    ASSERT_EQ(dev->CreatePixelShader(kill.data(), &psKill), D3D_OK);
    ASSERT_EQ(dev->SetPixelShader(psKill), D3D_OK);
    // u now runs from -0.5 to 0.5, so it is negative over the left half of the quad and the
    // discard border falls in the middle of the target.
    for (V& v : q) v.u -= 0.5f;
    Clear();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    std::vector<uint32_t> k = Pixels();
    // Column 3 has u = 3.5 / 32 - 0.5, about -0.39, and must keep the background. Column 28 has
    // about 0.39 and must be drawn.
    EXPECT_EQ(k[5 * 32 + 3], 0x203040u);
    EXPECT_NE(k[5 * 32 + 28], 0x203040u);
    EXPECT_EQ(tex->Release(), 0u);
}

// A vertex of the program draws: position, both colours and four coordinate sets of four.
struct ProgramVertex {
    // 16 + 8 + 64 = 88 bytes. The order is the one the vertex format below prescribes, with four
    // floats in each coordinate set so that w reaches the programs that use it.
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float t[4][4];
};
// The size flags are needed because a coordinate set has two floats by default; without them the
// reader would expect a shorter vertex than ProgramVertex.
constexpr DWORD kProgramFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE4(0) |
                              D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2) | D3DFVF_TEXCOORDSIZE4(3);

// 150 triangles near and far, small and large, reaching past the W x H screen; coordinates on both
// sides of 0.
std::vector<ProgramVertex> programTriangles(UINT W, UINT H) {
    // A fixed starting value and a generator of its own give the same triangles on each run and
    // platform, so the images of separate runs can be compared and a failure comes back.
    uint32_t seed = 7;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the upper 24 bits, which a float holds exactly, and divides by 2^24, giving a
        // fraction from 0 to just below 1.
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    std::vector<ProgramVertex> tris;
    for (int n = 0; n < 150; ++n) {
        // The centre may lie up to 10 pixels outside the screen and a corner up to `size` further
        // out, so clipping at the borders is exercised together with tiny triangles.
        const float cx = rnd(-10, (float)W + 10), cy = rnd(-10, (float)H + 10), size = rnd(3, 50);
        for (int k = 0; k < 3; ++k) {
            ProgramVertex v{};
            v.x = cx + rnd(-size, size);
            v.y = cy + rnd(-size, size);
            v.z = rnd(0, 1);
            // rhw differs from corner to corner, so the coordinates have to be interpolated with
            // perspective and not linearly across the screen.
            v.rhw = rnd(0.2f, 2.0f);
            seed = seed * 1664525u + 1013904223u;
            v.diffuse = seed;
            seed = seed * 1664525u + 1013904223u;
            // The alpha of the specular colour is random too. It serves as the fog factor of
            // transformed vertices, so the fogged rows get a different amount at each corner.
            v.specular = seed;
            for (auto& set : v.t)
                for (float& c : set) c = rnd(-1.5f, 2.5f);
            tris.push_back(v);
        }
    }
    return tris;
}

// A 16 x 16 texture of `levels` mip levels (0: all), a pattern of its own on each.
IDirect3DTexture8* programTexture(IDirect3DDevice8* dev, UINT levels) {
    // The caller owns the returned reference and has to release it after taking the texture off
    // the stages.
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(16, 16, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    // The count is asked back because 0 requests the full chain, which for 16 x 16 means the five
    // levels 16, 8, 4, 2 and 1. The pattern depends on the level, so reading a wrong level changes
    // the picture.
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DLOCKED_RECT lr;
        t->LockRect(l, &lr, nullptr, 0);
        for (UINT y = 0; y < (16u >> l); ++y)
            for (UINT x = 0; x < (16u >> l); ++x)
                ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = (x * 2654435761u) ^ (y * 40503u) ^ (l * 0x30507090u);
        t->UnlockRect(l);
    }
    return t;
}

// This and the two helpers below only switch states on. The test that draws the rows switches them
// off after each run, so a new state added here needs its reset there.
void fogged(IDirect3DDevice8* d) { d->SetRenderState(D3DRS_FOGENABLE, TRUE); }
void blended(IDirect3DDevice8* d) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}
void tested(IDirect3DDevice8* d) {
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // A pixel passes with alpha above 0x60, which is 96 of 255, so the random alphas give both
    // outcomes within one triangle.
    d->SetRenderState(D3DRS_ALPHAREF, 0x60);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
}

// A program's body and the states it is drawn in, on top of those of the test's textures.
struct ProgramRow {
    const char* name;
    std::vector<DWORD> body;
    // Called after the common states are set and before drawing, so it can override them; it runs
    // again for each of the three images.
    std::function<void(IDirect3DDevice8*)> set;
};

// The programs the quads run against the interpreter; `mipped` is the texture stage 3 takes in the
// rows that read it.
std::vector<ProgramRow> programRows(IDirect3DTexture8* mipped) {
    const DWORD co = D3DSI_COISSUE, x2 = 1u << 24, x4 = 2u << 24, d2 = 0xFu << 24, sat = D3DSPDM_SATURATE;
    const DWORD bx2 = D3DSPSM_SIGN, neg = D3DSPSM_NEG, comp = D3DSPSM_COMP, bias = D3DSPSM_BIAS;
    auto none = [](IDirect3DDevice8*) {};
    // Captures the texture pointer by value, so the texture has to stay alive as long as the rows
    // are used.
    auto stage3 = [mipped](IDirect3DDevice8* d) { d->SetTexture(3, mipped); };
    return {
        {"two textures modulated, fogged", {D3DSIO_TEX, dTex(0), D3DSIO_TEX, dTex(1), D3DSIO_MUL, dT(0), sTex(0), sV(0),
                                            D3DSIO_MUL, dT(0), sT(0), sTex(1)}, fogged},
        {"a flat texture bilinear, clamped across and wrapping down, by both colours, saturated",
         {D3DSIO_TEX, dTex(0), D3DSIO_TEX, dTex(1), D3DSIO_MUL, dT(0) | sat, sV(0), sTex(1), D3DSIO_MUL, dT(0), sV(1), sT(0),
          D3DSIO_MUL, dT(0), sT(0), sTex(0)},
         [](IDirect3DDevice8* d) {
             // Stage 1 is point-sampled by default in the test that uses these rows. This row
             // makes it bilinear while it keeps clamping across, a combination the other rows do
             // not draw.
             d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
             d->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
             fogged(d);
         }},
        {"arithmetic with modifiers, scales and saturation",
         {D3DSIO_TEX, dTex(0), D3DSIO_TEX, dTex(2), D3DSIO_MAD, dT(1) | x2, sTex(0, 0xE4, bx2), sV(0), sC(0),
          D3DSIO_SUB, dT(0) | x4, sT(1, 0xE4, bias), sC(2, 0xE4, neg), D3DSIO_LRP, dT(0) | sat, sC(1), sT(0), sTex(2, 0xE4, comp),
          D3DSIO_CND, dT(0), sT(0, WWWW), sC(3), sT(1), D3DSIO_DP3, dT(1, 7) | d2, sV(1, 0xE4, bx2), sC(4),
          D3DSIO_ADD, dT(0, 7), sT(0), sT(1, WZYX), D3DSIO_MOV | co, dT(0, 8) | sat, sTex(0, ZZZZ, D3DSPSM_SIGNNEG)},
         none},
        {"a pair that reads what its first half writes, blended",
         {D3DSIO_TEX, dTex(0), D3DSIO_MOV, dT(0), sTex(0), D3DSIO_MUL, dT(0, 7), sT(0), sV(0), D3DSIO_ADD | co, dT(0, 8),
          sT(0, ZZZZ), sV(1, WWWW, D3DSPSM_BIASNEG)},
         blended},
        {"two textures between linear mip levels, alpha tested and blended",
         {D3DSIO_TEX, dTex(0), D3DSIO_TEX, dTex(2), D3DSIO_MUL, dT(0), sTex(0), sTex(2)},
         [](IDirect3DDevice8* d) {
             for (DWORD st : {0u, 2u}) d->SetTextureStageState(st, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             // The bias is a float handed over as a DWORD, so its bits are passed. An integer
             // conversion of -0.7 would yield 0 and switch the bias off unnoticed.
             d->SetTextureStageState(2, D3DTSS_MIPMAPLODBIAS, F(-0.7f));
             tested(d);
             blended(d);
         }},
        {"a texture by the diffuse, opaque, depth by less or equal", {D3DSIO_TEX, dTex(0), D3DSIO_MUL, dT(0), sTex(0), sV(0)},
         none},
        {"a texture between linear mip levels by the diffuse, saturated, with a bias, opaque",
         {D3DSIO_TEX, dTex(0), D3DSIO_MUL, dT(0) | sat, sTex(0), sV(0)},
         [](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, F(0.3f));
         }},
        {"a texture between linear mip levels by the diffuse, with a bias below 0, opaque",
         {D3DSIO_TEX, dTex(0), D3DSIO_MUL, dT(0), sV(0), sTex(0)},
         [](IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
             d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, F(-0.8f));
         }},
        {"texkill on part of a quad", {D3DSIO_TEXKILL, dTex(2), D3DSIO_TEX, dTex(0), D3DSIO_MOV, dT(0), sTex(0)}, none},
        {"texkill with alpha test and fog", {D3DSIO_TEX, dTex(0), D3DSIO_TEXKILL, dTex(1), D3DSIO_MUL, dT(0), sTex(0), sV(0)},
         [](IDirect3DDevice8* d) {
             tested(d);
             fogged(d);
         }},
        {"texcoord and a stage with no texture", {D3DSIO_TEXCOORD, dTex(1), D3DSIO_TEX, dTex(3), D3DSIO_ADD, dT(0), sTex(1), sTex(3, 0xE4, neg)},
         none},
        {"texbem and texbeml",
         {D3DSIO_TEX, dTex(0), D3DSIO_TEXBEM, dTex(1), sTex(0), D3DSIO_TEXBEML, dTex(2), sTex(0), D3DSIO_MUL, dT(0), sTex(1), sTex(2)},
         [](IDirect3DDevice8* d) {
             // Both stages get the same numbers: the four matrix entries, then luminance scale 2
             // and offset -0.25. A blue of 0.1 gives 0.2 - 0.25, below zero, so the lower end of
             // the luminance is reached as well.
             for (DWORD st : {1u, 2u}) {
                 const float m[6] = {0.5f, -0.25f, 0.75f, 1.5f, 2.0f, -0.25f};
                 // Relies on the four matrix states having consecutive numbers from
                 // D3DTSS_BUMPENVMAT00 on, in the order 00, 01, 10, 11.
                 for (int k = 0; k < 4; ++k) d->SetTextureStageState(st, (D3DTEXTURESTAGESTATETYPE)(D3DTSS_BUMPENVMAT00 + k), F(m[k]));
                 d->SetTextureStageState(st, D3DTSS_BUMPENVLSCALE, F(m[4]));
                 d->SetTextureStageState(st, D3DTSS_BUMPENVLOFFSET, F(m[5]));
             }
         }},
        {"texreg2ar and texreg2gb", {D3DSIO_TEX, dTex(0), D3DSIO_TEXREG2AR, dTex(1), sTex(0), D3DSIO_TEXREG2GB, dTex(2), sTex(0),
                                     D3DSIO_MUL, dT(0), sTex(1), sTex(2)}, none},
        {"texm3x2", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2PAD, dTex(1), sTex(0, 0xE4, bx2), D3DSIO_TEXM3x2TEX, dTex(2),
                     sTex(0, 0xE4, bx2), D3DSIO_MOV, dT(0), sTex(2)}, none},
        {"texm3x3", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2), sTex(0),
                     D3DSIO_TEXM3x3TEX, dTex(3), sTex(0), D3DSIO_MOV, dT(0), sTex(3)}, stage3},
        {"texm3x3spec", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0), D3DSIO_TEXM3x3PAD, dTex(2), sTex(0),
                         D3DSIO_TEXM3x3SPEC, dTex(3), sTex(0), sC(5), D3DSIO_MOV, dT(0), sTex(3)}, stage3},
        {"texm3x3vspec", {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x3PAD, dTex(1), sTex(0, 0xE4, bx2), D3DSIO_TEXM3x3PAD, dTex(2),
                          sTex(0, 0xE4, bx2), D3DSIO_TEXM3x3VSPEC, dTex(3), sTex(0, 0xE4, bx2), D3DSIO_MOV, dT(0), sTex(3)},
         stage3},
    };
}

// Pixel programs run four pixels at a time where the target allows it and through the
// interpreter elsewhere; both draw the same image, to the bit, on any number of threads.
TEST_F(ShaderDevice, QuadProgramsDrawWhatTheInterpreterDraws) {
    const UINT W = 160, H = 120;
    Create(W, H);
    const std::vector<ProgramVertex> tris = programTriangles(W, H);
    // Stage 0 and 2: bilinear within nearest mip levels (or between two, as a row says), wrapping
    // (read four pixels at once);
    // stage 1: clamped, nearest texel (read a pixel at a time); stage 3: none unless a row says.
    IDirect3DTexture8* mipped = programTexture(dev, 0);
    // A single level, so stage 1 has no mip level to choose, unlike the full chain on the stages
    // that share the other texture.
    IDirect3DTexture8* flat = programTexture(dev, 1);
    // Constants change between the two draws of each image; the second draw's triangles cover the first's.
    const float constants[2][8][4] = {
        {{0.2f, -0.4f, 0.6f, 0.8f}, {0.9f, 0.1f, 0.5f, 0.3f}, {-0.3f, 0.3f, 1, 0}, {0.25f, 0.5f, 0.75f, 1},
         {0.6f, -0.8f, 0.1f, 0}, {0.3f, 0.5f, -0.7f, 0}},
        {{-0.7f, 0.4f, 0.1f, 0.3f}, {0.2f, 0.6f, 0.1f, 0.7f}, {0.5f, -0.5f, 0, 1}, {1, 0, 0.5f, 0.25f},
         {-0.2f, 0.4f, 0.9f, 0}, {-0.6f, 0.2f, 0.4f, 0}}};
    for (const ProgramRow& row : programRows(mipped)) {
        std::vector<DWORD> fn = withEnds(D3DPS_VERSION(1, 1), row.body);
        DWORD ps = 0;
        ASSERT_EQ(dev->CreatePixelShader(fn.data(), &ps), D3D_OK) << row.name;
        std::vector<uint32_t> images[3];  // the interpreter, four pixels at once on 1 and on 3 threads
        // Run 0 makes the reference through the interpreter. Runs 1 and 2 take the quad path on
        // one and on three threads, so comparing both with run 0 separates a fault in the
        // arithmetic from one in the division of work.
        for (int run = 0; run < 3; ++run) {
            D3D8Test::SetGeneralSpansOnly(run == 0);
            D3D8Test::SetRasterThreads(run == 2 ? 3 : 1);
            // Textures and stage states are set anew for each run because a row may have changed
            // them, and the next row must not inherit a filter, a bias or the texture on stage 3.
            dev->SetTexture(0, mipped);
            dev->SetTexture(1, flat);
            dev->SetTexture(2, mipped);
            dev->SetTexture(3, nullptr);
            for (DWORD st = 0; st < 4; ++st) {
                const bool point = st == 1;
                dev->SetTextureStageState(st, D3DTSS_MAGFILTER, point ? D3DTEXF_POINT : D3DTEXF_LINEAR);
                dev->SetTextureStageState(st, D3DTSS_MINFILTER, point ? D3DTEXF_POINT : D3DTEXF_LINEAR);
                dev->SetTextureStageState(st, D3DTSS_MIPFILTER, D3DTEXF_POINT);
                dev->SetTextureStageState(st, D3DTSS_MIPMAPLODBIAS, 0);
                dev->SetTextureStageState(st, D3DTSS_ADDRESSU, point ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
                dev->SetTextureStageState(st, D3DTSS_TEXCOORDINDEX, st);
            }
            dev->SetRenderState(D3DRS_FOGCOLOR, 0x00406080);
            // Must stay after the defaults above, or they would undo what the row asks for.
            row.set(dev);
            Clear();
            ASSERT_EQ(dev->SetVertexShader(kProgramFvf), D3D_OK);
            ASSERT_EQ(dev->SetPixelShader(ps), D3D_OK);
            // Each draw takes 75 triangles, 225 vertices, from its own half of the list. The
            // constants change in between, so values prepared for the first draw and kept by
            // mistake would show in the second.
            for (int draw = 0; draw < 2; ++draw) {
                ASSERT_EQ(dev->SetPixelShaderConstant(0, constants[draw], 6), D3D_OK);
                ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 75, tris.data() + 225 * draw, sizeof(ProgramVertex)), D3D_OK);
            }
            images[run] = Pixels();
            // Fog, blending and alpha test are the switches the row helpers turn on. The program
            // is also taken off the device, as it is deleted after the last run.
            dev->SetPixelShader(0);
            dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        }
        // The switch is global and run 0 turned it on, so it is put back before the checks.
        D3D8Test::SetGeneralSpansOnly(false);
        EXPECT_TRUE(images[1] == images[0]) << row.name;
        EXPECT_TRUE(images[2] == images[0]) << row.name << ", 3 threads";
        // An image of one or a few colours would match in all three runs without proving anything.
        // More than 100 different values show that the program's output varied over the target.
        EXPECT_GT(std::set<uint32_t>(images[0].begin(), images[0].end()).size(), 100u) << row.name;
        ASSERT_EQ(dev->DeletePixelShader(ps), D3D_OK);
    }
    // Stages 0, 2 and possibly 3 hold the same texture. They are cleared first so that the final
    // Release is expected to return 0.
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    dev->SetTexture(2, nullptr);
    dev->SetTexture(3, nullptr);
    EXPECT_EQ(mipped->Release(), 0u);
    EXPECT_EQ(flat->Release(), 0u);
}

// Creating the shader must leave the device's constants alone; only selecting it copies the
// declaration's values. c20.y is therefore 0 after the create call and 2 after SetVertexShader.
TEST_F(ShaderDevice, DeclarationConstantsLoadWhenTheShaderIsSet) {
    Create(8, 8);
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                          (D3DVSD_TOKEN_CONSTMEM << 29) | (1u << 25) | 20, F(1), F(2), F(3), F(4), D3DVSD_END()};
    std::vector<DWORD> fn = withEnds(D3DVS_VERSION(1, 1), {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, 0), sV(0)});
    DWORD vs = 0;
    ASSERT_EQ(dev->CreateVertexShader(decl, fn.data(), &vs, 0), D3D_OK);
    EXPECT_EQ(dev->State().vertexConstants[20][1], 0.0f);
    ASSERT_EQ(dev->SetVertexShader(vs), D3D_OK);
    EXPECT_EQ(dev->State().vertexConstants[20][1], 2.0f);
}

// Mutated token streams: every one is refused or runs; none may crash or read past its end.
TEST_F(ShaderDevice, MutatedTokenStreamsAreRefusedOrRun) {
    Create(16, 16);
    // A fixed seed makes the sequence of mutants repeatable, so a failing iteration can be run
    // again. An added or removed draw from rng changes all the mutants after it.
    std::mt19937 rng(1234);
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                          D3DVSD_REG(2, D3DVSDT_UBYTE4), D3DVSD_REG(3, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    const DWORD a0 = D3D8Sh_Dst(D3DSPR_ADDR, 0, 1), rel = D3DVS_ADDRMODE_RELATIVE;
    // A valid program that touches the parts most sensitive to a changed field: a relative matrix,
    // temporaries that depend on earlier writes, a def and a trailing comment whose length can be
    // altered.
    const std::vector<DWORD> vsSeed = withEnds(
        D3DVS_VERSION(1, 1),
        {D3DSIO_MOV, a0, sV(2, XXXX), D3DSIO_M4x4, dT(0), sV(0), sC(4) | rel, D3DSIO_RCP, dT(1), sT(0, WWWW),
         D3DSIO_MUL, dT(0), sT(0), sT(1), D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, 0), sT(0), D3DSIO_LIT, dO(0), sV(1),
         D3DSIO_EXPP, dO(1), sV(1, YYYY), D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_ATTROUT, 0), sV(3), D3DSIO_DEF,
         D3D8Sh_Dst(D3DSPR_CONST, 3), F(1), F(0), F(0), F(1), 0x0001FFFE, 0xDEADBEEF});
    // Uses the full four texture instructions, with a pad and its partner, a co-issued pair, lrp
    // and cnd. Many single changes therefore break a rule about order or count, and the others
    // still run.
    const std::vector<DWORD> psSeed = withEnds(
        D3DPS_VERSION(1, 1),
        {D3DSIO_TEX, dTex(0), D3DSIO_TEXM3x2PAD, dTex(1), sTex(0, 0xE4, D3DSPSM_SIGN), D3DSIO_TEXM3x2TEX, dTex(2),
         sTex(0, 0xE4, D3DSPSM_SIGN), D3DSIO_TEXKILL, dTex(3), D3DSIO_MUL, dT(0), sTex(2), sV(0), D3DSIO_ADD,
         dT(1, 7), sT(0), sC(1), D3DSIO_MOV | D3DSI_COISSUE, dT(1, 8), sV(1, WWWW), D3DSIO_LRP, dT(0), sT(1, WWWW),
         sT(0), sC(2, 0xE4, D3DSPSM_COMP), D3DSIO_CND, dT(0), sT(0, WWWW), sT(0), sV(0)});

    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    // The same texture on all four stages gives a mutant that ends up sampling another stage
    // something to read.
    for (int s = 0; s < 4; ++s) dev->SetTexture(s, tex);
    float c[96][4];
    for (auto& r : c)
        for (float& x : r) x = std::uniform_real_distribution<float>(-4, 4)(rng);
    ASSERT_EQ(dev->SetVertexShaderConstant(0, c, 96), D3D_OK);
    // Odd values on purpose: a first bone number of 250 sends c4 + a0.x to 254, past the end of
    // the constants, and the third vertex has zero weights throughout.
    SkinVertex tri[3] = {{-1, -1, 0.5f, {0.5f, 2, 0, 0}, {3, 1, 0, 0}, 0xFFFF0000},
                         {1, -1, 0.5f, {1, -1, 0, 3}, {250, 0, 0, 0}, 0xFF00FF00},
                         {0, 1, 0.5f, {0, 0, 0, 0}, {0, 0, 0, 0}, 0xFF0000FF}};
    // 16 + 8 + 48 = 72 bytes, with three floats per coordinate set as the format below states.
    // Some coordinates of set 3 are negative, so the seed's texkill drops part of the triangle.
    struct TV {
        float x, y, z, rhw;
        D3DCOLOR c, s;
        float t[4][3];
    } ttri[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0xFF00FF00, {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0.5f, 0, 1}}},
                 {15, 0, 0.5f, 1, 0xFF00FF00, 0xFF0000FF, {{1, 0, 1}, {0, 1, -1}, {1, 1, 0}, {-0.5f, 1, 1}}},
                 {0, 15, 0.5f, 1, 0xFF0000FF, 0xFFFF0000, {{0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {1, -1, 1}}}};
    const DWORD ttFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE3(0) |
                        D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) | D3DFVF_TEXCOORDSIZE3(3);

    // Streams sit at the front of a buffer of end tokens longer than any comment can skip, so a
    // mutated length never leads a reader outside it.
    std::vector<DWORD> buf(70000, D3DSHADER_END_TOKEN);
    // Words with a meaning of their own to a reader: both kinds of end token, the two version
    // headers, an empty comment, single flag bits and the extremes of the range.
    const DWORD interesting[] = {0, 0xFFFFFFFFu, 0x0000FFFFu, 0x80000000u, 0x7FFFFFFFu, 0xFFFE0101u, 0xFFFF0101u,
                                 0x0000FFFEu, D3DSI_COISSUE, D3DVS_ADDRMODE_RELATIVE};
    // Index 0 counts vertex programs and index 1 pixel programs, following `pixel` used as a
    // number.
    int ran[2] = {0, 0}, refused[2] = {0, 0};
    for (int iter = 0; iter < 3000; ++iter) {
        bool pixel = iter & 1;
        std::vector<DWORD> t = pixel ? psSeed : vsSeed;
        // Mostly one field of one token changes (register, mask, swizzle, modifier, opcode), so
        // many mutants still pass the checks and run; the rest break the structure.
        static const int fieldBits[] = {0, 1, 2, 3, 13, 16, 17, 18, 19, 20, 22, 24, 25, 28, 29, 30};
        int edits = 1 + (int)(rng() % 2);
        for (int e = 0; e < edits; ++e) {
            // Starts at 1, as do the other positions below, so the version token stays whole and
            // the mutants get past the header check.
            size_t at = 1 + rng() % (t.size() - 1);
            // Out of 20: 12 flip one bit of a field, 2 put in a special word, 1 a random word, 2
            // insert a copy of a token, 2 remove one and 1 swaps two. Removing requires more than
            // two tokens, so that t.size() - 1 stays above zero for the modulo of the next edit.
            unsigned kind = rng() % 20;
            if (kind < 12)
                t[at] ^= 1u << fieldBits[rng() % (sizeof(fieldBits) / sizeof(fieldBits[0]))];
            else if (kind < 14)
                t[at] = interesting[rng() % (sizeof(interesting) / 4)];
            else if (kind < 15)
                t[at] = rng();
            else if (kind < 17)
                t.insert(t.begin() + (long)at, t[rng() % t.size()]);
            else if (kind < 19 && t.size() > 2)
                t.erase(t.begin() + (long)at);
            else
                std::swap(t[at], t[1 + rng() % (t.size() - 1)]);
        }
        // Only the front of the buffer changes; everything after the mutant is still end tokens,
        // so a mutant that lost its own end is stopped by the next word.
        std::copy(t.begin(), t.end(), buf.begin());
        DWORD h = 0;
        HRESULT hr = pixel ? dev->CreatePixelShader(buf.data(), &h)
                           : dev->CreateVertexShader(decl, buf.data(), &h, D3DUSAGE_SOFTWAREPROCESSING);
        // Puts the end tokens back before the result is looked at, so the refused path does it too
        // and a shorter mutant next time is not followed by leftovers. The draw below thus runs
        // with the caller's tokens already overwritten.
        std::fill(buf.begin(), buf.begin() + (long)t.size(), D3DSHADER_END_TOKEN);
        if (FAILED(hr)) {
            // A refusal has one form: this error code and a handle left at 0.
            EXPECT_EQ(hr, D3DERR_INVALIDCALL);
            EXPECT_EQ(h, 0u);
            ++refused[pixel];
            continue;
        }
        ++ran[pixel];
        if (pixel) {
            // Each branch selects its own vertex format or shader before drawing, so neither
            // depends on what the previous iteration left. The pixel program is taken off the
            // device before it is deleted, and the vertex draws then run without one.
            ASSERT_EQ(dev->SetPixelShader(h), D3D_OK);
            ASSERT_EQ(dev->SetVertexShader(ttFvf), D3D_OK);
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ttri, sizeof(TV)), D3D_OK);
            ASSERT_EQ(dev->SetPixelShader(0), D3D_OK);
            ASSERT_EQ(dev->DeletePixelShader(h), D3D_OK);
        } else {
            ASSERT_EQ(dev->SetVertexShader(h), D3D_OK);
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SkinVertex)), D3D_OK);
            ASSERT_EQ(dev->DeleteVertexShader(h), D3D_OK);
        }
    }
    // Both outcomes happen for both kinds, or the mutations say nothing.
    EXPECT_GT(ran[0], 0);
    // The seeds alternate by the lowest bit of the iteration, so each kind gets 1500 tries for
    // these counts.
    EXPECT_GT(ran[1], 0);
    EXPECT_GT(refused[0], 0);
    EXPECT_GT(refused[1], 0);

    // Mutated declarations with a plain program.
    const std::vector<DWORD> fn = withEnds(D3DVS_VERSION(1, 1), {D3DSIO_MOV, D3D8Sh_Dst(D3DSPR_RASTOUT, 0), sV(0)});
    const std::vector<DWORD> declSeed(decl, decl + sizeof(decl) / 4);
    for (int iter = 0; iter < 1000; ++iter) {
        std::vector<DWORD> t = declSeed;
        // Leaves out the last token, so the declaration's own end is not edited. An earlier token
        // may still turn into a data or extension token that swallows it, and then the words
        // behind are the end tokens of the buffer, which have another value than the end of a
        // declaration.
        size_t at = rng() % (t.size() - 1);
        t[at] = rng() % 2 ? t[at] ^ (1u << (rng() % 32)) : interesting[rng() % (sizeof(interesting) / 4)];
        std::copy(t.begin(), t.end(), buf.begin());
        DWORD h = 0;
        HRESULT hr = dev->CreateVertexShader(buf.data(), fn.data(), &h, 0);
        std::fill(buf.begin(), buf.begin() + (long)t.size(), D3DSHADER_END_TOKEN);
        // Only the accepted declarations go on to draw; how many are refused is not counted here.
        if (FAILED(hr)) continue;
        ASSERT_EQ(dev->SetVertexShader(h), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SkinVertex)), D3D_OK);
        ASSERT_EQ(dev->DeleteVertexShader(h), D3D_OK);
    }
    EXPECT_EQ(tex->Release(), 0u);
}

}  // namespace shader_test
