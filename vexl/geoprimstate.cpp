/*
 * Holds the render settings of a batch as plain words and turns them into Direct3D 8 render
 * states, sending a state when its cached copy differs. The setters only store; Apply is the step
 * that reaches the device. Its caches are file-level and shared by all GeoPrimState objects, so
 * ResetCache must follow when those device states are changed by another route. A copy of the last
 * applied object lets Apply stop early when nothing in it has changed. The second half builds an
 * object from property text: CreateFromText passes the properties to ApplyProperty, which
 * translates names through lookup tables and calls the same setters.
 */
#include "vexl/geoprimstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/print.h"
#include "port/d3d8/d3d8.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/properties.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"

namespace Vexl {

// Outside the unnamed namespace because the render context's setter shares it. It starts equal to
// the -1 a new state carries, so such a state sends no depth-write setting until something else
// has changed this value.
int32_t gZWritesCache = -1;

namespace {

// What the device has, one word per render state this code sends; -1 unknown.
int32_t gShadingCache = -1;
int32_t gCullEnableCache = -1;
int32_t gCullDirectionCache = -1;
int32_t gDepthTestCache = -1;
int32_t gSourceBlendCache = -1;
int32_t gDestinationBlendCache = -1;
int32_t gBlendModeCache = -1;
int32_t gAlphaTestEnableCache = -1;
int32_t gAlphaRefCache = -1;
int32_t gAlphaFuncCache = -1;
int32_t gTransparencyCache = -1;
int32_t gFillModeCache = -1;
int32_t gBlendOperationCache = -1;
// Starts at 1 rather than -1: one segment is taken as what the device already has, so a state with
// 1.0f sends no patch states.
int32_t gPatchSegmentsCache = 1;
// Word-for-word copy of the last state that got past the early return in Apply. It must stay the
// size of GeoPrimState.
uint32_t gLastApplied[17];

const char kRenderStateFailed[] = "Set renderstate call failed\n";

// Without a device this does nothing, and a failed call is only printed. Callers update their
// cache before calling, so a value that failed is not sent again until it changes or ResetCache
// runs.
void SetState(D3DRENDERSTATETYPE state, uint32_t value, const char* failure = kRenderStateFailed) {
    if (gD3DDevice && FAILED(gD3DDevice->SetRenderState(state, value))) SYS_printf("%s", failure);
}

// True when the cache took a new value.
bool Update(int32_t* cache, uint32_t value) {
    // The caches are signed so that -1 can mean unknown; the cast lets the unsigned setting be
    // compared with them bit for bit.
    if (*cache == (int32_t)value) return false;
    *cache = (int32_t)value;
    return true;
}

// SetRenderState takes a 32-bit integer, but the patch segment state expects the bit pattern of a
// float. 1.0f must go out as 0x3F800000, not as the integer 1, and memcpy gets those bits without
// breaking aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// The blend factors here repeat the ABM_BLEND row of the table in SetAlphaBlendMode, so mode and
// factors agree from the start; change them together. These defaults also stand for each setting
// that a text form leaves out.
GeoPrimState::GeoPrimState()
    : mPrimitiveType(PT_TRIANGLELIST),
      mShading(S_GOURAUD),
      mCullEnable(0),
      mCullDirection(CD_COUNTERCLOCKWISE),
      mDepthTestMethod(DTM_LEQUAL),
      mAlphaBlendMode(ABM_BLEND),
      mAlphaTestEnable(1),
      mAlphaCompareValue(16),
      mAlphaTestMethod(ATM_GREATER),
      mTextureEnable(0),
      mTransparencyMethod(TM_ALPHA),
      mFillMode(PCFM_SOLID),
      mBlendOperation(PCBO_ADD),
      mSourceBlend(PCBF_SRCALPHA),
      mDestinationBlend(PCBF_INVSRCALPHA),
      mPatchSegments(1.0f),
      mZWritesEnable(-1) {}

// Being noexcept, it may return null, and the new expression then skips the constructor and yields
// null. CreateFromText relies on this for its null check.
void* GeoPrimState::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::GeoPrimState new"); }
// The sized form is used because Free wants the byte count that Alloc was given.
void GeoPrimState::operator delete(void* block, size_t size) {
    if (block) Free(block, (uint32_t)size);
}

// The setters here store what they get without a range check and touch no device state; a change
// shows only after the next Apply. Getters write through their pointer unconditionally, so it must
// not be null.
bool GeoPrimState::SetPrimitiveType(int32_t type) { mPrimitiveType = type; return true; }
bool GeoPrimState::GetPrimitiveType(int32_t* type) const { *type = mPrimitiveType; return true; }
bool GeoPrimState::SetShading(uint32_t shading) { mShading = shading; return true; }
bool GeoPrimState::GetShading(uint32_t* shading) const { *shading = mShading; return true; }
// Flags are stored as exactly 0 or 1 in a full word, which keeps the bytewise comparison in Apply
// meaningful.
bool GeoPrimState::SetCullEnable(bool on) { mCullEnable = on ? 1 : 0; return true; }
bool GeoPrimState::GetCullEnable(bool* on) const { *on = mCullEnable != 0; return true; }
bool GeoPrimState::SetCullDirection(uint32_t direction) { mCullDirection = direction; return true; }
bool GeoPrimState::GetCullDirection(uint32_t* direction) const { *direction = mCullDirection; return true; }
bool GeoPrimState::SetDepthTestMethod(uint32_t method) { mDepthTestMethod = method; return true; }
bool GeoPrimState::GetDepthTestMethod(uint32_t* method) const { *method = mDepthTestMethod; return true; }

bool GeoPrimState::SetAlphaBlendMode(uint32_t mode) {
    // ABM_CUSTOM is reported but not refused: the mode is still stored below and the call returns
    // true, while the blend factors keep their values.
    if (mode == ABM_CUSTOM)
        SYS_printf("Vexl::GeoPrimState::SetAlphaBlendMode - ABM_CUSTOM is not a valid blend mode.  It is returned by "
                   "GetAlphaBlendMode to indicate that a custom blending mode, set by an extension, is in effect.\n");
    mAlphaBlendMode = mode;
    // Source and destination factor, indexed by mode. Row 0 is only a placeholder, since the range
    // check below starts at ABM_BLEND. For example, ABM_ADD is 2 and picks PCBF_SRCALPHA and
    // PCBF_ONE, which adds the alpha-scaled source to what is already there.
    static const uint32_t kFactors[6][2] = {{0, 0},
                                            {PCBF_SRCALPHA, PCBF_INVSRCALPHA},
                                            {PCBF_SRCALPHA, PCBF_ONE},
                                            {PCBF_ZERO, PCBF_INVSRCALPHA},
                                            {PCBF_DESTCOLOR, PCBF_ZERO},
                                            {PCBF_ONE, PCBF_ONE}};
    // ABM_OFF leaves the factors alone and does not switch blending off; Apply takes that from the
    // transparency method. The check also keeps larger modes from indexing past the table.
    if (mode >= ABM_BLEND && mode <= ABM_SUBTRACT) {
        mSourceBlend = kFactors[mode][0];
        mDestinationBlend = kFactors[mode][1];
    }
    return true;
}
bool GeoPrimState::GetAlphaBlendMode(uint32_t* mode) const { *mode = mAlphaBlendMode; return true; }
bool GeoPrimState::SetAlphaTestEnable(bool on) { mAlphaTestEnable = on ? 1 : 0; return true; }
bool GeoPrimState::GetAlphaTestEnable(bool* on) const { *on = mAlphaTestEnable != 0; return true; }
bool GeoPrimState::SetAlphaCompareValue(uint32_t value) { mAlphaCompareValue = value; return true; }
bool GeoPrimState::GetAlphaCompareValue(uint32_t* value) const { *value = mAlphaCompareValue; return true; }
bool GeoPrimState::SetAlphaTestMethod(uint32_t method) { mAlphaTestMethod = method; return true; }
bool GeoPrimState::GetAlphaTestMethod(uint32_t* method) const { *method = mAlphaTestMethod; return true; }
bool GeoPrimState::SetTextureEnable(bool on) { mTextureEnable = on ? 1 : 0; return true; }
bool GeoPrimState::GetTextureEnable(bool* on) const { *on = mTextureEnable != 0; return true; }
bool GeoPrimState::SetTransparencyMethod(uint32_t method) { mTransparencyMethod = method; return true; }
bool GeoPrimState::GetTransparencyMethod(uint32_t* method) const { *method = mTransparencyMethod; return true; }
bool GeoPrimState::SetFillMode(uint32_t mode) { mFillMode = mode; return true; }
bool GeoPrimState::GetFillMode(uint32_t* mode) const { *mode = mFillMode; return true; }
bool GeoPrimState::SetBlendOperation(uint32_t operation) { mBlendOperation = operation; return true; }
bool GeoPrimState::GetBlendOperation(uint32_t* operation) const { *operation = mBlendOperation; return true; }

// Sets factors and operation directly and leaves mAlphaBlendMode as it was. Order matters when
// both are used: a later SetAlphaBlendMode with a mode from 1 to 5 replaces the two factors but
// keeps the operation.
bool GeoPrimState::SetAlphaBlend(uint32_t source, uint32_t destination, uint32_t operation) {
    mSourceBlend = source;
    mDestinationBlend = destination;
    mBlendOperation = operation;
    return true;
}
bool GeoPrimState::GetAlphaBlend(uint32_t* source, uint32_t* destination, uint32_t* operation) const {
    *source = mSourceBlend;
    *destination = mDestinationBlend;
    *operation = mBlendOperation;
    return true;
}

bool GeoPrimState::SetNumPatchSegments(float segments) { mPatchSegments = segments; return true; }
bool GeoPrimState::GetNumPatchSegments(float* segments) const { *segments = mPatchSegments; return true; }

// A flag byte; -1 stays -1, the render context's own setting.
bool GeoPrimState::SetZWritesEnable(int32_t mode) {
    // The test for -1 has to come before the mask, which would turn it into 255. Results are -1 or
    // 0 to 255, so none can equal the -2 that ResetCache leaves in gZWritesCache.
    mZWritesEnable = mode == -1 ? -1 : (int32_t)(mode & 0xFF);
    return true;
}
bool GeoPrimState::GetZWritesEnable(int32_t* mode) const { *mode = mZWritesEnable; return true; }

bool GeoPrimState::SetTextureCoordType(uint32_t) { return false; }
// The output is not written, so a caller must check the result before reading it. The same holds
// for GetChromaColour.
bool GeoPrimState::GetTextureCoordType(uint32_t*) const { return false; }
bool GeoPrimState::SetChromaColour(uint32_t) { return false; }
bool GeoPrimState::GetChromaColour(uint32_t*) const { return false; }

// Primitive type, texture unbinding and depth writes come before the whole-state comparison,
// because other code can change them between two calls with the same state. The states after it
// are tracked by caches private to this file.
bool GeoPrimState::Apply() const {
    SetCurrentPrimitiveType(mPrimitiveType);

    // With texturing off, leftover textures are unbound from all eight stages. With it on, nothing
    // is bound here; the stages are left as they are.
    if (!mTextureEnable) {
        for (int stage = 0; stage < 8; ++stage) {
            // A stage recorded as empty needs no device call, which makes repeated untextured
            // batches cheap.
            if (!VexlInternal::gStageCache[stage].mpTexture) continue;
            if (gD3DDevice && FAILED(gD3DDevice->SetTexture(stage, nullptr))) SYS_printf("Set texture call failed\n");
            // The shared record is cleared along with the device, so that code consulting it does
            // not take the old texture as still bound.
            VexlInternal::gStageCache[stage].mpTexture = nullptr;
        }
    }

    // Compared with the shared cache and not with the last applied state, since the render context
    // may have changed depth writes in the meantime.
    if (mZWritesEnable != gZWritesCache) {
        // -1 means the context decides: its current setting is read and passed back through its
        // own setter. If there is no device or no current context, nothing is sent and the cache
        // stays unchanged, so a later Apply tries again.
        if (mZWritesEnable == -1) {
            Device* device = Device::Get();
            RenderContext* rc = device ? device->GetCurrentRenderContext() : nullptr;
            if (rc) {
                uint8_t on = 1;
                rc->GetZWritesEnable(&on);
                rc->SetZWritesEnable(on);
            }
        } else {
            gZWritesCache = mZWritesEnable & 1;
            SetState(D3DRS_ZWRITEENABLE, (uint32_t)mZWritesEnable);
        }
    }

    // Guards the two raw copies below: a field added to the class without enlarging the array
    // stops the build. All members are four bytes wide, so no padding bytes can upset the
    // comparison.
    static_assert(sizeof(gLastApplied) == sizeof(GeoPrimState));
    // Equal bytes mean that each state below has already been through its cache. A difference in
    // primitive type or texture enable alone passes this test, yet sends nothing further, as
    // neither has a cache below.
    if (std::memcmp(gLastApplied, this, sizeof(gLastApplied)) == 0) return true;
    std::memcpy(gLastApplied, this, sizeof(gLastApplied));

    // The cache holds a whole number. 4.0f is stored as 4 and matches next time; 2.5f is stored as
    // 2, compares unequal, and is sent again whenever a changed state gets this far.
    if (mPatchSegments != (float)gPatchSegmentsCache) {
        gPatchSegmentsCache = (int32_t)mPatchSegments;
        SetState(D3DRS_PATCHSEGMENTS, FloatBits(mPatchSegments), "Set patch segments state failed");
        SetState(D3DRS_PATCHEDGESTYLE, 0, "Set patch edge style state failed");
    }
    if (Update(&gFillModeCache, mFillMode)) SetState(D3DRS_FILLMODE, mFillMode);
    if (Update(&gBlendOperationCache, mBlendOperation)) SetState(D3DRS_BLENDOP, mBlendOperation);

    // One device state, the cull mode, depends on two words here, so a change in either has to
    // rebuild it.
    bool cullChanged = Update(&gCullEnableCache, mCullEnable);
    // Update stands on the left of || on purpose: the other way round, a changed enable flag would
    // skip the call and leave the direction cache stale. The blend caches below use the same
    // order.
    cullChanged = Update(&gCullDirectionCache, mCullDirection) || cullChanged;
    if (cullChanged) {
        // Disabled culling wins over any direction. Otherwise the direction names the winding that
        // is discarded: CD_CLOCKWISE gives D3DCULL_CW, so clockwise triangles are dropped.
        if (!mCullEnable)
            SetState(D3DRS_CULLMODE, D3DCULL_NONE);
        else if (mCullDirection == CD_CLOCKWISE)
            SetState(D3DRS_CULLMODE, D3DCULL_CW);
        else if (mCullDirection == CD_COUNTERCLOCKWISE)
            SetState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

    // Shading drives two device states. S_SPECULAR is Gouraud shading plus the specular term, so
    // the other two must switch that term off explicitly or it would linger from an earlier batch.
    if (Update(&gShadingCache, mShading)) {
        if (mShading == S_FLAT) {
            SetState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            SetState(D3DRS_SPECULARENABLE, 0);
        } else if (mShading == S_GOURAUD) {
            SetState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            SetState(D3DRS_SPECULARENABLE, 0);
        } else if (mShading == S_SPECULAR) {
            SetState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            SetState(D3DRS_SPECULARENABLE, 1);
        }
    }

    // The DTM_ values equal Direct3D's compare functions and go out unconverted, for instance
    // DTM_LEQUAL as 4. The alpha test method below works the same way.
    if (Update(&gDepthTestCache, mDepthTestMethod)) SetState(D3DRS_ZFUNC, mDepthTestMethod);

    // The mode itself has no device state; only the factors are sent. Both go out together when
    // any of the three words changes.
    bool blendChanged = Update(&gBlendModeCache, mAlphaBlendMode);
    blendChanged = Update(&gSourceBlendCache, mSourceBlend) || blendChanged;
    blendChanged = Update(&gDestinationBlendCache, mDestinationBlend) || blendChanged;
    if (blendChanged) {
        SetState(D3DRS_SRCBLEND, mSourceBlend);
        SetState(D3DRS_DESTBLEND, mDestinationBlend);
    }

    if (Update(&gAlphaTestEnableCache, mAlphaTestEnable)) SetState(D3DRS_ALPHATESTENABLE, mAlphaTestEnable);
    if (Update(&gAlphaRefCache, mAlphaCompareValue)) SetState(D3DRS_ALPHAREF, mAlphaCompareValue);
    if (Update(&gAlphaFuncCache, mAlphaTestMethod)) SetState(D3DRS_ALPHAFUNC, mAlphaTestMethod);

    // This alone decides whether the device blends: with TM_OPAQUE the factors sent above have no
    // effect. Methods other than the two tested send nothing.
    if (Update(&gTransparencyCache, mTransparencyMethod)) {
        if (mTransparencyMethod == TM_OPAQUE)
            SetState(D3DRS_ALPHABLENDENABLE, 0);
        else if (mTransparencyMethod == TM_ALPHA)
            SetState(D3DRS_ALPHABLENDENABLE, 1);
    }
    return true;
}

// Call it when the device's render states may no longer match the caches, for example after the
// device has been reset; otherwise Apply would skip states it believes are set.
void GeoPrimState::ResetCache() {
    CallTrace::Note("GeoPrimState::ResetCache");
    // Any state with a nonzero word now fails the whole-state comparison and reaches the
    // individual caches.
    std::memset(gLastApplied, 0, sizeof(gLastApplied));
    for (int32_t* cache : {&gShadingCache, &gCullEnableCache, &gCullDirectionCache, &gDepthTestCache,
                           &gSourceBlendCache, &gDestinationBlendCache, &gBlendModeCache, &gAlphaTestEnableCache,
                           &gAlphaRefCache, &gAlphaFuncCache, &gTransparencyCache, &gFillModeCache,
                           &gBlendOperationCache})
        *cache = -1;
    gPatchSegmentsCache = 1;
    // -2 rather than -1, because -1 is a real setting of a state and would compare equal. With -2,
    // a state that defers to the render context also goes through the depth-write branch again.
    gZWritesCache = -2;
}

// ---- text form -------------------------------------------------------------------------------

namespace {

// One row of a name table. Tables end with a null name, which is what stops the loop in Lookup, so
// a new row must go before it.
struct ValueName {
    const char* name;
    int32_t value;
};

// Several names share the value -1. They still count as found, which is why Lookup reports success
// separately from the value.
const ValueName kPrimitiveTypes[] = {{"POINTLIST", PT_POINTLIST},         {"LINELIST", PT_LINELIST},
                                     {"LINESTRIP", PT_LINESTRIP},         {"LINELOOP", PT_LINELOOP},
                                     {"TRIANGLELIST", PT_TRIANGLELIST},   {"TRIANGLESTRIP", PT_TRIANGLESTRIP},
                                     {"TRIANGLEFAN", PT_TRIANGLEFAN},     {"QUADLIST", PT_QUADLIST},
                                     {"QUADSTRIP", PT_QUADSTRIP},         {"POLYGON", PT_POLYGON},
                                     {"SPRITE", PT_SPRITE},               {nullptr, 0}};
const ValueName kShadings[] = {{"FLAT", S_FLAT}, {"GOURAUD", S_GOURAUD}, {"SPECULAR", S_SPECULAR}, {nullptr, 0}};
const ValueName kBlendModes[] = {{"OFF", ABM_OFF},           {"BLEND", ABM_BLEND},       {"ADD", ABM_ADD},
                                 {"ATTENUATE", ABM_ATTENUATE}, {"MODULATE", ABM_MODULATE}, {"SUBTRACT", ABM_SUBTRACT},
                                 {"CUSTOM", ABM_CUSTOM},     {nullptr, 0}};
// The compare functions of the alpha and depth tests share their names and values.
const ValueName kCompares[] = {{"NEVER", 1},    {"LESS", 2},   {"EQUAL", 3},  {"LEQUAL", 4}, {"GREATER", 5},
                               {"NOTEQUAL", 6}, {"GEQUAL", 7}, {"ALWAYS", 8}, {nullptr, 0}};
const ValueName kTransparencies[] = {{"OPAQUE", TM_OPAQUE}, {"ALPHA", TM_ALPHA}, {"CHROMAKEY", TM_CHROMAKEY}, {nullptr, 0}};
const ValueName kCoordTypes[] = {{"STQ", TCT_STQ}, {"UV", TCT_UV}, {nullptr, 0}};
const ValueName kCullDirections[] = {{"CLOCKWISE", CD_CLOCKWISE}, {"COUNTERCLOCKWISE", CD_COUNTERCLOCKWISE}, {nullptr, 0}};
const ValueName kDepthBufferTypes[] = {{"NONE", DBT_NONE}, {"Z", DBT_Z}, {"W", DBT_W}, {nullptr, 0}};

const ValueName kFillModes[] = {{"POINT", PCFM_POINT}, {"WIREFRAME", PCFM_WIREFRAME}, {"SOLID", PCFM_SOLID}, {nullptr, 0}};
// These values match CD_CLOCKWISE and CD_COUNTERCLOCKWISE, so either spelling can be passed to
// SetCullDirection and is understood by Apply.
const ValueName kPCCullDirections[] = {{"CW", PCCD_CW}, {"CCW", PCCD_CCW}, {nullptr, 0}};
const ValueName kBlendOperations[] = {{"ADD", PCBO_ADD}, {"SUBTRACT", PCBO_SUBTRACT}, {"REVSUBTRACT", PCBO_REVSUBTRACT},
                                      {"MIN", PCBO_MIN}, {"MAX", PCBO_MAX},           {nullptr, 0}};
const ValueName kBlendFactors[] = {{"ZERO", PCBF_ZERO},
                                   {"ONE", PCBF_ONE},
                                   {"SRCCOLOR", PCBF_SRCCOLOR},
                                   {"INVSRCCOLOR", PCBF_INVSRCCOLOR},
                                   {"SRCALPHA", PCBF_SRCALPHA},
                                   {"INVSRCALPHA", PCBF_INVSRCALPHA},
                                   {"DESTALPHA", PCBF_DESTALPHA},
                                   {"INVDESTALPHA", PCBF_INVDESTALPHA},
                                   {"DESTCOLOR", PCBF_DESTCOLOR},
                                   {"INVDESTCOLOR", PCBF_INVDESTCOLOR},
                                   {"SRCALPHASAT", PCBF_SRCALPHASAT},
                                   {"BOTHSRCALPHA", PCBF_BOTHSRCALPHA},
                                   {"BOTHINVSRCALPHA", PCBF_BOTHINVSRCALPHA},
                                   {nullptr, 0}};

// Ties a prefix to the table that holds the rest of the name.
struct Family {
    const char* prefix;
    const ValueName* names;
};
// No prefix is the beginning of another, so the order of rows does not affect which family a text
// finds. ATM_ and DTM_ share one table.
const Family kGenericFamilies[] = {{"Vexl::PT_", kPrimitiveTypes}, {"Vexl::S_", kShadings},
                                   {"Vexl::ABM_", kBlendModes},    {"Vexl::ATM_", kCompares},
                                   {"Vexl::TM_", kTransparencies}, {"Vexl::DTM_", kCompares},
                                   {"Vexl::TCT_", kCoordTypes},    {"Vexl::CD_", kCullDirections},
                                   {"Vexl::DBT_", kDepthBufferTypes}};
const Family kPlatformFamilies[] = {{"Vexl::PCFM_", kFillModes},
                                    {"Vexl::PCCD_", kPCCullDirections},
                                    {"Vexl::PCBO_", kBlendOperations},
                                    {"Vexl::PCBF_", kBlendFactors}};

// Finds the family by prefix, then compares the remainder exactly, including case.
// "Vexl::TM_ALPHA" matches the nine characters of "Vexl::TM_", leaves "ALPHA", and yields 1. On
// failure *value is not written.
bool Lookup(const Family* families, size_t count, const char* text, int32_t* value) {
    for (size_t f = 0; f < count; ++f) {
        size_t n = std::strlen(families[f].prefix);
        if (std::strncmp(text, families[f].prefix, n) != 0) continue;
        for (const ValueName* v = families[f].names; v->name; ++v) {
            if (std::strcmp(text + n, v->name) == 0) {
                *value = v->value;
                return true;
            }
        }
        // The prefix has settled the family, so an unknown remainder ends the search instead of
        // trying the other tables.
        return false;
    }
    return false;
}

// An unknown name is logged and becomes 0, and the caller still passes that on: a misspelt shading
// name therefore selects S_FLAT instead of keeping the default.
int32_t GenericValue(const char* text) {
    int32_t value = 0;
    if (Lookup(kGenericFamilies, sizeof(kGenericFamilies) / sizeof(kGenericFamilies[0]), text, &value)) return value;
    LevelPrintf(0, "INTERNAL ERROR: Invalid GeoPrimState function parameter '%s'\n", text);
    SYS_printf("%s", "");
    return 0;
}

// Same fallback as GenericValue, but over the platform tables only; a generic name such as
// "Vexl::CD_CLOCKWISE" is not found here.
int32_t PlatformValue(const char* text) {
    int32_t value = 0;
    if (Lookup(kPlatformFamilies, sizeof(kPlatformFamilies) / sizeof(kPlatformFamilies[0]), text, &value))
        return value;
    LevelPrintf(0, "INTERNAL ERROR: Invalid GeoPrimState value %s\n", text);
    SYS_printf("%s", "");
    return 0;
}

// Exact match only: "TRUE", "1" and an empty text all count as false.
bool IsTrue(const char* text) { return std::strcmp(text, "true") == 0; }

// One property: the command of that name and number of values, or the warning.
void ApplyProperty(GeoPrimState* state, const Property& p, bool* owned) {
    const char* name = p.name;
    const char* const* v = p.values;
    // Marks ownership and changes no setting. It returns before the value count is looked at, so
    // UID is accepted with any number of values.
    if (std::strcmp(name, "UID") == 0) {
        *owned = true;
        return;
    }
    bool done = true;
    // The eight characters select between generic and platform properties; the comparisons in each
    // branch still need the full name.
    if (std::strncmp(name, "PCEXTOBJ", 8) != 0) {
        // Each generic property takes exactly one value, so this test also protects the v[0] reads
        // below.
        if (p.count != 1)
            done = false;
        else if (std::strcmp(name, "SetPrimitiveType") == 0)
            state->SetPrimitiveType(GenericValue(v[0]));
        else if (std::strcmp(name, "SetShading") == 0)
            state->SetShading((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetDepthTestMethod") == 0)
            state->SetDepthTestMethod((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetTransparencyMethod") == 0)
            state->SetTransparencyMethod((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetAlphaBlendMode") == 0)
            state->SetAlphaBlendMode((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetAlphaTestMethod") == 0)
            state->SetAlphaTestMethod((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetTextureCoordType") == 0)
            state->SetTextureCoordType((uint32_t)GenericValue(v[0]));
        else if (std::strcmp(name, "SetCullEnable") == 0)
            state->SetCullEnable(IsTrue(v[0]));
        else if (std::strcmp(name, "SetTextureEnable") == 0)
            state->SetTextureEnable(IsTrue(v[0]));
        else if (std::strcmp(name, "SetAlphaTestEnable") == 0)
            state->SetAlphaTestEnable(IsTrue(v[0]));
        else if (std::strcmp(name, "SetAlphaCompareValue") == 0)
            state->SetAlphaCompareValue((uint32_t)std::strtol(v[0], nullptr, 10));
        else if (std::strcmp(name, "SetChromaColour") == 0) {
            // Stays 0 when the text does not start with "0x" and hex digits; "0x00ff00" reads as
            // 0xFF00. The setter's false result is ignored, so the property is accepted without a
            // warning and changes nothing.
            unsigned colour = 0;
            std::sscanf(v[0], "0x%x", &colour);
            state->SetChromaColour(colour);
        } else
            done = false;
    } else if (p.count == 1) {
        if (std::strcmp(name, "PCEXTOBJ_SetCullDirection") == 0)
            state->SetCullDirection((uint32_t)PlatformValue(v[0]));
        else if (std::strcmp(name, "PCEXTOBJ_SetFillMode") == 0)
            state->SetFillMode((uint32_t)PlatformValue(v[0]));
        else if (std::strcmp(name, "PCEXTOBJ_SetBlendOperation") == 0)
            state->SetBlendOperation((uint32_t)PlatformValue(v[0]));
        else if (std::strcmp(name, "PCEXTOBJ_SetNumPatchSegments") == 0)
            state->SetNumPatchSegments(std::strtof(v[0], nullptr));
        else if (std::strcmp(name, "PCEXTOBJ_SetZWritesEnable") == 0)
            state->SetZWritesEnable(IsTrue(v[0]) ? 1 : 0);
        else
            done = false;
    } else if (p.count == 3 && std::strcmp(name, "PCEXTOBJ_SetAlphaBlend") == 0) {
        // Values come in the order source, destination, operation.
        // "Vexl::PCBF_ONE,Vexl::PCBF_ONE,Vexl::PCBO_ADD" gives 2, 2 and 1.
        uint32_t source = (uint32_t)PlatformValue(v[0]);
        uint32_t destination = (uint32_t)PlatformValue(v[1]);
        uint32_t operation = (uint32_t)PlatformValue(v[2]);
        state->SetAlphaBlend(source, destination, operation);
    } else {
        done = false;
    }
    // Reached for an unknown name or a wrong number of values. The property is dropped and the
    // state keeps what it had.
    if (!done) LevelPrintf(0, "Vexl WARNING: Ignoring invalid GeoPrimState function %s\n", name);
}

}  // namespace

// Starts from the constructor's defaults and lets the text override them. The loader and the extra
// word are not used. If allocation fails, null is returned and *owned is not written.
void* GeoPrimState::CreateFromText(const char* text, DynamicLoader*, uint32_t*, bool* owned) {
    GeoPrimState* state = new GeoPrimState;
    if (!state) return nullptr;
    // The callback is a lambda without captures, so what it needs travels through the void
    // pointer. The context lives on this stack frame and must not be kept beyond the
    // ForEachProperty call.
    struct Context {
        GeoPrimState* state;
        bool owned;
    } context{state, false};
    ForEachProperty(
        text, "Vexl::GeoPrimState text",
        [](const Property& p, void* c) {
            auto* ctx = static_cast<Context*>(c);
            ApplyProperty(ctx->state, p, &ctx->owned);
        },
        &context);
    const bool isOwned = context.owned;
    // The caller may pass null when ownership does not matter; otherwise it gets false if no UID
    // property was seen.
    if (owned) *owned = isOwned;
    return state;
}

// The pointer must be one that CreateFromText returned, as the cast is unchecked. The typed delete
// brings in the class's own operator delete, matching the allocation; null is ignored.
void GeoPrimState::DestroyFromText(void* object, uint32_t) { delete (GeoPrimState*)object; }

}  // namespace Vexl
