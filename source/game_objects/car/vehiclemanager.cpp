/*
 * Keeps the fixed list of vehicle slots through level and front-end runs and chooses the car
 * detail settings. Both starts apply the settings and load the shared art before a list is
 * allocated, and both ends tear the vehicles down before that art is released. The Vehicle objects
 * of all slots exist as long as the list does; creating or destroying a vehicle means calling Init
 * or DeInit on one of them, and m_slotLive records which are in use.
 */
#include "source/game_objects/car/vehiclemanager.h"

#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/car/vehiclemodelplatform.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

bool IsSimpleModelMode() {
    VehicleManager* vehicles = vehicleManager();
    return vehicles && vehicles->IsSimpleModelMode();
}

namespace {

struct CarDetailRow {
    int32_t envMapMode, modelKind, scalabilityLevel, computationIndex, showroomReflection;
};

// The row index is the detail level and the columns follow CarDetailRow. Row 0 ends up with a
// scalability value of 65, the other rows with 100.
const CarDetailRow kCarDetail[VehicleManager::kCarDetailLevels] = {
    {0, 0, 0, 2, 0}, {1, 0, 2, 1, 1}, {1, 0, 2, 0, 0}, {1, 1, 2, 0, 1}, {2, 1, 2, 0, 1},
};

}  // namespace

VehicleManager::~VehicleManager() {
    // The body runs before the members are destroyed, so m_resource still exists while the
    // vehicles are torn down.
    if (m_vehicleList) FreeList();
}

void VehicleManager::ApplyDetailSettings() {
    int level = 3;
    if (!m_simpleModelMode) {
        GameRules* rules = gameRules();
        level = rules ? rules->GetData(kOptionsGraphicsCarDetail) : 3;
    }
    if (level < 0 || level >= kCarDetailLevels) {
        SSASSERT_EXPR(false, "NULL", "VehicleManager:: error.. unknown scalibility option!");
        // Returns before any field is written, so the settings stay those of one whole row.
        return;
    }
    const CarDetailRow& row = kCarDetail[level];
    m_envMapMode = row.envMapMode;
    m_modelKind = row.modelKind;
    m_scalabilityLevel = row.scalabilityLevel;
    m_computationIndex = row.computationIndex;
    m_showroomReflection = row.showroomReflection;
    m_scalabilityValue = m_scalabilityLevel == 0 ? 65.0f : m_scalabilityLevel == 1 ? 80.0f : 100.0f;
}

void VehicleManager::PrepareShared() {
    ApplyDetailSettings();
    m_resource.LoadCommonShapes();
    VehicleModelPlatform::InitShared();
}

// Overwrites the list pointer without freeing it, so callers have to make sure there is no list
// first.
void VehicleManager::AllocateList() {
    m_vehicleList = new ("VEHICLE MANAGER VEHICLE LIST", CLASS_CARS) Vehicle[kMaxVehicles];
    for (bool& live : m_slotLive) live = false;
    m_vehicleCount = 0;
}

void VehicleManager::FreeList() {
    // Has to come before the delete, because DestroyVehicle needs both the list and the live flag.
    for (int slot = 0; slot < kMaxVehicles; ++slot)
        if (m_slotLive[slot]) DestroyVehicle(&m_vehicleList[slot]);
    delete[] m_vehicleList;
    m_vehicleList = nullptr;
    m_vehicleCount = 0;
}

void VehicleManager::ReleaseShared() {
    VehicleModelPlatform::ReleaseShared();
    m_resource.ReleaseAll();
}

void VehicleManager::LevelInit() {
    PrepareShared();
    SSASSERT(!m_vehicleList, "VehicleManager::LevelInit");
    // A list left over is replaced; its vehicles go first so that their art is given back.
    if (m_vehicleList) FreeList();
    AllocateList();
}

void VehicleManager::LevelDeInit() {
    // Having no list is allowed; the shared art is released either way.
    if (m_vehicleList) FreeList();
    ReleaseShared();
}

void VehicleManager::ForEachLive(void (Vehicle::*operation)()) {
    if (!m_vehicleList) return;
    for (int slot = 0; slot < kMaxVehicles; ++slot)
        if (m_slotLive[slot]) (m_vehicleList[slot].*operation)();
}

void VehicleManager::LevelReset() { ForEachLive(&Vehicle::LevelReset); }

void VehicleManager::FrontEndInit() {
    // Runs before the check below, so a repeated call still refreshes the settings and shared art
    // although the list is kept.
    PrepareShared();
    if (m_vehicleList) {
        printf_Link("%s(%d) Warning: FrontEndInit called inappropriately\r\n", SSASSERT_FILE, __LINE__);
        return;
    }
    AllocateList();
}

void VehicleManager::FrontEndDeInit() {
    if (!m_vehicleList)
        printf_Link("%s(%d) Warning: FrontEndDeInit called inappropriately\r\n", SSASSERT_FILE, __LINE__);
    LevelDeInit();
}

Vehicle* VehicleManager::CreateVehicle(int vehicleId, int skinType) {
    // Packs both numbers into one: vehicle 3 with skin 15 is noted as 315.
    CallTrace_Note("VehicleManager::CreateVehicle", vehicleId * 100 + skinType);
    SSASSERT_EXPR(skinType <= kSkinTypeNum, "st <= kSkinTypeNum", "error .. unknown skin type");
    if (!m_vehicleList) return nullptr;
    int slot = 0;
    while (slot < kMaxVehicles && m_slotLive[slot]) ++slot;
    if (slot == kMaxVehicles) {
        // More cars than the list holds: this one runs without being drawn.
        printf_Link("VehicleManager: no free vehicle slot for vehicle %d\n", vehicleId);
        return nullptr;
    }
    m_slotLive[slot] = true;
    ++m_vehicleCount;
    // No result is checked, so a vehicle id that the table lacks still takes a slot.
    m_vehicleList[slot].Init(vehicleId, skinType);
    return &m_vehicleList[slot];
}

void VehicleManager::DestroyVehicle(Vehicle* vehicle) {
    SSASSERT(vehicle, "error.. vehicle NULL");
    if (!vehicle || !m_vehicleList) return;
    const int slot = int(vehicle - m_vehicleList);
    // Only a live vehicle of this list is torn down, and only once.
    if (slot < 0 || slot >= kMaxVehicles || &m_vehicleList[slot] != vehicle || !m_slotLive[slot]) return;
    vehicle->DeInit();
    m_slotLive[slot] = false;
    --m_vehicleCount;
}

Vehicle* VehicleManager::FindVehicle(int vehicleId) {
    if (!m_vehicleList) return nullptr;
    for (int slot = 0; slot < kMaxVehicles; ++slot)
        if (m_slotLive[slot] && m_vehicleList[slot].GetVehicleId() == vehicleId) return &m_vehicleList[slot];
    return nullptr;
}

// Returns the slot's object whether or not it is live, unlike FindVehicle.
Vehicle* VehicleManager::GetVehicle(int slot) {
    return m_vehicleList && slot >= 0 && slot < kMaxVehicles ? &m_vehicleList[slot] : nullptr;
}

// The vehicles go before the per-vehicle art they use. The new list is empty, and pointers from
// earlier CreateVehicle calls are no longer valid.
void VehicleManager::ResetVehicleList() {
    if (m_vehicleList) FreeList();
    m_resource.ReleaseVehicles();
    AllocateList();
}

void VehicleManager::InitDrivers() { ForEachLive(&Vehicle::InitDriver); }

void VehicleManager::ReleaseDrivers() { ForEachLive(&Vehicle::ReleaseDriver); }

void VehicleManager::UpdateWheelAnimations() {
    CallTrace_Note("VehicleManager::UpdateWheelAnimations");
    ForEachLive(&Vehicle::UpdateWheelAnimation);
}
