// The span loop's copies for the common states draw what the general one draws.
#include "port/d3d8/rastertest.h"

#include <set>

#include "port/d3d8/raster.h"

namespace rastertest {

// Sets stage s's colour and alpha operations and their arguments.
void setStage(IDirect3DDevice8* d, DWORD s, DWORD op, DWORD a1, DWORD a2, DWORD aop, DWORD b1, DWORD b2) {
    // The result argument, filters, addressing and bias are left alone, so a state that needs
    // those sets them itself. Where an operation reads a single argument, callers pass 0 for the
    // other.
    d->SetTextureStageState(s, D3DTSS_COLOROP, op);
    d->SetTextureStageState(s, D3DTSS_COLORARG1, a1);
    d->SetTextureStageState(s, D3DTSS_COLORARG2, a2);
    d->SetTextureStageState(s, D3DTSS_ALPHAOP, aop);
    d->SetTextureStageState(s, D3DTSS_ALPHAARG1, b1);
    d->SetTextureStageState(s, D3DTSS_ALPHAARG2, b2);
}

// States the copies take, each set over those drawnThrough starts from.
struct SpanState {
    // Printed when a comparison fails, since the loop over states runs in one test.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. Whatever a row changes
    // must either be set by drawnThrough before the row runs or be put back by it afterwards;
    // otherwise it leaks into the next draw, and the two pictures of one row no longer start from
    // the same state.
    void (*set)(IDirect3DDevice8*);
};
const SpanState kSpanStates[] = {
    {"diffuse only", [](IDirect3DDevice8* d) { setStage(d, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0); }},
    // Without stages the depth functions drawn most have copies of their own.
    {"no stages, depth by less or equal", [](IDirect3DDevice8* d) {
         // Disabling the first stage's colour operation ends the stages there, so the bound
         // textures go unread. The depth function stays LESSEQUAL with writes on, the pair
         // kLessEqualWritten fixes; its copy also asks for a four-byte depth format, so with D16
         // the draw goes to the table in plainTri instead.
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
     }},
    {"no stages, depth by less", [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
     }},
    {"no stages, depth by less and kept", [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
         // With writes off the buffer keeps the cleared 1.0, so triangles do not hide one another
         // and the later one wins a shared pixel. This is the pair kLessKept fixes.
         d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
     }},
    {"diffuse only, alpha tested and blended, depth written",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
         // Pixels with alpha of at most 0x70 (112) pass, so those that are left blend at no more
         // than 112/255, about 0.44. Depth writes stay on, which makes a dropped pixel that wrote
         // its depth show up in later triangles.
         d->SetRenderState(D3DRS_ALPHAREF, 0x70);
         d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
     }},
    {"texture by diffuse, fog",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
     }},
    {"two stages, alpha blend",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         // The second stage's alpha is the factor's times the current one. The factor set in
         // drawnThrough is 0x80C04020, whose alpha is 128/255, so the blend runs at about half the
         // diffuse alpha.
         setStage(d, 1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, D3DTOP_MODULATE,
               D3DTA_TFACTOR, D3DTA_CURRENT);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
     }},
    {"additive, alpha test, no depth writes",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
               D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 0);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
         d->SetRenderState(D3DRS_ALPHAREF, 0x50);
         d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
         // Depth is tested but not written, and the alpha test drops pixels as well; stateFits and
         // depthFits both refuse an alpha-tested draw, so this one can only go to the plain table
         // or the general copy.
         d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
     }},
    {"clamped point texture, temp and specular",
     [](IDirect3DDevice8* d) {
         // Only u is clamped; v still wraps. The coordinates run from -1.5 to 2.5, so both kinds
         // of addressing are met outside the texture.
         d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
         d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
         // The first stage's result goes to the temporary register, leaving the current colour as
         // it was, and the second stage reads it from there. Unless this is set back to CURRENT,
         // later rows would lose their first stage's result.
         d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
         setStage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         setStage(d, 1, D3DTOP_MODULATE, D3DTA_TEMP, D3DTA_DIFFUSE, D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TEMP);
         d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
     }},
    {"two stages selecting and modulating texture, diffuse and current",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE);
         // This stage reads no texture although one is bound. stateFits wants a texture read in
         // each of the first two stages, so such a draw cannot take the fixed two-texture copy.
         setStage(d, 1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
     }},
    // Two stages modulating their textures with the diffuse and the colour so far, by the
    // depth functions that have copies of their own and one that has not.
    {"two textures modulated, fog, depth by less or equal",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         setStage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
     }},
    {"two textures modulated, fog, depth always passing",
     [](IDirect3DDevice8* d) {
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         setStage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
         // The one difference from the row before. ALWAYS is not the function kTwoTextureState
         // fixes, so stateFits turns the draw away, and the last triangle drawn owns a shared
         // pixel.
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
     }},
    {"nearest mip level with a bias",
     [](IDirect3DDevice8* d) {
         // The state takes a DWORD, so the float's bits are passed. A negative bias favours larger
         // levels: a computed level of 1.0 becomes 0.4, which rounds to level 0.
         d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(-0.6f));
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
     }},
    {"texture coordinates far beyond the texture",
     [](IDirect3DDevice8* d) {
         // The 1 after u and v moves them on: beyond 2^22 texels on the top levels (and
         // beyond what a coordinate keeps for v there), within it on the smaller ones.
         D3DMATRIX m{};
         m.m[0][0] = m.m[1][1] = m.m[3][3] = 1.0f;
         // On the 16-texel level u moves by 3.0e5 * 16 = 4.8 million texels, past 2^22 (about 4.19
         // million), and on the 8-texel level by 2.4 million, within it. For v the moves are 11.2,
         // 5.6 and 2.8 million, so v comes within it one level later.
         m.m[2][0] = 3.0e5f;
         m.m[2][1] = -7.0e5f;
         d->SetTransform(D3DTS_TEXTURE0, &m);
         // This flag switches the matrix on. Putting only the flag back is enough afterwards: the
         // matrix stays set but is not applied.
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
     }},
    {"linear mip levels, bias, dot product falls back",
     [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
         d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(0.7f));
         setStage(d, 0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
     }},
    {"linear mip levels modulated, bias, added on",
     [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
         d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(0.4f));
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         // The destination keeps its full weight, so overlapping triangles add up and channels can
         // reach their upper limit.
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
     }},
    {"linear mip levels in a second stage, fog",
     [](IDirect3DDevice8* d) {
         // Only the second stage blends two levels; the first keeps the POINT mip filter from
         // drawnThrough. Both read the same texture at the same coordinates, so the stages differ
         // in their filtering alone.
         d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         setStage(d, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
         d->SetRenderState(D3DRS_FOGENABLE, TRUE);
     }},
    {"clamped linear top level, alpha blend",
     [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
         d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
         // Without a mip filter the top level alone is sampled, however small the triangle's
         // texels become.
         d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
         setStage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
     }},
    {"clamped linear top level, opaque, bias",
     [](IDirect3DDevice8* d) {
         d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
         d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
         d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
         // There is no level to choose here, so a bias of 1.5 must not move sampling off the top
         // level in either copy.
         d->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, asDword(1.5f));
         setStage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
     }},
};

// 90 triangles of random size, depth, colours and coordinates, across the target and beyond.
std::vector<TLVertex> randomTriangles() {
    // The fixed seed gives the same triangles on each call, so a failure can be repeated.
    Lcg rnd{3};
    // A reference to the generator's running state, not a copy: the colours below take their lower
    // 24 bits from it as it advances.
    uint32_t& seed = rnd.seed;
    std::vector<TLVertex> v;
    for (int t = 0; t < 90; ++t) {
        // Centres lie up to 10 pixels outside the 96 x 80 target and corners up to 40 further, so
        // x can range from -50 to 146 and the clipping at the target's edges is exercised too.
        float cx = rnd(-10, 106), cy = rnd(-10, 90), size = rnd(4, 40);
        for (int k = 0; k < 3; ++k)
            v.push_back({cx + rnd(-size, size), cy + rnd(-size, size), rnd(0, 1), rnd(0.3f, 1.5f),
                         (uint32_t)(rnd(0, 255)) << 24 | (seed & 0xFFFFFF), (uint32_t)(rnd(0, 255)) << 24 | (seed >> 8),
                         rnd(-1.5f, 2.5f), rnd(-1.5f, 2.5f)});
    }
    return v;
}

// The triangles drawn in `state` through the copies or the general spans alone, on both stages'
// texture `tex`, the state put back after.
std::vector<uint32_t> drawnThrough(IDirect3DDevice8* dev, IDirect3DTexture8* tex, const SpanState& state,
                                   const std::vector<TLVertex>& v, bool general) {
    // chooseTri reads this switch when it picks a copy, so it has to be set before the draw; it is
    // cleared again before returning so that other tests get the specialised copies.
    D3D8Test::SetGeneralSpansOnly(general);
    dev->SetTexture(0, tex);
    dev->SetTexture(1, tex);
    // These come before the row's own settings, which may override them. Both stages take
    // coordinate set 0 because the vertices carry a single u, v pair.
    for (DWORD st = 0; st < 2; ++st) {
        dev->SetTextureStageState(st, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(st, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(st, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        dev->SetTextureStageState(st, D3DTSS_TEXCOORDINDEX, 0);
    }
    // Otherwise a second stage turned on by an earlier row would still run in rows that set up
    // only the first.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80C04020);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0x00406080);
    state.set(dev);
    // The device is reused from draw to draw, so colour and depth left by the last one must go.
    // Clear fills the depth buffer even when the row has turned depth writes off.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    dev->SetVertexShader(kTLFvf);
    // The count must match the 90 triangles, or 270 vertices, that randomTriangles makes.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 90, v.data(), sizeof(TLVertex));
    const uint32_t* px = (const uint32_t*)dev->State().renderTarget->Bits();
    // Copied out because the next draw overwrites the target. The size must match the one given to
    // Create, and the read takes 32-bit pixels in rows without padding.
    std::vector<uint32_t> image(px, px + 96 * 80);
    // From here on, what rows may have changed is put back. Blend factors, alpha reference and
    // alpha function can stay, since they have no effect while blending and the alpha test are
    // off, and rows that turn those on set them anew.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    // Zero is also the bit pattern of 0.0f. Only the first stage is reset, as no row changes the
    // second one's bias or addressing.
    dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, 0);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    D3D8Test::SetGeneralSpansOnly(false);
    return image;
}

// The copies of the pixel pipeline specialised for common states against the general one, state
// by state: each row sets its states on top of a textured, fogged, depth-tested scene.
TEST_F(Raster, SpecialisedSpansDrawWhatTheGeneralSpanDraws) {
    // A texture without alpha as well, whose alpha the quads do not filter.
    const std::pair<D3DFORMAT, D3DFORMAT> formats[] = {
        {D3DFMT_D16, D3DFMT_A8R8G8B8}, {D3DFMT_D24S8, D3DFMT_A8R8G8B8}, {D3DFMT_D24S8, D3DFMT_X8R8G8B8}};
    // The depth format belongs to the device, so each pair gets its own. D16 keeps two bytes a
    // pixel and so misses the copies with fixed depth, which the D24S8 pairs can reach.
    for (const auto& [depth, format] : formats) {
        Create(96, 80, depth);
        std::vector<uint32_t> texels(16 * 16);
        // The product wraps at 32 bits and scatters the colours, while the OR sets a floor for
        // alpha: texel 0 becomes 0x30000000, texel 1 becomes 0xDE3779B1. Two texels in three thus
        // have alpha of at least 0xC0.
        for (UINT k = 0; k < texels.size(); ++k) texels[k] = (k * 2654435761u) | (k % 3 ? 0xC0000000u : 0x30000000u);
        IDirect3DTexture8* tex = Texture(16, 16, format, texels, 0);
        for (UINT l = 1; l < tex->GetLevelCount(); ++l) {  // darker levels, so the level shows
            D3DLOCKED_RECT lr;
            tex->LockRect(l, &lr, nullptr, 0);
            UINT side = 16 >> l;
            // Rows are stepped by Pitch, in bytes, since a locked level's rows need not be packed.
            // The value differs with the level: the first texel is 0x80402010 on level 1 and,
            // after wrapping, 0x00804020 on level 2.
            for (UINT y = 0; y < side; ++y)
                for (UINT x = 0; x < side; ++x) ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = 0x80402010u * (l + x + y);
            tex->UnlockRect(l);
        }
        const std::vector<TLVertex> v = randomTriangles();
        for (const SpanState& state : kSpanStates) {
            const std::vector<uint32_t> copy = drawnThrough(dev, tex, state, v, false);
            // The pictures must agree bit for bit, with no tolerance. Comparing inside EXPECT_TRUE
            // keeps a failure from printing the pixels of both, 7680 each.
            EXPECT_TRUE(copy == drawnThrough(dev, tex, state, v, true))
                << state.name << ", depth format " << depth << ", texture format " << format;
            // Two blank pictures would also be equal; a target that was only cleared holds one
            // colour, so this proves that the row drew something varied.
            EXPECT_GT(std::set<uint32_t>(copy.begin(), copy.end()).size(), 50u) << state.name;
        }
        // The device holds references to bound textures, so they are unbound before the test gives
        // up its own.
        dev->SetTexture(0, nullptr);
        dev->SetTexture(1, nullptr);
        tex->Release();
        // Release returns the references left; zero shows that nothing still holds the device.
        EXPECT_EQ(dev->Release(), 0u);
        // The pointer outlives the loop body, so it must not keep naming a released device.
        dev = nullptr;
    }
}

}  // namespace rastertest
