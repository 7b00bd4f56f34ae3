// Pixel programs on four pixels at once: the translation of a checked program into operations
// and the operations themselves. Each keeps the per-component arithmetic of the interpreter in
// shader.cpp, in the same order, so every lane gets the interpreter's result.
#include "port/d3d8/shaderquad.h"

#include <cstring>

#define QUAD_INLINE inline __attribute__((always_inline))
// The loops over a register's four components unroll, so that they stay in registers.
#define QUAD_UNROLL _Pragma("GCC unroll 4")

namespace {

using R = D3D8QuadRun;

QUAD_INLINE __m128 one() { return _mm_set1_ps(1.0f); }
QUAD_INLINE __m128 negate(__m128 x) { return _mm_xor_ps(x, _mm_set1_ps(-0.0f)); }

// Component k of a source parameter: the swizzled register with its modifier (Plain: none;
// Direct: not swizzled either).
template <bool Plain = false, bool Direct = false>
QUAD_INLINE __m128 source(const R& r, const D3D8ShaderSrc& s, int k) {
    const __m128 x = r.r[s.reg][Direct ? k : s.swizzle[k]];
    if (Plain) return x;
    switch (s.modifier) {
        case D3DSPSM_NEG: return negate(x);
        case D3DSPSM_BIAS: return _mm_sub_ps(x, _mm_set1_ps(0.5f));
        case D3DSPSM_BIASNEG: return negate(_mm_sub_ps(x, _mm_set1_ps(0.5f)));
        case D3DSPSM_SIGN: return _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), x), one());
        case D3DSPSM_SIGNNEG: return negate(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), x), one()));
        case D3DSPSM_COMP: return _mm_sub_ps(one(), x);
        default: return x;
    }
}

// v held to [lo, hi], NaN to 0, as the interpreter's store and texcoord have it.
QUAD_INLINE __m128 holdTo(__m128 v, __m128 lo, __m128 hi) {
    return _mm_and_ps(_mm_cmpord_ps(v, v), _mm_max_ps(lo, _mm_min_ps(hi, v)));
}

// The written components of res, scaled (unless Plain) and held to the range. Direct: all four
// written.
template <bool Plain = false, bool Direct = false>
QUAD_INLINE void store(R& r, const D3D8ShaderDst& d, const __m128* res) {
    const __m128 lo = _mm_set1_ps(d.saturate ? 0.0f : -1.0f), hi = one();
    QUAD_UNROLL
    for (int k = 0; k < 4; ++k) {
        if (!Direct && !(d.mask & (1 << k))) continue;
        __m128 v = res[k];
        if (!Plain && d.shift > 0)
            v = _mm_mul_ps(v, _mm_set1_ps((float)(1 << d.shift)));
        else if (!Plain && d.shift < 0)
            v = _mm_mul_ps(v, _mm_set1_ps(0.5f));
        r.r[d.reg][k] = holdTo(v, lo, hi);
    }
}

QUAD_INLINE __m128 dot3(const __m128* a, const __m128* b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a[0], b[0]), _mm_mul_ps(a[1], b[1])), _mm_mul_ps(a[2], b[2]));
}

// ---- arithmetic -------------------------------------------------------------------------------
// Plain: no source modifiers and no result scale, the common case. Direct (Plain as well): no
// swizzles and all four components written, so the loops unroll with every register's place known.
template <int Op, bool Plain, bool Direct = false>
void arith(const D3D8QuadOp& q, R& r) {
    const D3D8ShaderOp& op = q.op;
    __m128 res[4] = {};  // components the mask leaves out are not stored
    auto src = [&](int i, int k) __attribute__((always_inline)) { return source<Plain, Direct>(r, op.src[i], k); };
    if (Op == D3DSIO_DP3) {
        __m128 a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = src(0, k);
            b[k] = src(1, k);
        }
        res[0] = res[1] = res[2] = res[3] = dot3(a, b);
        store<Plain, Direct>(r, op.dst, res);
        return;
    }
    QUAD_UNROLL
    for (int k = 0; k < 4; ++k) {
        if (!Direct && !(op.dst.mask & (1 << k))) continue;
        const __m128 a = src(0, k);
        switch (Op) {
            case D3DSIO_MOV: res[k] = a; break;
            case D3DSIO_ADD: res[k] = _mm_add_ps(a, src(1, k)); break;
            case D3DSIO_SUB: res[k] = _mm_sub_ps(a, src(1, k)); break;
            case D3DSIO_MUL: res[k] = _mm_mul_ps(a, src(1, k)); break;
            case D3DSIO_MAD: res[k] = _mm_add_ps(_mm_mul_ps(a, src(1, k)), src(2, k)); break;
            case D3DSIO_LRP:
                res[k] = _mm_add_ps(_mm_mul_ps(a, src(1, k)), _mm_mul_ps(_mm_sub_ps(one(), a), src(2, k)));
                break;
            default: {  // CND
                const __m128 pick = _mm_cmpgt_ps(a, _mm_set1_ps(0.5f));
                res[k] = _mm_or_ps(_mm_and_ps(pick, src(1, k)), _mm_andnot_ps(pick, src(2, k)));
                break;
            }
        }
    }
    store<Plain, Direct>(r, op.dst, res);
}

// The second half of a co-issued pair that reads what the first writes: the first wrote the
// scratch register, which now moves to its destination.
void moveScratch(const D3D8QuadOp& q, R& r) {
    for (int k = 0; k < 4; ++k)
        if (q.op.dst.mask & (1 << k)) r.r[q.op.dst.reg][k] = r.r[R::SCRATCH][k];
}

// ---- texture instructions ---------------------------------------------------------------------
QUAD_INLINE __m128 coord(const R& r, int set, int k) { return _mm_load_ps(r.coords[4 * set + k]); }
QUAD_INLINE __m128* texReg(R& r, int stage) { return r.r[R::TEX + stage]; }

void tex(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    r.sample(r.context, s, coord(r, s, 0), coord(r, s, 1), true, texReg(r, s));
}

void texcoord(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    __m128* t = texReg(r, s);
    for (int k = 0; k < 3; ++k) t[k] = holdTo(coord(r, s, k), _mm_setzero_ps(), one());
    t[3] = one();
}

void texkill(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    const __m128 zero = _mm_setzero_ps();
    const __m128 negative = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(coord(r, s, 0), zero), _mm_cmplt_ps(coord(r, s, 1), zero)),
                                      _mm_cmplt_ps(coord(r, s, 2), zero));
    r.alive &= ~_mm_movemask_ps(negative);
}

void texbem(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    const __m128 m0 = source(r, q.op.src[0], 0), m1 = source(r, q.op.src[0], 1);
    const float* b = r.bump[s];
    const __m128 u = _mm_add_ps(_mm_add_ps(coord(r, s, 0), _mm_mul_ps(_mm_set1_ps(b[0]), m0)), _mm_mul_ps(_mm_set1_ps(b[2]), m1));
    const __m128 v = _mm_add_ps(_mm_add_ps(coord(r, s, 1), _mm_mul_ps(_mm_set1_ps(b[1]), m0)), _mm_mul_ps(_mm_set1_ps(b[3]), m1));
    __m128* t = texReg(r, s);
    r.sample(r.context, s, u, v, false, t);
    if (q.op.opcode == D3DSIO_TEXBEML) {
        const __m128 m2 = source(r, q.op.src[0], 2);
        __m128 l = _mm_add_ps(_mm_mul_ps(m2, _mm_set1_ps(b[4])), _mm_set1_ps(b[5]));
        l = _mm_min_ps(one(), _mm_max_ps(_mm_setzero_ps(), l));  // NaN stays, as in the interpreter
        for (int k = 0; k < 3; ++k) t[k] = _mm_mul_ps(t[k], l);
    }
}

void texreg2(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    const bool ar = q.op.opcode == D3DSIO_TEXREG2AR;
    const __m128 u = source(r, q.op.src[0], ar ? 3 : 1), v = source(r, q.op.src[0], ar ? 0 : 2);
    r.sample(r.context, s, u, v, false, texReg(r, s));
}

// A matrix row: the set's coordinates dotted with the source register.
QUAD_INLINE __m128 matrixRow(const D3D8QuadOp& q, const R& r) {
    const int s = q.op.stage;
    const __m128 c[3] = {coord(r, s, 0), coord(r, s, 1), coord(r, s, 2)};
    const __m128 m[3] = {source(r, q.op.src[0], 0), source(r, q.op.src[0], 1), source(r, q.op.src[0], 2)};
    return dot3(c, m);
}

void texmPad(const D3D8QuadOp& q, R& r) { r.mat[q.row] = matrixRow(q, r); }

void texm3x2(const D3D8QuadOp& q, R& r) {
    r.sample(r.context, q.op.stage, r.mat[0], matrixRow(q, r), false, texReg(r, q.op.stage));
}

void texm3x3(const D3D8QuadOp& q, R& r) {
    const int s = q.op.stage;
    const __m128 nrm[3] = {r.mat[0], r.mat[1], matrixRow(q, r)};
    if (q.op.opcode == D3DSIO_TEXM3x3TEX) {
        r.sample(r.context, s, nrm[0], nrm[1], false, texReg(r, s));
        return;
    }
    __m128 e[3];
    for (int k = 0; k < 3; ++k)
        e[k] = q.op.opcode == D3DSIO_TEXM3x3SPEC ? source(r, q.op.src[1], k) : coord(r, s - 2 + k, 3);
    // The eye ray reflected about the normal.
    const __m128 nn = dot3(nrm, nrm), ne = dot3(nrm, e);
    const __m128 f = _mm_and_ps(_mm_cmpneq_ps(nn, _mm_setzero_ps()), _mm_div_ps(_mm_mul_ps(_mm_set1_ps(2.0f), ne), nn));
    const __m128 u = _mm_sub_ps(_mm_mul_ps(f, nrm[0]), e[0]), v = _mm_sub_ps(_mm_mul_ps(f, nrm[1]), e[1]);
    r.sample(r.context, s, u, v, false, texReg(r, s));
}

// ---- translation ------------------------------------------------------------------------------
using Run = void (*)(const D3D8QuadOp&, R&);

template <bool Plain, bool Direct = false>
Run arithRunT(DWORD opcode) {
    switch (opcode) {
        case D3DSIO_MOV: return arith<D3DSIO_MOV, Plain, Direct>;
        case D3DSIO_ADD: return arith<D3DSIO_ADD, Plain, Direct>;
        case D3DSIO_SUB: return arith<D3DSIO_SUB, Plain, Direct>;
        case D3DSIO_MUL: return arith<D3DSIO_MUL, Plain, Direct>;
        case D3DSIO_MAD: return arith<D3DSIO_MAD, Plain, Direct>;
        case D3DSIO_LRP: return arith<D3DSIO_LRP, Plain, Direct>;
        case D3DSIO_DP3: return arith<D3DSIO_DP3, Plain, Direct>;
        default: return arith<D3DSIO_CND, Plain, Direct>;
    }
}

int arithSources(DWORD opcode);

Run arithRun(const D3D8ShaderOp& op) {
    bool plain = op.dst.shift == 0;
    bool direct = op.dst.mask == 0xF;
    for (int i = 0; i < arithSources(op.opcode); ++i) {
        const D3D8ShaderSrc& s = op.src[i];
        plain = plain && s.modifier == D3DSPSM_NONE;
        for (int k = 0; k < 4; ++k) direct = direct && s.swizzle[k] == k;
    }
    if (plain && direct) return arithRunT<true, true>(op.opcode);
    return plain ? arithRunT<true>(op.opcode) : arithRunT<false>(op.opcode);
}

Run texRun(DWORD opcode) {
    switch (opcode) {
        case D3DSIO_TEX: return tex;
        case D3DSIO_TEXCOORD: return texcoord;
        case D3DSIO_TEXKILL: return texkill;
        case D3DSIO_TEXBEM: case D3DSIO_TEXBEML: return texbem;
        case D3DSIO_TEXREG2AR: case D3DSIO_TEXREG2GB: return texreg2;
        case D3DSIO_TEXM3x2PAD: case D3DSIO_TEXM3x3PAD: return texmPad;
        case D3DSIO_TEXM3x2TEX: return texm3x2;
        case D3DSIO_TEXM3x3TEX: case D3DSIO_TEXM3x3SPEC: case D3DSIO_TEXM3x3VSPEC: return texm3x3;
        default: return nullptr;
    }
}

// The coordinate components a texture instruction reads of its own set (bit per component).
uint8_t coordsOf(DWORD opcode) {
    switch (opcode) {
        case D3DSIO_TEX: case D3DSIO_TEXBEM: case D3DSIO_TEXBEML: return 0x3;
        case D3DSIO_TEXREG2AR: case D3DSIO_TEXREG2GB: return 0;
        default: return 0x7;
    }
}

// What a translation needs to know of the registers: the components written so far.
struct Written {
    uint8_t mask[R::REGS] = {};
    uint32_t clear = 0;
    // Components of `s` read for the result components `used`.
    void read(const D3D8ShaderSrc& s, uint8_t used) {
        uint8_t comps = 0;
        for (int k = 0; k < 4; ++k)
            if (used & (1 << k)) comps |= (uint8_t)(1 << s.swizzle[k]);
        if ((mask[s.reg] & comps) != comps) clear |= 1u << s.reg;
    }
    void reads(const D3D8ShaderOp& op, int sources) {
        const uint8_t used = op.opcode == D3DSIO_DP3 ? 0x7 : op.dst.mask;
        for (int i = 0; i < sources; ++i) read(op.src[i], used);
    }
};

int arithSources(DWORD opcode) {
    switch (opcode) {
        case D3DSIO_MOV: return 1;
        case D3DSIO_MAD: case D3DSIO_LRP: case D3DSIO_CND: return 3;
        default: return 2;
    }
}

int texSources(DWORD opcode) {
    if (opcode == D3DSIO_TEXM3x3SPEC) return 2;
    return opcode == D3DSIO_TEX || opcode == D3DSIO_TEXCOORD || opcode == D3DSIO_TEXKILL ? 0 : 1;
}

// Whether the program is texture reads followed by products of whole registers, and if so
// what program->product* say of it.
void findProduct(D3D8ShaderProgram& P) {
    P.productTex = 0;
    P.productCount = 0;
    size_t i = 0;
    for (; i < P.ops.size() && P.ops[i].opcode == D3DSIO_TEX; ++i) {
        const D3D8ShaderOp& op = P.ops[i];
        if (op.dst.reg != R::TEX + op.stage) return;
        P.productTex |= (uint8_t)(1 << op.stage);
    }
    const size_t muls = P.ops.size() - i;
    if (muls < 1 || muls > 3) return;
    // A factor: a colour or a texture read above, whole, unswizzled and unmodified.
    auto plain = [](const D3D8ShaderSrc& s) {
        return s.modifier == D3DSPSM_NONE && !s.relative && s.swizzle[0] == 0 && s.swizzle[1] == 1 &&
               s.swizzle[2] == 2 && s.swizzle[3] == 3;
    };
    auto factor = [&](const D3D8ShaderSrc& s) {
        return plain(s) && (s.reg == R::IN || s.reg == R::IN + 1 ||
                            (s.reg >= R::TEX && s.reg < R::TEX + 4 && (P.productTex >> (s.reg - R::TEX) & 1)));
    };
    uint16_t product[4];
    bool sat[3];
    int n = 0;
    for (size_t k = 0; k < muls; ++k) {
        const D3D8ShaderOp& op = P.ops[i + k];
        if (op.opcode != D3DSIO_MUL || op.coissue || op.dst.reg != R::TEMP || op.dst.mask != 0xF || op.dst.shift != 0)
            return;
        const D3D8ShaderSrc &a = op.src[0], &b = op.src[1];
        if (k == 0) {
            if (!factor(a) || !factor(b)) return;
            product[n++] = a.reg;
            product[n++] = b.reg;
        } else if (plain(a) && a.reg == R::TEMP && factor(b)) {
            product[n++] = b.reg;
        } else if (plain(b) && b.reg == R::TEMP && factor(a)) {
            product[n++] = a.reg;
        } else {
            return;
        }
        sat[k] = op.dst.saturate;
    }
    for (int k = 0; k < n; ++k) P.product[k] = product[k];
    for (size_t k = 0; k < muls; ++k) P.productSat[k] = sat[k];
    P.productCount = (uint8_t)n;
}

}  // namespace

void D3D8_TranslatePixelQuad(D3D8ShaderProgram* program) {
    D3D8ShaderProgram& P = *program;
    P.quad.clear();
    std::memset(P.coordsRead, 0, sizeof(P.coordsRead));
    Written w;
    for (int k = R::IN; k < R::TEX; ++k) w.mask[k] = 0xF;  // inputs and constants
    const size_t n = P.ops.size();
    for (size_t i = 0; i < n; ++i) {
        const D3D8ShaderOp& op = P.ops[i];
        if (Run run = texRun(op.opcode)) {
            D3D8QuadOp q{run, op, 0};
            // Rows fill the matrix in order: the second pad of a 3 x 3 run the second row.
            if (op.opcode == D3DSIO_TEXM3x3PAD && i > 0 && P.ops[i - 1].opcode == D3DSIO_TEXM3x3PAD) q.row = 1;
            w.reads(op, texSources(op.opcode));
            P.coordsRead[op.stage] |= coordsOf(op.opcode);
            if (op.opcode == D3DSIO_TEXM3x3VSPEC)
                for (int k = 0; k < 3; ++k) P.coordsRead[op.stage - 2 + k] |= 0x8;
            const bool fills = op.opcode != D3DSIO_TEXKILL && op.opcode != D3DSIO_TEXM3x2PAD &&
                               op.opcode != D3DSIO_TEXM3x3PAD;
            if (fills) w.mask[op.dst.reg] = 0xF;
            P.quad.push_back(q);
            continue;
        }
        D3D8QuadOp q{arithRun(op), op, 0};
        const bool paired = i + 1 < n && P.ops[i + 1].coissue;
        if (!paired) {
            w.reads(op, arithSources(op.opcode));
            w.mask[op.dst.reg] |= op.dst.mask;
            P.quad.push_back(q);
            continue;
        }
        // Both halves of a pair read the registers as they were before either writes.
        const D3D8ShaderOp& second = P.ops[i + 1];
        w.reads(op, arithSources(op.opcode));
        w.reads(second, arithSources(second.opcode));
        bool overlap = false;
        for (int s = 0; s < arithSources(second.opcode); ++s) overlap = overlap || second.src[s].reg == op.dst.reg;
        if (overlap) q.op.dst.reg = R::SCRATCH;
        P.quad.push_back(q);
        P.quad.push_back({arithRun(second), second, 0});
        if (overlap) P.quad.push_back({moveScratch, op, 0});
        w.mask[op.dst.reg] |= op.dst.mask;
        w.mask[second.dst.reg] |= second.dst.mask;
        ++i;
    }
    D3D8ShaderSrc out{};
    out.reg = R::TEMP;
    for (int k = 0; k < 4; ++k) out.swizzle[k] = (uint8_t)k;
    w.read(out, 0xF);  // the result
    P.quadClear = w.clear;
    findProduct(P);
}

void D3D8_QuadConstants(const float (*constants)[4], D3D8QuadRun& r) {
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) r.r[R::CONST + i][k] = _mm_set1_ps(constants[i][k]);
}

int D3D8_RunPixelQuad(const D3D8ShaderProgram& program, D3D8QuadRun& r) {
    r.alive = 0xF;
    for (uint32_t m = program.quadClear; m; m &= m - 1) {
        __m128* reg = r.r[__builtin_ctz(m)];
        reg[0] = reg[1] = reg[2] = reg[3] = _mm_setzero_ps();
    }
    for (const D3D8QuadOp& q : program.quad) {
        q.run(q, r);
        if (!r.alive) return 0;  // all four killed: nothing further is seen
    }
    return r.alive;
}
