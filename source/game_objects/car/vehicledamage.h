// A car's visible damage: ten fixed zones of the car's box. An impact damages every zone that
// holds its point; a zone's damage is the time at which its deformation animation (from the
// car's "animbank.o") is shown. Main thread only.
#pragma once

#include <cstdint>

#include "source/game_objects/actors/ssanimationcontroller.h"

class rawAnimTable;
namespace VexlAnim {
struct SQT;
}

struct VehicleDamageZone {
    int32_t m_zoneId = 0;  // index + 1: the key of the zone's animations
    int32_t m_index = 0;
    int32_t m_channelCount = 3;
    int32_t m_channels[3] = {};
    float m_boxMin[3] = {};
    float m_boxMax[3] = {};
    bool m_animated = false;
    bool m_hit = false;
    int32_t m_hitTick = 0;
    float m_damage = 0.0f;
    float m_maxDamage = 0.0f;
    float m_length = 0.0f;
};

class VehicleDamage;
// Sees every impact passed to a damage model, enabled or not (the physics tests' view of it).
typedef void (*VehicleDamageImpactHook)(const VehicleDamage* model, const float* point, float amount);
void VehicleDamage_SetImpactHook(VehicleDamageImpactHook hook);

class VehicleDamage : public SSAnimationController {
public:
    enum { kDamageZoneNum = 10, kChannelsPerZone = 3, kHitTicks = 200 };

    VehicleDamage() = default;
    ~VehicleDamage() override;

    // True when the vehicle's folder holds its damage animations.
    static bool HasAnimBank(const char* vehicleName);
    void Init(const char* vehicleName, const float* boundsMin, const float* boundsMax);
    void DeInit();
    // A race reset: no hits and no damage (all of it with the "maxdamage" option).
    void Reset();
    // Forgets the latest impact, and the hits older than 200 ticks.
    void ClearHits();
    // An impact at a point of the car's frame, magnitude 0..1.
    void ApplyImpact(const float* point, float magnitude);
    // Shows each damaged zone's animation at its damage: the zone's two deformation channels are
    // set to it and evaluated into the car's pose (none: only the channel times move).
    void Update(VexlAnim::SQT* pose);

    float GetZoneDamage(int zone) const;
    float GetZoneMaxDamage(int zone) const;
    bool IsZoneDamaged(int zone) const;
    bool GetZoneBox(int zone, float* boxMin, float* boxMax) const;
    bool IsZoneHit(int zone) const;
    // zone 0..9, or -1 for every zone; percentage 0..100.
    void SetDamagePercent(int zone, float percentage);
    // With the "damage" option: each zone's box in lines.
    void DebugDraw(const float* orientation, const float* position) const;
    // The eight corners of a zone's box in the world, for the car at `position` turned by the
    // row-major `orientation` (corner c takes the maximum on x, y and z for bits 1, 2 and 4).
    bool GetZoneCorners(int zone, const float* orientation, const float* position, float corners[8][3]) const;
    bool IsEnabled() const { return m_isEnabled; }
    int GetLastZoneHit() const { return m_lastZoneHit; }
    int GetZoneHitNow() const { return m_zoneHitNow; }
    int GetSideHitNow() const { return m_sideHitNow; }

private:
    bool SetupZoneAnimation(int zoneId, float rate, int baseChannel);
    VehicleDamageZone* Zone(int zone) const;

    bool m_isEnabled = false;
    float m_boundsMin[3] = {};
    float m_boundsMax[3] = {};
    int32_t m_lastZoneHit = 0;
    int32_t m_zoneHitNow = -1;
    int32_t m_sideHitNow = 0;
    int32_t m_animChannelNum = 0;
    rawAnimTable* m_animTable = nullptr;
    VehicleDamageZone* m_damageZoneList = nullptr;
};
