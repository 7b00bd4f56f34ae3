// The game's frames through both renderers. Both get the recorded vertices after transform and
// lighting, each renderer's in its own form made at load, so the comparison is of everything from
// clipping on: clipping, set-up, texturing, the stage operations, fog, the tests and blending.
// llvmpipe takes clip-space vertices shifted by half a pixel (our pixel centres sit on whole
// coordinates), the stage operations (and the pixel programs put as stage operations) as texture
// combiners, the vertex fog factor or the pixel's eye distance as its fog coordinate, and draws
// render-target textures through framebuffer objects, whose rows run upwards: coordinates into
// those textures are turned over.
#include "tools/bench/game_frames.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/drawrecord.h"
#include "port/d3d8/raster.h"
#include "port/d3d8/shader.h"
#include "tools/bench/frames_ours.h"

namespace gameframes {
namespace {

using namespace D3D8DrawRecord;

float asFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The stages the fixed-function pipeline runs: up to the first disabled one.
int stageCount(const D3D8DrawState& s) {
    int n = 0;
    // An operation above D3DTOP_LERP, the highest that D3D8 defines, ends the count just as a
    // disabled stage does.
    while (n < 8 && s.stageStates[n][D3DTSS_COLOROP] != D3DTOP_DISABLE && s.stageStates[n][D3DTSS_COLOROP] <= D3DTOP_LERP)
        ++n;
    return n;
}

// ---- llvmpipe -------------------------------------------------------------------------------

// Entry points beyond OpenGL 1.3.
struct GlExt {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLFOGCOORDPOINTERPROC FogCoordPointer;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer;
    PFNGLBLENDEQUATIONPROC BlendEquation;
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex;

    // Needs a current context, so Init calls it after OSMesaMakeCurrent. One missing entry point
    // fails the whole load, which lets the drawing code call them without testing for null.
    bool Load() {
        auto get = [](const char* name) { return (void*)OSMesaGetProcAddress(name); };
        GenFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)get("glGenFramebuffers");
        BindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)get("glBindFramebuffer");
        FramebufferTexture2D = (PFNGLFRAMEBUFFERTEXTURE2DPROC)get("glFramebufferTexture2D");
        GenRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)get("glGenRenderbuffers");
        BindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)get("glBindRenderbuffer");
        RenderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)get("glRenderbufferStorage");
        FramebufferRenderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)get("glFramebufferRenderbuffer");
        FogCoordPointer = (PFNGLFOGCOORDPOINTERPROC)get("glFogCoordPointer");
        SecondaryColorPointer = (PFNGLSECONDARYCOLORPOINTERPROC)get("glSecondaryColorPointer");
        BlendEquation = (PFNGLBLENDEQUATIONPROC)get("glBlendEquation");
        ProvokingVertex = (PFNGLPROVOKINGVERTEXPROC)get("glProvokingVertex");
        return GenFramebuffers && BindFramebuffer && FramebufferTexture2D && GenRenderbuffers && BindRenderbuffer &&
               RenderbufferStorage && FramebufferRenderbuffer && FogCoordPointer && SecondaryColorPointer &&
               BlendEquation && ProvokingVertex;
    }
};

// D3D numbers its comparisons 1 to 8 in the order GL uses from GL_NEVER on: D3DCMP_LESSEQUAL is 4
// and gives GL_NEVER + 3, which is GL_LEQUAL. Values outside the range pass everything.
GLenum compareFunc(uint32_t f) { return f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_ALWAYS; }

// The default covers D3DBLEND_ONE and unknown values. The two BOTH factors set source and
// destination together, so State splits them before calling this.
GLenum blendFactor(uint32_t f) {
    switch (f) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum stencilOp(uint32_t op) {
    // Indexed by the D3D value, which starts at 1; slot 0 is filler. GL_INCR and GL_DECR stop at
    // the ends of the range and so stand for D3D's saturating pair, while the WRAP forms stand for
    // its plain INCR and DECR.
    static const GLenum ops[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? ops[op] : GL_KEEP;
}

GLint wrapMode(uint32_t a) {
    switch (a) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        // GL_CLAMP_TO_EDGE repeats the edge texel as D3D's clamp does; plain GL_CLAMP would blend
        // in the border colour.
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// A stage argument as a combiner source and operand.
void combinerArg(uint32_t arg, bool alpha, GLint* source, GLint* operand) {
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
        case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
        case D3DTA_TFACTOR: *source = GL_CONSTANT; break;
        case D3DTA_SPECULAR: *source = GL_PRIMARY_COLOR; break;  // no secondary colour source
        default: *source = GL_PREVIOUS; break;
    }
    const bool complement = arg & D3DTA_COMPLEMENT;
    // GL's alpha combiner accepts alpha operands only, so the alpha operation takes the alpha form
    // even without the replicate flag.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One stage operation as a combiner: the function, its scale and which of D3D's arguments feed
// sources 0, 1 and 2 (-1: a fixed alpha source given in `blendSource`).
void combiner(uint32_t op, bool alpha, uint32_t a0, uint32_t a1, uint32_t a2) {
    // Sets up the texture unit that is active, so the caller must select the unit first. Colour
    // and alpha have separate parameter names but the same layout, hence the two tables below.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum opd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                           GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                           GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    auto arg = [&](int slot, uint32_t d3dArg) {
        GLint s, o;
        combinerArg(d3dArg, alpha, &s, &o);
        glTexEnvi(GL_TEXTURE_ENV, src[slot], s);
        glTexEnvi(GL_TEXTURE_ENV, opd[slot], o);
    };
    // GL_INTERPOLATE computes source 0 * source 2 + source 1 * (1 - source 2). The blend
    // operations therefore put arguments 1 and 2 in slots 0 and 1, and the alpha that weighs them
    // in slot 2.
    auto fixedAlpha = [&](int slot, GLint source) {
        glTexEnvi(GL_TEXTURE_ENV, src[slot], source);
        glTexEnvi(GL_TEXTURE_ENV, opd[slot], GL_SRC_ALPHA);
    };
    GLint fn = GL_MODULATE;
    float scale = 1.0f;
    switch (op) {
        case D3DTOP_DISABLE: fn = GL_REPLACE; arg(0, D3DTA_CURRENT); break;
        case D3DTOP_SELECTARG1: fn = GL_REPLACE; arg(0, a1); break;
        case D3DTOP_SELECTARG2: fn = GL_REPLACE; arg(0, a2); break;
        // The cases fall through to build the scale: MODULATE4X sets 2 and doubles it to 4,
        // MODULATE2X doubles 1 to 2, and MODULATE leaves 1.
        case D3DTOP_MODULATE4X: scale = 2.0f; [[fallthrough]];
        case D3DTOP_MODULATE2X: scale *= 2.0f; [[fallthrough]];
        case D3DTOP_MODULATE: fn = GL_MODULATE; arg(0, a1); arg(1, a2); break;
        case D3DTOP_ADD: case D3DTOP_ADDSMOOTH: fn = GL_ADD; arg(0, a1); arg(1, a2); break;
        case D3DTOP_ADDSIGNED2X: scale = 2.0f; [[fallthrough]];
        case D3DTOP_ADDSIGNED: fn = GL_ADD_SIGNED; arg(0, a1); arg(1, a2); break;
        case D3DTOP_SUBTRACT: fn = GL_SUBTRACT; arg(0, a1); arg(1, a2); break;
        case D3DTOP_BLENDDIFFUSEALPHA: fn = GL_INTERPOLATE; arg(0, a1); arg(1, a2); fixedAlpha(2, GL_PRIMARY_COLOR); break;
        case D3DTOP_BLENDTEXTUREALPHA: fn = GL_INTERPOLATE; arg(0, a1); arg(1, a2); fixedAlpha(2, GL_TEXTURE); break;
        case D3DTOP_BLENDFACTORALPHA: fn = GL_INTERPOLATE; arg(0, a1); arg(1, a2); fixedAlpha(2, GL_CONSTANT); break;
        case D3DTOP_BLENDCURRENTALPHA: fn = GL_INTERPOLATE; arg(0, a1); arg(1, a2); fixedAlpha(2, GL_PREVIOUS); break;
        // GL_DOT3_RGBA writes the dot product to alpha too. It exists for the colour combiner
        // alone, so an alpha operation of this kind just passes its first argument.
        case D3DTOP_DOTPRODUCT3: fn = alpha ? GL_REPLACE : GL_DOT3_RGBA; arg(0, a1); arg(1, a2); break;
        // D3D's argument 0 is the weight of argument 1 against argument 2, so it goes into slot 2,
        // where GL_INTERPOLATE expects its weight.
        case D3DTOP_LERP: fn = GL_INTERPOLATE; arg(0, a1); arg(1, a2); arg(2, a0); break;
        default: fn = GL_MODULATE; arg(0, a1); arg(1, a2); break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, fn);
    // Set on every call, even when it is 1, because the unit would otherwise keep the scale of an
    // earlier state.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// A draw converted for llvmpipe: interleaved position, colour, specular, fog coordinate and the
// units' coordinates.
struct GlDraw {
    GLenum mode;
    int units;
    std::vector<float> data;
    // Taken over from the DrawCall without a copy, so the memory behind it must live as long as
    // this object.
    const uint32_t* indices;
    uint32_t indexCount;
};
// Four floats each for position, diffuse and specular, and one for the fog coordinate. Each unit's
// four coordinates follow.
constexpr int kGlFixedFloats = 13;

class ReferenceReplay {
public:
    // `target` marks a render-target texture, whose rows run upwards, so Convert turns coordinates
    // over for it. BindTarget takes the target's height from here.
    struct Tex {
        GLuint name;
        bool target;
        uint32_t height;
    };
    bool Init(const Recording& rec, std::string* error) {
        width = (int)rec.width;
        height = (int)rec.height;
        // BGRA gives the pixels the byte order of the software device's rows, so Compare can set
        // them side by side. The 24 depth and 8 stencil bits match that device's D24S8 buffer.
        ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 8, 0, nullptr);
        // OSMesa draws straight into this memory and keeps its address, so it must have its final
        // size before OSMesaMakeCurrent and must not be resized later.
        buffer.resize((size_t)width * height * 4);
        if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
            *error = "no OSMesa context";
            return false;
        }
        if (!gl.Load()) {
            *error = "OSMesa lacks framebuffer objects or fog coordinates";
            return false;
        }
        // Stands in where a stage names a texture that was never loaded. It reads as 1 in all
        // channels, so a modulating stage leaves its other argument unchanged.
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        const uint32_t texel = 0xFFFFFFFF;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Stays on for good: it confines clears and pretransformed draws, whose GL viewport is the
        // whole target, to the D3D viewport.
        glEnable(GL_SCISSOR_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glEnableClientState(GL_FOG_COORD_ARRAY);
        // Makes the fog follow the coordinate Convert computes for each vertex instead of the
        // fragment's depth.
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        // D3D takes the flat-shaded colour from a triangle's first vertex, GL by default from the
        // last.
        gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Convert hands over positions already in clip space, so both matrices stay identity.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return true;
    }
    ~ReferenceReplay() {
        if (ctx) OSMesaDestroyContext(ctx);
    }

    // A new id gets storage for all its levels, including those without pixels, since drawing or a
    // later upload may fill them. A known id has just the levels that carry pixels replaced.
    void Texture(const D3D8DrawRecord::Texture& t) {
        auto it = textures.find(t.id);
        const bool fresh = it == textures.end();
        if (fresh) {
            GLuint name;
            glGenTextures(1, &name);
            it = textures.emplace(t.id, Tex{name, (t.flags & D3D8DREC_RENDERTARGET) != 0, t.h[0]}).first;
        }
        glBindTexture(GL_TEXTURE_2D, it->second.name);
        for (uint32_t l = 0; l < t.levels; ++l) {
            if (fresh)
                glTexImage2D(GL_TEXTURE_2D, (GLint)l, GL_RGBA8, (GLsizei)t.w[l], (GLsizei)t.h[l], 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, t.level[l]);
            else if (t.level[l])
                glTexSubImage2D(GL_TEXTURE_2D, (GLint)l, 0, 0, (GLsizei)t.w[l], (GLsizei)t.h[l], GL_BGRA,
                                GL_UNSIGNED_BYTE, t.level[l]);
        }
        // Tells GL how long the mip chain is. A 256 by 256 texture with 3 levels would otherwise
        // count as incomplete under a mipmap filter, because GL expects 9.
        if (fresh) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)t.levels - 1);
    }

    // BindTarget needs these sizes for depth buffers alone; a colour target is a texture and
    // brings its own.
    void Target(const Record& r) { sizes[r.words[0]] = {r.words[1], r.words[2]}; }

    // The framebuffer for a target and depth pair, and the target's height.
    void BindTarget(uint32_t target, uint32_t depth) {
        // Framebuffer 0 is the OSMesa buffer. It serves the device's back buffer, id 0 and ids
        // that name no texture.
        if (target == D3D8DREC_DEVICE || target == 0 || !textures.count(target)) {
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            targetHeight = height;
            targetWidth = width;
            return;
        }
        const Tex& t = textures[target];
        // The depth attachment belongs to the framebuffer object, so one colour target used with
        // two depth buffers needs two objects. A pair not seen before starts at 0, which is never
        // a generated name.
        GLuint& fbo = framebuffers[{target, depth}];
        if (!fbo) {
            gl.GenFramebuffers(1, &fbo);
            gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
            if (depth) {
                // Kept by depth id alone, so that colour targets sharing a depth buffer also share
                // its contents.
                GLuint& rb = depthBuffers[depth];
                if (!rb) {
                    auto size = depth == D3D8DREC_DEVICE ? std::make_pair((uint32_t)width, (uint32_t)height) : sizes[depth];
                    gl.GenRenderbuffers(1, &rb);
                    gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
                    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)size.first, (GLsizei)size.second);
                }
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
            }
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLint w = 0;
        // This changes the texture bound to the active unit. State calls BindTarget before it
        // binds its own textures, so the draw is not affected.
        glBindTexture(GL_TEXTURE_2D, t.name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        targetWidth = w;
        targetHeight = (int)t.height;
    }

    // The D3D viewport as a scissor rectangle in the target's upward rows.
    void Scissor(int x1, int y1, int x2, int y2) {
        // Clips to the bound target and then counts rows from the bottom: y 100 to 300 on a target
        // 480 high becomes glScissor y = 180 with height 200. The bound target's height is used,
        // so BindTarget must come first. GL rejects negative sizes, hence the lower limit of 0.
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, targetWidth);
        y2 = std::min(y2, targetHeight);
        glScissor(x1, targetHeight - y2, std::max(0, x2 - x1), std::max(0, y2 - y1));
    }

    // GL keeps these settings in the texture object and not in the unit, so `tex` must be bound,
    // and the settings are made again for each state that uses it.
    void Sampler(const uint32_t* t, const Tex& tex) {
        const uint32_t mag = t[D3DTSS_MAGFILTER], min = t[D3DTSS_MINFILTER], mip = t[D3DTSS_MIPFILTER];
        const bool linMin = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
        // Without a mip filter just the base level is read; the two lines below add the choice of
        // level when the stage asks for one.
        GLint minF = linMin ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT) minF = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip == D3DTEXF_LINEAR) minF = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        // Drawing into a target fills level 0 alone, so a mipmap filter must not reach for the
        // levels below it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tex.target ? (linMin ? GL_LINEAR : GL_NEAREST) : minF);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(t[D3DTSS_ADDRESSU]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(t[D3DTSS_ADDRESSV]));
        // In D3D8 this is the number of the largest level that may be used, 0 being the full size,
        // which is what GL calls the base level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, (GLint)t[D3DTSS_MAXMIPLEVEL]);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, asFloat(t[D3DTSS_MIPMAPLODBIAS]));
        const uint32_t b = t[D3DTSS_BORDERCOLOR];
        // Unpacks a colour stored as ARGB into GL's R, G, B, A order: 0x80FF0000 becomes 1, 0, 0
        // and about 0.5.
        const float border[4] = {(b >> 16 & 255) / 255.0f, (b >> 8 & 255) / 255.0f, (b & 255) / 255.0f, (b >> 24) / 255.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    }

    // The units a state's draws use: the fixed-function stages, or none for a pixel program
    // the stages cannot express, drawn with the diffuse colour.
    int Units(const D3D8DrawState& s) const { return s.pixelShader ? 0 : stageCount(s); }

    // A pixel program as stage operations: its arithmetic instruction k becomes stage k, whose
    // arguments are the diffuse colour (v0), the specular (v1), the stage's own texture (tk),
    // the result so far (r0) or one constant (as the texture factor), each whole or its alpha,
    // perhaps complemented. The game's programs are of this kind ("mov r0, v0" and
    // "tex t0, mul r0, v0, t0"); any other keeps no stages.
    struct Program {
        int count = 0;
        // arg[k] follows D3D's numbering, so index 0 is the extra argument that just the
        // interpolation uses.
        uint32_t op[8] = {}, arg[8][3] = {};
        // The one constant register the program reads, or -1. There can be no second, because a
        // state has a single texture factor to carry it.
        int constant = -1;
        // True when the program defines the constant itself, with its floats in `value`. Otherwise
        // WithoutProgram reads the register from the state's pixel constants.
        bool defined = false;
        float value[4] = {};
    };
    // Succeeds only on reaching the end token with at least one stage made. On failure `p` may be
    // half filled and must be dropped. For "tex t0, mul r0, v0, t0" the result is one stage:
    // modulate, argument 1 diffuse, argument 2 texture.
    static bool Translate(const uint32_t* w, size_t n, Program* p) {
        if (n == 0 || (w[0] & 0xFFFFFF00u) != 0xFFFF0100u) return false;  // ps.1.x
        for (size_t i = 1; i < n;) {
            const uint32_t opcode = w[i] & 0xFFFF;
            if (opcode == D3DSIO_END) return p->count > 0;
            if (opcode == D3DSIO_COMMENT) {
                // A comment token holds its own length, in tokens, in bits 16 to 30; one more is
                // added for the token itself.
                i += 1 + (w[i] >> 16 & 0x7FFF);
                continue;
            }
            // A co-issued instruction gives colour and alpha different operations, while a stage
            // here has one operation for both.
            if (w[i] & D3DSI_COISSUE) return false;
            if (opcode == D3DSIO_NOP) {
                ++i;
                continue;
            }
            if (opcode == D3DSIO_TEX) {  // the stage of the register's number samples its texture
                i += 2;
                continue;
            }
            if (opcode == D3DSIO_DEF) {
                if (i + 6 > n) return false;
                // The first definition claims the constant. One for a different register is passed
                // over, and the program is refused later if it reads that register: after
                // definitions of c0 and c1, a read of c1 fails.
                if ((int)(w[i + 1] & 0x7FF) == p->constant || p->constant < 0) {
                    p->constant = (int)(w[i + 1] & 0x7FF);
                    p->defined = true;
                    std::memcpy(p->value, w + i + 2, 16);
                }
                i += 6;
                continue;
            }
            const int sources = opcode == D3DSIO_MOV                                              ? 1
                                : opcode == D3DSIO_ADD || opcode == D3DSIO_SUB || opcode == D3DSIO_MUL ? 2
                                : opcode == D3DSIO_LRP                                            ? 3
                                                                                                  : 0;
            const int k = p->count;
            // The length test comes before the reads below, so a truncated program is refused
            // instead of read past its end. Eight stages is the most a state can hold.
            if (sources == 0 || k == 8 || i + 2 + sources > n) return false;
            // Into the whole of r0, unscaled.
            const uint32_t dst = w[i + 1];
            // Bits 28 to 30 are the register type, 0 to 10 its number, 16 to 19 the write mask and
            // 24 to 27 the scale. Bit 20, the saturate mark, is not tested: a combiner clamps its
            // result to 0 to 1 anyway.
            if ((dst >> 28 & 7) != D3DSPR_TEMP || (dst & 0x7FF) != 0 || (dst >> 16 & 0xF) != 0xF || (dst >> 21 & 0x7F) != 0)
                return false;
            uint32_t args[3] = {};
            for (int j = 0; j < sources; ++j) {
                const uint32_t src = w[i + 2 + j], reg = src & 0x7FF, swizzle = src >> 16 & 0xFF, mod = src >> 24 & 0xF;
                uint32_t a;
                switch (src >> 28 & 7) {
                    case D3DSPR_INPUT: a = reg == 0 ? D3DTA_DIFFUSE : D3DTA_SPECULAR; break;
                    case D3DSPR_TEXTURE:
                        // GL_TEXTURE means the unit's own texture, so instruction k can read tk
                        // and no other. A second instruction reading t0 is refused.
                        if (reg != (uint32_t)k) return false;
                        a = D3DTA_TEXTURE;
                        break;
                    case D3DSPR_TEMP:
                        if (reg != 0) return false;
                        a = D3DTA_CURRENT;
                        break;
                    case D3DSPR_CONST:
                        // Register numbers stop at 7, as the state holds eight constants, and each
                        // read must name the register claimed before.
                        if (reg >= 8 || (p->constant >= 0 && (uint32_t)p->constant != reg)) return false;
                        p->constant = (int)reg;
                        a = D3DTA_TFACTOR;
                        break;
                    default: return false;
                }
                // Two bits choose each channel. 0xE4 is x, y, z, w in their own order, and 0xFF is
                // w four times, which is alpha replicated. Other swizzles have no stage argument.
                if (swizzle == 0xFF) a |= D3DTA_ALPHAREPLICATE;
                else if (swizzle != 0xE4) return false;
                if (mod == D3DSPSM_COMP) a |= D3DTA_COMPLEMENT;
                else if (mod != D3DSPSM_NONE) return false;
                args[j] = a;
            }
            if (opcode == D3DSIO_LRP) {
                p->op[k] = D3DTOP_LERP;
                // lrp computes s0 * s1 + (1 - s0) * s2, and D3DTOP_LERP weighs with argument 0 in
                // the same way, so the order is kept.
                p->arg[k][0] = args[0], p->arg[k][1] = args[1], p->arg[k][2] = args[2];
            } else {
                p->op[k] = opcode == D3DSIO_MOV ? D3DTOP_SELECTARG1
                           : opcode == D3DSIO_ADD ? D3DTOP_ADD
                           : opcode == D3DSIO_SUB ? D3DTOP_SUBTRACT
                                                  : D3DTOP_MODULATE;
                // Operations with one or two sources read arguments 1 and 2, so the sources move
                // up by one. For mov the second is an unused 0.
                p->arg[k][1] = args[0], p->arg[k][2] = args[1];
            }
            ++p->count;
            i += 2 + sources;
        }
        // The tokens ran out without an end token.
        return false;
    }

    // words[1] is the token count. A program that cannot be translated gets no entry, so its
    // states keep their pixelShader and Units gives them no stages.
    void Shader(const Record& r) {
        Program p;
        if (Translate(r.words + 2, r.words[1], &p)) programs[r.words[0]] = p;
    }

    // The state with its pixel program turned into stages, where it can be.
    D3D8DrawState WithoutProgram(const D3D8DrawState& s) const {
        // Works on a copy, leaving the recorded state as it is. States without a program, or with
        // an untranslated one, come back unchanged.
        auto it = s.pixelShader ? programs.find(s.pixelShader) : programs.end();
        if (it == programs.end()) return s;
        const Program& p = it->second;
        D3D8DrawState f = s;
        // Units gives 0 while a pixel shader is set, so this must be cleared for the new stages to
        // count.
        f.pixelShader = 0;
        for (int st = 0; st < 8; ++st) {
            uint32_t* t = f.stageStates[st];
            // A pixel program's instruction works on all four channels, so colour and alpha get
            // the same operation. The disabled stages after the last one are where stageCount
            // stops.
            t[D3DTSS_COLOROP] = t[D3DTSS_ALPHAOP] = st < p.count ? p.op[st] : (uint32_t)D3DTOP_DISABLE;
            if (st >= p.count) continue;
            t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = p.arg[st][0];
            t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = p.arg[st][1];
            t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = p.arg[st][2];
        }
        if (p.constant >= 0) {
            const float* c = p.defined ? p.value : s.pixelConstants[p.constant];
            uint32_t factor = 0;
            for (int j = 0; j < 4; ++j) {
                // Clamped first so that each channel fits its byte, then packed as ARGB: the
                // constant 1, 0.5, 0, 1 gives 255, 128, 0, 255 and the factor 0xFFFF8000.
                const uint32_t b = (uint32_t)std::lround(std::clamp(c[j], 0.0f, 1.0f) * 255.0f);
                factor |= b << (j == 3 ? 24 : 16 - 8 * j);
            }
            f.renderStates[D3DRS_TEXTUREFACTOR] = factor;
        }
        return f;
    }

    // Sets everything again on each call instead of comparing with the last state, so Clear can
    // call it to undo its own changes.
    void State(const D3D8DrawState& in) {
        // Kept in its translated form because Convert, Draw and Clear work from `cur` and must see
        // the same stages as the combiners below.
        cur = WithoutProgram(in);
        const D3D8DrawState& s = cur;
        const uint32_t* rs = s.renderStates;
        // Must come before Scissor and before any Convert or Draw, which rely on the target size
        // it sets.
        BindTarget(s.target, s.depth);
        Scissor((int)s.viewport[0], (int)s.viewport[1], (int)(s.viewport[0] + s.viewport[2]), (int)(s.viewport[1] + s.viewport[3]));
        // Without a depth surface the test is off whatever the render state says; the stencil test
        // below follows the same rule.
        const bool zTest = s.depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        if (zTest) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        glDepthFunc(compareFunc(rs[D3DRS_ZFUNC]));
        glDepthMask(zTest && rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        if (s.depth && rs[D3DRS_STENCILENABLE]) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(compareFunc(rs[D3DRS_STENCILFUNC]), (GLint)(rs[D3DRS_STENCILREF] & 255), rs[D3DRS_STENCILMASK] & 255);
            glStencilOp(stencilOp(rs[D3DRS_STENCILFAIL]), stencilOp(rs[D3DRS_STENCILZFAIL]), stencilOp(rs[D3DRS_STENCILPASS]));
            glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 255);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        if (rs[D3DRS_ALPHATESTENABLE]) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(compareFunc(rs[D3DRS_ALPHAFUNC]), (float)(rs[D3DRS_ALPHAREF] & 255) / 255.0f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            uint32_t sb = rs[D3DRS_SRCBLEND], db = rs[D3DRS_DESTBLEND];
            // These two source factors decide the destination factor as well, so the recorded
            // destination blend is ignored.
            if (sb == D3DBLEND_BOTHSRCALPHA) sb = D3DBLEND_SRCALPHA, db = D3DBLEND_INVSRCALPHA;
            if (sb == D3DBLEND_BOTHINVSRCALPHA) sb = D3DBLEND_INVSRCALPHA, db = D3DBLEND_SRCALPHA;
            glBlendFunc(blendFactor(sb), blendFactor(db));
            // Indexed by the D3D value, where addition is 1; slot 0 and values above the table
            // also add.
            static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
            gl.BlendEquation(rs[D3DRS_BLENDOP] < 6 ? ops[rs[D3DRS_BLENDOP]] : GL_FUNC_ADD);
        } else {
            glDisable(GL_BLEND);
        }
        const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(mask & 4 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 1 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
        // Our rows run downwards, GL's upwards: a clockwise triangle on our screen turns anticlockwise.
        if (rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_CW : GL_CCW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                         : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                                 : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        if (rs[D3DRS_SPECULARENABLE]) glEnable(GL_COLOR_SUM); else glDisable(GL_COLOR_SUM);
        if (rs[D3DRS_FOGENABLE]) {
            glEnable(GL_FOG);
            const uint32_t c = rs[D3DRS_FOGCOLOR];
            const float colour[4] = {(c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, (c & 255) / 255.0f, 1.0f};
            glFogfv(GL_FOG_COLOR, colour);
            const uint32_t table = rs[D3DRS_FOGTABLEMODE];
            if (table == D3DFOG_NONE) {
                glFogi(GL_FOG_MODE, GL_LINEAR);  // the coordinate is 1 - the vertex's factor
                // Linear fog keeps (end - coordinate) / (end - start) of the colour. With 0 and 1
                // here, a vertex factor of 0.25 gives the coordinate 0.75 and comes back as 0.25.
                glFogf(GL_FOG_START, 0.0f);
                glFogf(GL_FOG_END, 1.0f);
            } else {
                glFogi(GL_FOG_MODE, table == D3DFOG_EXP ? GL_EXP : table == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
                glFogf(GL_FOG_START, asFloat(rs[D3DRS_FOGSTART]));
                glFogf(GL_FOG_END, asFloat(rs[D3DRS_FOGEND]));
                glFogf(GL_FOG_DENSITY, asFloat(rs[D3DRS_FOGDENSITY]));
            }
        } else {
            glDisable(GL_FOG);
        }
        // D3D has one texture factor for all stages, while GL keeps a constant colour per unit, so
        // it is set on each unit in use.
        const uint32_t tf = rs[D3DRS_TEXTUREFACTOR];
        const float factor[4] = {(tf >> 16 & 255) / 255.0f, (tf >> 8 & 255) / 255.0f, (tf & 255) / 255.0f, (tf >> 24) / 255.0f};
        const int units = Units(s);
        // Goes through all eight units, not just those in use, because an earlier state may have
        // left higher ones enabled.
        for (int u = 0; u < 8; ++u) {
            glActiveTexture(GL_TEXTURE0 + u);
            if (u >= units) {
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            const uint32_t* t = s.stageStates[u];
            auto it = textures.find(s.textures[u]);
            if (it != textures.end()) {
                glBindTexture(GL_TEXTURE_2D, it->second.name);
                Sampler(t, it->second);
            } else {
                glBindTexture(GL_TEXTURE_2D, white);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            combiner(t[D3DTSS_COLOROP], false, t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]);
            // With GL_DOT3_RGBA the dot product also decides alpha, so the stage's own alpha
            // operation is replaced by a plain pass.
            combiner(t[D3DTSS_COLOROP] == D3DTOP_DOTPRODUCT3 ? D3DTOP_DISABLE : t[D3DTSS_ALPHAOP], true,
                     t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]);
        }
    }

    // The draw in llvmpipe's terms, for the state in force.
    GlDraw Convert(const DrawCall& d) {
        // Reads `cur` and the target size, so the draw's own state must have gone through State
        // first. The result is bound to that state, because fog, coordinates and the pixel shift
        // are worked out from it.
        const D3D8DrawState& s = cur;
        GlDraw g;
        g.mode = d.type == D3DPT_POINTLIST ? GL_POINTS : d.type == D3DPT_LINELIST ? GL_LINES : GL_TRIANGLES;
        g.units = Units(s);
        g.indices = d.indices;
        g.indexCount = d.indexCount;
        // Counted in floats: two units give 13 + 8 = 21. Draw computes the same stride in bytes,
        // 84, and the two must stay in step.
        const int stride = kGlFixedFloats + 4 * g.units;
        g.data.resize((size_t)stride * d.vertexCount);
        const uint32_t* rs = s.renderStates;
        const bool tableFog = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE;
        // Fog by eye distance applies to a perspective projection, whose w grows with distance,
        // and to pretransformed vertices, whose w comes from rhw. Otherwise w says nothing about
        // distance and the depth is used.
        const bool fogW = d.pretransformed || (s.projection23 != 0.0f && s.projection33 == 0.0f);
        int tw = targetWidth, th = targetHeight;
        const float vw = (float)s.viewport[2], vh = (float)s.viewport[3];
        D3D8Vertex v;
        for (uint32_t i = 0; i < d.vertexCount; ++i) {
            VertexOf(d, i, &v);
            float* o = &g.data[(size_t)i * stride];
            float w;
            if (d.pretransformed) {
                // A zero, negative or infinite rhw has no usable w, so 1 takes its place and the
                // divide below stays finite.
                const float rhw = v.pos[3] > 0.0f && std::isfinite(v.pos[3]) ? v.pos[3] : 1.0f;
                w = 1.0f / rhw;
                // Pixel coordinates become -1 to 1 across the whole target: x = 319.5 on a target
                // 640 wide gives 2 * 320 / 640 - 1 = 0. The product with w is undone by GL's
                // divide, and w remains for perspective-correct texturing.
                o[0] = (2.0f * (v.pos[0] + 0.5f) / (float)tw - 1.0f) * w;
                o[1] = (1.0f - 2.0f * (v.pos[1] + 0.5f) / (float)th) * w;
                o[2] = (2.0f * v.pos[2] - 1.0f) * w;
                o[3] = w;
            } else {
                w = v.pos[3];
                // Half a pixel is 1 / width in the -1 to 1 range, times w before the divide. It is
                // subtracted in y, because clip space runs upwards and the shift goes down the
                // screen.
                o[0] = v.pos[0] + w / vw;
                o[1] = v.pos[1] - w / vh;
                // D3D's depth runs from 0 to w and GL's from -w to w, so z = 0 becomes -w and z =
                // w stays w.
                o[2] = 2.0f * v.pos[2] - w;
                o[3] = w;
            }
            std::memcpy(o + 4, v.diffuse, 16);
            std::memcpy(o + 8, v.specular, 16);
            // Vertex fog comes first, then table fog by w, then table fog by depth. In the last
            // case z / w is mapped through the viewport's depth range, as the pixel's own depth
            // will be.
            if (!tableFog)
                o[12] = 1.0f - v.fog;
            else if (fogW)
                o[12] = w;
            else
                o[12] = d.pretransformed ? v.pos[2] : s.minZ + v.pos[2] / w * (s.maxZ - s.minZ);
            for (int u = 0; u < g.units; ++u) {
                const uint32_t* t = s.stageStates[u];
                // The low bits choose the vertex's coordinate set; the mask drops the generation
                // flags D3D keeps in the upper half of the word.
                const float* tc = v.tex[t[D3DTSS_TEXCOORDINDEX] & 7];
                float* c = o + kGlFixedFloats + 4 * u;
                const uint32_t ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS], count = ttff & 0xFF;
                c[2] = 0.0f;
                c[3] = 1.0f;
                if (count == 0) {
                    c[0] = tc[0];
                    c[1] = tc[1];
                } else {
                    const float* m = s.texMatrix[u];
                    float r[4];
                    // D3D multiplies a row vector by the matrix, so component j sums the inputs
                    // over column j.
                    for (int j = 0; j < 4; ++j) r[j] = tc[0] * m[j] + tc[1] * m[4 + j] + tc[2] * m[8 + j] + tc[3] * m[12 + j];
                    c[0] = r[0];
                    c[1] = r[1];
                    // 256 is D3D's projected flag: the last of the `count` components is the
                    // divisor. It goes into the fourth coordinate, by which GL divides for each
                    // pixel; with a count of 3 that is r[2].
                    if ((ttff & 256) && count >= 2 && count <= 4) c[3] = r[count - 1];
                }
                auto it = textures.find(s.textures[u]);
                // Turned over before the divide: (q - t) / q equals 1 - t / q. With t = 0.5 and q
                // = 2 the result is 0.75, the mirror of 0.25. Without a projection q is 1.
                if (it != textures.end() && it->second.target) c[1] = c[3] - c[1];  // its rows run upwards
            }
        }
        return g;
    }

    // `g` must have been converted under the state now in force, and pretransformedNext must be
    // set for this draw, since GlDraw does not carry it.
    void Draw(const GlDraw& g) {
        const D3D8DrawState& s = cur;
        const GLsizei stride = (GLsizei)(4 * (kGlFixedFloats + 4 * g.units));
        const float* base = g.data.data();
        // Positions in clip space for the viewport; pretransformed ones for the whole target.
        const bool pre = pretransformedNext;
        // Convert spread these positions over the whole target, so the viewport must match that.
        // Their z is already final and gets the full depth range; the scissor still cuts them to
        // the D3D viewport.
        if (pre) {
            glViewport(0, 0, targetWidth, targetHeight);
            glDepthRange(0.0, 1.0);
        } else {
            // GL counts the viewport's y from the bottom: y 100 with height 200 on a target 480
            // high starts at 180.
            glViewport((GLint)s.viewport[0], targetHeight - (GLint)(s.viewport[1] + s.viewport[3]), (GLsizei)s.viewport[2],
                       (GLsizei)s.viewport[3]);
            glDepthRange(s.minZ, s.maxZ);
        }
        // The arrays point straight into `g`, which must stay alive until glDrawElements has read
        // them. The offsets follow the layout Convert writes.
        glVertexPointer(4, GL_FLOAT, stride, base);
        glColorPointer(4, GL_FLOAT, stride, base + 4);
        gl.SecondaryColorPointer(3, GL_FLOAT, stride, base + 8);
        gl.FogCoordPointer(GL_FLOAT, stride, base + 12);
        for (int u = 0; u < 8; ++u) {
            glClientActiveTexture(GL_TEXTURE0 + u);
            if (u < g.units) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(4, GL_FLOAT, stride, base + kGlFixedFloats + 4 * u);
            } else {
                // An array left enabled from a draw with more units would still be read, through a
                // pointer into that draw's data.
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        glDrawElements(g.mode, (GLsizei)g.indexCount, GL_UNSIGNED_INT, g.indices);
    }

    void Clear(const Record& r) {
        const D3D8DrawState& s = cur;
        const uint32_t flags = r.words[0], c = r.words[1];
        glClearColor((c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f);
        glClearDepth(asFloat(r.words[2]));
        glClearStencil((GLint)r.words[3]);
        // GL's clears obey the write masks and D3D's do not, so the masks are opened here.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        GLbitfield bits = (flags & D3DCLEAR_TARGET ? GL_COLOR_BUFFER_BIT : 0) |
                          (flags & D3DCLEAR_ZBUFFER ? GL_DEPTH_BUFFER_BIT : 0) |
                          (flags & D3DCLEAR_STENCIL ? GL_STENCIL_BUFFER_BIT : 0);
        const int vx1 = (int)s.viewport[0], vy1 = (int)s.viewport[1];
        const int vx2 = vx1 + (int)s.viewport[2], vy2 = vy1 + (int)s.viewport[3];
        const uint32_t n = r.words[4];
        // With no rectangles the loop still runs once, for the whole viewport. Otherwise each
        // rectangle is cut to the viewport first, and an empty one is passed over: -10 to 50 in a
        // viewport starting at 0 clears 0 to 50.
        for (uint32_t i = 0; i < std::max<uint32_t>(n, 1); ++i) {
            int x1 = vx1, y1 = vy1, x2 = vx2, y2 = vy2;
            if (n) {
                const int32_t* rc = reinterpret_cast<const int32_t*>(r.words + 5 + 4 * i);
                x1 = std::max(x1, rc[0]);
                y1 = std::max(y1, rc[1]);
                x2 = std::min(x2, rc[2]);
                y2 = std::min(y2, rc[3]);
            }
            if (x1 >= x2 || y1 >= y2) continue;
            Scissor(x1, y1, x2, y2);
            glClear(bits);
        }
        // `s` is `cur` itself. State builds its copy before assigning, and a state already turned
        // into stages passes through unchanged, so this is the same state set again.
        State(s);  // the masks and scissor of the state again
    }

    // Waits until the drawing is complete, so that `buffer` holds the whole frame when Row reads
    // it and a timed pass includes the work.
    void Present() { glFinish(); }

    // Row y from the top, as B, G, R, A bytes.
    const uint8_t* Row(int y) const { return buffer.data() + (size_t)(height - 1 - y) * width * 4; }

    OSMesaContext ctx = nullptr;
    GlExt gl{};
    std::vector<uint8_t> buffer;
    // The target size is that of the target bound last, not of the window; BindTarget keeps it up
    // to date.
    int width = 0, height = 0, targetWidth = 0, targetHeight = 0;
    GLuint white = 0;
    std::map<uint32_t, Tex> textures;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizes;
    std::map<uint32_t, Program> programs;
    std::map<std::pair<uint32_t, uint32_t>, GLuint> framebuffers;
    std::map<uint32_t, GLuint> depthBuffers;
    D3D8DrawState cur{};
    // Set by the caller before each Draw; it chooses between the whole target and the state's
    // viewport.
    bool pretransformedNext = false;
};

// ---- both ----------------------------------------------------------------------------------

class Both : public Replays {
public:
    // The software side loads first because it reads the recording that both share. The GL context
    // must exist before the renderer can be asked for its name.
    bool Load(const char* path, std::string* error) {
        if (!ours.Load(path, error)) return false;
        const Recording& rec = ours.Recording();
        if (!ref.Init(rec, error)) return false;
        const char* renderer = (const char*)glGetString(GL_RENDERER);
        // A different GL driver would give timings and pictures of something else, so loading
        // fails. Just the start is compared, since the name goes on with details of the build.
        if (!renderer || !std::string(renderer).starts_with("llvmpipe")) {
            *error = std::string("the reference is ") + (renderer ? renderer : "unknown") + ", not llvmpipe";
            return false;
        }
        // Targets, shaders and the first content of every texture now; later content in the frames.
        // The draws are converted for llvmpipe as the states come: its timed pass does not read the
        // recording's own vertex form either.
        for (const Record& r : rec.records) {
            switch (r.kind) {
                case D3D8DREC_TEXTURE: {
                    const D3D8DrawRecord::Texture t = TextureOf(r);
                    if (t.flags & D3D8DREC_FIRST) ref.Texture(t);
                    break;
                }
                case D3D8DREC_TARGET: ref.Target(r); break;
                case D3D8DREC_PSHADER: ref.Shader(r); break;
                // The states are applied during loading too, because Convert depends on the state
                // and target in force at its draw.
                case D3D8DREC_STATE: ref.State(State(r)); break;
                // One entry per draw record, in recording order, unlike the per-record list in
                // OursFrames. ReferenceSteps therefore needs its own draw counter.
                case D3D8DREC_DRAW: glDraws.push_back(ref.Convert(DrawOf(r))); break;
                default: break;
            }
        }
        return true;
    }

    static const D3D8DrawState& State(const Record& r) { return *reinterpret_cast<const D3D8DrawState*>(r.words); }

    // Records [from, to) through llvmpipe; the index of the first draw among them is `draw`.
    void ReferenceSteps(size_t from, size_t to, size_t* draw) {
        for (size_t i = from; i < to; ++i) {
            const Record& r = ours.Recording().records[i];
            switch (r.kind) {
                case D3D8DREC_TEXTURE: {
                    const D3D8DrawRecord::Texture t = TextureOf(r);
                    if (!(t.flags & D3D8DREC_FIRST)) ref.Texture(t);
                    break;
                }
                case D3D8DREC_STATE: ref.State(State(r)); break;
                case D3D8DREC_DRAW:
                    // Must be set before Draw reads it. The counter moves on with each draw, so a
                    // pass from the first record starts it at 0, and one in pieces carries it
                    // along.
                    ref.pretransformedNext = DrawOf(r).pretransformed;
                    ref.Draw(glDraws[(*draw)++]);
                    break;
                case D3D8DREC_CLEAR: ref.Clear(r); break;
                case D3D8DREC_PRESENT: ref.Present(); break;
                default: break;
            }
        }
    }

    // Each ends once the last frame is drawn, as the reference's last present does.
    void Ours() override { ours.All(); }
    void OursFirst(int frames) override { ours.First(frames); }
    void Reference() override {
        size_t draw = 0;
        ReferenceSteps(0, ours.Recording().records.size(), &draw);
    }
    int Frames() const override { return (int)ours.Recording().frames; }

    // Returns the worst frame's mean difference per colour channel, on a scale of 0 to 255. A 640
    // by 480 frame has 921600 channel values, so a sum of 460800 gives 0.5.
    double Compare(const char* dumpDir) override {
        const Recording& rec = ours.Recording();
        double worst = 0.0;
        size_t from = 0, draw = 0;
        uint32_t frame = 0;
        for (size_t i = 0; i < rec.records.size(); ++i) {
            if (rec.records[i].kind != D3D8DREC_PRESENT) continue;
            // Both sides run the same records up to and including the present, so the rows read
            // next show the same frame.
            ours.Steps(from, i + 1);
            ReferenceSteps(from, i + 1, &draw);
            from = i + 1;
            uint64_t sum = 0;
            for (int y = 0; y < (int)rec.height; ++y) {
                const uint8_t *a = ours.Row(y), *b = ref.Row(y);
                for (uint32_t x = 0; x < rec.width; ++x)
                    for (int c = 0; c < 3; ++c) sum += (uint64_t)std::abs((int)a[4 * x + c] - (int)b[4 * x + c]);
            }
            worst = std::max(worst, (double)sum / ((double)rec.width * rec.height * 3));
            // Saves the middle frame, counted from 0: frame 2 of 5. It must happen here, while
            // both buffers still hold that frame.
            if (dumpDir && frame == rec.frames / 2) Dump(dumpDir);
            ++frame;
        }
        return worst;
    }

    uint64_t OursHash() override { return ours.Hash(); }

    // Saves what the two buffers hold at the moment of the call. Rows are copied one at a time
    // from the top, since each renderer hands them out singly and llvmpipe stores them from the
    // bottom.
    void Dump(const char* dir) {
        const Recording& rec = ours.Recording();
        std::vector<uint32_t> a((size_t)rec.width * rec.height), b(a.size());
        for (uint32_t y = 0; y < rec.height; ++y) {
            std::memcpy(&a[(size_t)y * rec.width], ours.Row((int)y), (size_t)rec.width * 4);
            std::memcpy(&b[(size_t)y * rec.width], ref.Row((int)y), (size_t)rec.width * 4);
        }
        D3D8_WritePng((std::string(dir) + "/ours_game.png").c_str(), a.data(), rec.width, rec.height);
        D3D8_WritePng((std::string(dir) + "/llvmpipe_game.png").c_str(), b.data(), rec.width, rec.height);
    }

    OursFrames ours;
    ReferenceReplay ref;
    std::vector<GlDraw> glDraws;
};

}  // namespace

// On failure the half-loaded object is destroyed and null returned, with the reason left in
// `error`.
std::unique_ptr<Replays> Load(const char* path, std::string* error) {
    auto both = std::make_unique<Both>();
    if (!both->Load(path, error)) return nullptr;
    return both;
}

}  // namespace gameframes
