/*
 * Deforms a car by turning impacts into per-zone animation times. Init derives ten zone boxes from
 * the car's bounds, loads the car's animations and gives each zone three channels; a zone's
 * largest damage is the length of its first channel. ApplyImpact adds damage to the zones that
 * hold the point, and Update later shows that damage as a pose. Init has to run before the other
 * calls have an effect, and DeInit before the object is destroyed.
 */
#include "source/game_objects/car/vehicledamage.h"

#include <algorithm>
#include <cstdio>

#include "cmn/tarn/file.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// A zone's box in proportions of the car's bounds: scale multiplies both corners, then offset
// moves the whole box by that fraction of the bounds' maximum corner.
struct ZoneShape {
    float scale[3];
    float offset[3];
    int side;  // 1 left, 2 right, 3 front, 4 rear
};

// The order is the zone index, and IsSideZone and the animation keys (index + 1) depend on it.
// Zones 0 and 1 share one box, as do 6 and 7, so an impact there damages both of the pair, each
// with its own animation.
const ZoneShape kZones[VehicleDamage::kDamageZoneNum] = {
    {{1.0f, 1.5f, 0.65f}, {0, 0, -0.8f}, 3},     {{1.0f, 1.5f, 0.65f}, {0, 0, -0.8f}, 3},
    {{0.3f, 1.5f, 0.45f}, {-0.8f, 0, -0.8f}, 1}, {{0.3f, 1.5f, 0.45f}, {0.8f, 0, -0.8f}, 2},
    {{0.3f, 1.5f, 1.0f}, {-0.8f, 0, 0}, 1},      {{0.3f, 1.5f, 1.0f}, {0.8f, 0, 0}, 2},
    {{1.0f, 1.5f, 0.65f}, {0, 0, 0.8f}, 4},      {{1.0f, 1.5f, 0.65f}, {0, 0, 0.8f}, 4},
    {{0.5f, 1.5f, 0.65f}, {-0.8f, 0, 0.8f}, 1},  {{0.5f, 1.5f, 0.65f}, {0.8f, 0, 0.8f}, 2},
};

// The side zones: a mirrored track swaps left and right, so they take no damage there.
bool IsSideZone(int index) { return index == 2 || index == 3 || index == 4 || index == 5 || index == 8 || index == 9; }

const float kZoneAnimRate = 0.333333f;
// Turns an impact's magnitude into animation time: 0.1 adds 5.6 to a zone's damage.
const float kImpactScale = 56.0f;

// One hook shared by all damage models; null means none.
VehicleDamageImpactHook gImpactHook = nullptr;

// Passed both to the path built here and to LoadDamage, so that HasAnimBank looks in the same
// folder that Init loads from.
const int kCarsFolder = 8;

bool AnimBankPath(const char* vehicleName, char* out, size_t size) {
    // snprintf returns the length it needed, so a result of size or more means the path was cut
    // short and must not be used.
    const int written = std::snprintf(out, size, "%s%s\\animbank.o", GamePath(kCarsFolder), vehicleName);
    return written >= 0 && size_t(written) < size;
}

}  // namespace

void VehicleDamage_SetImpactHook(VehicleDamageImpactHook hook) { gImpactHook = hook; }

VehicleDamage::~VehicleDamage() {
    SSASSERT_EXPR(m_isEnabled == false, "m_isEnabled == false",
                  "Error.. DeConstuctor error, VehicleDamage::eInit has not be called. ");
    // Torn down here all the same, so that nothing is left behind.
    if (m_isEnabled) DeInit();
}

bool VehicleDamage::HasAnimBank(const char* vehicleName) {
    SSASSERT(vehicleName, "Passed NULL vehicle name");
    if (!vehicleName) return false;
    char path[PathSystem::kPathSize];
    return AnimBankPath(vehicleName, path, sizeof(path)) && FILE_exists(path);
}

// The range check shared by the queries: null for an index outside 0..9 and while no zone list
// exists, so callers must test the result.
VehicleDamageZone* VehicleDamage::Zone(int zone) const {
    return m_damageZoneList && zone >= 0 && zone < kDamageZoneNum ? &m_damageZoneList[zone] : nullptr;
}

// Binds a zone's three channels. The keys lie a million apart: zone id 1 uses animations 1,
// 1000001 and 2000001. Without the first the zone counts as not animated and false is returned;
// without the second, the first one fills both pose channels.
bool VehicleDamage::SetupZoneAnimation(int zoneId, float rate, int baseChannel) {
    SSASSERT(baseChannel <= m_animChannelNum, "error.. base channel exceeded animation channel num");
    // All three channels must fit: with 30 channels, base 27 is the last one accepted.
    if (baseChannel + kChannelsPerZone > m_animChannelNum) return false;
    VexlAnim::FnAnim* anim = m_animTable && zoneId != 0 ? m_animTable->GetAnimById(zoneId) : nullptr;
    if (!anim) return false;
    VexlAnim::FnAnim* second = m_animTable->GetAnimById(zoneId + 1000000);
    SetChannel(baseChannel, anim, rate, 0.0f);
    SetChannel(baseChannel + 1, second ? second : anim, rate, 0.0f);
    // The events run as long as the zone's pose.
    SetChannelWithLength(baseChannel + 2, m_animTable->GetAnimById(zoneId + 2000000), anim, rate, 0.0f);
    return true;
}

void VehicleDamage::Init(const char* vehicleName, const float* boundsMin, const float* boundsMax) {
    SSASSERT(vehicleName, "Passed NULL vehicle name");
    if (!vehicleName || !boundsMin || !boundsMax) return;
    // A second Init drops the first one's zones, table and channels before making new ones.
    if (m_isEnabled) DeInit();
    for (int k = 0; k < 3; ++k) {
        m_boundsMin[k] = boundsMin[k];
        m_boundsMax[k] = boundsMax[k];
    }
    m_isEnabled = true;
    m_damageZoneList = new ("VEHICLE DAMAGE ZONE LIST", CLASS_CARS) VehicleDamageZone[kDamageZoneNum];
    if (!m_damageZoneList) {
        m_isEnabled = false;
        return;
    }
    for (int i = 0; i < kDamageZoneNum; ++i) {
        VehicleDamageZone& zone = m_damageZoneList[i];
        zone.m_zoneId = i + 1;
        zone.m_index = i;
        zone.m_channelCount = kChannelsPerZone;
        // Zone index 3 gets channels 9, 10 and 11, the same numbering as the base channel passed
        // to SetupZoneAnimation below.
        for (int c = 0; c < kChannelsPerZone; ++c) zone.m_channels[c] = kChannelsPerZone * i + c;
        for (int k = 0; k < 3; ++k) {
            // Both corners get the same shift, taken from the maximum. With z bounds -2..2, zone 0
            // has a shift of -1.6 and a box from -2.9 to -0.3.
            const float offset = m_boundsMax[k] * kZones[i].offset[k];
            zone.m_boxMin[k] = m_boundsMin[k] * kZones[i].scale[k] + offset;
            zone.m_boxMax[k] = m_boundsMax[k] * kZones[i].scale[k] + offset;
        }
    }
    // Set before the zones are bound, because SetupZoneAnimation checks its base channel against
    // this count.
    m_animChannelNum = kDamageZoneNum * kChannelsPerZone;
    m_animTable = new ("VEHICLE RAW ANIM TABLE", CLASS_CARS) rawAnimTable;
    if (m_animTable) m_animTable->LoadDamage(vehicleName, kCarsFolder, CLASS_CARS);
    AllocateChannels("VEHICLE ANIM CHANNEL LIST", m_animChannelNum, CLASS_CARS);

    const bool maxDamage = ArgManager::IsSet(ARG_MAXDAMAGE);
    for (int i = 0; i < kDamageZoneNum; ++i) {
        VehicleDamageZone& zone = m_damageZoneList[i];
        // A car without a bank still gets its zones and boxes; they are not animated and have a
        // maximum of 0, so hits are marked but add no damage.
        zone.m_animated = SetupZoneAnimation(zone.m_zoneId, kZoneAnimRate, kChannelsPerZone * i);
        // Read only after the zone's channels are bound, since the first channel's length is the
        // damage at which the dent is complete.
        zone.m_maxDamage = zone.m_length = GetChannelLength(kChannelsPerZone * i);
        zone.m_damage = maxDamage ? zone.m_maxDamage : 0.0f;
    }
}

// The channels go before the table that their animations were fetched from.
void VehicleDamage::DeInit() {
    FreeChannels();
    delete m_animTable;
    m_animTable = nullptr;
    delete[] m_damageZoneList;
    m_damageZoneList = nullptr;
    m_isEnabled = false;
}

// Boxes, channels and maximums stay as Init made them, so nothing is loaded again.
void VehicleDamage::Reset() {
    if (!m_isEnabled || !m_damageZoneList) return;
    const bool maxDamage = ArgManager::IsSet(ARG_MAXDAMAGE);
    for (int i = 0; i < kDamageZoneNum; ++i) {
        VehicleDamageZone& zone = m_damageZoneList[i];
        zone.m_hit = false;
        zone.m_damage = maxDamage ? zone.m_maxDamage : 0.0f;
    }
}

// m_lastZoneHit and the damage itself are kept. The age test is strict: a zone hit at tick 0 is
// still marked at tick 200 and cleared at 201.
void VehicleDamage::ClearHits() {
    if (!m_isEnabled || !m_damageZoneList) return;
    m_zoneHitNow = -1;
    m_sideHitNow = 0;
    const int32_t now = SimClock::Get().GetTicks();
    for (int i = 0; i < kDamageZoneNum; ++i)
        if (now - m_damageZoneList[i].m_hitTick > kHitTicks) m_damageZoneList[i].m_hit = false;
}

// The boxes overlap, so one point can hit several zones, and the highest index among them decides
// the zone and side reported. A point that hits zones 0, 1, 2 and 4 reports zone 4 and side 1,
// although 0 and 1 are front zones. A point outside every box leaves the earlier report standing.
void VehicleDamage::ApplyImpact(const float* point, float magnitude) {
    if (gImpactHook) gImpactHook(this, point, magnitude);
    if (!m_isEnabled || !m_damageZoneList || !point) return;
    // The zones' boxes face the other way along the car.
    const float p[3] = {point[0], point[1], -point[2]};
    GameRules* rules = gameRules();
    const bool mirrored = rules && rules->IsMirrorMode();
    const int32_t now = SimClock::Get().GetTicks();
    for (int i = 0; i < kDamageZoneNum; ++i) {
        VehicleDamageZone& zone = m_damageZoneList[i];
        bool inside = true;
        // The faces belong to the box, so a point exactly on a shared face counts for both zones.
        for (int k = 0; k < 3; ++k) inside = inside && p[k] >= zone.m_boxMin[k] && p[k] <= zone.m_boxMax[k];
        if (!inside) continue;
        zone.m_hit = true;
        zone.m_hitTick = now;
        m_zoneHitNow = m_lastZoneHit = i;
        m_sideHitNow = kZones[i].side;
        // Tested after the hit is recorded, so a side zone on a mirrored track still reports its
        // hit and side.
        if (mirrored && IsSideZone(i)) continue;
        // Held at the end of the animation: with a maximum of 21, four impacts of 0.1 give 5.6,
        // 11.2, 16.8 and then 21.
        zone.m_damage = std::min(zone.m_damage + magnitude * kImpactScale, zone.m_maxDamage);
    }
}

void VehicleDamage::Update(VexlAnim::SQT* pose) {
    if (!m_isEnabled || !m_damageZoneList) return;
    for (int i = 0; i < kDamageZoneNum; ++i) {
        const VehicleDamageZone& zone = m_damageZoneList[i];
        // An undamaged zone writes nothing, so its bones keep what the pose held before the call.
        if (!zone.m_animated || zone.m_damage <= 0.0f) continue;
        SetChannelTime(zone.m_channels[0], zone.m_damage);
        SetChannelTime(zone.m_channels[1], zone.m_damage);
        if (!pose) continue;
        EvaluateChannel(zone.m_channels[0], pose);
        EvaluateChannel(zone.m_channels[1], pose);
    }
}

// While disabled this answers 0 without asserting. The assert covers only indices that are too
// high; a negative one is caught by Zone and also gives 0.
float VehicleDamage::GetZoneDamage(int zone) const {
    if (!m_isEnabled) return 0.0f;
    SSASSERT_EXPR(zone < kDamageZoneNum, "zoneId<= kDamageZoneNum", "error.. zone id out of range");
    const VehicleDamageZone* z = Zone(zone);
    return z ? z->m_damage : 0.0f;
}

float VehicleDamage::GetZoneMaxDamage(int zone) const {
    if (!m_isEnabled) return 0.0f;
    SSASSERT_EXPR(zone < kDamageZoneNum, "zoneId<= kDamageZoneNum", "error.. zone id out of range");
    const VehicleDamageZone* z = Zone(zone);
    return z ? z->m_maxDamage : 0.0f;
}

// Stricter than the other queries: asking while disabled asserts as well.
bool VehicleDamage::IsZoneDamaged(int zone) const {
    SSASSERT_EXPR(m_isEnabled, "isEnabled()", "error.. Vehicle Damage Not Yet Enabled!");
    SSASSERT_EXPR(zone < kDamageZoneNum, "zoneId <= kDamageZoneNum", "error..zoneId out of range");
    // Leaves before the null check below, which would otherwise raise a second assert for the same
    // bad index.
    if (zone >= kDamageZoneNum) return false;
    SSASSERT(m_damageZoneList, "error..damage zone list NULL");
    const VehicleDamageZone* damageZone = Zone(zone);
    SSASSERT(damageZone, "error..damage zone NULL");
    return damageZone && damageZone->m_damage > 0.0f;
}

bool VehicleDamage::IsZoneHit(int zone) const {
    const VehicleDamageZone* z = m_isEnabled ? Zone(zone) : nullptr;
    return z && z->m_hit;
}

// The box is given in the zones' own frame, with z reversed against the car's; GetZoneCorners
// turns it back.
bool VehicleDamage::GetZoneBox(int zone, float* boxMin, float* boxMax) const {
    const VehicleDamageZone* z = m_isEnabled ? Zone(zone) : nullptr;
    if (!z || !boxMin || !boxMax) return false;
    for (int k = 0; k < 3; ++k) {
        boxMin[k] = z->m_boxMin[k];
        boxMax[k] = z->m_boxMax[k];
    }
    return true;
}

// Half of a maximum of 21 gives 10.5, a time between frames 10 and 11. An unknown zone other than
// -1 changes nothing.
void VehicleDamage::SetDamagePercent(int zone, float percentage) {
    if (!m_isEnabled || !m_damageZoneList) return;
    SSASSERT(percentage <= 100.0f, "error... percentage must be in range of 0%%-100%%");
    if (zone == -1) {
        for (int i = 0; i < kDamageZoneNum; ++i)
            m_damageZoneList[i].m_damage = m_damageZoneList[i].m_maxDamage * percentage / 100.0f;
    } else if (VehicleDamageZone* z = Zone(zone)) {
        z->m_damage = z->m_maxDamage * percentage / 100.0f;
    }
}

// orientation and position are read without a check, so the caller must pass both; DebugDraw tests
// them first.
bool VehicleDamage::GetZoneCorners(int zone, const float* orientation, const float* position,
                                   float corners[8][3]) const {
    if (!m_damageZoneList || zone < 0 || zone >= kDamageZoneNum) return false;
    const VehicleDamageZone& z = m_damageZoneList[zone];
    for (int c = 0; c < 8; ++c) {
        // The zone's frame has z the other way round (see ApplyImpact).
        const float local[3] = {(c & 1) ? z.m_boxMax[0] : z.m_boxMin[0], (c & 2) ? z.m_boxMax[1] : z.m_boxMin[1],
                                -((c & 4) ? z.m_boxMax[2] : z.m_boxMin[2])};
        // A row vector times the row-major orientation: the rows weighted by x, y and z.
        for (int r = 0; r < 3; ++r)
            corners[c][r] = position[r] + local[0] * orientation[r] + local[1] * orientation[3 + r] +
                            local[2] * orientation[6 + r];
    }
    return true;
}

void VehicleDamage::DebugDraw(const float* orientation, const float* position) const {
    if (!m_isEnabled || !m_damageZoneList || !orientation || !position || !ArgManager::IsSet(ARG_DAMAGE)) return;
    // Twelve pairs of corner numbers, each differing in one bit and so along one axis: four edges
    // around the minimum z face, four around the maximum z face, four joining them.
    static const int kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    for (int i = 0; i < kDamageZoneNum; ++i) {
        const VehicleDamageZone& zone = m_damageZoneList[i];
        // A hit takes precedence over the other two colours, which tell animated zones from those
        // without an animation.
        const uint32_t colour = zone.m_hit ? 0xFF00FF00u : zone.m_animated ? 0xFF0000FFu : 0xFFFFFF00u;
        float corners[8][3];
        GetZoneCorners(i, orientation, position, corners);
        RenderObjectVertex v[8];
        for (int c = 0; c < 8; ++c)
            v[c] = RenderObjectVertex{corners[c][0], corners[c][1], corners[c][2], colour, 0, 0};
        RenderObject_DrawLineList(12, v, kEdges);
    }
}
