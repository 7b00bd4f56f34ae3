// Small numeric routines over bare float arrays: 3-vectors, homogeneous 4-vectors (w is the
// scale: the vector stands for xyz/w), row-major 3x3 and 4x4 matrices, quaternions (x, y, z, w),
// angles in revolutions (1.0 is a full turn), binary angles (1024 per turn), packed
// orientation words and 16.16 fixed-point division.
//
// Vectors are rows multiplied on the left (v' = v x M), so A x B applies A first, then B; a
// point meets a 4x4 matrix as (x, y, z, 1) and an affine 4x4 keeps its translation in row 3.
// Euler angles (a, b, c) stand for Rz(c) x Ry(b) x Rx(a).
//
// Unless noted, an output may be the same array as an input, and array routines do nothing
// for a count of 0 or less. Nothing here allocates, locks or reports.
#pragma once

#include <cstdint>

// 2*pi and its reciprocal, as the single-precision constants every conversion uses.
constexpr float ANG_TWOPI = 6.2831855f;
constexpr float ANG_INVTWOPI = 0.15915494f;

// 3-vectors. v3add and v3sub return a + 3, so a loop can walk a packed array.
const float* v3add(const float* a, const float* b, float* out);
const float* v3sub(const float* a, const float* b, float* out);
// Inline: the simulation asks for it in its innermost loops, where a call costs more than the sum.
inline float v3dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void v3cross(const float* a, const float* b, float* out);
void v3crossnormal(const float* a, const float* b, float* out);
float v3length(const float* v);
void v3normalize(const float* in, float* out);
void v3setlength(const float* v, float len, float* out);
float v3distance(const float* a, const float* b);
float v3angle(const float* a, const float* b);  // revolutions, 0 to 0.5
void v3addarray(int n, const float* in, const float* v, float* out);
void v3subarray(int n, const float* in, const float* v, float* out);
void v3scalearray(int n, const float* in, float s, float* out);
void v3dotarray(int n, const float* in, const float* v, float* out);  // n floats out

// Homogeneous 4-vectors; w is carried through as the scale.
void v4cross(const float* a, const float* b, float* out);  // out.w = a.w * b.w
void v4normalize(const float* v, float* out);               // the point it stands for gets length 1
void v4crossnormal(const float* a, const float* b, float* out);
void v4setlength(const float* v, float len, float* out);
float v4dot(const float* a, const float* b);
float v4length(const float* v);
float v4distance(const float* a, const float* b);
float v4angle(const float* a, const float* b);
// out.xyz = in.xyz +- (in.w / v.w) * v.xyz, out.w = in.w.
void v4addarray(int n, const float* in, const float* v, float* out);
void v4subarray(int n, const float* in, const float* v, float* out);
void v4scalearray(int n, const float* in, float s, float* out);

// Vectors through a 4x4 matrix.
void v3transform(const float* p, const float* m, float* out);   // xyz of (p, 1) x M
void v3transform4(const float* p, const float* m, float* out);  // all of (p, 1) x M
void v4transform(const float* v, const float* m, float* out);   // all of v x M
void v4transform3(const float* v, const float* m, float* out);  // xyz of v x M

// 3x3 matrices.
void m3rotx(float* out, float angle);
void m3roty(float* out, float angle);
void m3rotz(float* out, float angle);
void m3rotaxis(const float* axis, float angle, float* out);
// out = R(angle) x in.
void m3prerotx(const float* in, float angle, float* out);
void m3preroty(const float* in, float angle, float* out);
void m3prerotz(const float* in, float angle, float* out);
void m3prescale(const float* in, const float* s, float* out);  // row i times s[i]
void m3mul(const float* a, const float* b, float* out);
void m3transpose(const float* in, float* out);
void anglestom3(float a, float b, float c, float* out);
void m3toangles(const float* m, float* a, float* b, float* c);  // each in [0, 1)
// Bits 31..21 a*2048, 20..10 b*2048, 9..0 c*1024, each rounded to nearest even.
void m3pack(const float* m, uint32_t* code);
void m3unpack(uint32_t code, float* out);

// 4x4 matrices. The post-operations give out = in x T.
void m4mul(const float* a, const float* b, float* out);
void m4transpose(const float* in, float* out);
void m4postrotx(const float* in, float angle, float* out);
void m4postroty(const float* in, float angle, float* out);
void m4postrotz(const float* in, float angle, float* out);
void m4posttranslate(const float* in, const float* t, float* out);
void m4postperspective(const float* in, float p, float q, float* out);
void m4postscale(const float* in, const float* s, float* out);

// Quaternions. q4tom3 rows: (1-2y2-2z2, 2xy-2wz, 2xz+2wy), (2xy+2wz, 1-2x2-2z2, 2yz-2wx),
// (2xz-2wy, 2yz+2wx, 1-2x2-2y2).
void q4tom3(const float* q, float* out);
void m3toq4(const float* m, float* q);
void anglestoq4(float a, float b, float c, float* q);  // q4tom3 of it equals anglestom3
void q4toangles(const float* q, float* a, float* b, float* c);

// Angles in revolutions.
float ang_sin(float angle);
float ang_cos(float angle);
float ang_tan(float angle);
void ang_sincos(const float* angle, float* s, float* c);
float ang_atan2(float y, float x);  // in [-0.5, 0.5]
// Binary angle from +y towards +x, in [-512, 512].
int32_t ang_atan2int(int32_t x, int32_t y);
float flt_sqrt(float x);

// a / b in 16.16; the integer part wraps past 32767. A divisor of 0 gives the largest value of
// a's sign (0 for 0).
int32_t fixdiv16(int32_t a, int32_t b);
