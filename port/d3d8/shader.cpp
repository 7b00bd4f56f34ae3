// Shader declarations, the token checker and the two interpreters.
#include "port/d3d8/shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "port/d3d8/shaderquad.h"

namespace {

// Register arrays of the interpreters. Vertex programs: r0-r11, v0-v15, c0-c95, then the
// outputs. Pixel programs: r0-r1, v0-v1, c0-c7, t0-t3.
enum {
    // Each value is the first index of its block, so a register number is added to it: the 96
    // constants fill 28 to 123, the two colours 127 and 128, the eight texture coordinates 129 to
    // 136, and VS_REGS is the array size. The blocks must stay contiguous, because the outputs are
    // reset and copied as one range from VS_POS to VS_REGS.
    VS_TEMP = 0,
    VS_IN = 12,
    VS_CONST = 28,
    VS_POS = 124,
    VS_FOG = 125,
    VS_PTS = 126,
    VS_D = 127,
    VS_T = 129,
    VS_REGS = 137,
    // The value is far beyond VS_REGS, so code that meets it as a destination has to branch away
    // before it indexes a register array.
    VS_A0 = 0xFFFF,  // the address register lives outside the array
};
// Same scheme as the vertex layout: 2 temporaries, 2 colours, 8 constants at 4 to 11 and 4 texture
// registers at 12 to 15. The checker gets a stage number by subtracting PS_TEX from a register.
enum { PS_TEMP = 0, PS_IN = 2, PS_CONST = 4, PS_TEX = 12, PS_REGS = 16 };

// Counts the instructions kept in the program: NOP, DEF and comments take no slot, and a matrix
// instruction takes one.
constexpr size_t kMaxVsOps = 128;
// Pads and texkill count towards the texture limit. A co-issued pair counts once, so eight
// arithmetic instructions can be up to sixteen entries in the op list.
constexpr int kMaxPsTexOps = 4, kMaxPsArithOps = 8;
constexpr float kPsRange = 1.0f;  // what the pixel arithmetic holds, as MaxPixelShaderValue says

// Chooses the destination rules in Checker::dst and, for pixel programs, which of checkTexOp and
// checkArithOp judges the instruction.
enum Kind { K_NONE, K_ARITH, K_TEX };
struct OpInfo {
    int srcs;  // -1: not an instruction of this shader type
    Kind kind;
};

// The source count drives both the parser, which uses it to know how many tokens follow, and
// arith, which uses it to know how many operands to fetch. An opcode added here therefore needs
// its case in both vertex interpreters, or in the pixel one.
OpInfo opInfo(DWORD op, bool pixel) {
    if (!pixel) {
        switch (op) {
            case D3DSIO_NOP: return {0, K_NONE};
            case D3DSIO_MOV: case D3DSIO_RCP: case D3DSIO_RSQ: case D3DSIO_EXP: case D3DSIO_LOG:
            case D3DSIO_LIT: case D3DSIO_FRC: case D3DSIO_EXPP: case D3DSIO_LOGP:
                return {1, K_ARITH};
            case D3DSIO_ADD: case D3DSIO_SUB: case D3DSIO_MUL: case D3DSIO_DP3: case D3DSIO_DP4:
            case D3DSIO_MIN: case D3DSIO_MAX: case D3DSIO_SLT: case D3DSIO_SGE: case D3DSIO_DST:
            case D3DSIO_M4x4: case D3DSIO_M4x3: case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2:
                return {2, K_ARITH};
            case D3DSIO_MAD: return {3, K_ARITH};
            default: return {-1, K_NONE};
        }
    }
    switch (op) {
        case D3DSIO_NOP: return {0, K_NONE};
        case D3DSIO_MOV: return {1, K_ARITH};
        case D3DSIO_ADD: case D3DSIO_SUB: case D3DSIO_MUL: case D3DSIO_DP3: return {2, K_ARITH};
        case D3DSIO_MAD: case D3DSIO_LRP: case D3DSIO_CND: return {3, K_ARITH};
        // These take no source token: the interpreter uses the stage's own texture coordinates,
        // found through the destination register number.
        case D3DSIO_TEXCOORD: case D3DSIO_TEXKILL: case D3DSIO_TEX: return {0, K_TEX};
        case D3DSIO_TEXBEM: case D3DSIO_TEXBEML: case D3DSIO_TEXREG2AR: case D3DSIO_TEXREG2GB:
        case D3DSIO_TEXM3x2PAD: case D3DSIO_TEXM3x2TEX: case D3DSIO_TEXM3x3PAD: case D3DSIO_TEXM3x3TEX:
        case D3DSIO_TEXM3x3VSPEC:
            return {1, K_TEX};
        // The second source is the constant holding the eye vector; the VSPEC form has just one
        // source because it takes the eye from the w of three coordinate sets.
        case D3DSIO_TEXM3x3SPEC: return {2, K_TEX};
        default: return {-1, K_NONE};
    }
}

// Rows and row length of the matrix instructions (0: not one).
void matrixShape(DWORD op, int* rows, int* length) {
    // Rows is how many result components are produced and length how many components each dot
    // product covers. M4x3, for instance, gives three results, each a four-component dot product.
    switch (op) {
        case D3DSIO_M4x4: *rows = 4; *length = 4; return;
        case D3DSIO_M4x3: *rows = 3; *length = 4; return;
        case D3DSIO_M3x4: *rows = 4; *length = 3; return;
        case D3DSIO_M3x3: *rows = 3; *length = 3; return;
        case D3DSIO_M3x2: *rows = 2; *length = 3; return;
        default: *rows = 0; *length = 0; return;
    }
}

float asFloat(DWORD v) {
    float f;
    // The copy keeps the bit pattern as it is, where a cast would convert the integer's value.
    std::memcpy(&f, &v, 4);
    return f;
}

// ---- the checker ------------------------------------------------------------------------------
struct Checker {
    bool pixel;
    D3D8ShaderProgram* prog;
    // Sized for the larger vertex array and used for both shader types. It tracks whole registers,
    // not components: after a write to r0.x a read of r0.w is accepted.
    bool written[VS_REGS] = {};  // per register of the array
    // Set by the first accepted mov to the address register and not cleared again, so a relative
    // read must come later in the program than such a mov.
    bool a0Written = false;

    // A destination parameter; false when refused. Vertex outputs and temporaries, the address
    // register (mov only), pixel temporaries and texture registers.
    bool dst(DWORD tok, DWORD opcode, Kind kind, D3D8ShaderDst* d) {
        // Bit 31 marks a parameter token. The unused bits must be clear, and a destination cannot
        // be addressed relatively.
        if (!(tok & 0x80000000u) || (tok & 0x0000F800u) || (tok & D3DVS_ADDRMODE_RELATIVE)) return false;
        DWORD file = (tok >> 28) & 7, reg = tok & 0x7FF, mask = (tok >> 16) & 0xF, mod = (tok >> 20) & 0xF;
        DWORD shift = (tok >> 24) & 0xF;
        if (mask == 0) return false;
        d->mask = (uint8_t)mask;
        d->saturate = mod == 1;
        d->shift = 0;
        if (!pixel) {
            // Vertex destinations take neither saturation nor a result shift.
            if (mod != 0 || shift != 0) return false;
            switch (file) {
                case D3DSPR_TEMP: if (reg >= 12) return false; d->reg = (uint16_t)(VS_TEMP + reg); break;
                case D3DSPR_ADDR:
                    // The address register accepts a mov to its x component and nothing else. This
                    // case returns early because VS_A0 would index far outside the written array.
                    if (reg != 0 || opcode != D3DSIO_MOV || mask != 1) return false;
                    d->reg = VS_A0;
                    a0Written = true;
                    return true;
                case D3DSPR_RASTOUT:
                    if (reg > D3DSRO_POINT_SIZE) return false;
                    // The raster outputs are numbered position 0, fog 1, point size 2, which is
                    // the order of VS_POS, VS_FOG and VS_PTS.
                    d->reg = (uint16_t)(VS_POS + reg);
                    break;
                case D3DSPR_ATTROUT: if (reg >= 2) return false; d->reg = (uint16_t)(VS_D + reg); break;
                case D3DSPR_TEXCRDOUT: if (reg >= 8) return false; d->reg = (uint16_t)(VS_T + reg); break;
                default: return false;
            }
            // Outputs are marked along with temporaries, though src accepts no output register, so
            // just the temporaries' marks are consulted later.
            written[d->reg] = true;
            return true;
        }
        if (mod > 1) return false;
        // The field is a signed power of two: 15 stands for minus one (halve), 1 for doubling and
        // 2 for times four. Other values are refused.
        if (shift == 0xF)
            d->shift = -1;
        else if (shift <= 2)
            d->shift = (int8_t)shift;
        else
            return false;
        if (kind == K_TEX) {
            // Texture instructions fill a whole texture register, unmodified.
            if (file != D3DSPR_TEXTURE || reg >= 4 || mask != 0xF || mod || shift) return false;
            // The register is not marked as written here. checkTexOp does that once it knows the
            // instruction is neither a pad nor texkill, since those leave nothing to read.
            d->reg = (uint16_t)(PS_TEX + reg);
            return true;
        }
        // Arithmetic may write texture registers as well as r0 and r1, so both files are accepted.
        if (file == D3DSPR_TEMP && reg < 2)
            d->reg = (uint16_t)(PS_TEMP + reg);
        else if (file == D3DSPR_TEXTURE && reg < 4)
            d->reg = (uint16_t)(PS_TEX + reg);
        else
            return false;
        written[d->reg] = true;
        return true;
    }

    // A source parameter; `rows` more registers follow it for the matrix instructions.
    bool src(DWORD tok, int rows, D3D8ShaderSrc* s) {
        // The same layout test as for destinations, except that the relative-addressing bit is let
        // through and judged below.
        if (!(tok & 0x80000000u) || (tok & 0x0000D800u)) return false;
        DWORD file = (tok >> 28) & 7, reg = tok & 0x7FF, mod = (tok >> 24) & 0xF, swz = (tok >> 16) & 0xFF;
        bool rel = (tok & D3DVS_ADDRMODE_RELATIVE) != 0;
        // Two bits per component, x lowest: 0xE4 unpacks to 0, 1, 2, 3, the identity.
        for (int k = 0; k < 4; ++k) s->swizzle[k] = (uint8_t)((swz >> (2 * k)) & 3);
        s->modifier = (uint8_t)mod;
        s->relative = rel;
        // A matrix operand occupies consecutive registers, so the last one must fit too. An m4x4
        // from c92 reads c92 to c95 and passes; from c93 it would need c96 and is refused.
        int last = rows > 1 ? rows - 1 : 0;
        if (!pixel) {
            // Vertex sources can be plain or negated. fetch4 relies on this, as it handles no
            // other modifier.
            if (mod > D3DSPSM_NEG) return false;
            if (rel && (file != D3DSPR_CONST || !a0Written)) return false;
            switch (file) {
                case D3DSPR_TEMP:
                    if (reg + last >= 12) return false;
                    s->reg = (uint16_t)(VS_TEMP + reg);
                    break;
                case D3DSPR_INPUT:
                    // Inputs need no written check: D3D8_RunVertexShader gives each input the
                    // declaration does not load the value 0, 0, 0, 1.
                    if (reg + last >= 16) return false;
                    s->reg = (uint16_t)(VS_IN + reg);
                    return true;
                case D3DSPR_CONST:
                    // Relative reads are checked when they run.
                    if (!rel && reg + last >= 96) return false;
                    // Just the base register is bounded here. The address register's value is
                    // known only at run time, where fetch and gather4 give zero for a row outside
                    // the constants.
                    if (rel && reg >= 96) return false;
                    s->reg = (uint16_t)(VS_CONST + reg);
                    return true;
                default: return false;
            }
            for (int r = 0; r <= last; ++r)
                if (!written[s->reg + r]) return false;  // a temporary read before it was written
            return true;
        }
        // Pixel programs have no relative addressing, and D3DSPSM_COMP is the highest modifier
        // that fetch implements.
        if (rel || mod > D3DSPSM_COMP) return false;
        switch (file) {
            case D3DSPR_TEMP: if (reg >= 2) return false; s->reg = (uint16_t)(PS_TEMP + reg); break;
            case D3DSPR_INPUT:
                if (reg >= 2) return false;
                s->reg = (uint16_t)(PS_IN + reg);
                // Noted while parsing, so that the finished program tells whether it uses v1.
                if (reg == 1) prog->readsSpecular = true;
                return true;
            case D3DSPR_CONST: if (reg >= 8) return false; s->reg = (uint16_t)(PS_CONST + reg); return true;
            case D3DSPR_TEXTURE: if (reg >= 4) return false; s->reg = (uint16_t)(PS_TEX + reg); break;
            default: return false;
        }
        // Temporaries and texture registers get here and must have been written by an earlier
        // instruction; inputs and constants have already returned.
        return written[s->reg];
    }
};

// How far a pixel program has come: its texture and arithmetic instructions so far, the last
// texture register written and those defined, and the run of matrix pads it is in (the matrix
// texture instructions come in runs: pads, then the instruction that uses them).
struct PsRules {
    // The counters are raised inside the checks that compare them with their limits, so each
    // instruction must go through its check exactly once.
    int texOps = 0, arithOps = 0;
    bool arithSeen = false;
    int lastTexDst = -1;
    // Bit n stands for texture register n, set when an instruction has filled it with a value that
    // later texture instructions may use.
    uint32_t texDefined = 0;
    // Number of pads waiting for their closing instruction, the stage of the first one, and the
    // texture register that all rows of the run must share. padFirst and padSrc mean something
    // only while padRun is not zero.
    int padRun = 0, padFirst = -1, padSrc = -1;
};

// A pixel program's texture instruction: after no arithmetic, each stage once and in order, its
// sources earlier texture registers, and the matrix runs whole.
bool checkTexOp(D3D8ShaderProgram& P, Checker& C, PsRules& R, const OpInfo& info, DWORD opcode, D3D8ShaderOp& op) {
    if (R.arithSeen || op.coissue || ++R.texOps > kMaxPsTexOps) return false;
    // dst has already limited a texture instruction to the four texture registers, so this lies
    // between 0 and 3.
    int n = op.dst.reg - PS_TEX;
    op.stage = (uint8_t)n;
    int m = info.srcs ? op.src[0].reg - PS_TEX : -1;
    if (info.srcs) {
        // Texture sources are earlier texture registers, with only the sign modifier
        // on the matrix rows.
        const D3D8ShaderSrc& s = op.src[0];
        // A temporary, colour or constant comes out negative here: c7 is register 11, giving -1.
        // The range test has to come before the shift, which would be undefined for a negative
        // count.
        if (m < 0 || m >= n || !(R.texDefined & (1u << m))) return false;
        bool identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
        if (!identity) return false;
        // Relies on the matrix opcodes being numbered consecutively from TEXM3x2PAD to
        // TEXM3x3VSPEC.
        bool matrix = opcode >= D3DSIO_TEXM3x2PAD && opcode <= D3DSIO_TEXM3x3VSPEC;
        if (s.modifier != D3DSPSM_NONE && !(matrix && s.modifier == D3DSPSM_SIGN)) return false;
    }
    if (opcode == D3DSIO_TEXM3x3SPEC && op.src[1].reg < PS_CONST) return false;
    // Together with the line above, this pins the eye vector to one of the eight constants, read
    // without a modifier.
    if (opcode == D3DSIO_TEXM3x3SPEC && (op.src[1].reg >= PS_TEX || op.src[1].modifier)) return false;
    // Texkill produces no register, so it may name a stage already used and does not move the
    // order forward.
    if (opcode != D3DSIO_TEXKILL) {
        if (n <= R.lastTexDst) return false;  // each stage once, in order
        R.lastTexDst = n;
    }
    bool pad = opcode == D3DSIO_TEXM3x2PAD || opcode == D3DSIO_TEXM3x3PAD;
    bool ends2 = opcode == D3DSIO_TEXM3x2TEX;
    bool ends3 = opcode == D3DSIO_TEXM3x3TEX || opcode == D3DSIO_TEXM3x3SPEC || opcode == D3DSIO_TEXM3x3VSPEC;
    if (pad) {
        // The first pad fixes the stage and source for the rest. A second one is accepted only in
        // a 3x3 run, on the next stage, with the same source and directly after the first.
        if (R.padRun == 0) {
            R.padFirst = n;
            R.padSrc = m;
        } else if (opcode != D3DSIO_TEXM3x3PAD || R.padRun != 1 || n != R.padFirst + 1 || m != R.padSrc ||
                   P.ops.back().opcode != D3DSIO_TEXM3x3PAD) {
            return false;
        }
        ++R.padRun;
    } else if (ends2 || ends3) {
        DWORD padOp = ends2 ? D3DSIO_TEXM3x2PAD : D3DSIO_TEXM3x3PAD;
        // A 3x2 run is one pad and its closing instruction, a 3x3 run two pads and its closing
        // one. With source t0 and pads on t1 and t2, the end must be t3, which is 1 + 2.
        int runs = ends2 ? 1 : 2;
        if (R.padRun != runs || P.ops.back().opcode != padOp || n != R.padFirst + runs || m != R.padSrc) return false;
        R.padRun = 0;
    } else if (R.padRun) {
        return false;  // a pad run left unfinished
    }
    // Pads and texkill fill no register a program may read.
    if (opcode != D3DSIO_TEXKILL && !pad) {
        // Two records of the same fact: texDefined serves later texture instructions, while the
        // checker's mark lets arithmetic read the register.
        R.texDefined |= 1u << n;
        C.written[op.dst.reg] = true;
    }
    // The bits name the stages whose texture coordinates the interpreter reads. The two TEXREG2
    // forms take their coordinates from an earlier register instead, so they are left out.
    if (opcode != D3DSIO_TEXREG2AR && opcode != D3DSIO_TEXREG2GB) P.texturesRead |= 1u << n;
    // The eye vector comes from the w of this stage and the two before it. A 3x3 run needs an
    // earlier source and three stages, so n is 3 here and the bits are 7 << 1, stages 1 to 3.
    if (opcode == D3DSIO_TEXM3x3VSPEC) P.texturesRead |= 7u << (n - 2);
    return true;
}

// A pixel program's arithmetic instruction: none inside a matrix run, within the count, and a
// co-issued pair writing colour and alpha apart.
bool checkArithOp(const D3D8ShaderProgram& P, PsRules& R, const D3D8ShaderOp& op) {
    // The rows of a matrix run must follow one another, so arithmetic cannot come between them.
    if (R.padRun) return false;
    R.arithSeen = true;
    if (op.coissue) {
        // The pair writes colour and alpha apart and counts as one instruction.
        if (P.ops.empty() || P.ops.back().coissue || opInfo(P.ops.back().opcode, true).kind != K_ARITH)
            return false;
        // Mask 7 is colour and 8 is alpha; either half may come first. Since the masks do not
        // overlap, the two stores cannot overwrite each other even when both name the same
        // register.
        uint8_t a = P.ops.back().dst.mask, b = op.dst.mask;
        if (!((a == 7 && b == 8) || (a == 8 && b == 7))) return false;
        // In a pair, DP3 may fill the colour half but not the alpha half.
        if (op.opcode == D3DSIO_DP3 || P.ops.back().opcode == D3DSIO_DP3) {
            if ((op.opcode == D3DSIO_DP3 && b == 8) || (P.ops.back().opcode == D3DSIO_DP3 && a == 8))
                return false;
        }
    } else if (++R.arithOps > kMaxPsArithOps) {
        return false;
    }
    return true;
}

// A program's DEF at tokens[i]: a constant register within the count and four finite values.
bool readDef(const DWORD* tokens, size_t limit, size_t i, DWORD tok, bool pixel, D3D8ShaderProgram& P) {
    // A DEF is followed by five tokens, the register and four values. The caller keeps i at or
    // below limit, so this subtraction does not wrap.
    if (limit - i < 5) return false;
    DWORD d = tokens[i];
    DWORD reg = d & 0x7FF;
    // Comparing with a freshly built token refuses a partial mask, a modifier or stray bits in one
    // test.
    if (d != D3D8Sh_Dst(D3DSPR_CONST, reg) || reg >= (pixel ? 8u : 96u) || (tok & D3DSI_COISSUE)) return false;
    std::array<float, 4> v;
    for (int k = 0; k < 4; ++k) {
        v[k] = asFloat(tokens[i + 1 + k]);
        if (!std::isfinite(v[k])) return false;
    }
    // Definitions are kept in program order and later copied over the device's constants in that
    // order, so a second DEF of the same register wins.
    P.defs.push_back({(int)reg, v});
    return true;
}

// Whether a pixel program only passes the diffuse colour on: one MOV of v0 to r0, whole.
bool passesDiffuse(const D3D8ShaderProgram& P) {
    // NOP, DEF and comments are not in the list, so a program that has them besides the one MOV
    // still qualifies.
    if (P.ops.size() != 1) return false;
    const D3D8ShaderOp& op = P.ops[0];
    const D3D8ShaderSrc& src = op.src[0];
    return op.opcode == D3DSIO_MOV && op.dst.reg == PS_TEMP && op.dst.mask == 0xF && op.dst.shift == 0 &&
           !op.dst.saturate && src.reg == PS_IN && src.modifier == D3DSPSM_NONE && src.swizzle[0] == 0 &&
           src.swizzle[1] == 1 && src.swizzle[2] == 2 && src.swizzle[3] == 3;
}

}  // namespace

// Checks the tokens and turns them into the op list the interpreters run; they depend on these
// checks and repeat few of them. Limit counts tokens. Program and copy are reset first, and copy
// is filled only on success; after a false return program may hold a partly read program, which
// must not be run.
bool D3D8_CompileShader(const DWORD* tokens, size_t limit, bool pixel, DWORD maxVersion, D3D8ShaderProgram* program,
                        std::vector<DWORD>* copy) {
    D3D8ShaderProgram& P = *program;
    P = D3D8ShaderProgram{};
    P.pixel = pixel;
    if (copy) copy->clear();
    if (!tokens || limit < 2) return false;
    DWORD version = tokens[0];
    // The upper half of the version token tells the shader type, so a vertex program offered as a
    // pixel program is refused here.
    DWORD prefix = pixel ? 0xFFFF0000u : 0xFFFE0000u;
    // Only 1.0 and 1.1 programs, and only as far as the card claims.
    if ((version & 0xFFFF0000u) != prefix || (version & 0xFFFFu) < 0x100 || (version & 0xFFFFu) > 0x101 ||
        (maxVersion & 0xFFFFu) < (version & 0xFFFFu))
        return false;
    P.version = version;
    Checker C{pixel, &P};
    size_t i = 1;
    PsRules R;
    while (true) {
        // Reaching the limit without an end token is a failure, which keeps the loop from reading
        // past the array.
        if (i >= limit) return false;
        DWORD tok = tokens[i++];
        if (tok == D3DSHADER_END_TOKEN) break;
        DWORD opcode = tok & 0xFFFF;
        if (opcode == D3DSIO_COMMENT) {
            if (tok & 0x80000000u) return false;
            size_t length = (tok >> 16) & 0x7FFF;
            // Compared with what remains instead of adding to i, so an overlong comment is refused
            // before it moves the position.
            if (length > limit - i) return false;
            i += length;
            continue;
        }
        // Bits 16-23 carry nothing in these versions; 24-27 may hold the instruction length.
        if ((tok & 0x80FF0000u) || (!pixel && (tok & D3DSI_COISSUE))) return false;
        if (opcode == D3DSIO_DEF) {
            // A DEF may stand anywhere, even after instructions that read its constant, because
            // the definitions are loaded before the program runs.
            if (!readDef(tokens, limit, i, tok, pixel, P)) return false;
            i += 5;
            continue;
        }
        OpInfo info = opInfo(opcode, pixel);
        if (info.srcs < 0) return false;
        D3D8ShaderOp op{};
        op.opcode = (uint16_t)opcode;
        op.coissue = (tok & D3DSI_COISSUE) != 0;
        if (opcode == D3DSIO_NOP) {
            if (op.coissue) return false;
            // NOPs are dropped, so the interpreters do not meet one and it takes no instruction
            // slot.
            continue;
        }
        size_t need = 1 + (size_t)info.srcs;
        // The destination and all sources must be present before any of them is read.
        if (limit - i < need) return false;
        int rows, length;
        matrixShape(opcode, &rows, &length);
        // Sources are checked before the destination, so an instruction may read what it overwrites.
        for (int s = 0; s < info.srcs; ++s)
            if (!C.src(tokens[i + 1 + s], s == 1 ? rows : 0, &op.src[s])) return false;
        // Marks the register as written, which is why it has to follow the source checks: an add
        // to r0 that reads a still unwritten r0 must fail.
        if (!C.dst(tokens[i], opcode, info.kind, &op.dst)) return false;
        i += need;
        // arith fills just the components a matrix instruction has rows for, so the mask is cut to
        // them. M3x2 keeps mask & 3: a full mask becomes xy, and a mask of zw becomes empty and is
        // refused below.
        if (rows) op.dst.mask &= (uint8_t)((1u << rows) - 1);
        if (op.dst.mask == 0) return false;
        if (pixel && info.kind == K_TEX) {
            if (!checkTexOp(P, C, R, info, opcode, op)) return false;
        } else if (pixel) {
            if (!checkArithOp(P, R, op)) return false;
        } else if (P.ops.size() >= kMaxVsOps) {
            return false;
        }
        // Added only after the checks, since they take the last entry of the list as the previous
        // instruction.
        P.ops.push_back(op);
    }
    // Pads with no closing instruction at the end of the program are refused like those broken off
    // in the middle.
    if (pixel && R.padRun) return false;
    // Comes after the loop, when the op list, the definitions and the flags are complete.
    if (pixel) D3D8_TranslatePixelQuad(&P);
    if (pixel) P.passesDiffuse = passesDiffuse(P);
    // i stands just past the end token, so the copy holds the version, the body and the end token
    // and nothing after them.
    if (copy) copy->assign(tokens, tokens + i);
    return true;
}

// Walks the declaration with two running values, the current stream and the byte offset within it,
// and records for each input where its data lies. The layout becomes valid only at the end; after
// a false return the declaration may be partly filled and copy is empty.
bool D3D8_ReadDeclaration(const DWORD* tokens, size_t limit, D3D8VsDecl* decl, std::vector<DWORD>* copy) {
    D3D8VsDecl& D = *decl;
    D = D3D8VsDecl{};
    if (copy) copy->clear();
    if (!tokens) return false;
    // Bytes per element, indexed by the D3DVSDT type: one to four floats, colour, four bytes, two
    // shorts, four shorts.
    static const UINT sizes[8] = {4, 8, 12, 16, 4, 4, 4, 8};
    int stream = -1;
    UINT off = 0;
    size_t i = 0;
    while (true) {
        if (i >= limit) return false;
        DWORD tok = tokens[i++];
        if (tok == D3DVSD_END_TOKEN) break;
        // The top three bits select the token kind; the meaning of the rest depends on it.
        DWORD kind = tok >> 29;
        switch (kind) {
            case D3DVSD_TOKEN_NOP:
                if (tok != 0) return false;
                break;
            case D3DVSD_TOKEN_STREAM: {
                if (tok & 0x1FFFFFF0u) return false;  // tessellator streams are not drawn
                stream = (int)(tok & 0xF);
                // A stream may be opened once. Reopening it would restart the offset at zero and
                // lay new elements over the earlier ones.
                if (D.layout.streams & (1u << stream)) return false;
                D.layout.streams |= 1u << stream;
                off = 0;
                break;
            }
            case D3DVSD_TOKEN_STREAMDATA: {
                if (stream < 0) return false;
                // This bit makes the token a gap in the vertex: a count of 3 moves the offset on
                // by 12 bytes without loading anything.
                if (tok & 0x10000000u) {
                    if (tok & 0x0FF0FFFFu) return false;
                    off += 4 * ((tok >> 16) & 0xF);
                } else {
                    DWORD type = (tok >> 16) & 0xF, reg = tok & 0xFFFF;
                    // A stream number of zero or more means the input is already taken, so no
                    // register is fed twice.
                    if ((tok & 0x0FF00000u) || type > D3DVSDT_SHORT4 || reg >= 16 || D.inputs[reg].stream >= 0)
                        return false;
                    D.inputs[reg] = {stream, off, type};
                    // Elements are packed without padding: a FLOAT3 at offset 0 is followed by a
                    // colour at 12, and the stream then needs 16 bytes.
                    off += sizes[type];
                }
                if (off > 256) return false;  // past the largest stride the card takes
                D.layout.streamSize[stream] = std::max(D.layout.streamSize[stream], off);
                break;
            }
            case D3DVSD_TOKEN_CONSTMEM: {
                DWORD count = (tok >> 25) & 0xF, reg = tok & 0x7F;
                // The count is in registers of four values, so a count of 2 needs eight more
                // tokens. The register range has to end within the 96 constants.
                if ((tok & 0x01FFFF80u) || count == 0 || reg + count > 96 || limit - i < 4 * (size_t)count)
                    return false;
                std::vector<float> values(4 * count);
                for (DWORD k = 0; k < 4 * count; ++k) values[k] = asFloat(tokens[i + k]);
                D.constants.push_back({reg, std::move(values)});
                i += 4 * count;
                break;
            }
            case D3DVSD_TOKEN_EXT: {
                size_t count = (tok >> 24) & 0x1F;
                if (limit - i < count) return false;
                // Extension data is stepped over without being interpreted.
                i += count;
                break;
            }
            default: return false;  // tessellator and unknown tokens
        }
    }
    D.layout.valid = true;
    if (copy) copy->assign(tokens, tokens + i);
    return true;
}

// ---- the interpreters -------------------------------------------------------------------------
namespace {

// Chooses between running four vertices at a time and running them singly; the results are meant
// to be the same to the bit, so tests can compare the two.
bool gVertexBatches = true;

struct Regs {
    // Points at the caller's register array and does not own it. constFirst and constCount tell
    // where the constants lie, which lets fetch serve both the vertex and the pixel layout.
    float (*r)[4];
    int a0;
    int constFirst, constCount;
};

// Reads one operand: register, then swizzle, then modifier. Row is added for the later rows of a
// matrix operand.
inline void fetch(const Regs& R, const D3D8ShaderSrc& s, int row, float* out) {
    int idx = s.reg + row;
    if (s.relative) {
        // Works with the constant's own number: c10 with an address of 5 and row 1 gives 38 - 28 +
        // 5 + 1 = 16, which is array index 44.
        int c = s.reg - R.constFirst + R.a0 + row;
        if (c < 0 || c >= R.constCount) {
            out[0] = out[1] = out[2] = out[3] = 0.0f;  // outside the constants reads as zero
            // Returning before the modifier keeps a negated read at plus zero. gather4 does the
            // same, and the two must agree.
            return;
        }
        idx = R.constFirst + c;
    }
    const float* v = R.r[idx];
    float x[4] = {v[s.swizzle[0]], v[s.swizzle[1]], v[s.swizzle[2]], v[s.swizzle[3]]};
    switch (s.modifier) {
        case D3DSPSM_NEG: for (int k = 0; k < 4; ++k) x[k] = -x[k]; break;
        case D3DSPSM_BIAS: for (int k = 0; k < 4; ++k) x[k] = x[k] - 0.5f; break;
        case D3DSPSM_BIASNEG: for (int k = 0; k < 4; ++k) x[k] = -(x[k] - 0.5f); break;
        // Spreads 0 to 1 over -1 to 1, so 0.75 becomes 0.5 and 0.5 becomes 0.
        case D3DSPSM_SIGN: for (int k = 0; k < 4; ++k) x[k] = 2.0f * x[k] - 1.0f; break;
        case D3DSPSM_SIGNNEG: for (int k = 0; k < 4; ++k) x[k] = -(2.0f * x[k] - 1.0f); break;
        case D3DSPSM_COMP: for (int k = 0; k < 4; ++k) x[k] = 1.0f - x[k]; break;
        default: break;
    }
    std::memcpy(out, x, 16);
}

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// The pieces of the vertex instructions that only libm computes; the four-at-a-time path calls
// them lane by lane so both give the same bits.
inline float logOf(float w) {
    float f = std::fabs(w);
    // The logarithm is of the magnitude, so negative input is accepted; zero is given its answer
    // directly.
    return f != 0.0f ? std::log2(f) : -std::numeric_limits<float>::infinity();
}

// logp's x, y and z.
inline void logpOf(float w, float* res) {
    float f = std::fabs(w);
    if (f == 0.0f || !std::isfinite(f)) {
        float inf = std::numeric_limits<float>::infinity();
        // Zero gives minus infinity; an infinity or NaN gives plus infinity. These are set apart
        // because frexp has no meaningful exponent for them.
        res[0] = res[2] = f == 0.0f ? -inf : inf;
        res[1] = 1.0f;
    } else {
        int e;
        float m = std::frexp(f, &e);  // f = m 2^e, m in [0.5, 1)
        // frexp's mantissa starts at 0.5, so exponent and mantissa are moved by one power of two.
        // For 10 it gives 0.625 and 4, stored as 3 and 1.25, and 1.25 times 2^3 is 10 again.
        res[0] = (float)(e - 1);
        res[1] = m * 2.0f;
        res[2] = std::log2(f);
    }
}

// lit's z: the specular power, zero when the light is behind or the highlight faces away.
inline float litSpecular(float x, float y, float w) {
    // The order of the arguments matters for NaN: min passes a NaN w on, and max then yields its
    // first argument, so the power becomes -127.9961.
    float power = std::max(-127.9961f, std::min(w, 127.9961f));
    return x > 0.0f && y > 0.0f ? std::pow(y, power) : 0.0f;
}

// Which operand's NaN an addition or product keeps depends on the order its operands are in, and
// the compiler may swap them; a processor keeps the first, the emulator the larger payload. So
// every NaN an instruction computes leaves it as the processor's default NaN, the same in both
// interpreters on any machine; a mov copies its value as it is.
constexpr uint32_t kDefaultNaN = 0xFFC00000u;

inline float settled(float f) {
    // Only a NaN differs from itself, so other values pass through unchanged.
    if (f == f) return f;
    std::memcpy(&f, &kDefaultNaN, 4);
    return f;
}

// The address register from the floor of what a mov gives it, kept within what an index can mean.
inline int addressOf(float f) { return !(f > -1024.0f) ? -1024 : (f > 1024.0f ? 1024 : (int)f); }

// The arithmetic of one instruction into res, all four components.
void arith(const D3D8ShaderOp& op, const Regs& R, bool pixel, float* res) {
    float a[4], b[4], c[4];
    int rows, length;
    matrixShape(op.opcode, &rows, &length);
    // The vector is fetched once and each row comes from the next register. Components beyond the
    // row count stay unset, which is why the compiler narrows the destination mask.
    if (rows) {
        fetch(R, op.src[0], 0, a);
        for (int r = 0; r < rows; ++r) {
            fetch(R, op.src[1], r, b);
            res[r] = length == 4 ? dot4(a, b) : dot3(a, b);
        }
        return;
    }
    fetch(R, op.src[0], 0, a);
    int n = opInfo(op.opcode, pixel).srcs;
    if (n > 1) fetch(R, op.src[1], 0, b);
    if (n > 2) fetch(R, op.src[2], 0, c);
    switch (op.opcode) {
        // Copied as bytes so that a NaN keeps its exact bits.
        case D3DSIO_MOV: std::memcpy(res, a, 16); return;
        case D3DSIO_ADD: for (int k = 0; k < 4; ++k) res[k] = a[k] + b[k]; return;
        case D3DSIO_SUB: for (int k = 0; k < 4; ++k) res[k] = a[k] - b[k]; return;
        case D3DSIO_MUL: for (int k = 0; k < 4; ++k) res[k] = a[k] * b[k]; return;
        case D3DSIO_MAD: for (int k = 0; k < 4; ++k) res[k] = a[k] * b[k] + c[k]; return;
        // With a at 0.25 the result is a quarter of b and three quarters of c.
        case D3DSIO_LRP: for (int k = 0; k < 4; ++k) res[k] = a[k] * b[k] + (1.0f - a[k]) * c[k]; return;
        // Decided for each component separately, and exactly 0.5 selects c.
        case D3DSIO_CND: for (int k = 0; k < 4; ++k) res[k] = a[k] > 0.5f ? b[k] : c[k]; return;
        case D3DSIO_DP3: res[0] = res[1] = res[2] = res[3] = dot3(a, b); return;
        case D3DSIO_DP4: res[0] = res[1] = res[2] = res[3] = dot4(a, b); return;
        // With a NaN on either side the comparison fails and b is taken. MAX below behaves
        // likewise, and the batch path reproduces both, down to the sign of zero.
        case D3DSIO_MIN: for (int k = 0; k < 4; ++k) res[k] = a[k] < b[k] ? a[k] : b[k]; return;
        case D3DSIO_MAX: for (int k = 0; k < 4; ++k) res[k] = a[k] >= b[k] ? a[k] : b[k]; return;
        case D3DSIO_SLT: for (int k = 0; k < 4; ++k) res[k] = a[k] < b[k] ? 1.0f : 0.0f; return;
        case D3DSIO_SGE: for (int k = 0; k < 4; ++k) res[k] = a[k] >= b[k] ? 1.0f : 0.0f; return;
        case D3DSIO_FRC: for (int k = 0; k < 4; ++k) res[k] = a[k] - std::floor(a[k]); return;
        case D3DSIO_RCP: {
            float f = a[3];
            // Works on w after the swizzle. Either zero gives plus infinity, since -0 compares
            // equal to 0.
            f = f == 1.0f ? 1.0f : (f == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / f);
            res[0] = res[1] = res[2] = res[3] = f;
            return;
        }
        case D3DSIO_RSQ: {
            // The sign is dropped first, so a negative input gives the inverse root of its
            // magnitude instead of NaN.
            float f = std::fabs(a[3]);
            f = f == 1.0f ? 1.0f : (f == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / std::sqrt(f));
            res[0] = res[1] = res[2] = res[3] = f;
            return;
        }
        case D3DSIO_EXP: res[0] = res[1] = res[2] = res[3] = std::exp2(a[3]); return;
        case D3DSIO_LOG: res[0] = res[1] = res[2] = res[3] = logOf(a[3]); return;
        case D3DSIO_EXPP: {
            // For w = 2.5 the results are 4, 0.5, about 5.657 and 1: the power of the whole part,
            // the fraction, the full power and a constant.
            float w = a[3], fl = std::floor(w);
            res[0] = std::exp2(fl);
            res[1] = w - fl;
            res[2] = std::exp2(w);
            res[3] = 1.0f;
            return;
        }
        case D3DSIO_LOGP:
            logpOf(a[3], res);
            res[3] = 1.0f;
            return;
        case D3DSIO_LIT:
            res[0] = 1.0f;
            res[1] = a[0] > 0.0f ? a[0] : 0.0f;
            res[2] = litSpecular(a[0], a[1], a[3]);
            res[3] = 1.0f;
            return;
        case D3DSIO_DST:
            res[0] = 1.0f;
            res[1] = a[1] * b[1];
            res[2] = a[2];
            res[3] = b[3];
            return;
        default: std::memcpy(res, a, 16); return;
    }
}

// The shift and the clamp belong to pixel results alone; vertex results are stored as computed.
inline void store(float (*r)[4], const D3D8ShaderDst& d, const float* res, bool pixel) {
    float* out = r[d.reg];
    for (int k = 0; k < 4; ++k) {
        if (!(d.mask & (1 << k))) continue;
        float v = res[k];
        if (pixel) {
            if (d.shift > 0)
                v *= (float)(1 << d.shift);
            else if (d.shift < 0)
                v *= 0.5f;
            // The shift is applied before the clamp: 0.4 times four is 1.6 and is stored as 1.
            // Without saturation, negative values down to -1 survive.
            float lo = d.saturate ? 0.0f : -kPsRange, hi = d.saturate ? 1.0f : kPsRange;
            v = v < lo ? lo : (v > hi ? hi : v);
            // A NaN fails both comparisons of the clamp and would pass through it, so it is
            // replaced afterwards.
            if (v != v) v = 0.0f;
        }
        out[k] = v;
    }
}

// Writes just the components the type has. The caller must preset the register to 0, 0, 0, 1,
// which is how a FLOAT3 position gets its w of 1.
void loadInput(const uint8_t* p, DWORD type, float* out) {
    switch (type) {
        case D3DVSDT_FLOAT1: case D3DVSDT_FLOAT2: case D3DVSDT_FLOAT3: case D3DVSDT_FLOAT4: {
            // The float types are numbered from 0, so FLOAT3, type 2, has three components. They
            // are copied byte by byte because vertex data need not be aligned.
            int n = (int)type + 1;
            for (int j = 0; j < n; ++j) std::memcpy(&out[j], p + 4 * j, 4);
            return;
        }
        case D3DVSDT_D3DCOLOR:
            // Bytes b, g, r, a in memory; the register reads r, g, b, a.
            out[0] = (float)p[2] / 255.0f;
            out[1] = (float)p[1] / 255.0f;
            out[2] = (float)p[0] / 255.0f;
            out[3] = (float)p[3] / 255.0f;
            return;
        case D3DVSDT_UBYTE4:
            for (int j = 0; j < 4; ++j) out[j] = (float)p[j];
            return;
        default: {
            // Just the two short types are left, as D3D8_ReadDeclaration refuses higher numbers.
            // Shorts are not scaled: 100 loads as 100.0.
            int n = type == D3DVSDT_SHORT2 ? 2 : 4;
            for (int j = 0; j < n; ++j) {
                int16_t v;
                std::memcpy(&v, p + 2 * j, 2);
                out[j] = (float)v;
            }
            return;
        }
    }
}

void runVertex(const D3D8ShaderProgram& P, float (*r)[4]) {
    // A fresh register view for each vertex, so the address register starts at 0 and does not
    // carry over.
    Regs R{r, 0, VS_CONST, 96};
    const size_t n = P.ops.size();
    for (size_t i = 0; i < n; ++i) {
        const D3D8ShaderOp& op = P.ops[i];
        float res[4];
        arith(op, R, false, res);
        if (op.opcode != D3DSIO_MOV)
            for (int k = 0; k < 4; ++k) res[k] = settled(res[k]);
        if (op.dst.reg == VS_A0) {
            // The floor is taken before the conversion, which by itself rounds towards zero: -0.5
            // has to become -1, not 0.
            R.a0 = addressOf(std::floor(res[0]));
            continue;
        }
        store(r, op.dst, res, false);
    }
}

// Sets what a vertex has where the program writes nothing: the first colour is white, the second
// is zero, the other outputs are 0, 0, 0, 1. It must run before each vertex, or outputs left
// unwritten would keep the previous vertex's values.
void resetOutputs(float (*r)[4]) {
    static const float zero1[4] = {0, 0, 0, 1};
    for (int k = VS_POS; k < VS_REGS; ++k) std::memcpy(r[k], zero1, 16);
    static const float white[4] = {1, 1, 1, 1};
    std::memcpy(r[VS_D], white, 16);
    static const float none[4] = {0, 0, 0, 0};
    std::memcpy(r[VS_D + 1], none, 16);
    r[VS_FOG][0] = 1.0f;  // no fog unless the program says so
}

void loadConstants(const D3D8ShaderProgram& P, const float (*constants)[4], float (*r)[4]) {
    std::memcpy(r[VS_CONST], constants, 96 * 16);
    // Copied after the device's constants so that the program's own definitions take precedence.
    for (const auto& d : P.defs) std::memcpy(r[VS_CONST + d.first], d.second.data(), 16);
}

}  // namespace

// Runs one vertex from sixteen ready-made inputs and hands back the raw outputs; unlike
// writeVertex, it clamps neither colours nor fog.
void D3D8_RunVertexProgram(const D3D8ShaderProgram& program, const float (*constants)[4], const float (*inputs)[4],
                           D3D8VsOutput* out) {
    float r[VS_REGS][4] = {};
    loadConstants(program, constants, r);
    std::memcpy(r[VS_IN], inputs, 16 * 16);
    resetOutputs(r);
    runVertex(program, r);
    std::memcpy(out->pos, r[VS_POS], 16);
    std::memcpy(out->colour[0], r[VS_D], 16);
    std::memcpy(out->colour[1], r[VS_D + 1], 16);
    for (int t = 0; t < 8; ++t) std::memcpy(out->tex[t], r[VS_T + t], 16);
    out->fog = r[VS_FOG][0];
    out->pointSize = r[VS_PTS][0];
}

namespace {

// A vertex's outputs from its registers from VS_POS on.
void writeVertex(const float (*o)[4], D3D8Vertex& v) {
    // The rows passed in begin at VS_POS, so each index is taken relative to it; the texture
    // coordinates, for example, begin at row 5.
    const float* pos = o[VS_POS - VS_POS];
    const float* d0 = o[VS_D - VS_POS];
    const float* d1 = o[VS_D + 1 - VS_POS];
    std::memcpy(v.pos, pos, 16);
    for (int k = 0; k < 4; ++k) {
        // Colours leave the vertex stage clamped.
        float d = d0[k], s = d1[k];
        v.diffuse[k] = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
        v.specular[k] = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        if (v.diffuse[k] != v.diffuse[k]) v.diffuse[k] = 0.0f;
        if (v.specular[k] != v.specular[k]) v.specular[k] = 0.0f;
    }
    float f = o[VS_FOG - VS_POS][0];
    // A NaN becomes 1, meaning no fog, where a NaN colour becomes 0.
    v.fog = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : (f == f ? f : 1.0f));
    for (int t = 0; t < 8; ++t) std::memcpy(v.tex[t], o[VS_T + t - VS_POS], 16);
}

// ---- four vertices at once --------------------------------------------------------------------
// Vertex programs run on four vertices at a time: each register four vectors (x, y, z, w), lane i
// of each vertex i, with the interpreter's arithmetic in its order. What SSE2 computes exactly
// (division, square roots, floors, compares) is done on all four lanes together; what only libm
// computes is called lane by lane with the interpreter's own expressions.
struct Lanes {
    __m128 r[VS_REGS][4];
};

// What the batch needs besides the registers: the constants as rows, for the reads through the
// address register, and that register, one index per lane.
struct BatchState {
    // Rows of four floats, not lanes, because each lane may pick a different row.
    const float (*constants)[4];
    int a0[4];
};

inline __m128 select4(__m128 mask, __m128 a, __m128 b) {
    // Expects each lane of the mask to be all ones or all zeros, as the comparisons give: a where
    // set, b where clear.
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// A source for four lanes: its register's component vectors (or the rows gathered through the
// address register), read through the swizzle and the sign. It points into itself: not copied.
struct Src4 {
    const __m128* v;
    const uint8_t* swizzle;
    bool negate;
    const __m128* sign;  // what a negated read flips, lane by lane
    __m128 rows[4];      // the gathered components of a relative read
    __m128 flip;         // and the sign bits its lanes may flip
    __m128 operator[](int k) const {
        const __m128 x = v[swizzle[k]];
        // Flipping the sign bit negates zeros and NaNs too, as the interpreter's unary minus does.
        return negate ? _mm_xor_ps(x, *sign) : x;
    }
};

void gather4(const BatchState& B, const D3D8ShaderSrc& s, int row, Src4& x);

inline void fetch4(const Lanes& L, const BatchState& B, const D3D8ShaderSrc& s, int row, Src4& x) {
    x.swizzle = s.swizzle;
    x.negate = s.modifier == D3DSPSM_NEG;
    if (!s.relative) {
        alignas(16) static const float negative[4] = {-0.0f, -0.0f, -0.0f, -0.0f};
        // Points at the live register instead of copying it. runBatch therefore has to finish
        // computing its results before it writes the destination, which may be the same register.
        x.v = L.r[s.reg + row];
        x.sign = reinterpret_cast<const __m128*>(negative);
        return;
    }
    gather4(B, s, row, x);
}

void gather4(const BatchState& B, const D3D8ShaderSrc& s, int row, Src4& x) {
    // Each lane reads the row its own address register names; a row outside the constants reads
    // as zero, unaffected by the sign modifier.
    static const float zero[4] = {0, 0, 0, 0};
    const float* rows[4];
    alignas(16) float sign[4];
    const int first = s.reg - VS_CONST + row;
    for (int i = 0; i < 4; ++i) {
        const int c = first + B.a0[i];
        const bool inside = c >= 0 && c < 96;
        rows[i] = inside ? B.constants[c] : zero;
        // A lane outside the constants gets nothing to flip, so its zero stays positive, as in
        // fetch.
        sign[i] = inside ? -0.0f : 0.0f;
    }
    __m128 c0 = _mm_loadu_ps(rows[0]), c1 = _mm_loadu_ps(rows[1]), c2 = _mm_loadu_ps(rows[2]),
           c3 = _mm_loadu_ps(rows[3]);
    // Turns one row per lane into one vector per component, the shape the swizzle indexes.
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    x.rows[0] = c0;
    x.rows[1] = c1;
    x.rows[2] = c2;
    x.rows[3] = c3;
    x.v = x.rows;
    x.flip = _mm_load_ps(sign);
    // Both this and v point into x itself, so a copied Src4 would still refer to the old one.
    x.sign = &x.flip;
}

inline __m128 dot4(const Src4& a, const Src4& b, int length) {
    __m128 sum = _mm_mul_ps(a[0], b[0]);
    // Added left to right like the scalar dot products; another order could round differently and
    // break the match between the two paths.
    for (int k = 1; k < length; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(a[k], b[k]));
    return sum;
}

// std::floor of each lane. Truncation and a step down where it went up are exact below 2^23;
// from there on (and for infinities and NaN) libm answers, lane by lane.
__m128 floor4(__m128 x) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    // Not-less-than is also true for NaN, so one comparison picks out large values, infinities and
    // NaN.
    const __m128 large = _mm_cmpnlt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
    if (_mm_movemask_ps(large)) {
        alignas(16) float f[4];
        _mm_store_ps(f, x);
        for (int i = 0; i < 4; ++i) f[i] = std::floor(f[i]);
        return _mm_load_ps(f);
    }
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    // Truncation takes -1.5 to -1, which is above the input, so 1 is subtracted to give -2; for
    // 1.5 nothing is subtracted.
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
    return _mm_or_ps(t, _mm_and_ps(x, sign));  // the floor of -0 is -0
}

// f applied to each lane.
template <typename F>
inline __m128 perLane(__m128 x, F f) {
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (int i = 0; i < 4; ++i) v[i] = f(v[i]);
    return _mm_load_ps(v);
}

// The batch counterpart of runVertex: each instruction computes into res and then writes the
// masked components. Any change to an instruction in arith has to be made here as well, or batched
// vertices and those left over will differ.
void runBatch(const D3D8ShaderProgram& P, Lanes& L, BatchState& B) {
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 nan = _mm_castsi128_ps(_mm_set1_epi32((int)kDefaultNaN));
    B.a0[0] = B.a0[1] = B.a0[2] = B.a0[3] = 0;
    for (const D3D8ShaderOp& op : P.ops) {
        __m128 res[4];
        // Besides guarding the write, the mask lets costly lane-by-lane calls be skipped;
        // components of res skipped that way stay unset and must not be read.
        const uint8_t mask = op.dst.mask;
        int rows, length;
        matrixShape(op.opcode, &rows, &length);
        Src4 a, b;
        fetch4(L, B, op.src[0], 0, a);
        if (rows) {
            for (int r = 0; r < rows; ++r) {
                fetch4(L, B, op.src[1], r, b);
                res[r] = dot4(a, b, length);
            }
        } else {
            // One-source instructions keep an empty second source, which reads r0 harmlessly.
            if (op.opcode != D3DSIO_MOV) fetch4(L, B, op.src[1], 0, b);
            const __m128 w = a[3];
            switch (op.opcode) {
                case D3DSIO_MOV:
                    if (op.dst.reg == VS_A0) {
                        alignas(16) float f[4];
                        _mm_store_ps(f, floor4(a[0]));
                        // Each lane keeps its own index. The continue below passes over the
                        // register write, for which VS_A0 would be out of range.
                        for (int i = 0; i < 4; ++i) B.a0[i] = addressOf(f[i]);
                        continue;
                    }
                    for (int k = 0; k < 4; ++k)
                        if (mask & (1 << k)) res[k] = a[k];
                    break;
                case D3DSIO_DP3: case D3DSIO_DP4:
                    res[0] = res[1] = res[2] = res[3] = dot4(a, b, op.opcode == D3DSIO_DP3 ? 3 : 4);
                    break;
                case D3DSIO_RCP: {  // 1 stays exactly 1, either zero gives +infinity
                    const __m128 q = _mm_div_ps(one, w);
                    // The quotient is computed for all lanes first, and those holding 1 or either
                    // zero are then replaced.
                    res[0] = select4(_mm_cmpeq_ps(w, one), one, select4(_mm_cmpeq_ps(w, zero), inf, q));
                    res[1] = res[2] = res[3] = res[0];
                    break;
                }
                case D3DSIO_RSQ: {
                    const __m128 f = _mm_andnot_ps(_mm_set1_ps(-0.0f), w);
                    const __m128 q = _mm_div_ps(one, _mm_sqrt_ps(f));
                    res[0] = select4(_mm_cmpeq_ps(f, one), one, select4(_mm_cmpeq_ps(f, zero), inf, q));
                    res[1] = res[2] = res[3] = res[0];
                    break;
                }
                case D3DSIO_EXP:
                    res[0] = res[1] = res[2] = res[3] = perLane(w, [](float f) { return std::exp2(f); });
                    break;
                case D3DSIO_LOG: res[0] = res[1] = res[2] = res[3] = perLane(w, logOf); break;
                case D3DSIO_EXPP: {
                    const __m128 fl = floor4(w);
                    // Exp2 goes through libm once per lane, so it is called only for components
                    // that are written.
                    if (mask & 1) res[0] = perLane(fl, [](float f) { return std::exp2(f); });
                    res[1] = _mm_sub_ps(w, fl);
                    if (mask & 4) res[2] = perLane(w, [](float f) { return std::exp2(f); });
                    res[3] = one;
                    break;
                }
                case D3DSIO_LOGP: {
                    if (mask & 7) {
                        alignas(16) float f[4], out[3][4];
                        _mm_store_ps(f, w);
                        for (int i = 0; i < 4; ++i) {
                            float r3[3];
                            logpOf(f[i], r3);
                            // logpOf gives three components for one lane, while registers hold
                            // four lanes of one component, so the indices are swapped here.
                            for (int k = 0; k < 3; ++k) out[k][i] = r3[k];
                        }
                        for (int k = 0; k < 3; ++k) res[k] = _mm_load_ps(out[k]);
                    }
                    res[3] = one;
                    break;
                }
                case D3DSIO_LIT: {
                    res[0] = res[3] = one;
                    // The comparison mask keeps positive values and turns negative ones and NaN
                    // into plus zero.
                    res[1] = _mm_and_ps(_mm_cmpgt_ps(a[0], zero), a[0]);
                    if (mask & 4) {
                        alignas(16) float x[4], y[4], p[4], z[4];
                        _mm_store_ps(x, a[0]);
                        _mm_store_ps(y, a[1]);
                        _mm_store_ps(p, w);
                        for (int i = 0; i < 4; ++i) z[i] = litSpecular(x[i], y[i], p[i]);
                        res[2] = _mm_load_ps(z);
                    }
                    break;
                }
                case D3DSIO_DST:
                    res[0] = one;
                    res[1] = _mm_mul_ps(a[1], b[1]);
                    res[2] = a[2];
                    res[3] = b[3];
                    break;
                default: {
                    Src4 c;
                    // MAD alone reads a third source; for the other instructions c stays unset and
                    // unused.
                    if (op.opcode == D3DSIO_MAD) fetch4(L, B, op.src[2], 0, c);
                    for (int k = 0; k < 4; ++k) {
                        if (!(mask & (1 << k))) continue;
                        const __m128 x = a[k], y = b[k];
                        switch (op.opcode) {
                            case D3DSIO_ADD: res[k] = _mm_add_ps(x, y); break;
                            case D3DSIO_SUB: res[k] = _mm_sub_ps(x, y); break;
                            case D3DSIO_MUL: res[k] = _mm_mul_ps(x, y); break;
                            case D3DSIO_MAD: res[k] = _mm_add_ps(_mm_mul_ps(x, y), c[k]); break;
                            case D3DSIO_MIN: res[k] = _mm_min_ps(x, y); break;  // x < y ? x : y
                            // The max intrinsic would return y when the operands are equal, so +0
                            // against -0 would differ from the interpreter's a >= b. The
                            // comparison and selection match it.
                            case D3DSIO_MAX: res[k] = select4(_mm_cmpge_ps(x, y), x, y); break;
                            case D3DSIO_SLT: res[k] = _mm_and_ps(_mm_cmplt_ps(x, y), one); break;
                            // The comparison gives all ones or all zeros, and masking the bits of
                            // 1.0 with that yields exactly 1 or 0.
                            case D3DSIO_SGE: res[k] = _mm_and_ps(_mm_cmpge_ps(x, y), one); break;
                            default: res[k] = _mm_sub_ps(x, floor4(x)); break;  // FRC
                        }
                    }
                    break;
                }
            }
        }
        const bool settle = op.opcode != D3DSIO_MOV;
        // Written only once the whole result is known, because a and b may point at this very
        // register: mov r0, r0.yxzw would otherwise read an x already replaced.
        for (int k = 0; k < 4; ++k)
            if (mask & (1 << k)) L.r[op.dst.reg][k] = settle ? select4(_mm_cmpunord_ps(res[k], res[k]), nan, res[k]) : res[k];
    }
}

// Rows of four lanes' values into a register's four component vectors.
inline void toLanes(float (*v)[4], __m128* reg) {
    // Row i holds the four components of vertex i; after the transpose, reg[0] holds the x of all
    // four vertices.
    __m128 a = _mm_loadu_ps(v[0]), b = _mm_loadu_ps(v[1]), c = _mm_loadu_ps(v[2]), d = _mm_loadu_ps(v[3]);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    reg[0] = a;
    reg[1] = b;
    reg[2] = c;
    reg[3] = d;
}

// The first count - count % 4 vertices four at a time; returns how many were done.
UINT runBatches(const D3D8ShaderProgram& P, const D3D8VsDecl& decl, const float (*constants)[4], const int* loaded,
                int nLoaded, const uint8_t* const* data, const UINT* stride, UINT count, D3D8Vertex* out) {
    Lanes lanes;
    Lanes* L = &lanes;
    float r[VS_REGS][4] = {};
    loadConstants(P, constants, r);
    static const float zero1[4] = {0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) std::memcpy(r[VS_IN + k], zero1, 16);
    resetOutputs(r);
    // Inputs and constants are spread over the lanes once, as the program cannot write them.
    // Temporaries are left out here because each batch clears them.
    for (int reg = VS_IN; reg < VS_REGS; ++reg)
        for (int k = 0; k < 4; ++k) L->r[reg][k] = _mm_set1_ps(r[reg][k]);
    // Relative reads use the rows in r, which already include the program's own definitions.
    BatchState state{r + VS_CONST, {0, 0, 0, 0}};
    // Rounds down to a multiple of four: a count of 10 gives 8, and the caller runs vertices 8 and
    // 9 singly.
    const UINT batches = count / 4 * 4;
    for (UINT v = 0; v < batches; v += 4) {
        for (int j = 0; j < nLoaded; ++j) {
            const D3D8VsInput& in = decl.inputs[loaded[j]];
            float lanes[4][4];
            for (int i = 0; i < 4; ++i) {
                std::memcpy(lanes[i], zero1, 16);
                // The offset is computed as size_t, so a large vertex index times the stride does
                // not wrap at 32 bits.
                loadInput(data[in.stream] + (size_t)(v + i) * stride[in.stream] + in.offset, in.type, lanes[i]);
            }
            toLanes(lanes, L->r[VS_IN + loaded[j]]);
        }
        for (int reg = VS_TEMP; reg < VS_TEMP + 12; ++reg)
            for (int k = 0; k < 4; ++k) L->r[reg][k] = _mm_setzero_ps();
        // r is not changed by the batches, so it still holds the output defaults and serves as
        // their source each time.
        for (int reg = VS_POS; reg < VS_REGS; ++reg)
            for (int k = 0; k < 4; ++k) L->r[reg][k] = _mm_set1_ps(r[reg][k]);
        runBatch(P, *L, state);
        // The way back from lanes to vertices: one block of output rows per vertex, in the layout
        // writeVertex expects.
        alignas(16) float o[4][VS_REGS - VS_POS][4];
        for (int reg = VS_POS; reg < VS_REGS; ++reg) {
            __m128 a = L->r[reg][0], b = L->r[reg][1], c = L->r[reg][2], d = L->r[reg][3];
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_store_ps(o[0][reg - VS_POS], a);
            _mm_store_ps(o[1][reg - VS_POS], b);
            _mm_store_ps(o[2][reg - VS_POS], c);
            _mm_store_ps(o[3][reg - VS_POS], d);
        }
        for (int i = 0; i < 4; ++i) writeVertex(o[i], out[v + i]);
    }
    return batches;
}

}  // namespace

// Runs the program over count vertices, reading each input from its stream through that stream's
// pointer and stride. Whole groups of four go through runBatches and the rest through the scalar
// interpreter, both ending in writeVertex.
void D3D8_RunVertexShader(const D3D8ShaderProgram& program, const D3D8VsDecl& decl, const float (*constants)[4],
                          const uint8_t* const* data, const UINT* stride, UINT count, D3D8Vertex* out) {
    float r[VS_REGS][4] = {};
    loadConstants(program, constants, r);
    // Lists the declared inputs once, so the vertex loops visit just those. The others keep the 0,
    // 0, 0, 1 set below, since the program cannot write inputs.
    int loaded[16], nLoaded = 0;
    for (int k = 0; k < 16; ++k)
        if (decl.inputs[k].stream >= 0) loaded[nLoaded++] = k;
    static const float zero1[4] = {0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) std::memcpy(r[VS_IN + k], zero1, 16);
    const UINT first = gVertexBatches && count >= 4
                           ? runBatches(program, decl, constants, loaded, nLoaded, data, stride, count, out)
                           : 0;
    for (UINT v = first; v < count; ++v) {
        for (int j = 0; j < nLoaded; ++j) {
            const D3D8VsInput& in = decl.inputs[loaded[j]];
            float* reg = r[VS_IN + loaded[j]];
            // Reset for each vertex, because loadInput leaves components its type lacks untouched.
            std::memcpy(reg, zero1, 16);
            loadInput(data[in.stream] + (size_t)v * stride[in.stream] + in.offset, in.type, reg);
        }
        // r is reused from vertex to vertex, so the temporaries are cleared; each vertex then
        // starts as it would in a batch.
        std::memset(r[VS_TEMP], 0, 12 * 16);
        resetOutputs(r);
        runVertex(program, r);
        writeVertex(r + VS_POS, out[v]);
    }
}

namespace D3D8Test {
// Changes a global flag that D3D8_RunVertexShader reads at each call, so it stays in force until
// it is set again.
void SetVertexBatches(bool on) { gVertexBatches = on; }
}  // namespace D3D8Test

// Prepares the eight constants for a pixel program: the device's values, then the program's
// definitions over them, then the clamp. D3D8_RunPixelProgram copies its constants as given and
// does neither of the last two steps.
void D3D8_PixelConstants(const D3D8ShaderProgram& program, const float (*device)[4], float (*out)[4]) {
    std::memcpy(out, device, 8 * 16);
    for (const auto& d : program.defs)
        if (d.first >= 0 && d.first < 8) std::memcpy(out[d.first], d.second.data(), 16);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) {
            float v = out[i][k];
            // Comparisons with NaN fail, so it reaches the last test and becomes 0.
            out[i][k] = v < -kPsRange ? -kPsRange : (v > kPsRange ? kPsRange : (v == v ? v : 0.0f));
        }
}

// Runs one pixel and returns false when texkill discards it, in which case out is left untouched.
// It relies on the compiler's checks for the order of matrix runs and the shape of co-issued
// pairs.
bool D3D8_RunPixelProgram(const D3D8ShaderProgram& P, const D3D8PixelIn& in, float* out) {
    float r[PS_REGS][4];
    std::memset(r, 0, sizeof(r));
    for (int k = 0; k < 4; ++k) {
        r[PS_IN][k] = in.colour[0][k];
        r[PS_IN + 1][k] = in.colour[1][k];
    }
    std::memcpy(r[PS_CONST], in.constants, 8 * 16);
    Regs R{r, 0, PS_CONST, 8};
    float mat[3] = {0, 0, 0};  // results of the matrix rows so far
    const size_t n = P.ops.size();
    for (size_t i = 0; i < n; ++i) {
        const D3D8ShaderOp& op = P.ops[i];
        const int s = op.stage;
        // Arithmetic instructions keep stage 0 and do not use this pointer.
        float* t = r[PS_TEX + (s & 3)];
        switch (op.opcode) {
            // The flag is true here, where the stage's own coordinates are passed on; lookups with
            // computed coordinates pass false.
            case D3DSIO_TEX: in.sample(in.context, s, in.tex[s], true, t); continue;
            case D3DSIO_TEXCOORD:
                for (int k = 0; k < 3; ++k) {
                    float v = in.tex[s][k];
                    t[k] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : (v == v ? v : 0.0f));
                }
                t[3] = 1.0f;
                continue;
            case D3DSIO_TEXKILL:
                // One negative x, y or z is enough to discard the pixel; w is not looked at, and a
                // NaN does not discard.
                if (in.tex[s][0] < 0.0f || in.tex[s][1] < 0.0f || in.tex[s][2] < 0.0f) return false;
                continue;
            case D3DSIO_TEXBEM:
            case D3DSIO_TEXBEML: {
                float m[4];
                fetch(R, op.src[0], 0, m);
                const float* b = in.bump[s];
                // The first four bump values form a 2x2 matrix applied to the source's first two
                // components: b[0] and b[2] go into u, b[1] and b[3] into v.
                float c[4] = {in.tex[s][0] + b[0] * m[0] + b[2] * m[1], in.tex[s][1] + b[1] * m[0] + b[3] * m[1],
                              0.0f, 1.0f};
                in.sample(in.context, s, c, false, t);
                if (op.opcode == D3DSIO_TEXBEML) {
                    // The third component scaled by b[4] and offset by b[5] gives a brightness,
                    // held within 0 to 1, that dims the colour but leaves alpha alone.
                    float l = m[2] * b[4] + b[5];
                    l = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
                    for (int k = 0; k < 3; ++k) t[k] *= l;
                }
                continue;
            }
            case D3DSIO_TEXREG2AR:
            case D3DSIO_TEXREG2GB: {
                float m[4];
                fetch(R, op.src[0], 0, m);
                // The AR form takes alpha as u and red as v; the GB form takes green as u and blue
                // as v.
                float c[4] = {op.opcode == D3DSIO_TEXREG2AR ? m[3] : m[1], op.opcode == D3DSIO_TEXREG2AR ? m[0] : m[2],
                              0.0f, 1.0f};
                in.sample(in.context, s, c, false, t);
                continue;
            }
            case D3DSIO_TEXM3x2PAD:
            case D3DSIO_TEXM3x3PAD:
            case D3DSIO_TEXM3x2TEX:
            case D3DSIO_TEXM3x3TEX:
            case D3DSIO_TEXM3x3SPEC:
            case D3DSIO_TEXM3x3VSPEC: {
                float m[4];
                fetch(R, op.src[0], 0, m);
                // One matrix row: the stage's coordinates are the row, and the source register,
                // after its modifier, is the vector.
                float d = dot3(in.tex[s], m);
                bool pad = op.opcode == D3DSIO_TEXM3x2PAD || op.opcode == D3DSIO_TEXM3x3PAD;
                // Rows fill mat in order; the last one of the run completes the vector.
                if (pad) {
                    // A 3x3 pad straight after another is the second row. The checker allows at
                    // most two pads in a run, so this cannot mistake a third for the second.
                    if (i > 0 && (P.ops[i - 1].opcode == D3DSIO_TEXM3x3PAD) && op.opcode == D3DSIO_TEXM3x3PAD)
                        mat[1] = d;
                    else
                        mat[0] = d;
                    continue;
                }
                float c[4] = {0, 0, 0, 1};
                if (op.opcode == D3DSIO_TEXM3x2TEX) {
                    c[0] = mat[0];
                    c[1] = d;
                } else {
                    float nrm[3] = {mat[0], mat[1], d};
                    if (op.opcode == D3DSIO_TEXM3x3TEX) {
                        std::memcpy(c, nrm, 12);
                    } else {
                        float e[4];
                        if (op.opcode == D3DSIO_TEXM3x3SPEC) {
                            fetch(R, op.src[1], 0, e);
                        } else {
                            // Without an eye constant, the eye is put together from the w of the
                            // run's three stages.
                            e[0] = in.tex[s - 2][3];
                            e[1] = in.tex[s - 1][3];
                            e[2] = in.tex[s][3];
                        }
                        // The eye ray reflected about the normal.
                        float nn = dot3(nrm, nrm), ne = dot3(nrm, e);
                        // Dividing by the squared length makes normalising unnecessary. Normal (0,
                        // 0, 2) and eye (0, 1, 1) give nn = 4, ne = 2 and f = 1, so the result is
                        // (0, -1, 1). A zero normal gives the negated eye instead of a division by
                        // zero.
                        float f = nn != 0.0f ? 2.0f * ne / nn : 0.0f;
                        for (int k = 0; k < 3; ++k) c[k] = f * nrm[k] - e[k];
                    }
                }
                in.sample(in.context, s, c, false, t);
                continue;
            }
            default: break;
        }
        float res[4];
        arith(op, R, true, res);
        // The co-issue flag sits on the second half, so the first has to look ahead to see that it
        // belongs to a pair.
        if (i + 1 < n && P.ops[i + 1].coissue) {
            // Both halves of a pair read the registers as they were before either writes.
            const D3D8ShaderOp& op2 = P.ops[i + 1];
            float res2[4];
            arith(op2, R, true, res2);
            store(r, op.dst, res, true);
            store(r, op2.dst, res2, true);
            // The second half has been run here, so the loop must not meet it again.
            ++i;
            continue;
        }
        store(r, op.dst, res, true);
    }
    for (int k = 0; k < 4; ++k) {
        // The result is r0. Register writes already hold it within -1 to 1 and turn NaN into 0, so
        // what remains is mainly to cut off negative values.
        float v = r[PS_TEMP][k];
        out[k] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    return true;
}
