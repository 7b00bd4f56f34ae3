// Vertex processing of the fixed-function pipeline: vertex formats, world x view x projection,
// lighting in camera space, vertex fog and texture transforms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/d3d8/raster.h"

namespace {

// With row vectors the left matrix acts first, so mul(world, view) gives a matrix that applies
// world and then view.
D3DMATRIX mul(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Row vector times matrix.
void xform4(const float* v, const float m[4][4], float* out) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
}

// The 3 x 3 form has no translation row, which is what normals need: moving an object must not
// turn them.
void xform3(const float* v, const float m[3][3], float* out) {
    for (int j = 0; j < 3; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of being divided into NaNs that would spread through the
// lighting sums.
void normalize3(float* v) {
    float len = std::sqrt(dot3(v, v));
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// The inverse transpose of the upper 3 x 3, for normals; the matrix itself when singular.
void normalMatrix(const D3DMATRIX& wv, float out[3][3]) {
    const float(*a)[4] = wv.m;
    float c[3][3];
    // Each entry is a signed cofactor. The minus signs of the odd places are folded in by swapping
    // the two products, as in c[0][1], so nothing needs negating later.
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // The determinant is expanded along the first row and reuses the cofactors of that row.
    float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    // Dividing by a zero determinant would give infinities, so a flattened object keeps its plain
    // matrix. For a scale of (2, 1, 1) the determinant is 2 and the result is the diagonal (0.5,
    // 1, 1), which keeps normals perpendicular to the stretched surface.
    if (det == 0.0f) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] = a[i][j];
        return;
    }
    // The cofactor matrix over the determinant is the inverse transpose.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = c[i][j] / det;
}

// Takes a packed A8R8G8B8 value and writes red, green, blue, alpha. 0xFF804000 becomes about
// (0.502, 0.251, 0, 1).
void unpackColour(uint32_t c, float* out) {
    out[0] = (float)((c >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((c >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(c & 0xFF) / 255.0f;
    out[3] = (float)(c >> 24) / 255.0f;
}

void setColour(float* out, const D3DCOLORVALUE& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Render states are DWORDs, and the float ones hold the bits of a float. Copying the bytes
// reinterprets them; a cast would convert the integer value.
float asFloat(DWORD v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// Turns a vertex format code into byte offsets by walking the fixed order of the elements:
// position, normal, point size, diffuse, specular, texture coordinates. XYZ with a normal and one
// default texture set gives normal 12, tex[0] 24 and a size of 32. The early returns leave before
// `valid` is set, so the caller must check it.
D3D8VertexLayout D3D8_VertexLayout(DWORD fvf) {
    D3D8VertexLayout L;
    if (fvf & 1) return L;  // a shader handle, not a format
    UINT off = 0;
    // The offset starts past the position and its blend weights. XYZB3 is 12 bytes of position
    // plus three 4-byte weights, hence 24; the weights are stepped over and not recorded.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: off = 12; break;
        case D3DFVF_XYZRHW: off = 16; L.pretransformed = true; break;
        case D3DFVF_XYZB1: off = 16; break;
        case D3DFVF_XYZB2: off = 20; break;
        case D3DFVF_XYZB3: off = 24; break;
        case D3DFVF_XYZB4: off = 28; break;
        case D3DFVF_XYZB5: off = 32; break;
        default: return L;  // no position: nothing to draw
    }
    if (fvf & D3DFVF_NORMAL) {
        L.normal = (int)off;
        off += 12;
    }
    // The point size is not kept, but its four bytes must be counted or every later offset would
    // be wrong.
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        L.diffuse = (int)off;
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        L.specular = (int)off;
        off += 4;
    }
    L.texCount = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field can hold values above eight, and the tex arrays are filled for eight sets at
    // most, so this must come before the loop.
    if (L.texCount > 8) return L;
    for (int i = 0; i < L.texCount; ++i) {
        // The two-bit size codes are not in numeric order: code 0 means two floats, 1 means three,
        // 2 means four and 3 means one. That makes a format with no size bits set use plain 2D
        // coordinates.
        static const int dims[4] = {2, 3, 4, 1};
        L.tex[i] = (int)off;
        L.texDims[i] = dims[(fvf >> (16 + 2 * i)) & 3];
        off += 4u * (UINT)L.texDims[i];
    }
    // A format code describes one interleaved vertex, so its whole size belongs to stream 0 and
    // the stream mask is just bit 0.
    L.streamSize[0] = off;
    L.streams = 1;
    L.valid = true;
    return L;
}

// Builds the same kind of layout from a shader declaration, whose elements may be spread over
// several streams. A token that cannot be expressed in the layout makes it return a fresh, empty
// one, so half-filled results do not get out.
D3D8VertexLayout D3D8_DeclarationLayout(const std::vector<DWORD>& decl) {
    D3D8VertexLayout L;
    int stream = -1;
    bool position = false;
    UINT off = 0;
    // Records the current offset and stream for an element, so it must run before `off` moves past
    // that element.
    auto place = [&](int element, int* where) {
        *where = (int)off;
        L.stream[element] = stream;
    };
    for (DWORD tok : decl) {
        if (tok == D3DVSD_END_TOKEN) break;
        // The top three bits of a token give its kind; the meaning of the other bits depends on
        // it.
        DWORD kind = tok >> 29;
        if (kind == D3DVSD_TOKEN_NOP) continue;
        if (kind == D3DVSD_TOKEN_STREAM) {
            stream = (int)(tok & 0xF);
            if (L.streams & (1u << stream)) return D3D8VertexLayout{};  // a stream declared twice
            L.streams |= 1u << stream;
            // Offsets count from the start of each stream's own vertex, so a new stream begins at
            // zero again.
            off = 0;
            continue;
        }
        // Constants and extensions carry data words this reader does not follow.
        if (kind != D3DVSD_TOKEN_STREAMDATA || stream < 0) return D3D8VertexLayout{};
        // This bit marks a skip token, which carries a count of DWORDs: a count of 3 moves the
        // offset by 12 bytes. Updating the stream size here too makes padding at the end of a
        // vertex count.
        if (tok & 0x10000000u) {
            off += 4 * ((tok >> 16) & 0xF);
            L.streamSize[stream] = off;
            continue;
        }
        DWORD type = (tok >> 16) & 0xF, reg = tok & 0x1F;
        // Bytes per data type: one to four floats, then a packed colour, four bytes, two shorts
        // and four shorts. The index must stay below eight, which the next line checks.
        static const UINT sizes[8] = {4, 8, 12, 16, 4, 4, 4, 8};
        if (type > 7) return D3D8VertexLayout{};
        bool isFloat = type <= D3DVSDT_FLOAT4;
        int ignored;
        // The offset goes to a dummy because D3D8_ProcessVertices reads the position at offset 0
        // of its stream, hence the check that it comes first. A second position fails this test
        // and ends in the rejecting branch.
        if (reg == D3DVSDE_POSITION && (type == D3DVSDT_FLOAT3 || type == D3DVSDT_FLOAT4) && !position) {
            place(D3D8VertexLayout::POSITION, &ignored);
            if (off != 0) return D3D8VertexLayout{};  // the position leads its stream
            position = true;
        } else if (reg == D3DVSDE_NORMAL && type == D3DVSDT_FLOAT3) {
            place(D3D8VertexLayout::NORMAL, &L.normal);
        } else if (reg == D3DVSDE_DIFFUSE && type == D3DVSDT_D3DCOLOR) {
            place(D3D8VertexLayout::DIFFUSE, &L.diffuse);
        } else if (reg == D3DVSDE_SPECULAR && type == D3DVSDT_D3DCOLOR) {
            place(D3D8VertexLayout::SPECULAR, &L.specular);
        } else if (reg >= D3DVSDE_TEXCOORD0 && reg < D3DVSDE_TEXCOORD0 + 8 && isFloat) {
            int t = (int)(reg - D3DVSDE_TEXCOORD0);
            place(D3D8VertexLayout::TEX0 + t, &L.tex[t]);
            // The float types are numbered from zero, so FLOAT2 with value 1 gives two
            // coordinates.
            L.texDims[t] = (int)type + 1;
            // Sets may be declared in any order, so the count follows the highest one seen.
            // Declaring only set 2 gives a count of 3, and the check after the loop then refuses
            // the missing sets.
            L.texCount = std::max(L.texCount, t + 1);
        } else if (reg != D3DVSDE_PSIZE) {
            return D3D8VertexLayout{};
        }
        off += sizes[type];
        L.streamSize[stream] = off;
    }
    // A gap among the texture coordinate sets has no format code to stand for it.
    for (int t = 0; t < L.texCount; ++t)
        if (L.texDims[t] == 0) return D3D8VertexLayout{};
    L.valid = position;
    return L;
}

// Returns how much of the vertex's own colour remains: 1 is clear and 0 is all fog. With linear
// fog from 10 to 30, a distance of 15 gives (30 - 15) / 20 = 0.75.
float D3D8_FogFactor(DWORD mode, float start, float end, float density, float d) {
    float f;
    switch (mode) {
        case D3DFOG_LINEAR:
            // An empty fog range would divide by zero, so it becomes a hard step at that distance.
            if (end == start) return d < start ? 1.0f : 0.0f;
            f = (end - d) / (end - start);
            break;
        case D3DFOG_EXP: f = std::exp(-density * d); break;
        case D3DFOG_EXP2: {
            float x = density * d;
            f = std::exp(-x * x);
            break;
        }
        default: return 1.0f;
    }
    return clamp01(f);
}

// Works out once per draw what is the same for all its vertices. D3D8_ProcessVertices reads states
// from this frame and not from D3D8State, and it must be given the layout used here, because
// `pretransformed` decides lighting and fog.
void D3D8_VertexFrame(const D3D8State& s, const D3D8VertexLayout& L, D3D8VertexFrame* frame) {
    D3D8VertexFrame& v = *frame;
    const DWORD* rs = s.renderStates;
    std::memcpy(v.renderStates, rs, sizeof(v.renderStates));
    v.material = s.material;
    // World-view is kept apart from the full product because lighting and fog work in camera
    // space, before projection.
    v.wv = mul(s.world[0], s.view);
    v.wvp = mul(v.wv, s.projection);
    v.lighting = rs[D3DRS_LIGHTING] && !L.pretransformed;
    // Vertex fog applies only when table fog is off; a table mode takes precedence over it.
    v.fog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE && rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE &&
            !L.pretransformed;
    normalMatrix(v.wv, v.nm);
    v.lightCount = 0;
    if (v.lighting)
        for (const auto& kv : s.lights) {
            // Disabled lights use up no slot, and enabled ones beyond the eighth are ignored.
            if (!kv.second.enabled || v.lightCount == 8) continue;
            D3D8VertexFrame::Light& c = v.lights[v.lightCount++];
            c.l = kv.second.light;
            // A w of 1 lets the view translation move the position. The direction below uses 0, so
            // it is only rotated.
            float p[4] = {c.l.Position.x, c.l.Position.y, c.l.Position.z, 1.0f}, pc[4];
            xform4(p, s.view.m, pc);
            std::memcpy(c.pos, pc, sizeof(c.pos));
            float d[4] = {c.l.Direction.x, c.l.Direction.y, c.l.Direction.z, 0.0f}, dc[4];
            xform4(d, s.view.m, dc);
            std::memcpy(c.dir, dc, sizeof(c.dir));
            normalize3(c.dir);
            // Theta and Phi are whole cone angles, so half of each is measured from the axis.
            // Keeping the cosines lets addLight compare them with a dot product without calling
            // acos per vertex.
            c.cosTheta = std::cos(c.l.Theta * 0.5f);
            c.cosPhi = std::cos(c.l.Phi * 0.5f);
        }
    unpackColour(rs[D3DRS_AMBIENT], v.ambientRs);
    v.colourVertex = rs[D3DRS_COLORVERTEX] != 0;
}

namespace {

// Light c's share at a vertex at `cam` in camera space with normal n (if it has one), added to
// amb, dif and spe; toEye points to the eye.
void addLight(const D3D8VertexFrame& v, const D3D8VertexFrame::Light& c, const float* cam, const float* n, bool hasNormal,
              const float* toEye, float* amb, float* dif, float* spe) {
    const DWORD* rs = v.renderStates;
    const D3DLIGHT8& l = c.l;
    float toLight[3], atten = 1.0f;
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
        toLight[0] = -c.dir[0];
        toLight[1] = -c.dir[1];
        toLight[2] = -c.dir[2];
    } else {
        toLight[0] = c.pos[0] - cam[0];
        toLight[1] = c.pos[1] - cam[1];
        toLight[2] = c.pos[2] - cam[2];
        float dist = std::sqrt(dot3(toLight, toLight));
        // Out of range means no contribution at all, ambient included. Directional lights have no
        // position and skip both this test and the attenuation.
        if (dist > l.Range) return;
        // For a vertex exactly at the light the vector stays zero, and the later dot product with
        // the normal is then zero as well.
        if (dist > 0.0f)
            for (float& t : toLight) t /= dist;
        // With factors (1, 0, 0.01) and distance 10 the sum is 2 and the light has half strength.
        // When the sum is not positive, as with all factors zero, the light keeps full strength.
        float den = l.Attenuation0 + l.Attenuation1 * dist + l.Attenuation2 * dist * dist;
        atten = den > 0.0f ? 1.0f / den : 1.0f;
        if (l.Type == D3DLIGHT_SPOT) {
            // The cosine of the angle between the spot's axis and the ray from the light to the
            // vertex. toLight points the other way, hence the minus.
            float rho = -dot3(toLight, c.dir);
            if (rho <= c.cosPhi) return;
            if (rho < c.cosTheta) {
                // Full strength at the inner cone fades to nothing at the outer one. With cosPhi
                // 0.5, cosTheta 0.9 and rho 0.7, t is 0.5, and a falloff of 2 makes it 0.25. The
                // divisor is positive because rho lies strictly between the two cosines here.
                float t = (rho - c.cosPhi) / (c.cosTheta - c.cosPhi);
                atten *= l.Falloff == 1.0f ? t : std::pow(t, l.Falloff);
            }
        }
    }
    // Ambient comes before the normal tests, so vertices without a normal and faces turned away
    // still get it.
    amb[0] += atten * l.Ambient.r;
    amb[1] += atten * l.Ambient.g;
    amb[2] += atten * l.Ambient.b;
    if (!hasNormal) return;
    float nl = dot3(n, toLight);
    if (nl <= 0.0f) return;
    dif[0] += atten * nl * l.Diffuse.r;
    dif[1] += atten * nl * l.Diffuse.g;
    dif[2] += atten * nl * l.Diffuse.b;
    if (rs[D3DRS_SPECULARENABLE]) {
        // The half vector between the eye and light directions; the highlight peaks where the
        // normal lines up with it.
        float h[3] = {toEye[0] + toLight[0], toEye[1] + toLight[1], toEye[2] + toLight[2]};
        normalize3(h);
        float nh = dot3(n, h);
        if (nh > 0.0f) {
            float sp = atten * std::pow(nh, v.material.Power);
            spe[0] += sp * l.Specular.r;
            spe[1] += sp * l.Specular.g;
            spe[2] += sp * l.Specular.b;
        }
    }
}

// A vertex's lit colours from its own (vd, vs), its normal (null: none) and its place in camera space.
void lightVertex(const D3D8VertexFrame& v, const D3D8VertexLayout& L, const uint8_t* normal, const float* vd,
                 const float* vs, const float* cam, D3D8Vertex& o) {
    const DWORD* rs = v.renderStates;
    // Material colours from the material or the vertex, as the source states say.
    float md[4], ma[4], ms[4], me[4];
    // A vertex colour is used only if the state allows it and the layout really has one. Otherwise
    // the material's colour stands in, so the default vd and vs are not mistaken for vertex data.
    auto pick = [&](DWORD src, const D3DCOLORVALUE& mat, float* outc) {
        if (v.colourVertex && src == D3DMCS_COLOR1 && L.diffuse >= 0)
            std::memcpy(outc, vd, 16);
        else if (v.colourVertex && src == D3DMCS_COLOR2 && L.specular >= 0)
            std::memcpy(outc, vs, 16);
        else
            setColour(outc, mat);
    };
    pick(rs[D3DRS_DIFFUSEMATERIALSOURCE], v.material.Diffuse, md);
    pick(rs[D3DRS_AMBIENTMATERIALSOURCE], v.material.Ambient, ma);
    pick(rs[D3DRS_SPECULARMATERIALSOURCE], v.material.Specular, ms);
    pick(rs[D3DRS_EMISSIVEMATERIALSOURCE], v.material.Emissive, me);
    float n[3] = {0, 0, 0};
    bool hasNormal = normal != nullptr;
    if (hasNormal) {
        float vn[3];
        // Vertex data is a byte stream with no promised alignment, so the floats are copied out
        // and not read through a cast pointer.
        std::memcpy(vn, normal, 12);
        xform3(vn, v.nm, n);
        // Without this state a scaled world matrix leaves normals longer or shorter than one, and
        // the lighting changes with them.
        if (rs[D3DRS_NORMALIZENORMALS]) normalize3(n);
    }
    float amb[3] = {v.ambientRs[0], v.ambientRs[1], v.ambientRs[2]}, dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
    // Without a local viewer the eye counts as infinitely far away, so one direction serves the
    // whole object. Camera space looks along +z, so towards the eye is -z.
    float toEye[3] = {0, 0, -1};
    if (rs[D3DRS_LOCALVIEWER]) {
        toEye[0] = -cam[0];
        toEye[1] = -cam[1];
        toEye[2] = -cam[2];
        normalize3(toEye);
    }
    for (int li = 0; li < v.lightCount; ++li) addLight(v, v.lights[li], cam, n, hasNormal, toEye, amb, dif, spe);
    for (int k = 0; k < 3; ++k) {
        // The light sums may pass 1 on the way; clamping happens only after the material colours
        // have been multiplied in.
        o.diffuse[k] = clamp01(me[k] + ma[k] * amb[k] + md[k] * dif[k]);
        o.specular[k] = clamp01(ms[k] * spe[k]);
    }
    // Alpha comes straight from the chosen material colours; lights do not alter it.
    o.diffuse[3] = clamp01(md[3]);
    o.specular[3] = clamp01(ms[3]);
}

// Texture coordinate set t of a vertex as the stages take it: the sets given, then (0, 0, 0, 1);
// the coordinate after the last one given reads 1, so a 2D matrix can translate.
void copyCoords(const D3D8VertexLayout& L, int t, const uint8_t* from, float* tc) {
    tc[0] = tc[1] = tc[2] = 0.0f;
    tc[3] = 1.0f;
    // The caller passes a null source for sets the layout lacks, so this return must come before
    // the copy.
    if (t >= L.texCount) return;
    int dims = L.texDims[t];
    std::memcpy(tc, from, 4u * (UINT)dims);
    // Two coordinates become (u, v, 1, 0), so the third row of a texture matrix acts as the
    // translation.
    if (dims < 4) tc[dims] = 1.0f;
    for (int k = dims + 1; k < 4; ++k) tc[k] = 0.0f;
}

}  // namespace

// Fills out[0] to out[count - 1]. `data` and `stride` are indexed by stream number and must have
// entries for each stream the layout names.
void D3D8_ProcessVertices(const D3D8VertexFrame& v, const D3D8VertexLayout& L, const uint8_t* const* data,
                          const UINT* stride, UINT count, D3D8Vertex* out) {
    const DWORD* rs = v.renderStates;
    for (UINT i = 0; i < count; ++i) {
        // Where element e of this vertex is.
        auto at = [&](int e, int offset) {
            int k = L.stream[e];
            return data[k] + (size_t)i * stride[k] + offset;
        };
        D3D8Vertex& o = out[i];
        float p[4];
        std::memcpy(p, at(D3D8VertexLayout::POSITION, 0), 12);
        // Pretransformed positions are already in screen space, so all four floats go through as
        // they are. p[3] stays unset on this path; that holds because the frame turns lighting and
        // fog off for such vertices, and p is not used again.
        if (L.pretransformed) {
            std::memcpy(o.pos, at(D3D8VertexLayout::POSITION, 0), 16);
        } else {
            p[3] = 1.0f;
            xform4(p, v.wvp.m, o.pos);
        }
        // A vertex without colours counts as opaque white with no specular.
        float vd[4] = {1, 1, 1, 1}, vs[4] = {0, 0, 0, 0};
        if (L.diffuse >= 0) {
            uint32_t c;
            std::memcpy(&c, at(D3D8VertexLayout::DIFFUSE, L.diffuse), 4);
            unpackColour(c, vd);
        }
        if (L.specular >= 0) {
            uint32_t c;
            std::memcpy(&c, at(D3D8VertexLayout::SPECULAR, L.specular), 4);
            unpackColour(c, vs);
        }
        float cam[4] = {0, 0, 0, 1};
        if (v.lighting || v.fog) xform4(p, v.wv.m, cam);
        if (!v.lighting) {
            std::memcpy(o.diffuse, vd, sizeof(vd));
            std::memcpy(o.specular, vs, sizeof(vs));
        } else {
            lightVertex(v, L, L.normal >= 0 ? at(D3D8VertexLayout::NORMAL, L.normal) : nullptr, vd, vs, cam, o);
        }
        if (v.fog) {
            // Range fog measures the true distance from the eye, the other kind only the depth. A
            // point at (3, 0, 4) has distance 5 but depth 4.
            float d = rs[D3DRS_RANGEFOGENABLE] ? std::sqrt(dot3(cam, cam)) : cam[2];
            o.fog = D3D8_FogFactor(rs[D3DRS_FOGVERTEXMODE], asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]),
                                   asFloat(rs[D3DRS_FOGDENSITY]), d);
        } else {
            // Without vertex fog the fog factor travels in the specular alpha.
            o.fog = L.specular >= 0 ? vs[3] : 1.0f;
        }
        // All eight sets are written each time, so the stages do not see coordinates left from
        // earlier vertices in the output buffer.
        for (int t = 0; t < 8; ++t) copyCoords(L, t, t < L.texCount ? at(D3D8VertexLayout::TEX0 + t, L.tex[t]) : nullptr, o.tex[t]);
    }
}
