/*
 * Builds a car's model, skeleton, damage, driver and lights from its vehicle table entry and draws
 * them each frame. Init loads the art and links the parts, SetCarObj ties them to a simulated car,
 * and DeInit undoes both. Render stores the placement, tests visibility and, for a visible car,
 * runs Draw, which sets the level of detail, poses the skeleton, applies damage and hands the
 * matrices to the model. RenderGlows comes later and relies on the visibility and world matrix
 * that Render left behind. The debug overlay's switch is shared by all vehicles.
 */
#include "source/game_objects/car/vehicle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/tarn/file.h"
#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/viewport.h"

namespace {

// Serves as the skeleton's root, so bones are computed in the car's own frame and the car's
// placement is applied through the world matrix alone. It also restores the render matrix after
// the overlay.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Shared by every vehicle: the debug keys switch it for all of them.
bool gDebugOverlay = false;

// The hull wire of the car body: pairs of its shape points.
const int kHullSegments[56][2] = {
    {1, 19},  {19, 2},  {2, 6},   {6, 15},  {15, 5}, {5, 1},   {1, 11},  {2, 11},  {6, 11},  {5, 11},  {15, 11},
    {19, 11}, {0, 20},  {20, 3},  {3, 7},   {7, 16}, {16, 4},  {4, 0},   {0, 10},  {3, 10},  {7, 10},  {4, 10},
    {16, 10}, {20, 10}, {14, 5},  {5, 1},   {1, 18}, {18, 0},  {0, 4},   {4, 14},  {14, 8},  {5, 8},   {1, 8},
    {18, 8},  {0, 8},   {4, 8},   {17, 6},  {6, 2},  {2, 21},  {21, 3},  {3, 7},   {7, 17},  {17, 9},  {6, 9},
    {2, 9},   {21, 9},  {3, 9},   {7, 9},   {14, 12}, {5, 12}, {15, 12}, {6, 12},  {17, 12}, {7, 12},  {16, 12},
    {4, 12}};

const uint32_t kOverlayColour = 0xFFFF0000u;  // opaque red

// The option "driver" given with the value n.
bool DriverOptionIs(int n) {
    if (!ArgManager::IsSet(ARG_DRIVER)) return false;
    const char* value = ArgManager::GetValue(ARG_DRIVER);
    return value && std::atoi(value) == n;
}

// The 12 edges of a box, as line-list pairs appended to the lists.
void AddBox(const Vec3& centre, const Vec3& half, std::vector<RenderObjectVertex>* vertices, std::vector<int>* pairs) {
    static const int kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    // Taken before the corners are added, so the pairs point at this box even when the list
    // already holds others. With 114 vertices present, the first edge becomes 114-115.
    const int base = int(vertices->size());
    for (int c = 0; c < 8; ++c)
        vertices->push_back(RenderObjectVertex{(c & 1) ? centre.x + half.x : centre.x - half.x,
                                               (c & 2) ? centre.y + half.y : centre.y - half.y,
                                               (c & 4) ? centre.z + half.z : centre.z - half.z, kOverlayColour, 0, 0});
    for (int e : kEdges) pairs->push_back(base + e);
}

}  // namespace

Vehicle::Vehicle() {
    // The overlay's lines: shaded, untextured, drawn from both sides, blended over the scene.
    m_debugState.SetPrimitiveType(Vexl::PT_LINELIST);
    m_debugState.SetShading(1);
    m_debugState.SetTextureEnable(false);
    m_debugState.SetCullEnable(false);
    m_debugState.SetAlphaTestEnable(false);
    m_debugState.SetAlphaBlendMode(1);
    m_debugState.SetTransparencyMethod(1);
    m_debugState.SetDepthTestMethod(8);
}

// Works in order of dependence: bounds before the shadow size, art before the skeleton, and the
// skeleton before the behaviour, driver and glows that use it. Without a manager or table it stops
// after the bounds, leaving a vehicle that has no model.
void Vehicle::Init(int vehicleId, int skinType) {
    SSASSERT_EXPR(skinType <= VehicleManager::kSkinTypeNum, "skinType <= kSkinTypeNum", "error .. unknown skin type");
    VehicleManager* vehicles = vehicleManager();
    if (vehicles) vehicles->ApplyDetailSettings();
    m_vehicleId = vehicleId;
    m_kind = skinType;
    VehicleId* table = vehicles ? vehicles->GetVehicleIdTable() : nullptr;
    m_name = table ? table->GetName(vehicleId) : nullptr;
    const VehicleIdRecord* record = table ? table->GetRecord(vehicleId) : nullptr;
    m_traffic = record && record->mTraffic ? 1 : 0;
    if (record) {
        m_boundsMin = Vec3(&record->mBoundsNormal[0]);
        m_boundsMax = Vec3(&record->mBoundsNormal[3]);
        m_addonBoundsMin = Vec3(&record->mBoundsAddon[0]);
        m_addonBoundsMax = Vec3(&record->mBoundsAddon[3]);
    }
    // Called for its side effect on m_halfExtents, which the shadow size, the visibility radius
    // and the overlay read. It stands before the early return so that the extents are set in that
    // case too.
    GetHalfExtents(nullptr);
    if (!vehicles || !table) return;

    // The art; a vehicle without it in its folder is simulated without a model.
    char path[PathSystem::kPathSize];
    VehicleResource* resource = vehicles->GetResource();
    if (m_name && VehicleResource::ArchivePath(m_name, "car.viv", path, sizeof(path)) && FILE_exists(path) &&
        resource->AcquireVehicleData(vehicleId, m_name, &m_data)) {
        // Remembers that the resource is held, so that DeInit releases it only after a successful
        // acquire. Drawing the model depends on the same flag.
        m_dataHeld = true;
        m_skin = resource->AcquireSkin(vehicleId, skinType, m_name);
        if (!m_skin) {
            // m_kind must name the skin really acquired, since DeInit releases by it and the
            // add-on, paint and driver choices below read it. If skin 5 cannot be had, m_kind
            // becomes 0 while the paint index set next still gets 5.
            m_kind = 0;
            m_skin = resource->AcquireSkin(vehicleId, 0, m_name);
        }
        m_model.SetPaintIndex(skinType);
        m_model.SetPaint(vehicleId, m_kind);
        m_model.Load(&m_data.m_files, m_data.m_carDynamicLoader, m_data.m_shadowDynamicLoader, m_skin, 0,
                     m_data.m_variationCount - 1);
        m_model.LoadGeometryDB(m_name);
        const float dimensions[3] = {m_halfExtents.x, m_halfExtents.y, m_halfExtents.z};
        m_model.SetShadowSize(vehicleId, dimensions);
    }
    m_showsAddOns = table->HasAddons(vehicleId, m_kind);
    if (m_showsAddOns && m_dataHeld) m_model.ShowAllGeometries();
    if (m_data.m_skeletonDynamicLoader) m_skeleton.Init(m_data.m_skeletonDynamicLoader);
    m_behaviour.Init(0);
    m_behaviour.SetSkeleton(&m_skeleton);
    m_trunkBounce = table->GetTrunkBounce(vehicleId);
    m_hoodBounce = table->GetHoodBounce(vehicleId);
    m_wheelAnimSpeed = table->GetWheelAnimSpeed(vehicleId);
    // Damage is set up only when all four conditions hold: model kind 1, a name, an animation bank
    // for that name, and a record that does not disable it. Otherwise m_damage stays
    // uninitialised, yet the model is still given its address.
    if (vehicles->GetModelKind() == 1 && m_name && VehicleDamage::HasAnimBank(m_name) && record &&
        record->mDamageDisabled == 0) {
        const float boundsMin[3] = {m_boundsMin.x, m_boundsMin.y, m_boundsMin.z};
        const float boundsMax[3] = {m_boundsMax.x, m_boundsMax.y, m_boundsMax.z};
        m_damage.Init(m_name, boundsMin, boundsMax);
    }
    m_model.SetDamage(&m_damage);
    if (record) m_behaviour.SetWheelOffsets(record->mFrontWheelOffset, record->mRearWheelOffset);
    if (!vehicles->IsSimpleModelMode() && !m_traffic) InitDriver();
    if (m_skeleton.GetSkeleton() && m_name) m_lightGlow.Init(m_name, &m_skeleton);
    const VehicleSkin* paint = table->GetPaint(vehicleId, m_kind);
    // The alpha byte is forced to 255: 0x00123456 becomes 0xFF123456. A skin without a paint entry
    // gives opaque black.
    m_paintColour = paint ? (paint->mPaintColor.mValue | 0xFF000000u) : 0xFF000000u;
}

// Also used to bring the driver back after ReleaseDriver, so it checks everything again itself. It
// does nothing if the option is 0, for traffic, or when the skeleton lacks the player bone.
void Vehicle::InitDriver() {
    if (DriverOptionIs(0)) return;
    if (m_traffic || !m_skeleton.GetSkeleton() || !m_skeleton.IsBoneAvailable(VehicleHierachy::PLAYER)) return;
    // The seat is read from the posed skeleton.
    m_skeleton.UpdatePose();
    m_skeleton.SetRootTransform(kIdentity);
    m_skeleton.ComputeBoneMatrices();
    VehicleManager* vehicles = vehicleManager();
    const VehicleIdRecord* record = vehicles ? vehicles->GetVehicleIdTable()->GetRecord(m_vehicleId) : nullptr;
    m_driver.Init(m_kind == kKindSiren ? VehicleDriver::kCopDriver : VehicleDriver::kDriver,
                  record && record->mLeftSideDrive, &m_skeleton);
    // During the first Init there may be no car yet; SetCarObj then passes it on to the driver
    // later.
    if (m_car) m_driver.SetCarObj(m_car);
}

void Vehicle::ReleaseDriver() { m_driver.Release(); }

// Computed anew on each call because the bounds are public and may have changed. Only the size
// counts, not where the box lies: z bounds of -2 and 3 give 2.5, the same as -2.5 and 2.5. A null
// argument just refreshes the member.
void Vehicle::GetHalfExtents(Vec3* halfExtents) {
    m_halfExtents = Vec3((m_boundsMax.x - m_boundsMin.x) / 2.0f, (m_boundsMax.y - m_boundsMin.y) / 2.0f,
                         (m_boundsMax.z - m_boundsMin.z) / 2.0f);
    if (halfExtents) *halfExtents = m_halfExtents;
}

void Vehicle::GetBounds(Vec3* minimum, Vec3* maximum) {
    GetHalfExtents(nullptr);
    if (minimum) *minimum = m_boundsMin;
    if (maximum) *maximum = m_boundsMax;
}

int Vehicle::GetColorId(int skinType) {
    VehicleManager* vehicles = vehicleManager();
    const VehicleIdRecord* record = vehicles ? vehicles->GetVehicleIdTable()->GetRecord(m_vehicleId) : nullptr;
    // -1 tells the caller that the vehicle has no table record; PickSkinForColor answers 0 in that
    // case, the skin that Init also falls back to.
    return record ? record->GetColorId(skinType) : -1;
}

int Vehicle::PickSkinForColor(int colorId) {
    VehicleManager* vehicles = vehicleManager();
    const VehicleIdRecord* record = vehicles ? vehicles->GetVehicleIdTable()->GetRecord(m_vehicleId) : nullptr;
    return record ? record->PickSkinForColor(colorId) : 0;
}

// Leaves the loaded art, the skeleton and the attached car in place. The lights stay off only
// until the next UpdateLights sets them from the car's controls.
void Vehicle::LevelReset() {
    m_model.ResetLighting();
    m_damage.Reset();
    if (!m_traffic && m_driver.HasActor()) m_driver.Reset();
    SwitchAllLights(0);
}

void Vehicle::DeInit() {
    // The glows and trackers let go of the skeleton before its file goes.
    m_lightGlow.DeInit();
    m_driver.Release();
    m_damage.DeInit();
    m_model.SetDamage(nullptr);
    m_behaviour.DeInit();
    m_behaviour.SetSkeleton(nullptr);
    m_behaviour.SetCarObj(nullptr);
    // The skeleton was set up from the vehicle data, so it is taken down before that data is
    // released below.
    m_skeleton.DeInit();
    m_model.ReleaseDamageTAR();
    if (VehicleManager* vehicles = vehicleManager()) {
        // Released under the id and kind it was acquired with, which is why both must stay
        // unchanged until here; m_vehicleId is cleared only at the end.
        if (m_skin) vehicles->GetResource()->ReleaseSkin(m_vehicleId, m_kind);
        if (m_dataHeld) vehicles->GetResource()->ReleaseVehicleData(m_vehicleId);
    }
    m_skin = nullptr;
    // Drops the loader and file pointers, which must not be used once the data has been released.
    // It also keeps a later Init that finds no art from setting up a skeleton with the old loader.
    m_data = VehicleDataResource();
    m_dataHeld = false;
    m_visible = false;
    m_vehicleId = 0;
    m_car = nullptr;
}

void Vehicle::SetCarObj(Car_tObj* car) {
    SSASSERT_EXPR(car, "carObj", "error .. passed NULL Car_tObj");
    // A null car leaves the present one attached; detaching is left to DeInit.
    if (!car) return;
    m_car = car;
    m_behaviour.SetCarObj(car);
    m_model.SetCarObj(car);
    m_driver.SetCarObj(car);
}

void Vehicle::Render(SSCameraDirector* director, const Vec3& position, const float* orientation) {
    SSASSERT_EXPR(director, "camDir", "error .. passed NULL camDir");
    SSASSERT_EXPR(orientation, "orientation", "error.. passed NULL orientation");
    if (!director || !orientation) return;
    m_position = position;
    std::memcpy(m_orientation, orientation, sizeof(m_orientation));
    // Three orientation rows, then the position in the fourth, so the translation sits in elements
    // 12 to 14.
    const float world[16] = {orientation[0], orientation[1], orientation[2], 0.0f,
                             orientation[3], orientation[4], orientation[5], 0.0f,
                             orientation[6], orientation[7], orientation[8], 0.0f,
                             position.x,     position.y,     position.z,     1.0f};
    std::memcpy(m_world, world, sizeof(m_world));
    m_visible = TestVisibility(director);
    if (!m_visible) {
        // A hidden car still follows its controls, so the light states are current when it comes
        // into view and the cabinet's brake lamp keeps working for the player's car.
        UpdateLights();
        return;
    }
    if (camera* cam = director->GetActiveCamera()) {
        const float at[3] = {cam->GetPosition().x, cam->GetPosition().y, cam->GetPosition().z};
        m_model.SetCameraPosition(at);
    }
    Draw(director);
    // Draw reads this frame's hits for the driver and the dents, so they are cleared only
    // afterwards. The early return above skips this, so hits on a hidden car wait for the next
    // Render that draws it.
    m_damage.ClearHits();
    DrawDebug();
}

bool Vehicle::TestVisibility(SSCameraDirector* director) {
    camera* cam = director->GetActiveCamera();
    VehicleManager* vehicles = vehicleManager();
    // The car carrying the camera is left out of its own bumper view and of the reflections.
    if ((cam && cam->GetCameraID() == kCamBumper) || (vehicles && !vehicles->IsRenderingCameraCar())) {
        // Compared by car index. When the director follows no car, or this vehicle has none,
        // nothing is left out here.
        const Car_tObj* followed = director->GetCar();
        if (followed && m_car && followed->GetCarIndex() == m_car->GetCarIndex()) return false;
    }
    Vec3 eye(0.0f, 0.0f, 0.0f);
    director->GetActiveCameraPosition(eye);
    // The camera's z runs the other way from the car's position, so the sign is changed before the
    // two are subtracted.
    eye.z = -eye.z;
    const float dx = eye.x - m_position.x, dy = eye.y - m_position.y, dz = eye.z - m_position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At 150 m a car that stands on a simulation quad passes and one without a quad, or without a
    // body, is dropped. Beyond 300 m the next test drops both.
    if (distance > kOffMeshDistance) {
        const Newton* body = m_car ? m_car->GetBody() : nullptr;
        if (!body || !body->groundPos.eQuad) return false;
    }
    if (distance > kFarDistance) return false;
    // The sphere's radius is the largest half extent: 0.9, 0.7 and 2.2 give 2.2.
    float radius = m_halfExtents.x;
    if (m_halfExtents.y > radius) radius = m_halfExtents.y;
    if (m_halfExtents.z > radius) radius = m_halfExtents.z;
    // Without a view being drawn there is nothing to cull against.
    if (!gVexlCurViewPort) return true;
    const float centre[3] = {m_position.x, m_position.y, m_position.z};
    return gVexlCurViewPort->IsSphereInView(centre, radius);
}

bool Vehicle::ShouldDrawDriver(SSCameraDirector* director) const {
    SSASSERT_EXPR(director, "CamDir", "error.. passed NULL CamDir");
    VehicleManager* vehicles = vehicleManager();
    if (!director || !vehicles || vehicles->GetScalabilityLevel() == 0) return false;
    // A larger level of detail means a finer model, so the driver goes first as the car gets
    // coarser. Draw must have set the level for this frame before asking.
    if (m_model.GetLOD() < kDriverLOD) {
        const camera* cam = director->GetActiveCamera();
        const int id = cam ? cam->GetCameraID() : -1;
        const bool kept = (m_vehicleId == 1 || m_vehicleId == 15 || m_vehicleId == 23) &&
                          (id == kCamBird || id == kCamJump);
        if (!kept) return false;
    }
    // An explicit option decides here, ahead of the rule for car 1 below, but it cannot bring back
    // a driver already refused for detail or scalability. Any value other than 1 hides the driver.
    if (ArgManager::IsSet(ARG_DRIVER)) return DriverOptionIs(1);
    if (GameRules_GetGlobalFlag() && m_car && m_car->GetCarIndex() == 1) return false;
    return true;
}

// The order matters: level of detail, driver, pose, dents, bounce, matrices, model, glows. Steps
// that change the pose have to come before ComputeBoneMatrices, or they would miss this frame's
// image.
void Vehicle::Draw(SSCameraDirector* director) {
    VehicleManager* vehicles = vehicleManager();
    const camera* cam = director->GetActiveCamera();
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    if (vehicles && cam && cam->GetCameraID() == kCamJump && vehicles->GetScalabilityLevel() == 0)
        m_model.SetLOD(vehicles->GetScalabilityValue());
    else
        m_model.ComputeLOD(director, position);

    // Runs even when the driver is not drawn, so a side hit reaches the figure before Render
    // clears the hits.
    m_driver.Update(m_damage.GetSideHitNow());
    if (ShouldDrawDriver(director)) m_driver.Draw(director, m_orientation, position);

    const bool posed = m_skeleton.GetSkeleton() != nullptr;
    if (posed) m_skeleton.UpdatePose();
    // The dents bend the pose the skeleton just took, before it becomes matrices.
    m_damage.Update(posed ? SQTOutput2 : nullptr);
    m_damage.DebugDraw(m_orientation, position);
    if (posed && m_car) UpdateBounce();

    if (posed) {
        m_skeleton.SetRootTransform(kIdentity);
        m_skeleton.ComputeBoneMatrices();
    }
    if (m_dataHeld) {
        m_model.UpdateLighting(true);
        m_model.Render(m_world, position);
    }
    UpdateLights();
    m_lightGlow.Update(m_world);
}

void Vehicle::RenderGlows(SSCameraDirector* director) {
    // Both m_visible and m_world belong to the latest Render, so the glow pass has to follow the
    // Render of the same view.
    if (m_visible) m_lightGlow.Render(director, m_world);
}

void Vehicle::SwitchAllLights(int state) {
    for (int type = 0; type < VehicleLightGlow::kLightNum; ++type) m_lightGlow.SetLightState(type, state);
}

void Vehicle::UpdateLights() {
    VehicleManager* vehicles = vehicleManager();
    if (!vehicles || vehicles->IsSimpleModelMode()) {
        SwitchAllLights(0);
        return;
    }
    // Headlights start from off on every update; the only case that lights them is car 1 below,
    // with the global flag set and the brake released.
    m_lightGlow.SetLightState(VehicleLightGlow::kHeadLights, 0);
    // Without a car there are no controls to read, so the remaining light types keep their last
    // state.
    if (!m_car) return;
    const Car_tObj* human = getHumanCarObj(0);
    // Only the first human's car drives the cabinet lamp; otherwise each updated vehicle would
    // overwrite the same byte.
    const bool players = human && human->GetVehicle() == this;
    CarControl& control = m_car->GetControl();
    if (control.GetBrake() > 0.0f) {
        bool on = true;
        // In the checkpoint time-out only a hard press lights them.
        Race* race = CurrentRace();
        // During the time-out a filtered brake of 35 leaves the lights off and 36 turns them on.
        // Once the race is over, any brake above 0 lights them again.
        if (CheckPointLogic::IsTimedOut() && race && !race->IsRaceOver()) on = control.GetFilteredBrake() > 35;
        m_lightGlow.SetLightState(VehicleLightGlow::kBrakeLights, on ? 1 : 0);
        if (players) gCabinetInputState.bytes[kCabinetBrakeLightByte] = on ? kCabinetBrakeLightOn : 0;
    } else {
        m_lightGlow.SetLightState(VehicleLightGlow::kBrakeLights, 0);
        if (players) gCabinetInputState.bytes[kCabinetBrakeLightByte] = 0;
        CarManager* cars = carManager();
        // Car 1 gets its brake lights and headlights here although it is not braking. The cabinet
        // lamp, cleared just above, is not touched.
        if (GameRules_GetGlobalFlag() && cars && cars->GetCar(1) == m_car) {
            m_lightGlow.SetLightState(VehicleLightGlow::kBrakeLights, 1);
            m_lightGlow.SetLightState(VehicleLightGlow::kHeadLights, 1);
        }
    }
    m_lightGlow.SetLightState(VehicleLightGlow::kCopLights, control.IsSirenOn() ? 1 : 0);
    // Gear 0 is reverse.
    m_lightGlow.SetLightState(VehicleLightGlow::kReverseLights, control.GetCurrentGear() == 0 ? 1 : 0);
}

// The wheels are updated for each call, while hood and trunk also need damage enabled and a car. A
// bounce value of 0 in the vehicle table switches that part off.
void Vehicle::UpdateBounce() {
    m_behaviour.UpdateWheels();
    if (!m_damage.IsEnabled() || !m_car) return;
    // Strictly above 70 percent of the zone's maximum: with a maximum of 10, damage of 7 does
    // nothing and 7.1 moves the hood. The trunk, in zone 7, waits for more than 90 percent.
    if (m_hoodBounce != 0.0f && m_damage.GetZoneDamage(0) > 0.7f * m_damage.GetZoneMaxDamage(0)) {
        m_car->AnimateBodyPitch(m_hoodBounce / 360.0f);
        m_behaviour.AnimateHood();
    }
    if (m_trunkBounce != 0.0f && m_damage.GetZoneDamage(7) > 0.9f * m_damage.GetZoneMaxDamage(7)) {
        m_car->AnimateBodyRoll(m_trunkBounce / 360.0f);
        m_behaviour.AnimateTrunk();
    }
}

void Vehicle::UpdateWheelAnimation() {
    if (m_car && m_wheelAnimSpeed != 0.0f) m_car->AnimateWheelSpin(m_wheelAnimSpeed);
}

// Moves the contact point into the body's frame by subtracting the body's position and taking the
// dot product with each axis row. That undoes the rotation because the rows are the body's axes. A
// contact without normal momentum is ignored, so the previous impact stays.
void Vehicle::SetImpact(const NewtonContact& contact) {
    const Newton* body = m_car ? m_car->GetBody() : nullptr;
    if (!body || contact.normalMomentum == 0.0f) return;
    const float* axes = body->orientMat;  // rows: the body's axes in the world
    float relative[3], end[3];
    const float length =
        std::sqrt(contact.normal[0] * contact.normal[0] + contact.normal[1] * contact.normal[1] +
                  contact.normal[2] * contact.normal[2]);
    for (int k = 0; k < 3; ++k) {
        relative[k] = contact.point[k] - body->position[k];
        // The end lies 2 units from the point along the normal whatever the normal's length: (0,
        // 0.5, 0) has length 0.5 and adds 2 * 0.5 / 0.5 = 2 in y. A zero normal would divide by
        // zero, so the end then falls on the point itself.
        end[k] = relative[k] + (length > 0.0f ? 2.0f * contact.normal[k] / length : 0.0f);
    }
    float local[2][3];
    for (int r = 0; r < 3; ++r) {
        local[0][r] = relative[0] * axes[3 * r] + relative[1] * axes[3 * r + 1] + relative[2] * axes[3 * r + 2];
        local[1][r] = end[0] * axes[3 * r] + end[1] * axes[3 * r + 1] + end[2] * axes[3 * r + 2];
    }
    m_impactPoint = Vec3(local[0][0], local[0][1], local[0][2]);
    m_impactLineEnd = Vec3(local[1][0], local[1][1], local[1][2]);
}

bool Vehicle::IsDebugOverlayOn() { return gDebugOverlay; }

void Vehicle::DrawDebug() {
    // The flag is set rather than toggled, so several vehicles reading the held key in one frame
    // arrive at the same value. A toggle would flip once per vehicle drawn.
    if (PCDevice_IsKeyDown(kKeyOverlay))
        gDebugOverlay = !(PCDevice_IsKeyDown(kKeyLeftShift) || PCDevice_IsKeyDown(kKeyRightShift));
    VehicleManager* vehicles = vehicleManager();
    if (!gDebugOverlay || !vehicles || vehicles->IsSimpleModelMode() || WaitForFocusSwitch()) return;
    std::vector<RenderObjectVertex> vertices;
    std::vector<int> pairs;
    // Without a body only the bounds box is drawn. With one, 56 hull lines give 112 vertices, the
    // impact line makes 114, and the two boxes start at 114 and 122.
    if (const Newton* body = m_car ? m_car->GetBody() : nullptr) {
        for (const auto& segment : kHullSegments)
            for (int end : segment) {
                const float* p = body->shapePoints[end];
                pairs.push_back(int(vertices.size()));
                vertices.push_back(RenderObjectVertex{p[0], p[1], -p[2], kOverlayColour, 0, 0});
            }
        pairs.push_back(int(vertices.size()));
        vertices.push_back(
            RenderObjectVertex{m_impactPoint.x, m_impactPoint.y, m_impactPoint.z, kOverlayColour, 0, 0});
        pairs.push_back(int(vertices.size()));
        vertices.push_back(
            RenderObjectVertex{m_impactLineEnd.x, m_impactLineEnd.y, m_impactLineEnd.z, kOverlayColour, 0, 0});
        AddBox(Vec3(body->centreOfMass[0], body->centreOfMass[1], body->centreOfMass[2]), Vec3(0.1f, 0.1f, 0.1f),
               &vertices, &pairs);
    }
    AddBox(Vec3(0.0f, 0.0f, 0.0f), m_halfExtents, &vertices, &pairs);
    RenderObject_SetMatrix(m_world);
    // Two indices make one line, so the count is half the list: 112 + 2 + 24 + 24 = 162 indices
    // are 81 lines.
    RenderObject_DrawLineList(int(pairs.size() / 2), vertices.data(), pairs.data(), &m_debugState);
    // The matrix stays set between draws, so the car's placement is taken off again for whatever
    // is drawn next.
    RenderObject_SetMatrix(kIdentity);
}

bool Vehicle::GetBoneTransform(int boneId, float* orientation, float* translate) {
    SSASSERT_EXPR(orientation, "orientation", "error.. passed NULL orientation");
    SSASSERT_EXPR(translate, "translate", "error.. passed NULL translation");
    // On failure neither output is written, so the caller must test the result before using them.
    if (!orientation || !translate || !m_skeleton.GetSkeleton() || !m_skeleton.IsBoneAvailable(boneId)) return false;
    m_skeleton.GetBoneTransform(boneId, orientation, translate);
    return true;
}

bool Vehicle::GetDamagePoint(int, float*, float*) const { return false; }

void Vehicle::SetSiren(bool on) {
    // Sets only the control flag; the cop lights follow at the next UpdateLights. Without a car
    // the request is dropped and not kept for a later one.
    if (m_car) m_car->GetControl().m_siren = on ? 1 : 0;
}
