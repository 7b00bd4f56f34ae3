#include "source/game_objects/car/vehicle.h"

#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

void Vehicle::Init(int vehicleId, int skinType) {
    if (VehicleManager* vehicles = vehicleManager()) vehicles->ApplyDetailSettings();
    m_vehicleId = vehicleId;
    m_kind = skinType;
    VehicleManager* vehicles = vehicleManager();
    if (const VehicleIdRecord* record = vehicles ? vehicles->GetVehicleIdTable()->GetRecord(vehicleId) : nullptr) {
        m_boundsMin = Vec3(&record->mBoundsNormal[0]);
        m_boundsMax = Vec3(&record->mBoundsNormal[3]);
        m_addonBoundsMin = Vec3(&record->mBoundsAddon[0]);
        m_addonBoundsMax = Vec3(&record->mBoundsAddon[3]);
    }
    Vec3 halfExtents;
    GetHalfExtents(&halfExtents);
    LoadModel(vehicleId, skinType);
}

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

void Vehicle::DeInit() {
    ReleaseModel();
    m_vehicleId = -1;
    m_car = nullptr;
}

void Vehicle::LoadModel(int vehicleId, int skinType) {
    VehicleManager* vehicles = vehicleManager();
    if (!vehicles || m_modelLoaded) return;
    const char* name = vehicles->GetVehicleIdTable()->GetName(vehicleId);
    char path[PathSystem::kPathSize];
    // A vehicle without art in its folder is simulated without a model.
    if (!name || !VehicleResource::ArchivePath(name, "car.viv", path, sizeof(path)) || !FILE_exists(path)) return;
    VehicleResource* resource = vehicles->GetResource();
    if (!resource->AcquireVehicleData(vehicleId, name, &m_data)) return;
    m_skin = resource->AcquireSkin(vehicleId, skinType, name);
    m_skinType = skinType;
    m_modelLoaded = true;
    m_model.SetPaintIndex(skinType);
    m_model.SetPaint(vehicleId, skinType);
    m_model.Load(&m_data.m_files, m_data.m_carDynamicLoader, m_data.m_shadowDynamicLoader, m_skin, 0,
                 m_data.m_variationCount - 1);
    m_model.LoadGeometryDB(name);
    if (vehicles->GetVehicleIdTable()->HasAddons(vehicleId, skinType)) m_model.ShowAddOns("LIGHTBOX");
    if (m_data.m_skeletonDynamicLoader) m_skeleton.Init(m_data.m_skeletonDynamicLoader);
    m_behaviour.Init(0);
    m_behaviour.SetSkeleton(&m_skeleton);
    if (const VehicleIdRecord* record = vehicles->GetVehicleIdTable()->GetRecord(vehicleId))
        m_behaviour.SetWheelOffsets(record->mFrontWheelOffset, record->mRearWheelOffset);
    if (m_skeleton.GetSkeleton()) m_lightGlow.Init(name, &m_skeleton);
}

void Vehicle::ReleaseModel() {
    if (!m_modelLoaded) return;
    // The glows and trackers let go of the skeleton before its file goes.
    m_lightGlow.DeInit();
    m_behaviour.SetSkeleton(nullptr);
    m_behaviour.SetCarObj(nullptr);
    m_skeleton.DeInit();
    m_visible = false;
    m_model.ReleaseDamageTAR();
    if (VehicleManager* vehicles = vehicleManager()) {
        if (m_skin) vehicles->GetResource()->ReleaseSkin(m_vehicleId, m_skinType);
        vehicles->GetResource()->ReleaseVehicleData(m_vehicleId);
    }
    m_skin = nullptr;
    m_data = VehicleDataResource();
    m_modelLoaded = false;
}

void Vehicle::Render(Car_tObj* car, SSCameraDirector* director) {
    m_visible = false;
    if (!m_modelLoaded || !car || !car->m_body || !director) return;
    float orientation[9], position[3];
    Newton::GetRenderOrientation(car->m_body, orientation);
    Newton::GetWorldPosition(car->m_body, position);
    const float world[16] = {orientation[0], orientation[1], orientation[2], 0.0f,
                             orientation[3], orientation[4], orientation[5], 0.0f,
                             orientation[6], orientation[7], orientation[8], 0.0f,
                             position[0],    position[1],    position[2],    1.0f};
    std::memcpy(m_world, world, sizeof(m_world));
    m_visible = true;
    Vec3 camera(0.0f, 0.0f, 0.0f);
    director->GetActiveCameraPosition(camera);
    const float cameraPosition[3] = {camera.x, camera.y, camera.z};
    m_model.SetCameraPosition(cameraPosition);
    m_model.SetCarObj(car);
    m_model.ComputeLOD(director, position);
    // The pose starts again from the skeleton's own; the wheels, hood and trunk move from the
    // car's state; the bone matrices are taken under an identity root.
    if (m_skeleton.GetSkeleton()) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m_skeleton.UpdatePose();
        m_behaviour.SetCarObj(car);
        m_behaviour.Update();
        m_skeleton.SetRootTransform(kIdentity);
        m_skeleton.ComputeBoneMatrices();
    }
    m_model.UpdateLighting(true);
    m_model.Render(world, position);
    m_lightGlow.Update(world);
}

void Vehicle::RenderGlows(SSCameraDirector* director) {
    if (m_visible) m_lightGlow.Render(director, m_world);
}

bool Vehicle::GetBoneTransform(int boneId, float* orientation, float* translate) {
    SSASSERT_EXPR(orientation, "orientation", "error.. passed NULL orientation");
    SSASSERT_EXPR(translate, "translate", "error.. passed NULL translation");
    if (!orientation || !translate || !m_skeleton.GetSkeleton() || !m_skeleton.IsBoneAvailable(boneId)) return false;
    m_skeleton.GetBoneTransform(boneId, orientation, translate);
    return true;
}

bool Vehicle::GetDamagePoint(int, float*, float*) const { return false; }

void Vehicle::UpdateWheelAnimation() {
    VehicleManager* vehicles = vehicleManager();
    if (!m_car || !vehicles) return;
    const float speed = vehicles->GetVehicleIdTable()->GetWheelAnimSpeed(m_vehicleId);
    if (speed != 0.0f) m_car->AnimateWheelSpin(speed);
}

void Vehicle::SetSiren(bool on) {
    if (m_car) m_car->GetControl().m_siren = on ? 1 : 0;
}
