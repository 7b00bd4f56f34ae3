// A car's light glows: additive sprites at bones of the car's skeleton, in four light lists
// (brake, cop, head and reverse lights) switched by the vehicle. Read from the vehicle's
// "vehicle.ini" ([lightglows], [lightglow%d] and one section per light list); the sprites'
// shapes come from the common vehicle shape file. Main thread only.
#pragma once

#include <cstdint>

#include "source/game_objects/special_effects/lightglow.h"
#include "vexl/geoprimstate.h"

class IniLoadFile;
class SSCameraDirector;
class VehicleHierachy;

class VehicleLightGlow : public Vexl::GeoPrimState {
public:
    enum LightType { kBrakeLights, kCopLights, kHeadLights, kReverseLights, kLightNum };
    enum { kMaxLightListBulbs = 7, kMaxGlows = kLightNum * kMaxLightListBulbs };

    struct LightList {
        bool m_hasGlows = false;
        float m_facing[3] = {};
        int32_t m_state = 0;  // 1: lit
        int32_t m_glowNum = 0;
        int32_t m_attachBone[kMaxLightListBulbs] = {};
        int32_t m_glowId[kMaxLightListBulbs] = {};
        float m_worldPosition[kMaxLightListBulbs][3] = {};
        bool m_fadeOnAngle = false;
    };

    VehicleLightGlow() = default;
    ~VehicleLightGlow();
    VehicleLightGlow(const VehicleLightGlow&) = delete;
    VehicleLightGlow& operator=(const VehicleLightGlow&) = delete;

    void Init(const char* vehicleName, VehicleHierachy* hierachy);
    void DeInit();
    // Every bulb's world position from its bone and the car's matrix.
    void Update(const float* carMatrix);
    void Render(SSCameraDirector* camDir, const float* viewMatrix);
    void SetLightState(int lightType, int state);

    bool IsEnabled() const { return m_isEnabled; }
    int GetGlowNum() const { return m_glowNum; }
    const LightList* GetLightList(int lightType) const;
    const LightGlow* GetGlowInstance(int id) const;
    static const char* GetLightTypeName(int lightType);

private:
    void ReadGlows(const IniLoadFile& ini);
    void ReadLightList(const IniLoadFile& ini, int lightType);

    bool m_isEnabled = false;
    int32_t m_glowNum = 0;
    LightList m_lightList[kLightNum];
    LightGlow* m_glowInstanceList = nullptr;
    void* m_shapeFile = nullptr;
    VehicleHierachy* m_hierachy = nullptr;
    char m_vehicleName[32] = {};
};
