// How a batch of primitives is rasterised: primitive type, shading, culling, depth test,
// blending, alpha test, texturing, fill mode, patch segments and depth writes. Seventeen words,
// built in code through the setters or from a text in a loaded file. Apply sends only the
// render states that differ from what the device already has, so drawing code can apply a
// state before every batch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vexl {

class DynamicLoader;

// Direct3D primitive types; -1 is not drawable on this platform.
enum {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_LINELOOP = -1,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
    PT_QUADLIST = -1,
    PT_QUADSTRIP = -1,
    PT_POLYGON = -1,
    PT_SPRITE = -1,
};
enum { S_FLAT = 0, S_GOURAUD = 1, S_SPECULAR = 2 };
enum { ABM_OFF = 0, ABM_BLEND = 1, ABM_ADD = 2, ABM_ATTENUATE = 3, ABM_MODULATE = 4, ABM_SUBTRACT = 5, ABM_CUSTOM = 6 };
enum {
    ATM_NEVER = 1,
    ATM_LESS = 2,
    ATM_EQUAL = 3,
    ATM_LEQUAL = 4,
    ATM_GREATER = 5,
    ATM_NOTEQUAL = 6,
    ATM_GEQUAL = 7,
    ATM_ALWAYS = 8,
};
enum { TM_OPAQUE = 0, TM_ALPHA = 1, TM_CHROMAKEY = 2 };
enum {
    DTM_NEVER = 1,
    DTM_LESS = 2,
    DTM_EQUAL = 3,
    DTM_LEQUAL = 4,
    DTM_GREATER = 5,
    DTM_NOTEQUAL = 6,
    DTM_GEQUAL = 7,
    DTM_ALWAYS = 8,
};
enum { TCT_STQ = 0, TCT_UV = 1 };
enum { CD_CLOCKWISE = 0, CD_COUNTERCLOCKWISE = 1 };
enum { DBT_NONE = 0, DBT_Z = 1, DBT_W = 2 };
// PC values: Direct3D 8's fill modes, cull directions, blend operations and blend factors.
enum { PCFM_POINT = 1, PCFM_WIREFRAME = 2, PCFM_SOLID = 3 };
enum { PCCD_CW = 0, PCCD_CCW = 1 };
enum { PCBO_ADD = 1, PCBO_SUBTRACT = 2, PCBO_REVSUBTRACT = 3, PCBO_MIN = 4, PCBO_MAX = 5 };
enum {
    PCBF_ZERO = 1,
    PCBF_ONE = 2,
    PCBF_SRCCOLOR = 3,
    PCBF_INVSRCCOLOR = 4,
    PCBF_SRCALPHA = 5,
    PCBF_INVSRCALPHA = 6,
    PCBF_DESTALPHA = 7,
    PCBF_INVDESTALPHA = 8,
    PCBF_DESTCOLOR = 9,
    PCBF_INVDESTCOLOR = 10,
    PCBF_SRCALPHASAT = 11,
    PCBF_BOTHSRCALPHA = 12,
    PCBF_BOTHINVSRCALPHA = 13,
};

class GeoPrimState {
public:
    GeoPrimState();
    GeoPrimState(const GeoPrimState& other) = default;
    GeoPrimState& operator=(const GeoPrimState& other) = default;

    // Through the library's memory hooks ("Vexl::GeoPrimState new").
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    bool SetPrimitiveType(int32_t type);
    bool GetPrimitiveType(int32_t* type) const;
    bool SetShading(uint32_t shading);
    bool GetShading(uint32_t* shading) const;
    bool SetCullEnable(bool on);
    bool GetCullEnable(bool* on) const;
    bool SetCullDirection(uint32_t direction);
    bool GetCullDirection(uint32_t* direction) const;
    bool SetDepthTestMethod(uint32_t method);
    bool GetDepthTestMethod(uint32_t* method) const;
    // Also sets the blend factors for modes 1 to 5; ABM_CUSTOM is only ever reported.
    bool SetAlphaBlendMode(uint32_t mode);
    bool GetAlphaBlendMode(uint32_t* mode) const;
    bool SetAlphaTestEnable(bool on);
    bool GetAlphaTestEnable(bool* on) const;
    bool SetAlphaCompareValue(uint32_t value);
    bool GetAlphaCompareValue(uint32_t* value) const;
    bool SetAlphaTestMethod(uint32_t method);
    bool GetAlphaTestMethod(uint32_t* method) const;
    bool SetTextureEnable(bool on);
    bool GetTextureEnable(bool* on) const;
    bool SetTransparencyMethod(uint32_t method);
    bool GetTransparencyMethod(uint32_t* method) const;
    bool SetFillMode(uint32_t mode);
    bool GetFillMode(uint32_t* mode) const;
    bool SetBlendOperation(uint32_t operation);
    bool GetBlendOperation(uint32_t* operation) const;
    bool SetAlphaBlend(uint32_t source, uint32_t destination, uint32_t operation);
    bool GetAlphaBlend(uint32_t* source, uint32_t* destination, uint32_t* operation) const;
    bool SetNumPatchSegments(float segments);
    bool GetNumPatchSegments(float* segments) const;
    // 0 off, 1 on, -1 leave depth writes to the render context.
    bool SetZWritesEnable(int32_t mode);
    bool GetZWritesEnable(int32_t* mode) const;
    // Not supported on this platform: false, nothing changes.
    bool SetTextureCoordType(uint32_t type);
    bool GetTextureCoordType(uint32_t* type) const;
    bool SetChromaColour(uint32_t colour);
    bool GetChromaColour(uint32_t* colour) const;

    // Sends the render states that differ from the device's; true.
    bool Apply() const;
    // Forgets everything applied, so the next Apply sends every state.
    static void ResetCache();

    // The loader's run-time allocation pair for "Vexl::GeoPrimState": a state from its text
    // form ("Name=value,value;Name=value"); "UID" makes the loader own it.
    static void* CreateFromText(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    static void DestroyFromText(void* object, uint32_t extra);

    // The seventeen words, in their order.
    int32_t mPrimitiveType;
    uint32_t mShading;
    uint32_t mCullEnable;
    uint32_t mCullDirection;
    uint32_t mDepthTestMethod;
    uint32_t mAlphaBlendMode;
    uint32_t mAlphaTestEnable;
    uint32_t mAlphaCompareValue;
    uint32_t mAlphaTestMethod;
    uint32_t mTextureEnable;
    uint32_t mTransparencyMethod;
    uint32_t mFillMode;
    uint32_t mBlendOperation;
    uint32_t mSourceBlend;
    uint32_t mDestinationBlend;
    float mPatchSegments;
    int32_t mZWritesEnable;
};
static_assert(sizeof(GeoPrimState) == 17 * 4);

// The depth-write state last sent, shared by GeoPrimState::Apply and
// RenderContext::SetZWritesEnable; -1 at start, -2 after a cache reset.
extern int32_t gZWritesCache;

}  // namespace Vexl
