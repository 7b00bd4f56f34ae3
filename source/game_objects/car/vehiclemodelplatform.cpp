/*
 * Loads a car's body and shadow models, binds skin and wheel shapes and draws the car in passes,
 * feeding the render programs through global arrays. InitShared has to run before a car file is
 * loaded, because it registers those arrays and the master textures under the names the programs
 * look up. Each Render writes the arrays for its own car and draws at once, since the cars share
 * one set of storage. DumpCarTelemetry stands apart from this and appends one tab-separated row of
 * a car's physics values to a text file.
 */
#include "source/game_objects/car/vehiclemodelplatform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/file.h"
#include "cmn/tarn/shape.h"
#include "port/fs/path.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicledamage.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/model.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"

namespace {

// The shader constants, at fixed addresses for the whole run: the render programs resolve them
// by name when a car's file is loaded.
float gAmbientGround[4];
float gAmbientSky[4];
// Rows 0 to 2 hold the directions of three lights, rows 3 to 5 their colours times intensity, with
// the intensity itself in the fourth component.
float gVehicleLightBlock[VehicleModelPlatform::kLightBlockVectors][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
float gVehicleStandardConstants[4];
float gVehiclePixelStandardConstants[4];
float gPaintSpecularColour[4];
float gGlassSpecularColour[4];
float gHotSpecularColour[4] = {1, 1, 1, 1};
float gRubberSpecularColour[4];
float gPaintLightConstants[4];
float gRubberLightConstants[4];
float gGlassLightConstants[4];
float gGlossColourConstants[4];
float gSphereMapConstants[4];
float gSphereMapScale[4];
float gCameraPosition[4];
float gSunPosition[4];
float gVehiclePosition[4];
float gVehicleDamageScale[4];
// One row to a damage zone, with the same amount in all four components: 1 for undamaged, 0 at the
// zone's maximum. Row 15 is held at 1.
float gVehicleDamageZoneAmounts[VehicleModelPlatform::kDamageZoneVectors][4];
// Not in kConstants: Render works it out and uses it to mix gHotSpecularColour, and the programs
// get the finished colour.
float gHotBlendFactor;

struct ConstantName {
    const char* name;
    void* address;
};
// InitShared and ReleaseShared both walk this table, so a constant added here is registered and
// unregistered together. The name has to be the one the render programs ask for.
const ConstantName kConstants[] = {
    {"gAmbientGround", gAmbientGround},
    {"gAmbientSky", gAmbientSky},
    {"gVehicleLightBlock", gVehicleLightBlock},
    {"gVehicleStandardConstants", gVehicleStandardConstants},
    {"gVehiclePixelStandardConstants", gVehiclePixelStandardConstants},
    {"gPaintSpecularColour", gPaintSpecularColour},
    {"gGlassSpecularColour", gGlassSpecularColour},
    {"gHotSpecularColour", gHotSpecularColour},
    {"gRubberSpecularColour", gRubberSpecularColour},
    {"gPaintLightConstants", gPaintLightConstants},
    {"gRubberLightConstants", gRubberLightConstants},
    {"gGlassLightConstants", gGlassLightConstants},
    {"gGlossColourConstants", gGlossColourConstants},
    {"gSphereMapConstants", gSphereMapConstants},
    {"gSphereMapScale", gSphereMapScale},
    {"gCameraPosition", gCameraPosition},
    {"gSunPosition", gSunPosition},
    {"gVehiclePosition", gVehiclePosition},
    {"gVehicleDamageScale", gVehicleDamageScale},
    {"gVehicleDamageZoneAmounts", gVehicleDamageZoneAmounts},
};

// The two masters are registered by address and stay in place; a different texture is shown by
// letting a master share it through Redirect. Each master therefore has one texture at a time for
// all cars. m_staticEnvTar has no registered name and serves as a source for such a redirect.
Vexl::TAR* m_tarMasterEnviro = nullptr;
Vexl::TAR* m_staticEnvTar = nullptr;
Vexl::TAR* m_tarMasterDamage = nullptr;
// Set at the end of InitShared and cleared by ReleaseShared, so a repeated call of either does
// nothing.
bool gSharedReady = false;

// Change per Render, so the full way between 0 and 1 takes about ten renders.
const float kHotStep = 0.1f;
// A body in this state is lit without the hot specular.
const int32_t kBodyStateNoHot = 4;

void Set4(float* out, float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// The trace note comes before the display check, so the order of the passes can be followed even
// without a display.
void ZWrites(bool on) {
    CallTrace_Note("ZWrites", on ? 1 : 0);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(on ? 1 : 0);
}

// A null shape gives a null TAR, so InitShared can pass on a failed lookup without dereferencing
// it.
Vexl::TAR* MakeTAR(SHAPE* shape) { return shape ? new Vexl::TAR(shape) : nullptr; }

// Clears the caller's pointer too, so that a second release does not meet the freed TAR.
void DeleteTAR(Vexl::TAR** tar) {
    Vexl::TAR::Delete(*tar, true);
    *tar = nullptr;
}

// Points the master's texture slot at another TAR's texture.
void Redirect(Vexl::TAR* master, Vexl::TAR* texture) {
    // A null on either side leaves the master's current texture in place, and a master is not made
    // to share with itself.
    if (master && texture && master != texture) master->GetExtension()->ShareTexture(texture);
}

}  // namespace

// Writes a global, so building one car turns the hot colour white for all cars until the next
// Render overwrites it.
VehicleModelPlatform::VehicleModelPlatform() { Set4(gHotSpecularColour, 1, 1, 1, 1); }

// Just the damage TAR is released here; m_model and m_shadowModel are left alone.
VehicleModelPlatform::~VehicleModelPlatform() { ReleaseDamageTAR(); }

// A failed lookup raises an assert and goes on with null, so the remaining names are still
// registered. gSharedReady is set in that case too, and the lookup is not tried again until
// ReleaseShared has run.
void VehicleModelPlatform::InitShared() {
    // Without a device the flag stays clear, so a later call can still do the work.
    if (!gVexlDev || gSharedReady) return;
    VehicleManager* vehicles = vehicleManager();
    VehicleResource* resource = vehicles ? vehicles->GetResource() : nullptr;
    void* shapeFile = resource ? resource->GetCommonShapeFile() : nullptr;
    SSASSERT(shapeFile, "error .. Common Shape File NULL");
    SHAPE* enviroShape = shapeFile ? SHAPE_locate(shapeFile, "refl") : nullptr;
    SSASSERT(enviroShape, "error .. Static Reflection Map Not Found In Common Shape File");
    m_tarMasterEnviro = MakeTAR(enviroShape);
    SSASSERT(m_tarMasterEnviro, "error .. TAR NULL");
    void* envMap = resource ? resource->GetStaticEnvMapShapeFile() : nullptr;
    SHAPE* staticEnvMapShape = envMap ? SHAPE_pointer(envMap, 0) : nullptr;
    SSASSERT(staticEnvMapShape, "error .. STATIC ENVMAP SHAPE IS NULL");
    m_staticEnvTar = MakeTAR(staticEnvMapShape);
    SSASSERT(m_staticEnvTar, "error .. TAR NULL");
    SHAPE* tempShape = shapeFile ? SHAPE_locate(shapeFile, "swap") : nullptr;
    SSASSERT(tempShape, "error .. Temp Damage Shape Not Found!");
    m_tarMasterDamage = MakeTAR(tempShape);
    SSASSERT(m_tarMasterDamage, "error .. TAR NULL");
    for (const ConstantName& c : kConstants) Vexl::DynamicLoader::RegisterGlobalSymbol(c.name, c.address);
    // Registers the TAR object and not its texture, which is why Redirect can change the texture
    // later while the programs keep the address they resolved.
    Vexl::DynamicLoader::RegisterGlobalSymbol("gTextureEnviro", m_tarMasterEnviro);
    Vexl::DynamicLoader::RegisterGlobalSymbol("gTextureDamage", m_tarMasterDamage);
    gSharedReady = true;
}

void VehicleModelPlatform::ReleaseShared() {
    if (!gSharedReady) return;
    // Names go first and the TARs after them, so that no name is left pointing at a deleted
    // object.
    for (const ConstantName& c : kConstants) Vexl::DynamicLoader::UnregisterGlobalSymbol(c.name);
    Vexl::DynamicLoader::UnregisterGlobalSymbol("gTextureEnviro");
    Vexl::DynamicLoader::UnregisterGlobalSymbol("gTextureDamage");
    DeleteTAR(&m_tarMasterEnviro);
    DeleteTAR(&m_staticEnvTar);
    DeleteTAR(&m_tarMasterDamage);
    gSharedReady = false;
}

// The wheels are chosen here from the paint index, which therefore has to be set beforehand. A
// missing model or shape raises an assert and is then passed over by a null check, so the load
// goes on with what there is.
void VehicleModelPlatform::Load(const VehicleVivFiles* files, Vexl::DynamicLoader* carDynamicLoaderFile,
                                Vexl::DynamicLoader* shadowDynamicLoaderFile, void* skinFile, int unused,
                                int variation) {
    (void)unused;
    // Without a device nothing is loaded and the members keep their earlier values.
    if (!gVexlDev) return;
    SSASSERT_EXPR(carDynamicLoaderFile || !gVexlDev, "carDynamicLoaderFile || !gVexlDev", "Car Object file NULL");
    SSASSERT_EXPR(skinFile || !gVexlDev, "skinFile || !gVexlDev", "SKIN file NULL");
    m_carFile.m_shapeFile = skinFile;
    m_carFile.m_loader = carDynamicLoaderFile;
    SSASSERT_EXPR(m_carFile.m_shapeFile || !gVexlDev, "m_carFile.m_shapeFile || !gVexlDev", "ShapeFile not found");
    m_shadowFile.m_loader = shadowDynamicLoaderFile;

    m_carShapeFile = files ? files->m_carShapeFile : nullptr;
    m_damageShapeFile = files ? files->m_damageShapeFile : nullptr;
    if (m_damageShapeFile) {
        // Takes the first shape by position, whereas the wheels below are looked up by name.
        SHAPE* damageShape = SHAPE_pointer(m_damageShapeFile, 0);
        SSASSERT(damageShape, "error.. Damage SHAPE not found");
        if (damageShape) {
            // Owned by this object and freed by ReleaseDamageTAR.
            m_tarDamage = new Vexl::TAR(damageShape);
            SSASSERT(m_tarDamage, "error.. instanciating vehicle damage TAR");
        }
    }
    SHAPE* highWheelShape = nullptr;
    SHAPE* lodWheelShape = nullptr;
    // highWheelShape stays null for other paint indices and also when the bank has no wltz; both
    // lead to the ordinary wheels further down.
    if (m_carShapeFile && m_paintIndex == kTitleSkin) {
        highWheelShape = SHAPE_locate(m_carShapeFile, "wltz");
        SSASSERT(highWheelShape, "error .. Can't find high performance wheels");
    }
    if (m_carShapeFile) {
        lodWheelShape = SHAPE_locate(m_carShapeFile, "wlod");
        SSASSERT(lodWheelShape, "error .. Can't find LOD WHEEL SHAPE for the vehicle");
    }

    m_model = LoadModel(&m_carFile, "car", variation, false);
    SSASSERT_EXPR(m_model || !gVexlDev, "m_model || !gVexlDev", "Bad Model");
    if (m_model) {
        // The skin goes on first and the car's own shapes after it. With the title wheels just the
        // slot wl00 is bound, to the shape wltz, and the rest of the car shape bank is not
        // applied; without them the whole bank is. The wlod binding comes last in both cases.
        m_model->ApplyShapeBank(skinFile);
        if (highWheelShape)
            m_model->BindShape("wl00", highWheelShape);
        else if (m_carShapeFile)
            m_model->ApplyShapeBank(m_carShapeFile);
        if (lodWheelShape) m_model->BindShape("wlod", lodWheelShape);
        // A starting value: DrawPasses sets the blend mode of this same state again ahead of its
        // draws.
        SetupState(m_model, &m_carState, Vexl::ABM_BLEND);
        m_carState.SetShading(Vexl::S_GOURAUD);
        SetAllPartsVisible(m_model, false);
    }
    // No assert for a missing shadow loader: such a car simply loads no shadow model.
    if (shadowDynamicLoaderFile) {
        m_shadowModel = LoadModel(&m_shadowFile, "shadow", 0, false);
        SSASSERT(m_shadowModel, "Bad Model");
        m_shadowState.SetShading(Vexl::S_GOURAUD);
        if (m_shadowModel) SetupState(m_shadowModel, &m_shadowState, Vexl::ABM_BLEND);
    }

    VehicleManager* vehicles = vehicleManager();
    // Mode 1 shows the track's static map, mode 2 the sphere texture of the reflection if that is
    // active. In other modes, and in simple mode, the master keeps the texture it has. The master
    // is shared, so the latest redirect counts for all cars.
    if (vehicles && !vehicles->IsSimpleModelMode()) {
        if (vehicles->GetEnvMapMode() == 1) {
            Redirect(m_tarMasterEnviro, m_staticEnvTar);
        } else if (vehicles->GetEnvMapMode() == 2) {
            EnviroReflection* reflection = enviroReflection();
            if (reflection && reflection->IsActive()) Redirect(m_tarMasterEnviro, reflection->GetSphereTexture());
        }
    }
    if (m_tarMasterDamage && m_tarDamage && vehicles && vehicles->GetModelKind() == 1)
        Redirect(m_tarMasterDamage, m_tarDamage);

    const int index = vehicles ? vehicles->GetComputationIndex() : 0;
    // Anything but 1 or 2 falls back to 0, so an index of 3 gives 0, as does a missing manager.
    m_computationIndex = index == 1 || index == 2 ? index : 0;
    SetComputationIndex(m_model, m_computationIndex);
}

void VehicleModelPlatform::ReleaseDamageTAR() { DeleteTAR(&m_tarDamage); }

// The stored corners are not assumed to be in order, so each axis is sorted on its own: corners
// with z 2.2 and -2.2 give -2.2 as the minimum. Without a model, or with a null argument, the
// outputs stay unwritten, so a caller has to preset them if it reads them regardless.
void VehicleModelPlatform::GetBounds(float* boundsMin, float* boundsMax) {
    if (!m_model || !boundsMin || !boundsMax) return;
    for (int i = 0; i < 3; ++i) {
        boundsMin[i] = std::min(m_model->mBoundA[i], m_model->mBoundB[i]);
        boundsMax[i] = std::max(m_model->mBoundA[i], m_model->mBoundB[i]);
    }
}

// A null matrix or position means the one given last. The constants are filled for this car and
// used by DrawPasses right after; another car's Render in between would replace them.
void VehicleModelPlatform::Render(const float* worldMatrix, const float* position) {
    if (worldMatrix) std::memcpy(m_worldMatrix, worldMatrix, sizeof(m_worldMatrix));
    if (position) std::memcpy(m_position, position, sizeof(m_position));
    const bool simple = IsSimpleModelMode();
    WorldLightManager* lights = worldLightManager();
    Set4(gCameraPosition, m_cameraPosition[0], m_cameraPosition[1], -m_cameraPosition[2], 0.0f);
    Set4(gVehiclePosition, m_position[0], m_position[1], m_position[2], 1.0f);
    if (lights) {
        float sun[3];
        lights->GetSunPosition(sun);
        Set4(gSunPosition, sun[0], sun[1], sun[2], 0.0f);
    }
    // Replaces the camera position written above. In simple mode the camera's own x and y are
    // ignored and it stands in front of the car: with the car at z 0 and a camera z of 5 the
    // result is z 25.
    if (simple) Set4(gCameraPosition, m_position[0], m_position[1], m_position[2] + m_cameraPosition[2] + 20.0f, 0.0f);

    // These colours were worked out by SetShaderConstants during the render before. The copy and
    // the hot blend below both have to read m_paintSpecular before that call changes it, or the
    // paint and hot colours would come from different renders.
    std::memcpy(gPaintSpecularColour, m_paintSpecular, sizeof(gPaintSpecularColour));
    std::memcpy(gGlassSpecularColour, m_glassSpecular, sizeof(gGlassSpecularColour));
    std::memcpy(gRubberSpecularColour, m_rubberSpecular, sizeof(gRubberSpecularColour));

    // The hot value heads for 0 without a car object, in simple mode, or while the body's friction
    // state is kBodyStateNoHot. A car object without a body still heads for 1.
    const bool noHot = !m_physics || simple || (m_physics->m_body && m_physics->m_body->contact.frictionState == kBodyStateNoHot);
    m_hotTarget[0] = noHot ? 0.0f : 1.0f;
    if (!simple) {
        float& hot = m_hotValue[0];
        // The first render takes the target at once; later ones move by kHotStep and are clamped,
        // so the value ends on the target and does not swing around it: 0.95 goes to 1 and not to
        // 1.05.
        if (!m_hotStarted) {
            hot = m_hotTarget[0];
            m_hotStarted = true;
        } else if (hot < m_hotTarget[0]) {
            hot = std::min(hot + kHotStep, m_hotTarget[0]);
        } else if (hot > m_hotTarget[0]) {
            hot = std::max(hot - kHotStep, m_hotTarget[0]);
        }
    }
    const float L = m_lightingLevel[0];
    // Zero up to a lighting level of 0.2, above it the level plus 0.2, limited to 1: 0.5 gives
    // 0.7, and from 0.8 on the factor is 1. At the edge it jumps from 0 to just over 0.4. A factor
    // of 0 makes the hot colour equal to the paint colour.
    gHotBlendFactor = (L <= 0.2f || simple) ? 0.0f : std::min(L + 0.2f, 1.0f);
    for (int i = 0; i < 3; ++i)
        gHotSpecularColour[i] = m_paintSpecular[i] + (m_hotValue[i] - m_paintSpecular[i]) * gHotBlendFactor;
    gHotSpecularColour[3] = 0.0f;

    SetShaderConstants();
    DrawPasses();
}

// Writes the damage, material and light constants for the draw that follows, and works out the
// specular colours that the next Render copies into their globals.
void VehicleModelPlatform::SetShaderConstants() {
    const bool simple = IsSimpleModelMode();
    if (m_damage) {
        // The damage master is shared, so it is turned to this car's texture on each render and
        // not just in Load.
        if (m_tarMasterDamage && m_tarDamage) Redirect(m_tarMasterDamage, m_tarDamage);
        if (m_damage->IsEnabled()) {
            for (int i = 0; i < VehicleDamage::kDamageZoneNum; ++i) {
                const float damage = m_damage->GetZoneDamage(i);
                const float maximum = m_damage->GetZoneMaxDamage(i);
                // Falls from 1 without damage to 0 at the maximum: 30 of 120 gives 0.75. Written
                // as !(maximum > 0.0f), the test also catches a value that is not a number, so
                // such a zone gives 1 and does not reach the division.
                const float amount = damage == 0.0f || !(maximum > 0.0f) ? 1.0f : 1.0f - damage / maximum;
                Set4(gVehicleDamageZoneAmounts[i], amount, amount, amount, amount);
            }
            // Written after the loop, so row 15 reads 1 whatever the zones hold.
            Set4(gVehicleDamageZoneAmounts[15], 1, 1, 1, 1);
        } else {
            for (float* v : gVehicleDamageZoneAmounts) Set4(v, 1, 1, 1, 1);
        }
    }
    // A floor for dark places: a level of 0.2 gives 0.4, while 0.8 stays 0.8. Outside simple mode
    // the same value becomes the intensity of light 0 further down.
    const float lit = std::max(0.4f, m_lightingLevel[0]);
    Set4(gPaintLightConstants, lit, m_paintExponent, m_hotspotExponent, m_fresnelScaler);
    Set4(gGlassLightConstants, lit, m_glassExponent, m_hotspotExponent, m_fresnelScaler);
    Set4(gRubberLightConstants, lit, m_rubberExponent, 255.0f, m_fresnelScaler);
    Set4(gSphereMapConstants, 0.5f, 0.5f, 0.5f, 0.5f);
    Set4(gSphereMapScale, 0.85f, 0.85f, 0.85f, 0.85f);
    // The fourth component is left as it is: the programs do not read it.
    gVehicleStandardConstants[0] = 0.0f;
    gVehicleStandardConstants[1] = 0.5f;
    gVehicleStandardConstants[2] = 1.0f;
    Set4(gVehiclePixelStandardConstants, 1, 1, 1, 1);

    WorldLightManager* manager = worldLightManager();
    // Working copies, so that changing light 0 for this car leaves the manager's lights alone.
    // They start at zero, and without a manager the light block is filled with zeros.
    WorldLight light[WorldLightManager::kLightNum] = {};
    if (manager)
        for (int i = 0; i < WorldLightManager::kLightNum; ++i) light[i] = manager->GetLight(i);
    // Reaches gPaintSpecularColour with the next Render. Each channel is capped at 1: a sun
    // intensity of 0.5, a light colour of 0.8 and an own colour of 0.7 add up to 1.1 and give 1.
    for (int i = 0; i < 3; ++i)
        m_paintSpecular[i] = std::min(1.0f, m_sunIntensity * light[0].colour[i] + m_specularColour[i]);
    m_paintSpecular[3] = 0.0f;
    Set4(m_glassSpecular, 1, 1, 1, 1);
    Set4(m_rubberSpecular, 1, 1, 1, 1);
    Set4(gGlossColourConstants, 0, 0, 0, 1);
    if (manager) {
        float sky[3], ground[3];
        manager->GetAmbientSky(sky);
        manager->GetAmbientGround(ground);
        Set4(gAmbientSky, sky[0], sky[1], sky[2], 0);
        Set4(gAmbientGround, ground[0], ground[1], ground[2], 0);
        // Light 0 becomes the car's own sun, with its direction from GetCarLightPosition and its
        // intensity from lit. In simple mode it stays as the manager has it.
        if (!simple) {
            manager->GetCarLightPosition(light[0].direction);
            light[0].intensity = lit;
        }
    }
    for (int i = 0; i < 3; ++i) {
        Set4(gVehicleLightBlock[i], light[i].direction[0], light[i].direction[1], light[i].direction[2], 0.0f);
        // The colour is multiplied here: a channel of 0.5 at an intensity of 0.4 is stored as 0.2,
        // with 0.4 in the fourth component.
        Set4(gVehicleLightBlock[3 + i], light[i].colour[0] * light[i].intensity, light[i].colour[1] * light[i].intensity,
             light[i].colour[2] * light[i].intensity, light[i].intensity);
    }
}

// Shadows come first, then the opaque parts, then the blended ones, so that a blend meets the
// colours already drawn behind it.
void VehicleModelPlatform::DrawPasses() {
    // The shadows write no depth, so they cannot hide parts of the car drawn after them.
    ZWrites(false);
    DrawShadow(0);
    DrawShadow(1);
    ZWrites(true);
    CarManager* cars = carManager();
    // Depth writes are on again by now, so this early way out leaves the same state behind as the
    // full run. Just the body passes are dropped; the shadows have been drawn.
    if (GameRules_GetGlobalFlag() && cars && m_physics && cars->GetCar(1) == m_physics) return;
    if (!m_model) return;
    // The passes share m_carState, so the blend mode has to be set ahead of the Draw that needs
    // it.
    SetupState(m_model, &m_carState, Vexl::ABM_OFF);
    Draw(kDrawOpaque);
    SetupState(m_model, &m_carState, Vexl::ABM_BLEND);
    Draw(kDrawAddOn);
    // The alpha and additive parts write no depth, so one see-through surface does not cut away
    // another that is drawn later behind it.
    ZWrites(false);
    SetupState(m_model, &m_carState, Vexl::ABM_BLEND);
    Draw(kDrawAlpha);
    SetupState(m_model, &m_carState, Vexl::ABM_ADD);
    Draw(kDrawAdditive);
    // Left on for whatever is drawn after this car.
    ZWrites(true);
}

namespace {

// One column group: its header and its values.
class TelemetryRow {
public:
    // Without the header the header texts are ignored and just the values are gathered.
    explicit TelemetryRow(bool withHeader) : m_withHeader(withHeader) {}
    void Add(const char* header, const char* format, float a) { Add(header, format, 1, a, 0, 0); }
    void Add3(const char* header, const char* format, const float* v) { Add(header, format, 3, v[0], v[1], v[2]); }
    // Header text and format both carry their own tabs, and one call adds to both strings, so the
    // columns line up as long as the header names count columns. count has to be 1, 2 or 3, and
    // the format has to take that many doubles.
    void Add(const char* header, const char* format, int count, float a, float b, float c) {
        if (m_withHeader) m_header += header;
        // Room for three of the widest finite floats: sign, 39 digits, point and two decimals make
        // 43 characters, so three with their tabs come to 132.
        char text[160];
        if (count == 1) std::snprintf(text, sizeof(text), format, double(a));
        if (count == 2) std::snprintf(text, sizeof(text), format, double(a), double(b));
        if (count == 3) std::snprintf(text, sizeof(text), format, double(a), double(b), double(c));
        m_values += text;
    }
    void AddInt(const char* header, int value) {
        if (m_withHeader) m_header += header;
        // The tab is added here because there is no format string to carry it.
        m_values += std::to_string(value) + "\t";
    }
    // A header naming wheel i in every "%d".
    void AddWheel(const char* header, int wheel, const char* format, int count, float a, float b, float c) {
        char named[160];
        // The number is passed three times for headers with up to three %d; printf ignores the
        // arguments left over. For wheel 2, mus[%d] becomes mus[2].
        std::snprintf(named, sizeof(named), header, wheel, wheel, wheel);
        Add(named, format, count, a, b, c);
    }
    const std::string& Header() const { return m_header; }
    const std::string& Values() const { return m_values; }

private:
    bool m_withHeader;
    std::string m_header;
    std::string m_values;
};

}  // namespace

// Opens, appends and closes the file within one call, so finished rows are on disk between calls.
// Before the race has started it returns without creating the file.
void DumpCarTelemetry(Car_tObj* car) {
    if (!car || !SimClock::Get().IsRaceStarted()) return;
    const char* kFile = "car.txt";
    // Asked before the open, because mode a+ creates the file. An existing file gets rows without
    // a header, so after a change to the columns an old car.txt would still carry its former
    // header.
    const bool created = !FILE_exists(kFile);
    FILE* file = Fs_fopen(kFile, "a+");
    if (!file) return;
    // Nine zeros, because the orientation rows of a car without a body are read from here up to
    // element 8.
    static const float kZero[9] = {};
    const Newton* body = car->m_body;
    const float* position = body ? body->position : kZero;
    const float* velocity = body ? body->linearVel : kZero;
    const float* orient = body ? body->orientMat : kZero;
    const float* inertia = body ? body->inertia : kZero;
    // The body stores half sizes, while the Dim columns show full ones.
    const float dims[3] = {body ? body->halfDim[0] * 2.0f : 0.0f, body ? body->halfDim[1] * 2.0f : 0.0f,
                           body ? body->halfDim[2] * 2.0f : 0.0f};
    const float toGround[3] = {0.0f, body ? -body->height : 0.0f, 0.0f};
    // Turns radians per second into revolutions per minute: 100 gives 100 * 60 / 6.2831855 =
    // 954.9. The column shows 954, as the cast to int drops the fraction.
    const float rpm = car->m_params.engine.flywheelAngVel * 60.0f / 6.2831855f;

    // The order of the calls on this row is the order of the columns, for the header and the
    // values alike.
    TelemetryRow row(created);
    row.AddInt("t\t", SimClock::Get().GetTicks());
    row.Add3("linacc_ch.x\tlinacc_ch.y\tlinacc_ch.z\t", "%4.2f\t%4.2f\t%4.2f\t", car->m_linearAccCh);
    row.Add3("linvel_ch.x\tlinvel_ch.y\tlinvel_ch.z\t", "%5.2f\t%5.2f\t%5.2f\t", car->m_linearVelCh);
    row.Add3("angAcc_ch.x\tangAcc_ch.y\tangAcc_ch.z\t", "%4.2f\t%4.2f\t%4.2f\t", car->m_angularAccCh);
    row.Add3("angvel_ch.x\tangvel_ch.y\tangvel_ch.z\t", "%4.2f\t%4.2f\t%4.2f\t", car->m_angularVelCh);
    row.AddInt("flywheelRpm\t", int(rpm));
    row.Add("velocity\t", "%5.2f\t", car->m_speed);
    row.Add("brakeRatio\t", "%4.2f\t", car->GetControl().GetBrake());
    row.Add("gasRatio\t", "%4.2f\t", car->GetControl().GetThrottle());
    row.Add3("P.x\tP.y\tP.z\t", "%5.2f\t%5.2f\t%5.2f\t", position);
    row.Add3("lv.x\tlv.y\tlv.z\t", "%5.2f\t%5.2f\t%5.2f\t", velocity);
    row.Add3("la.x\tla.y\tla.z\t", "%5.2f\t%5.2f\t%5.2f\t", car->m_linearAccWorld);
    row.Add3("aA.x\taA.y\taA.z\t", "%5.2f\t%5.2f\t%5.2f\t", car->m_angularAccWorld);
    row.Add("speedXZ\t", "%4.2f\t", body ? body->horizSpeed : 0.0f);
    row.Add3("Oxx\tOxy\tOxz\t", "%4.2f\t%4.2f\t%4.2f\t", orient);
    row.Add3("Oyx\tOyy\tOyz\t", "%4.2f\t%4.2f\t%4.2f\t", orient + 3);
    row.Add3("Ozx\tOzy\tOzz\t", "%4.2f\t%4.2f\t%4.2f\t", orient + 6);
    row.Add3("I.xx\tI.yy\tI.zz\t", "%5.2f\t%5.2f\t%5.2f\t", inertia);
    row.Add3("OToGrnd.x\tOToGrnd.y\tOToGrnd.z\t", "%4.2f\t%4.2f\t%4.2f\t", toGround);
    row.Add("R.x\tR.y\t", "%4.2f\t%4.2f\t", 2, car->m_yawTurnRadius, car->m_pitchTurnRadius, 0.0f);
    row.Add3("Dim.x\tDim.y\tDim.z\t", "%4.2f\t%4.2f\t%4.2f\t", dims);
    row.Add("dimensionRadius\t", "%5.2f\t", body ? body->radius : 0.0f);
    row.Add("BankAng\tGradeAng\t", "%5.2f\t%5.2f\t", 2, car->m_sprung.groundRoll, car->m_sprung.groundPitch, 0.0f);
    row.Add("bodyRoll\tbodyPitch\t", "%4.2f\t%4.2f\t", 2, car->m_sprung.roll, car->m_sprung.pitch, 0.0f);
    // Without local player 0's car the column is 0 rather than a division through a null car.
    const Car_tObj* player = getHumanCarObj(0);
    const float acf = player ? car->m_speed * car->m_speed / (9.81f * player->m_yawTurnRadius) : 0.0f;
    row.Add("Acf.x\tAcf.y\t", "%4.2f\t%4.2f\t", 2, acf, car->m_aero.bodySlipAngle, 0.0f);
    // Eleven columns to a wheel, 44 for the four, with the columns of one wheel side by side.
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        row.AddWheel("TF[%d].x\tTF[%d].y\tTF[%d].z\t", i, "%5.2f\t%5.2f\t%5.2f\t", 3, w.m_tireForce[0],
                     w.m_tireForce[1], w.m_tireForce[2]);
        row.AddWheel("SteerA[%d]\tSlipA[%d]\tCambrA[%d]\t", i, "%5.2f\t%5.2f\t%5.2f\t", 3, w.m_steerAngle,
                     w.m_slipAngle, w.m_camber);
        row.AddWheel("mus[%d]\t", i, "%5.2f\t", 1, w.m_roadSurfaceFrictionUs, 0, 0);
        row.AddWheel("ATrq[%d].y\t", i, "%4.2f\t", 1, w.m_driveTorque, 0, 0);
        row.AddWheel("AV[%d].x\t", i, "%4.2f\t", 1, w.m_spin, 0, 0);
        row.AddWheel("LV[%d].z\t", i, "%4.2f\t", 1, w.m_velocity[2], 0, 0);
        row.AddWheel("slip[%d]\t", i, "%4.2f\t", 1, w.m_slipRatio, 0, 0);
    }
    // The header was gathered by the same calls as the values, so it is complete just now, after
    // the last column.
    if (created) std::fprintf(file, "%s\n", row.Header().c_str());
    std::fprintf(file, "%s\n", row.Values().c_str());
    std::fflush(file);
    std::fclose(file);
}
