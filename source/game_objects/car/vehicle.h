// A car's presentation: model, lights, damage model and driver figure. Made by the vehicle
// manager for a vehicle id and a skin type and attached to a car, which points back to it. Each
// frame the car passes hand it the car's world position and orientation; it decides whether it
// is seen, picks the level of detail, poses the skeleton, animates wheels, driver, hood and
// trunk, switches the lights and draws the model and the glows. Main thread only.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/car/vehiclebehaviour.h"
#include "source/game_objects/car/vehicledamage.h"
#include "source/game_objects/car/vehicledriver.h"
#include "source/game_objects/car/vehiclehierachy.h"
#include "source/game_objects/car/vehiclelightglow.h"
#include "source/game_objects/car/vehiclemodelplatform.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/utilities/debug/calltrace.h"
#include "vexl/geoprimstate.h"

struct NewtonContact;

class Car_tObj;
class SSCameraDirector;

class Vehicle {
public:
    enum { kKindSiren = 15 };  // the skin type of a car with a siren (the cop skin)
    // The debug keys: V shows the overlay, Shift+V hides it.
    enum { kKeyOverlay = 0x2F, kKeyLeftShift = 0x2A, kKeyRightShift = 0x36 };
    // Cut-offs of the visibility test: cars off the track's simulation mesh, and every car.
    static constexpr float kOffMeshDistance = 100.0f;
    static constexpr float kFarDistance = 300.0f;
    // Below this model level of detail the driver is left out.
    static constexpr float kDriverLOD = 75.0f;
    // The cabinet state block's byte that lights the cabinet's brake lamp.
    enum { kCabinetBrakeLightByte = 120, kCabinetBrakeLightOn = 128 };

    Vehicle();
    ~Vehicle() = default;
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    // Made by the vehicle manager for a vehicle id and a skin type, torn down by it.
    void Init(int vehicleId, int skinType);
    void DeInit();
    // A race reset: the model's lighting, the damage, the driver and the lights as new.
    void LevelReset();
    // The driver figure, where the rules allow one; the arrest sequence takes it away and gives
    // it back.
    void InitDriver();
    void ReleaseDriver();
    // Turns the car's drawn wheels, no faster than the vehicle's wheel animation speed.
    void UpdateWheelAnimation();

    int GetKind() const { return m_kind; }
    // The siren flag of the car's control block.
    void SetSiren(bool on);

    // Before each render: the car drawn; passed on to the behaviour, the model and the driver.
    void SetCarObj(Car_tObj* car);
    Car_tObj* GetCarObj() const { return m_car; }
    // The car pass of one player view: the car at its world position with its render
    // orientation (3x3, rows), when the director's camera can see it.
    void Render(SSCameraDirector* director, const Vec3& position, const float* orientation);
    // The light glows in the alpha pass, when the last render found the car visible.
    void RenderGlows(SSCameraDirector* director);
    bool IsVisible() const { return m_visible; }
    // Where and how the last render placed the car.
    const Vec3& GetRenderPosition() const { return m_position; }
    const float* GetRenderOrientation() const { return m_orientation; }
    // The front end's showroom: a mirrored copy beneath the car, a tint and the glow mode.
    void SetMirrored(bool on) { m_mirrored = on; }
    bool IsMirrored() const { return m_mirrored; }
    void SetTint(const float* rgba) {
        for (int i = 0; i < 4; ++i) m_tint[i] = rgba[i];
    }
    const float* GetTint() const { return m_tint; }
    void SetLightGlowMode(int mode) { m_lightGlowMode = mode; }
    int GetLightGlowMode() const { return m_lightGlowMode; }

    // The normal bounds of the vehicle's table entry; the half extents are computed again too.
    void GetBounds(Vec3* minimum, Vec3* maximum);
    void GetHalfExtents(Vec3* halfExtents);
    int GetVehicleId() const { return m_vehicleId; }
    bool IsTraffic() const { return m_traffic != 0; }
    // The colour id of a skin of this vehicle, and a skin of this vehicle for a colour id.
    int GetColorId(int skinType);
    int PickSkinForColor(int colorId);
    // The skin's paint colour (ARGB, alpha 255).
    uint32_t GetPaintColour() const { return m_paintColour; }
    bool ShowsAddOns() const { return m_showsAddOns; }
    // The bone's world orientation (3x3) and translation from the last pose; false when the
    // skeleton lacks the bone.
    bool GetBoneTransform(int boneId, float* orientation, float* translate);
    // A damage point of the model by number, in the car's frame: position and 3x3 orientation;
    // false when the model lacks it. No model carries damage points yet.
    bool GetDamagePoint(int point, float* position, float* orientation) const;
    VehicleHierachy* GetSkeleton() { return &m_skeleton; }
    VehicleLightGlow* GetLightGlow() { return &m_lightGlow; }
    VehicleModelPlatform* GetModel() { return &m_model; }
    VehicleDamage* GetDamage() { return &m_damage; }
    VehicleDriver* GetDriver() { return &m_driver; }
    float GetHoodBounce() const { return m_hoodBounce; }
    float GetTrunkBounce() const { return m_trunkBounce; }
    float GetWheelAnimSpeed() const { return m_wheelAnimSpeed; }
    // The car body's last collision record, kept in the body's frame for the debug overlay.
    void SetImpact(const NewtonContact& contact);
    const Vec3& GetImpactPoint() const { return m_impactPoint; }
    const Vec3& GetImpactLineEnd() const { return m_impactLineEnd; }
    // Switches every light type on the car by its brake, gear and siren.
    void UpdateLights();
    // The wheels, and the hood and trunk of a badly damaged car.
    void UpdateBounce();
    static bool IsDebugOverlayOn();

    Vec3 m_boundsMin, m_boundsMax;            // the normal bounds
    Vec3 m_addonBoundsMin, m_addonBoundsMax;  // with the add-ons shown
    Vec3 m_halfExtents;
    int32_t m_vehicleId = 0;
    int32_t m_kind = 0;  // the skin type in use
    Car_tObj* m_car = nullptr;

private:
    bool TestVisibility(SSCameraDirector* director);
    void Draw(SSCameraDirector* director);
    // By the level of detail, the scalability level, the "driver" option and the record run.
    bool ShouldDrawDriver(SSCameraDirector* director) const;
    void DrawDebug();
    void SwitchAllLights(int state);

    VehicleDamage m_damage;
    VehicleLightGlow m_lightGlow;
    VehicleDriver m_driver;
    float m_world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    void* m_skin = nullptr;
    VehicleModelPlatform m_model;
    VehicleBehaviour m_behaviour;
    VehicleHierachy m_skeleton;
    Vec3 m_position;
    float m_orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t m_traffic = 0;
    const char* m_name = nullptr;
    bool m_showsAddOns = false;
    float m_trunkBounce = 0.0f;
    float m_hoodBounce = 0.0f;
    float m_wheelAnimSpeed = 2.5f;
    bool m_visible = false;
    uint32_t m_paintColour = 0;
    Vec3 m_impactPoint;
    Vec3 m_impactLineEnd;
    VehicleDataResource m_data;
    bool m_dataHeld = false;
    Vexl::GeoPrimState m_debugState;
    bool m_mirrored = false;
    float m_tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_lightGlowMode = 0;
};
