/*
 * Loads a car's models by symbol name, keeps its paint, lighting and detail settings, and draws
 * the car and its ground shadow. Data flows through shared members: ComputeLOD sets m_lod, and
 * both Draw and DrawShadow read it; UpdateLighting sets m_lightingLevel, which scales the shadow
 * in pass 0. m_model must be set before LoadGeometryDB, and the geometry database filled there
 * decides in Draw which parts show. The car object must be attached for lighting and shadows to
 * work. Most methods do nothing on missing input and leave the previous values standing.
 */
#include "source/game_objects/car/vehiclemodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/game_objects/special_effects/shadowmanager.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/print.h"
#include "vexl/tar.h"
#include "vexl/transform.h"

namespace {

// The position in this array is the add-on id that FindAddOnId returns and GetAddOnTag accepts.
// Raising kAddOnNum without adding a string would leave a null entry, which FindAddOnId would pass
// to strcmp.
const char* const kAddOnTags[VehicleModel::kAddOnNum] = {"LIGHTBOX", "TEST"};
// Largest change of the lighting level in one smoothed UpdateLighting call, so going from 0 to 1
// takes 26 calls.
const float kLightingStep = 0.03921569f;  // 10 / 255
const float kShadowLOD = 50.0f;
// The cosine of 30 degrees. It pairs with the 0.5 in DrawShadow, the sine of the same angle, so
// the two must change together.
const float kSteepestShadowY = 0.866f;  // 30 degrees from upright
const float kShadowNormalBlend = 0.1f;

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated test so that a NaN length is caught as well as zero; in both cases the
    // vector is left as it was.
    if (!(length > 0.0f)) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Returns null when there is no vehicle manager, so callers test the result before use.
const VehicleIdRecord* VehicleRecord(int vehicleId) {
    VehicleManager* vehicles = vehicleManager();
    if (!vehicles) return nullptr;
    VehicleId* table = vehicles->GetVehicleIdTable();
    return table->GetRecord(table->GetIndexById(vehicleId));
}

}  // namespace

VehicleModel::VehicleModel() {}

// Null keeps the last position. ComputeLOD does not use this value; it asks the camera director
// instead.
void VehicleModel::SetCameraPosition(const float* position) {
    if (position) std::memcpy(m_cameraPosition, position, sizeof(m_cameraPosition));
}

Vexl::Model* VehicleModel::LoadModel(VehicleFileInfo* fileInfo, const char* modelName, int variation,
                                     bool makeLoader) {
    SSASSERT(modelName, "Model File NULL");
    if (!modelName || !fileInfo) return nullptr;
    char symbolName[96];
    // Variation 0 is the plain name, with no suffix. A name longer than 95 characters is cut to
    // fit the buffer, and the lookup then uses the cut name.
    if (variation == 0)
        std::snprintf(symbolName, sizeof(symbolName), "%s", modelName);
    else
        std::snprintf(symbolName, sizeof(symbolName), "%s%s%d", modelName, ".variation", variation);
    // The shapes have to be registered while the loader is made, and are unregistered straight
    // after. Keep early returns out of the lines between, or the registration would be left
    // behind.
    if (fileInfo->m_shapeFile) Vexl::DynamicLoader::RegisterShapes(fileInfo->m_shapeFile);
    // A loader is made only on request, with an object file and a Vexl device present. Otherwise
    // the one already in fileInfo is used, so several models can be fetched through the same
    // loader.
    if (makeLoader && fileInfo->m_objectFile && gVexlDev) {
        SSASSERT_EXPR(Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid(),
                      "Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid()", "invalid Vexl symbol table");
        fileInfo->m_loader = VexlInit_CreateDynamicLoaderFromMemory(fileInfo->m_objectFile, fileInfo->m_objectFileSize,
                                                                    CLASS_CARS, VexlInit_ResolveSymbol);
        SSASSERT_EXPR(fileInfo->m_loader, "fileInfo.m_objectFile", "Dynamic Loader Failed");
    }
    if (fileInfo->m_shapeFile) Vexl::DynamicLoader::UnregisterShapes(fileInfo->m_shapeFile);
    if (!fileInfo->m_loader) return nullptr;
    const Vexl::SymbolRecord symbol = VexlInit_FindModel(fileInfo->m_loader, symbolName, true);
    SSASSERT_EXPR(symbol.mpAddress, "symbol.data", "symbol not found");
    Vexl::Model* model = static_cast<Vexl::Model*>(symbol.mpAddress);
    SSASSERT(model, "model get failed");
    return model;
}

// Call this once m_model is set. A null model passes the assert when there is no Vexl device, and
// the database is then simply not loaded.
void VehicleModel::LoadGeometryDB(const char* vehicleName) {
    SSASSERT(vehicleName, "errorr.. vehicle name NULL");
    SSASSERT_EXPR(m_model || !gVexlDev, "m_model || !gVexlDev", "errorr.. model NULL");
    if (vehicleName && m_model) m_geomDB.Load(m_model, vehicleName);
}

void VehicleModel::ShowAddOns(const char* addOnTag) {
    SSASSERT(addOnTag, "error.. vehicle name NULL");
    m_geomDB.ShowAddOns();
}

void VehicleModel::ShowAllGeometries() { m_geomDB.ShowAll(); }

// Paint values and vehicle record values come from two separate lookups. If one finds nothing, its
// members keep their old values while the other's are still updated. m_paintIndex is not changed
// here; SetPaintIndex does that.
void VehicleModel::SetPaint(int vehicleId, int paintIndex) {
    VehicleManager* vehicles = vehicleManager();
    if (!vehicles) return;
    if (const VehicleSkin* paint = vehicles->GetVehicleIdTable()->GetPaint(vehicleId, paintIndex)) {
        float colour[4];
        WorldLightManager::ColourToFloat4(paint->mSpecular[0], paint->mSpecular[1], paint->mSpecular[2], 255, colour);
        SetSpecularColour(colour);
        m_paintExponent = paint->mPaintExponent;
        m_glassExponent = paint->mGlassExponent;
        m_rubberExponent = paint->mRubberExponent;
        m_sunIntensity = paint->mSunIntensity;
    }
    if (const VehicleIdRecord* record = VehicleRecord(vehicleId)) {
        m_hotspotExponent = record->mSpecularHotspot;
        m_fresnelScaler = record->mFresnelScaler;
    }
}

// Uses elements 0 and 2 of dimensions; element 1 plays no part. With dimensions 2, 1, 4 and a
// scale of 1.5 the shadow size becomes 3 by 6.
void VehicleModel::SetShadowSize(int vehicleId, const float* dimensions) {
    const VehicleIdRecord* record = VehicleRecord(vehicleId);
    if (!record || !dimensions) return;
    m_shadowSize[0] = dimensions[0] * record->mSplatShadowScale;
    m_shadowSize[1] = dimensions[2] * record->mSplatShadowScale;
}

void VehicleModel::SetSpecularColour(const float* colour) {
    if (colour) std::memcpy(m_specularColour, colour, sizeof(m_specularColour));
}

// Clearing the flag makes the next UpdateLighting jump straight to its target, even when smoothing
// is asked for, instead of fading up from zero.
void VehicleModel::ResetLighting() {
    for (float& c : m_lightingLevel) c = 0.0f;
    m_lightingStarted = false;
}

void VehicleModel::UpdateLighting(bool smooth) {
    if (IsSimpleModelMode()) return;
    SSASSERT(m_physics, "error.. NULL m_phsyics");
    if (!m_physics) return;
    SSASSERT_EXPR(m_physics->m_body, "m_physics->N", "error.. NULL newton in carObject");
    if (!m_physics->m_body) return;
    // Scales the ground shade so that 255 becomes 1.0; a shade of 102 gives 0.4.
    const float target = BWorldSim_GetQuadShade(m_physics->m_body) / 255.0f;
    // With no earlier level to move from, or with smoothing off, the target is taken at once.
    if (!m_lightingStarted || !smooth) {
        m_lightingLevel[0] = m_lightingLevel[1] = m_lightingLevel[2] = target;
        m_lightingLevel[3] = 0.0f;
        m_lightingStarted = true;
        return;
    }
    float& level = m_lightingLevel[0];
    // The min and max stop the step at the target, so the level cannot swing around it: from 0.50
    // towards 0.52 it lands on 0.52, not 0.539.
    if (level < target)
        level = std::min(level + kLightingStep, target);
    else if (level > target)
        level = std::max(level - kLightingStep, target);
}

// Detail runs from 100 at the camera down to 1 far away. The distance result is first capped or
// lowered by the manager's settings, then floored, and traffic gets its bonus last.
void VehicleModel::ComputeLOD(SSCameraDirector* camDir, const float* position) {
    SSASSERT(camDir, "error .. passed NULL camDir");
    VehicleManager* vehicles = vehicleManager();
    if (!camDir || !position || !vehicles) return;
    // Simple models ignore distance: the scalability value is used as it is, without the floor or
    // the traffic bonus.
    if (IsSimpleModelMode()) {
        m_lod = vehicles->GetScalabilityValue();
        return;
    }
    Vec3 camera(0.0f, 0.0f, 0.0f);
    camDir->GetActiveCameraPosition(camera);
    // The camera's z has the opposite sign to the car's, so it is negated first: camera z -10 and
    // car z 10 are the same place.
    const float d[3] = {camera.x - position[0], camera.y - position[1], -camera.z - position[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    GameRules* rules = gameRules();
    const float range = rules && rules->GetDetailSettings()->mCarDetail < 1 ? 50.0f : 100.0f;
    // At distance 25 this gives 50 with the short range and 75 with the long one. Beyond the range
    // it goes negative, which the floor below turns into 1.
    float lod = 100.0f - distance * 100.0f / range;
    const float cap = vehicles->GetLODCap();
    // A cap under 100 replaces the scalability reduction; the two are never both applied. Without
    // a cap, a scalability of 80 takes 20 off, so 75 becomes 55.
    if (cap < 100.0f) {
        lod = std::min(cap, lod);
    } else if (lod > 0.0f) {
        lod -= 100.0f - vehicles->GetScalabilityValue();
        if (lod <= 0.0f) lod = 1.0f;
    }
    m_lod = std::max(1.0f, lod);
    // Added after the cap, so a traffic car capped at 60 ends at 70. The sum is held to 100.
    if (m_physics && m_physics->IsTraffic()) m_lod = std::min(100.0f, m_lod + 10.0f);
}

void VehicleModel::DrawShadow(int pass) {
    LOD* lod = SystemBuilt(kSlotLOD) ? systemManager()->GetLOD() : nullptr;
    // Pass 0 needs both the splat and the stencil setting; other passes need only splat.
    if (!lod || !lod->GetShadowsAllowSplat() || (pass == 0 && !lod->GetShadowsAllowStencil())) return;
    if (!m_shadowModel || m_lod < kShadowLOD || IsSimpleModelMode() || !m_physics || !m_physics->m_body) return;
    float grounded[3];
    // Copied out so that the ground calls below work on a local array and not on the body's own
    // position.
    std::memcpy(grounded, Newton::Getposition(m_physics->m_body), sizeof(grounded));
    SimPos ground;
    BWorldSim_InitPos(&ground);
    if (!BWorldSim_FindQuad(grounded, &ground)) return;
    // Fades the shadow in with detail: 0 at 50, 0.5 at 75 and 1 at 100, so it does not pop in at
    // the threshold.
    float strength = (m_lod - kShadowLOD) / kShadowLOD;
    // Pass 0 also depends on the ground light: at full detail a level of 0.9 gives 0.4, and a
    // level of 0.5 or less draws nothing.
    if (pass == 0) strength *= m_lightingLevel[0] - 0.5f;
    strength = std::min(strength, 1.0f);
    if (!(strength > 0.0f)) return;

    // Straight up is the fallback when the car cannot be put on the ground.
    float normal[3] = {0.0f, 1.0f, 0.0f};
    if (BWorldSim_PutOnGround(&ground, grounded)) std::memcpy(normal, ground.normal, sizeof(normal));
    if (normal[1] < kSteepestShadowY) {
        // Steeper than 30 degrees: held at 30.
        float across[2] = {normal[0], normal[2]};
        const float length = std::sqrt(across[0] * across[0] + across[1] * across[1]);
        // Keeps the slope's direction but shortens its horizontal part to 0.5: (0.8, 0.6, 0)
        // becomes (0.5, 0.866, 0). With no horizontal part the scale is 0, which avoids a division
        // by zero, and Normalise then yields straight up.
        const float scale = length > 0.0f ? 0.5f / length : 0.0f;
        normal[0] = across[0] * scale;
        normal[1] = kSteepestShadowY;
        normal[2] = across[1] * scale;
        Normalise(normal);
    }
    normal[2] = -normal[2];
    // Moves a tenth of the way to the new normal per call, so the shadow tilts gradually over
    // changes in the ground. Every call that gets this far advances it, so the speed depends on
    // how often shadows are drawn. Blending shortens the vector, hence the Normalise after it.
    for (int i = 0; i < 3; ++i) m_shadowNormal[i] += (normal[i] - m_shadowNormal[i]) * kShadowNormalBlend;
    Normalise(m_shadowNormal);
    if (ShadowManager* shadows = shadowManager())
        shadows->DrawShadow(pass != 0, m_shadowModel, m_worldMatrix, grounded, m_shadowNormal, &strength,
                            m_shadowSize[0], m_shadowSize[1]);
}

void VehicleModel::SetComputationIndex(Vexl::Model* model, int index) {
    if (!gVexlDev || !model) return;
    const char* prefix = "ComputationIndex::vehicleComputationIndex";
    Vexl::ModelVariable* end = model->FindVariablesEnd(prefix);
    // The name is compared again by prefix inside the found range, so names that continue after
    // the prefix are set too.
    for (Vexl::ModelVariable* v = model->FindVariablesBegin(prefix); v && v != end; ++v)
        if (v->mpName && std::strncmp(v->mpName, prefix, std::strlen(prefix)) == 0)
            Vexl::ComputationIndex::Set(v, index);
}

// Copies the model's "State" variable into the caller's state, overrides the blending, texture,
// shading and depth settings, and writes the result back. Settings not overridden keep the model's
// values. On an early return the caller's state is untouched.
void VehicleModel::SetupState(Vexl::Model* model, Vexl::GeoPrimState* state, uint32_t blendMode) {
    SSASSERT(model, "Model NULL");
    SSASSERT(state, "StateNULL");
    if (!model || !state) return;
    CallTrace_Note("VehicleModel::SetupState", int(blendMode));
    Vexl::ModelVariable* variable = nullptr;
    for (Vexl::ModelVariable* v = model->mpVariables; v && v != model->VariablesEnd(); ++v)
        if (v->mpName && std::strcmp(v->mpName, "State") == 0) {
            variable = v;
            break;
        }
    if (!variable || !variable->mpData) return;
    if (variable->mType != Vexl::ModelVariable::kStateArray) {
        // A state written over a variable of another type would overrun it: reported, not written.
        Vexl::LevelPrintf(0, "Type violation in SetValue assignment\n");
        return;
    }
    Vexl::GeoPrimState* value = static_cast<Vexl::GeoPrimState*>(variable->mpData);
    *state = *value;
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetAlphaTestEnable(false);
    state->SetTextureEnable(true);
    state->SetAlphaBlendMode(blendMode);
    state->SetShading(Vexl::S_GOURAUD);
    state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
    if (!variable->IsSettable())
        Vexl::LevelPrintf(0,
                          "You may only set the value (if the variable is volatile) or (if it is a CPU variable and you "
                          "are not inside a BeginView / EndView pair).\n");
    *value = *state;
}

// Geometries without a matching part are skipped. For parts that have a database record the effect
// lasts only until the next Draw, which decides their visibility again.
void VehicleModel::SetAllPartsVisible(Vexl::Model* model, bool visible) {
    if (!model) return;
    for (uint32_t i = 0; i < model->GetNumGeometries(); ++i) {
        uint32_t* part = model->FindPart(model->GetGeometryName(i));
        if (!part) continue;
        if (visible)
            Vexl::ModelPart::Show(part);
        else
            Vexl::ModelPart::Hide(part);
    }
}

void VehicleModel::Draw(uint32_t drawMask) {
    SSASSERT(m_model, "error.. m_model NULL");
    if (!m_model) return;
    CallTrace_Note("VehicleModel::Draw", int(drawMask));
    m_drawMask = drawMask;
    const bool simple = IsSimpleModelMode();
    // Visibility is stored in the model's parts, so it must be worked out again for each pass
    // before the model is drawn. Parts without a record keep whatever state they had.
    for (int i = 0; i < m_geomDB.GetNum(); ++i) {
        const VehicleGeomRecord* record = m_geomDB.GetRecord(i);
        if (!record || !record->m_part) continue;
        if (record->IsVisible(m_drawMask, m_lod, simple))
            Vexl::ModelPart::Show(record->m_part);
        else
            Vexl::ModelPart::Hide(record->m_part);
    }
    Vexl::Transform world;
    world.BuildMatrix(m_worldMatrix);
    m_model->Draw(world);
}

// Valid ids are 0 and 1; any other id gives null.
const char* VehicleModel::GetAddOnTag(int id) {
    const bool inRange = id >= 0 && id < kAddOnNum;
    SSASSERT_EXPR(inRange, "id <= kAddOnNum", "error.. AddOn ID out of range");
    return inRange ? kAddOnTags[id] : nullptr;
}

// The match is exact and case-sensitive. An unknown or null tag gives -1, which GetAddOnTag in
// turn answers with null.
int VehicleModel::FindAddOnId(const char* addOnTag) {
    SSASSERT(addOnTag, "error.. addOnTag NULL");
    if (!addOnTag) return -1;
    for (int i = 0; i < kAddOnNum; ++i)
        if (std::strcmp(kAddOnTags[i], addOnTag) == 0) return i;
    SSASSERT_EXPR(false, "NULL", "ID not found");
    return -1;
}

Vexl::TAR* VehicleModel::GetFirstTAR(Vexl::Model* model) { return model ? model->GetFirstTexture() : nullptr; }
