// What a car shows, sounds and makes felt: impact sparks, lamp and camera jolt; wheel sparks,
// dust and skid marks; tyre and scrape sound events; smoke from a damaged engine; the steering
// wheel's force; and the drawn body's pitch, roll and wheel spin.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/skids/skidsystem.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/track/surface.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

namespace {

// Angular velocities, steering angles and slip angles are kept in turns; multiplying by this gives
// the radians that the trigonometry and the wheel speeds need.
constexpr float kTwoPi = 6.2831853f;
constexpr float kMphPerMps = 2.23699f;
// A stored strength is fixed point: 0.5 becomes 327680 and the largest strength, 10, becomes
// 6553600, which fits an int32_t with room to spare.
constexpr float kSoundEventScale = 10.0f * 65536.0f;
enum { kMaxSoundEvents = 8 };
enum { kSoundFront = 3, kSoundRear = 4, kSoundRoll = 6, kSoundScrape = 7 };
enum { kSubRim = 0, kSubScrape = 15, kSubSlide = 18 };
// Added to the material number of a rolling event so that it differs from a sliding event on the
// same ground: material 25 is posted as 281.
enum { kRollBit = 256 };
// Indexes into m_anim.animTicks. Pitch, roll and spin each remember when they last ran, so running
// one does not use up the ticks of another.
enum { kAnimPitch = 0, kAnimRoll = 1, kAnimSpin = 2 };
// The exhaust points of a model, and where smoke comes from without them.
enum { kSmokePoint1 = 19, kSmokePoint2 = 20 };
// Offsets in the drawn body's frame, where z runs against the simulation's: for an unturned car
// 3.0 here ends up at -3.0 from the body in simulation coordinates.
const float kSmokeOffsets[2][3] = {{0.9f, -0.5f, 3.0f}, {-0.8f, -0.5f, 3.0f}};


int WheelMaterial(const CCarWheel& w) { return Surface_GetInfo(w.m_driveSurfaceType)->material; }

// Without level-of-detail settings the threshold is 1.0, which means off: slip never exceeds 1,
// and callers test for a threshold below 1 before they divide by one minus it.
float SkidThreshold() { return gLOD ? gLOD->GetSkidsMinForce() : 1.0f; }
float SpinThreshold() { return gLOD ? gLOD->GetCarParticleBurnoutForce() : 1.0f; }

// Returns the result as well as asserting it, so a caller can leave before it indexes an array if
// the program runs on after the assertion.
bool ValidTire(int tire, const char* text) {
    const bool ok = tire >= 0 && tire < 4;
    SSASSERT_EXPR(ok, text, "%s", text);
    return ok;
}

// The wheel's attachment point in the world (simulation frame).
void AttachmentPoint(const Newton* body, const CCarWheel& w, float* out) {
    // The hardpoint is relative to the body, so it is turned by the body's orientation first and
    // moved to the body's position afterwards.
    PSimCar_RotateVector(w.m_hardpoint, body->orientMat, out);
    for (int k = 0; k < 3; ++k) out[k] += body->position[k];
}

}  // namespace

// A number outside the list, negative ones included, makes no sparks. Materials 29 and 30 are also
// in the rolling noise list below.
bool Material_MakesSparks(int material) {
    switch (material) {
    case 0: case 5: case 7: case 8: case 9: case 10: case 11: case 13: case 14: case 15:
    case 19: case 20: case 21: case 22: case 29: case 30:
        return true;
    default:
        return false;
    }
}

bool Material_MakesRollNoise(int material) {
    return material == 4 || material == 23 || material == 25 || material == 29 || material == 30;
}

// Force feedback must come last: it reads the impulses that the impact step records and then
// clears them. Run earlier, it would send a hit one update late.
void Car_tObj::UpdateEffects() {
    UpdateImpactEffects();
    UpdateWheelEffects();
    UpdateDamageSmoke();
    UpdateForceFeedback();
}

// ---- impacts -----------------------------------------------------------------------------------

void Car_tObj::UpdateImpactEffects() {
    if (!m_body) return;
    const NewtonContact& c = m_body->contact;
    // No momentum means there was no hit to show, and the mass check keeps the next division from
    // dividing by zero.
    if (c.normalMomentum == 0.0f || c.mass == 0.0f) return;
    // The speed change of the hit, which picks the strength of every reaction below: a momentum of
    // 15000 on a mass of 1000 gives 15.
    const float dv = c.normalMomentum / c.mass;
    const RumbleValues& r = gRumbleValues;
    const int32_t raceTick = SimClock::Get().GetRaceTicks();
    // Stays null for the bare world and for a body without an owner; the branches below use that
    // to tell a car from a loose object.
    Car_tObj* ownerCar = c.other ? static_cast<Car_tObj*>(Newton_GetOwner(c.other)) : nullptr;
    Car_tObj* humanCar = c.other && Newton_IsHumanPlayerCar(c.other) ? ownerCar : nullptr;
    const bool human = IsHuman();
    auto flashLamp = [&] {
        if (human) Cabinet_SetLamp(0, kLampFlash);
    };

    // A value of 1 is contact with the track, described by c.surface; 2 is contact with another
    // body, described by c.other.
    if (c.touching == 1) {
        const int material = Surface_GetInfo(c.surface)->material;
        // Scraping needs a sparking material, friction state 2 and real movement along the ground,
        // so a car at rest against a wall throws nothing.
        if (Material_MakesSparks(material) && c.frictionState == 2 && m_body->horizSpeed > 1.0f) {
            // The length of the contact force, scaled by mass when emitted: forces of 300 and 400
            // give 500, and with a mass of 1000 the intensity is 2.5.
            const float scrape = std::sqrt(c.force[0] * c.force[0] + c.force[1] * c.force[1] + c.force[2] * c.force[2]);
            CarParticle::EmitSparks(this, c.point, 5.0f * scrape / c.mass);
            PostSoundEvent(kSoundScrape, kSubScrape, material, std::fabs(m_linearVelCh[2] * kMphPerMps) / 120.0f, 0);
            if (humanCar) humanCar->RecordImpulse(r.carRampCollision, r.carRampCollision);
            RecordImpulse(r.carRampCollision, r.carRampCollision);
        }
        // These bands run after the scrape. RecordImpulse keeps the larger maximum of the two, but
        // m_bumpStrength ends with the value recorded here. Exactly 10 falls in the middle band
        // and exactly 20 in the hard one.
        if (dv < 10.0f) {
            RecordImpulse(r.carHitsCarLight, r.carHitsCarLight);
        } else if (dv < 20.0f) {
            flashLamp();
            m_stats.SetLastCollisionTick(raceTick);
            RecordImpulse(r.carRampCollision, r.carRampCollision);
        } else {
            RecordImpulse(r.carHitsCarHard, r.carHitsCarHard);
        }
    } else if (c.touching == 2) {
        // Both cars feel the hit, each through its own RecordImpulse. Here exactly 20 still counts
        // as light, unlike a hit against the track.
        if (ownerCar) {
            if (dv <= 20.0f) {
                ownerCar->RecordImpulse(r.carHitsCarLight, r.carHitsCarLight);
                RecordImpulse(r.carHitsCarLight, r.carHitsCarLight);
            } else {
                flashLamp();
                m_stats.SetLastCollisionTick(raceTick);
                // Sparks grow with the speed change: 25 gives 0.625.
                CarParticle::EmitSparks(this, c.point, dv / 40.0f);
                ownerCar->RecordImpulse(r.carHitsCarHard, r.carHitsCarHard);
                RecordImpulse(r.carHitsCarHard, r.carHitsCarHard);
            }
        } else if (dv < 20.0f && c.other && Material_MakesSparks(c.other->material)) {
            CarParticle::EmitSparks(this, c.point, dv / 40.0f);
            m_stats.SetLastCollisionTick(raceTick);
        }
    }

    // A hard hit shakes the player's view, unless it was some loose object.
    const bool ownerlessObject = c.other && !ownerCar;
    if (dv > 10.0f && !ownerlessObject && human) {
        // Half strength at 15 against the track, full strength at 15 against a car, because a hit
        // with another body counts double. Larger values are clamped to 1 when the camera is
        // shaken.
        float s = dv / 30.0f;
        if (c.other) s *= 2.0f;
        flashLamp();
        m_stats.SetLastCollisionTick(raceTick);
        // The index is checked before it is used on gCameraDirectors, and a player without a
        // director gets no shake.
        if (m_humanIndex == 0 || m_humanIndex == 1)
            if (SSCameraDirector* director = gCameraDirectors[m_humanIndex])
                director->ShakeCamera(Vec3(c.normal), Math_Clamp(s, 0.0f, 1.0f));
    }
}

// Takes the ground under wheel 3 to stand for the ground under the whole body. The sparks depend
// on material and strength, but the sound is played for any strength as long as there is a body.
void Car_tObj::BottomOut(float strength) {
    if (!m_body) return;
    if (Material_MakesSparks(WheelMaterial(m_wheels[3])) && strength > 0.44703f) {
        // The body's centre lowered by half its height, so the sparks leave from the underside;
        // they are full from a strength of 5 upward.
        const float under[3] = {m_body->position[0], m_body->position[1] - m_body->halfDim[1], m_body->position[2]};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        CarParticle::EmitSparks(this, under, std::min(strength / 5.0f, 1.0f), up);
    }
    AudioClc_CollisionSound(m_body->position, 18, 19, strength, 0.0f);
}

// ---- sound events and collision feedback ------------------------------------------------------

void Car_tObj::PostSoundEvent(int kind, int subKind, int value, float strength, int extra) {
    // A full list drops the new event instead of overwriting an old one, and a negative count is
    // refused too, as it would index before the array.
    if (m_numSoundEvents < 0 || m_numSoundEvents >= kMaxSoundEvents) return;
    // Also catches a strength that is not a number.
    const float s = strength > 0.0f ? std::min(strength, 10.0f) : 0.0f;
    int32_t* e = m_soundEvents[m_numSoundEvents++];
    e[0] = kind;
    e[1] = subKind;
    e[2] = value;
    // The cap at 10 above also keeps this conversion within range of the 32-bit field.
    e[3] = int32_t(std::lround(double(s) * kSoundEventScale));
    e[4] = extra;
}

// The maxima hold the strongest impulse since the last force feedback update, while m_bumpStrength
// holds just the latest: recording 500 and then 200 leaves a maximum of 500 and a bump of 200.
void Car_tObj::RecordImpulse(int32_t a, int32_t b) {
    m_bumpStrength = float(a);
    m_bumpWord = 0;
    if (m_impulseMax[0] < a) m_impulseMax[0] = a;
    if (m_impulseMax[1] < b) m_impulseMax[1] = b;
}

// ---- wheels ------------------------------------------------------------------------------------

void Car_tObj::UpdateWheelEffects() {
    // The speed the vehicle simulation keeps each step.
    const float S = std::fabs(m_signedSpeed);
    const float up = m_body ? m_body->localGroundNormal[1] : 1.0f;
    const float t = SkidThreshold(), u = SpinThreshold();
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = m_wheels[i];
        m_anim.effect[i] = 0;
        // In the air, or on ground tilted beyond about 26 degrees (an upward normal below 0.9),
        // the wheel makes nothing. The slip is cleared too, because PostAxleSounds reads it after
        // the loop.
        if (!w.m_onGround || up < 0.9f || !m_body) {
            EndSkid(i);
            m_anim.slip[i] = 0.0f;
            continue;
        }
        const SurfaceInfo* surface = Surface_GetInfo(w.m_driveSurfaceType);
        float contact[3];
        GetWheelContact(i, nullptr, contact, nullptr);
        // Damage flags 0 to 3 belong to the tyres, in wheel order.
        if (m_damage.IsSet(i)) {
            // A blown tyre runs on its rim: sparks, never a skid mark.
            EndSkid(i);
            const float slip = GetWheelSlip(i);
            m_anim.slip[i] = 0.0f;
            // A slow rim that does not slip stays quiet. Otherwise the larger of slip and speed
            // decides: rolling at 5 without slip gives about 0.37.
            if (Material_MakesSparks(surface->material) && !(S < 4.4703f && slip == 0.0f)) {
                const float strength = std::max(slip, std::min(S / 13.4109f, 1.0f));
                CarParticle::EmitSparks(this, contact, strength);
                // Stored in place of the slip; on material that does not spark it stays 0 from
                // above.
                m_anim.slip[i] = strength;
            }
            continue;
        }
        const float slip = GetWheelSlip(i);
        m_anim.slip[i] = slip;
        // The threshold itself must be below 1 for skids to be on at all; a wheel at or under it
        // closes its mark.
        if (t < 1.0f && slip > t) {
            if (!IsNetRacer()) UpdateSkid(i);
        } else {
            EndSkid(i);
        }
        // Rescales the part above the threshold to 0..1: with a threshold of 0.4, a slip of 0.7
        // gives 0.5.
        if (u < 1.0f && slip > u && surface->spinEffect != 0)
            CarParticle::EmitWheel(this, i, contact, surface->spinEffect, std::min((slip - u) / (1.0f - u), 1.0f));
        if (surface->rollingEffect != 0 && S > surface->rollingStartSpeed) {
            // Grows from the start speed over the span: starting at 10 with a span of 20, a speed
            // of 15 gives 0.25. A span of zero gives full strength at once instead of a division
            // by zero.
            const float span = surface->rollingSpeedSpan;
            const float strength = span > 0.0f ? (S - surface->rollingStartSpeed) / span : 1.0f;
            CarParticle::EmitWheel(this, i, contact, surface->rollingEffect, strength);
        }
    }
    // Posted after the loop because each axle compares the fresh slips of both its wheels.
    PostAxleSounds(true);
    PostAxleSounds(false);
}

void Car_tObj::PostAxleSounds(bool front) {
    // Wheels 0 and 3 are on one side of the car, 1 and 2 on the other. The first wheel of each
    // pair wins when the slips are equal.
    const int a = front ? 0 : 3, b = front ? 1 : 2;
    const int kind = front ? kSoundFront : kSoundRear;
    const float forwardMph = m_linearVelCh[2] * kMphPerMps;
    // Rolling noise is posted from the rear pass alone, so a car has at most one such event per
    // update; wheel 2 is asked when wheel 3's ground makes none.
    if (!front) {
        int rolling = WheelMaterial(m_wheels[3]);
        if (!Material_MakesRollNoise(rolling)) rolling = WheelMaterial(m_wheels[2]);
        if (Material_MakesRollNoise(rolling))
            PostSoundEvent(kSoundRoll, kSubSlide, rolling + kRollBit, std::fabs(forwardMph) / 120.0f, 0);
    }
    const float sa = m_anim.slip[a], sb = m_anim.slip[b];
    const int material = WheelMaterial(m_wheels[sb > sa ? b : a]);
    // Remembers whether the axle slid. A blown tyre on the axle leaves the flag as it was, because
    // only the intact branch writes it.
    uint8_t& sliding = m_anim.axleSliding[front ? 0 : 1];
    const bool blownA = m_damage.IsSet(a), blownB = m_damage.IsSet(b);
    if (!blownA && !blownB) {
        if (sa != 0.0f || sb != 0.0f) {
            PostSoundEvent(kind, kSubSlide, material, std::max(sa, sb), 0);
            sliding = 1;
        } else {
            sliding = 0;
        }
        return;
    }
    // The front axle has priority: a blown rear tyre is heard only while both front tyres hold, so
    // one rim sound is posted per update.
    const bool frontIntact = !m_damage.IsSet(0) && !m_damage.IsSet(1);
    if (front || frontIntact)
        PostSoundEvent(kind, kSubRim, WheelMaterial(m_wheels[blownA ? a : b]), std::min(forwardMph / 30.0f, 1.0f), 0);
}

// Compares the speed of the tread with the speed of the ground beneath it, sideways and
// lengthways, then weighs the result by the wheel's share of the load. The answer lies in 0..1,
// and is 0 for a wheel off the ground.
float Car_tObj::GetWheelSlip(int tire) const {
    if (!ValidTire(tire, "tire>=0 && tire < 4")) return 0.0f;
    const CCarWheel& w = m_wheels[tire];
    if (!w.m_onGround) return 0.0f;
    const CarDerivedParams& d = m_params.derived;
    const CCarBasicSpecs& basic = GetSpecs().getBasic();
    const float yaw = m_angularVelCh[1] * kTwoPi;
    const float surfaceSpeed = w.m_spin * w.m_radius;
    const float f = m_linearVelCh[2], l = m_linearVelCh[0];
    float lateral, longitudinal;
    if (tire >= 2) {
        const float halfTrack = basic.rearTrackWidth / 2.0f;
        // Yaw swings the rear axle sideways against the front one, hence the minus here and the
        // plus for g below. It also makes one side of the car run faster than the other, hence the
        // half track terms.
        lateral = l - yaw * d.rearAxleDistance;
        longitudinal = surfaceSpeed - (tire == 2 ? f - yaw * halfTrack : f + yaw * halfTrack);
    } else {
        const float halfTrack = basic.frontTrackWidth / 2.0f;
        const float a = w.m_steerAngle * kTwoPi;
        const float g = yaw * d.frontAxleDistance + l;
        const float h = tire == 0 ? f + yaw * halfTrack : f - yaw * halfTrack;
        // Turns the ground velocity at the wheel into the wheel's own direction by its steering
        // angle, so a wheel steered along its path has no sideways slip.
        lateral = std::cos(a) * g - std::sin(a) * h;
        longitudinal = surfaceSpeed - std::cos(a) * h - std::sin(a) * g;
    }
    const float v = std::sqrt(lateral * lateral + longitudinal * longitudinal);
    // Sliding at 1 or less counts as full grip. Written this way round, the test also rejects a
    // value that is not a number.
    if (!(v > 1.0f)) return 0.0f;
    // The divisor is 20 until the car is faster than 40, and then half its speed: sliding at 10 in
    // a car doing 30 gives 0.5, which is squared below to 0.25.
    const float r = Math_Clamp(v / std::max(20.0f, std::sqrt(f * f + l * l) / 2.0f), 0.0f, 1.0f);
    float average = 0.0f;
    for (const CCarWheel& each : m_wheels) average += each.GetLoad();
    average /= 4.0f;
    // No load on any wheel would otherwise divide by zero.
    if (average == 0.0f) return 0.0f;
    // The stronger of wheelspin and sliding counts. A wheel with average load and a slip ratio of
    // 0.25 gives at least 0.5; with twice the load it gives twice that, capped at 1.
    const float slip = w.GetLoad() * std::max(std::fabs(2.0f * w.m_slipRatio), r * r) / average;
    return slip > 0.0f ? std::min(slip, 1.0f) : 0.0f;
}

// Each output may be null and is then skipped; the others take three floats. The tyre index is
// wrapped by the mask, not asserted. Without a body the position and velocity are zero.
void Car_tObj::GetWheelContact(int tire, float* direction, float* position, float* vector) const {
    const CCarWheel& w = m_wheels[tire & 3];
    if (direction) std::memcpy(direction, w.m_worldPos.normal, 3 * sizeof(float));
    if (vector) {
        for (int k = 0; k < 3; ++k) vector[k] = m_body ? m_body->linearVel[k] : 0.0f;
    }
    if (!position) return;
    if (!m_body) {
        std::memset(position, 0, 3 * sizeof(float));
        return;
    }
    AttachmentPoint(m_body, w, position);
    // Works on a copy, so finding the ground under the point does not disturb the wheel's own road
    // position.
    SimPos ground = w.m_worldPos;
    BWorldSim_PutOnGround(&ground, position);
}

// ---- skid marks --------------------------------------------------------------------------------

void Car_tObj::UpdateSkid(int tire) {
    if (!ValidTire(tire, "tire >= 0 && tire < 4")) return;
    if (!gLOD || !gLOD->GetSkidsDoGenerate()) {
        EndSkid(tire);
        return;
    }
    const CCarWheel& w = m_wheels[tire];
    const int kind = Surface_GetInfo(w.m_driveSurfaceType)->skidKind;
    const float t = SkidThreshold();
    const float slip = m_anim.slip[tire];
    // Kind 0 leaves no mark. Kind 3 leaves one at any slip, so its intensity may come out negative
    // on the next line; LaySkid ignores the intensity for that kind.
    if (w.m_worldPos.eQuad && kind != 0 && t < 1.0f && w.m_onGround && (kind == 3 || slip >= t)) {
        LaySkid(tire, kind, (slip - t) / (1.0f - t));
        return;
    }
    // Left open, the mark would join its next point across the gap.
    EndSkid(tire);
}

void Car_tObj::LaySkid(int tire, int kind, float intensity) {
    if (!ValidTire(tire, "tire>=0 && tire <4") || !m_body) return;
    CCarWheel& w = m_wheels[tire];
    float point[3];
    AttachmentPoint(m_body, w, point);
    SimPos ground = w.m_worldPos;
    // Without ground under the point there is nothing to draw on, and the mark is closed so that
    // it does not stretch over the gap.
    if (!BWorldSim_PutOnGround(&ground, point)) {
        EndSkid(tire);
        return;
    }
    const float widthFactor = kind == 2 ? 2.25f : kind == 4 ? 1.5f : 1.0f;
    const float pressure = Math_Clamp(kind == 2 || kind == 3 ? 1.0f : intensity, 0.0f, 1.0f);
    // The system is checked before its accessor is used, because the accessor asserts when the
    // system was not built.
    SkidSystem* skids = SystemBuilt(kSlotSkidSystem) ? skidSystem() : nullptr;
    // The first point opens a mark and later points extend it, until EndSkid lets go of it.
    if (skids && !w.m_skidTrail) w.m_skidTrail = skids->NewSkidMark();
    if (skids && w.m_skidTrail) {
        const float drawn[3] = {point[0], point[1], -point[2]};
        uint32_t velocity[3];
        // Copies the bits of the floats, since AddPoint takes the velocity as 32-bit words; a cast
        // would round the numbers instead.
        std::memcpy(velocity, m_body->linearVel, sizeof(velocity));
        skids->AddPoint(static_cast<SkidMark*>(w.m_skidTrail), drawn, velocity[0], velocity[1], velocity[2],
                        GetSkidWidth(tire) * widthFactor, uint32_t(kind), pressure);
    }
    std::memcpy(m_anim.lastSkidPoint[tire], point, sizeof(point));
    // Set even when no skid system exists. A kind other than 0 tells EndSkid that there is
    // something to end.
    m_anim.skidKind[tire] = kind;
}

// May be called on every update: with no mark and no kind stored it returns at once. The car drops
// its pointer without deleting the mark, which may already be closed.
void Car_tObj::EndSkid(int tire) {
    if (!ValidTire(tire, "tire>=0 && tire <4")) return;
    CCarWheel& w = m_wheels[tire];
    if (m_anim.skidKind[tire] == 0 && !w.m_skidTrail) return;
    if (SkidMark* mark = static_cast<SkidMark*>(w.m_skidTrail)) {
        if (!mark->IsClosed()) mark->Close();
    }
    w.m_skidTrail = nullptr;
    m_anim.skidKind[tire] = 0;
    m_anim.effect[tire] = 0;
}

// The section width is in millimetres and the result in metres: 215 gives 0.215. A sideways tyre
// leaves a wider track, up to 1.303 times at a slip angle of a quarter turn.
float Car_tObj::GetSkidWidth(int tire) const {
    if (!ValidTire(tire, "tire>=0 && tire < 4")) return 0.0f;
    const CCarTireSpecs& tyre = tire < 2 ? GetSpecs().getTireSpecsFront() : GetSpecs().getTireSpecsRear();
    const float flare = 1.0f + 0.303f * std::fabs(std::sin(kTwoPi * m_wheels[tire].GetSlipAngle()));
    return flare * float(tyre.getSectionWidth()) / 1000.0f;
}

// ---- damage smoke and force feedback -----------------------------------------------------------

void Car_tObj::UpdateDamageSmoke() {
    const float level = m_damage.GetLevel();
    if (!(level > 0.25f) || !m_body) return;
    // Smoke starts from nothing just above a level of 0.25 and is full at 1; a level of 0.625
    // gives 0.5.
    const float intensity = (level - 0.25f) / 0.75f;
    float m[9], origin[3];
    Newton::GetRenderOrientation(m_body, m);
    Newton::GetWorldPosition(m_body, origin);
    const int points[2] = {kSmokePoint1, kSmokePoint2};
    for (int n = 0; n < 2; ++n) {
        float offset[3], orientation[9];
        // Falls back on the fixed offsets when there is no vehicle or its model lacks the point.
        if (!m_vehicle || !m_vehicle->GetDamagePoint(points[n], offset, orientation))
            std::memcpy(offset, kSmokeOffsets[n], sizeof(offset));
        float drawn[3];
        for (int k = 0; k < 3; ++k) drawn[k] = origin[k] + offset[0] * m[k] + offset[1] * m[3 + k] + offset[2] * m[6 + k];
        // The emitters take simulation coordinates.
        const float point[3] = {drawn[0], drawn[1], -drawn[2]};
        CarParticle::EmitExhaust(this, point, intensity);
    }
}

void Car_tObj::UpdateForceFeedback() {
    // A car outside a race may have no game rules: then it sends nothing.
    const GameRules* rules = SystemBuilt(kSlotGameRules) ? gameRules() : nullptr;
    // Only the first player's car sends, with vibration switched on and no replay running. The
    // null test must stay ahead of the two calls on the rules.
    const bool send = m_humanIndex >= 0 && m_humanIndexCopies[0] == 0 && rules && rules->GetData(kOptionsP1Vib) &&
                      !rules->IsReplay();
    if (send) {
        int steered = 0, surface = 1;
        float load = 0.0f;
        for (const CCarWheel& w : m_wheels) {
            if (!w.m_steered) continue;
            ++steered;
            // Absolute values, so that opposite forces on the two sides add up instead of
            // cancelling: -1000 and 2000 average to 1500.
            load += std::fabs(w.getTireForceX());
            if (w.m_driveSurfaceType != 1) surface = w.m_driveSurfaceType;
        }
        if (steered) load /= float(steered);
        const float impulses = (float(m_impulseMax[0]) + float(m_impulseMax[1])) * 0.5f * gFFSlipAdjust;
        // Impulses weaken the steering force: an average of 16384 leaves 0.75. The inner clamp
        // keeps a tiny factor for huge impulses, so the force never drops fully to zero here.
        const float impulseFactor = Math_Clamp(Math_Clamp(65536.0f - impulses, 0.001f, 65536.0f) / 65536.0f, 0.0f, 1.0f);
        float loadFactor = load / (2500.0f * gFFTireForceAdjust);
        // Full force is reached at a load of 2500 times the adjustment. A result that is not a
        // number becomes 0.
        loadFactor = loadFactor > 0.0f ? std::min(loadFactor, 1.0f) : 0.0f;
        PCDevice_ForceFeedback(m_humanIndex, loadFactor * impulseFactor, surface,
                               std::fabs(m_linearVelCh[2]) * kMphPerMps, m_bumpStrength, float(m_bumpWord));
    }
    // Cleared whether or not anything was sent; otherwise old hits would pile up and be felt when
    // sending resumes.
    m_bumpStrength = 0.0f;
    m_bumpWord = 0;
    m_impulseMax[0] = m_impulseMax[1] = 0;
}

// ---- presentation ------------------------------------------------------------------------------

namespace {

// Simulation ticks since the animation last ran, which now runs; 0 when none passed.
int AnimationTicks(int32_t* last) {
    const int32_t now = SimClock::Get().GetTicks();
    // Negative after the clock was reset. The stored tick is updated even then, so the next call
    // counts from the new time.
    const int32_t ticks = now - *last;
    *last = now;
    return ticks > 0 ? ticks : 0;
}

// One step of a body angle that swings between 0 and the limit; a bound bounces the rate back.
void SwingBody(SmoothFloat4& angle, SmoothFloat4& rate, float accel, float dt, float limit) {
    // The rate changes first and the angle then moves by the new rate.
    rate.AddDelta(accel * dt);
    angle.AddDelta(rate.GetValue() * dt);
    const float p = angle.GetValue();
    if (p > limit) {
        // Turns the motion round and keeps half its speed at the limit, a fifth at zero, so the
        // swing dies down.
        rate.Reset(-0.5f * rate.GetValue());
        angle.Reset(limit);
    } else if (p < 0.0f) {
        rate.Reset(-0.2f * rate.GetValue());
        angle.Reset(0.0f);
    }
}

}  // namespace

void Car_tObj::AnimateBodyPitch(float limit) {
    const int ticks = AnimationTicks(&m_anim.animTicks[kAnimPitch]);
    if (ticks == 0) return;
    // A limit of zero means the body does not pitch: it is set level at once.
    if (limit <= 0.0f) {
        m_anim.pitch.Reset(0.0f);
        return;
    }
    const float g = m_body ? m_body->localGroundNormal[1] : 1.0f;
    // Zero while the ground normal points up; only a downward normal lifts it, to 0.25 at -1.
    const float target = -std::min(0.25f * g, 0.0f);
    const float A = m_linearAccCh[2], B = m_linearVelCh[1], W = m_angularVelCh[0];
    // A spring toward the target with damping, pushed by forward acceleration, vertical speed and
    // rotation. The small thresholds below ignore noise that would keep a resting body trembling.
    float a = (target - m_anim.pitch.GetValue()) * 2.4f - m_anim.pitchRate.GetValue() * 0.2f;
    if (std::fabs(A) >= 0.1f) a -= A / 100.0f;
    if (std::fabs(B) >= 0.35f) a -= 3.0f * B / 100.0f;
    if (std::fabs(W) >= 0.01f) a += 3.0f * W * 12.0f;
    SwingBody(m_anim.pitch, m_anim.pitchRate, a, float(ticks) / 60.0f, limit);
}

void Car_tObj::AnimateBodyRoll(float limit) {
    const int ticks = AnimationTicks(&m_anim.animTicks[kAnimRoll]);
    if (ticks == 0) return;
    if (limit <= 0.0f) {
        m_anim.roll.Reset(0.0f);
        return;
    }
    const float g = m_body ? m_body->localGroundNormal[1] : 1.0f;
    const float target = -std::min(0.25f * g, 0.0f);
    const float A = m_linearAccCh[2], B = m_linearVelCh[1], F = m_linearVelCh[2], W = m_angularVelCh[0];
    // Shaped like the pitch and fed by the same channels, but with more damping and with
    // acceleration and rotation pushing the other way. Forward speed adds a little: 20 gives 0.03.
    float a = (target - m_anim.roll.GetValue()) * 2.4f - m_anim.rollRate.GetValue() * 0.3f;
    if (std::fabs(A) >= 0.1f) a += A / 200.0f;
    if (std::fabs(B) >= 0.35f) a -= B / 200.0f;
    if (std::fabs(W) >= 0.01f) a -= W * 12.0f;
    if (F > 0.0f) a += F * 0.3f / 200.0f;
    SwingBody(m_anim.roll, m_anim.rollRate, a, float(ticks) / 60.0f, limit);
}

float Car_tObj::ClampWheelSpinStep(float step) {
    const float scale = SimClock::Get().GetTimeScale();
    // Half a turn per second at normal time, or 1/120 turn for one tick; double time doubles it. A
    // stopped time scale gives a bound of half a turn.
    const float bound = scale > 0.0f ? 0.5f * scale / 60.0f : 0.5f;
    return Math_Clamp(step, -bound, bound);
}

void Car_tObj::AnimateWheelSpin(float limit) {
    const int ticks = AnimationTicks(&m_anim.animTicks[kAnimSpin]);
    if (ticks == 0) return;
    const float dt = float(ticks) / 60.0f;
    // Both wheels of an axle share one drawn angle, taken from wheel 0 in front and wheel 3
    // behind.
    struct {
        float* angle;
        int wheel;
    } const axles[2] = {{&m_anim.frontWheelSpin, 0}, {&m_anim.rearWheelSpin, 3}};
    for (const auto& axle : axles) {
        const float rate = Math_Clamp(m_wheels[axle.wheel].m_spin / kTwoPi, -limit, limit);
        if (rate == 0.0f) continue;
        // The drawn angle, in turns, falls as the wheel rolls forward.
        float angle = *axle.angle + ClampWheelSpinStep(-rate * dt);
        // Wraps into 0..1. A tiny negative angle can round to exactly 1 here, which the next line
        // turns into 0.
        angle -= std::floor(angle);
        *axle.angle = angle < 1.0f ? angle : 0.0f;
    }
}
