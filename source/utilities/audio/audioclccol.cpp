// Collision sounds: an impact reported by the simulation is heard in each listener view, by the
// materials of the two surfaces. The close cars, the helicopter and its explosions.
#include <cmath>
#include <cstdint>

#include "cmn/tarn/rand.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

namespace {

// Turns impacts, nearby cars, the helicopter and explosions into sound requests for each listener
// view. An impact is handled at once: its two materials choose a patch, distance gives the volume
// and the azimuth decides whether it is heard. Close cars take several steps that share
// gCloseCarViews: candidates are collected, the nearest are matched to lasting records, each
// record is updated, and the candidates are cleared before the next round. The Doppler pitch reads
// gAudioListenerVelocity, so that has to be set for the view before its cars or helicopter are
// updated.
AudioClcCollisionHook gHook = nullptr;

// Five strength rows of two patches each, strongest first; an any-row table picks its row at random.
struct ImpactTable {
    // The second index is a coin toss between two patches, and a pair that holds one number twice
    // makes that row fixed. In kCarCar row 1 gives 35 or 34, while row 0 always gives 36.
    int rows[5][2];
    bool anyRow;
};
const ImpactTable kCarCar = {{{36, 36}, {35, 34}, {34, 33}, {33, 32}, {32, 33}}, false};  // T1..T3
const ImpactTable kT4 = {{{92, 92}, {92, 92}, {91, 91}, {90, 90}, {90, 90}}, false};
const ImpactTable kT5 = {{{34, 114}, {112, 113}, {35, 33}, {33, 34}, {32, 113}}, true};
const ImpactTable kT6 = {{{115, 115}, {114, 116}, {116, 112}, {112, 116}, {113, 112}}, false};

// Without a system manager or game rules this counts as live play, so the shorter hearing range
// applies.
bool IsReplay() {
    SystemManager* manager = systemManager();
    GameRules* rules = manager ? manager->GetGameRules() : nullptr;
    return rules && rules->IsReplay();
}

// The limits are exclusive, so exactly 8.5 is level 1 and not 0. A strength of 7 gives level 1,
// and 2.5 or less gives level 4.
int StrengthLevel(float s) { return s > 8.5f ? 0 : s > 6.5f ? 1 : s > 4.5f ? 2 : s > 2.5f ? 3 : 4; }
int ImpulseLevel(float impulse) {
    return impulse > 1000.0f ? 0 : impulse > 500.0f ? 1 : impulse > 100.0f ? 2 : impulse > 30.0f ? 3 : 4;
}

// With anyRow set the level is ignored and one more random number is drawn, so the two sorts of
// table advance the shared generator by different amounts.
int FromTable(const ImpactTable& t, int level) {
    const int row = t.anyRow ? int(RAND_get() % 5) : level;
    return t.rows[row][RAND_get() % 2];
}

}  // namespace

void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook) { gHook = hook; }

// Materials 15 to 199 are left for the car branch of AudioClc_CollisionSound. Negative values
// count as objects too and end at the default patch 86.
bool AudioClc_IsObjectMaterial(int material) { return material < 15 || material > 199; }

int AudioClc_MaterialPatch(int material) {
    // Gives x or x + 1, so case 3 yields 37 or 38.
    auto either = [](int x) { return x + int(RAND_get() % 2); };
    switch (material) {
        case 0: {
            static const int kPatches[4] = {82, 28, 84, 85};
            return kPatches[RAND_get() % 4];
        }
        case 2: return 59;
        case 3: return either(37);
        case 6: return either(80);
        case 7: return 100;
        case 8: case 9: return either(104);
        case 10: return either(98);
        case 11: return either(96);
        case 12: return 106;
        case 13: return 101;
        default: return 86;
    }
}

// The pair is ordered: a is 15 or 18 in each listed case, and a swapped pair such as 20 and 15
// matches none of them. Listed pairs choose their row by strength, all others use kCarCar by
// impulse. An unlisted pair with an impulse of 600 gets level 1 and so patch 35 or 34.
int AudioClc_CarImpactPatch(float s, int a, int b, float impulse) {
    if (a == 15 && b == 3) return 37 + int(RAND_get() % 2);
    const ImpactTable* table = nullptr;
    if (a == 18 && b == 19) table = &kT4;
    else if (a == 15 && b == 20) table = &kCarCar;
    else if (a == 15 && b == 21) table = &kT5;
    else if (a == 15 && b == 19) table = &kCarCar;
    else if (a == 15 && b == 8) table = &kT6;
    else if (a == 15 && b == 15) table = &kCarCar;
    if (table) return FromTable(*table, StrengthLevel(s));
    return FromTable(kCarCar, ImpulseLevel(impulse));
}

// The answer is -1 most of the time. Up to 8.5 only the rolls 97 to 99 pass, 3 in 100, and give
// 56. Above it the rolls 86 to 99 pass, 14 in 100, and give one of 55 to 58.
int AudioClc_ScrapePatch(float s) {
    if (s <= 8.5f) return RAND_get() % 100 > 96 ? 56 : -1;
    return RAND_get() % 100 > 85 ? 55 + int(RAND_get() % 4) : -1;
}

// A full turn is 65536, so the values strictly between 0x4000 and 0xC000 are the half behind the
// listener. Sounds there are dropped, unless closeBehind is set and the distance is at most 9,
// since 10 squared is already 100. The two fixed split screen azimuths, 0xC000 and 0x3FFF, both
// pass.
bool AudioClc_IsAudible(int azimuth, bool closeBehind, int d2) {
    if (azimuth <= 0x4000 || azimuth >= 0xC000) return true;
    return closeBehind && d2 <= 99;
}

void AudioClc_CollisionSound(const float* position, int32_t a, int32_t b, float strength, float mass) {
    // The hook runs before the checks, so it also receives impacts while audio is off, with a null
    // position or below the audible strength.
    if (gHook) gHook(position, a, b, strength, mass);
    if (!gAudioActive || !position) return;
    const int current = AudioClc_GetCurrentView();
    if (AudioClc_IsSpecialCamera(current)) {
        SSCameraDirector* director = gCameraDirectors[current & 1];
        // An empty camera stack gives -1, so the active camera is asked for only when there is
        // one.
        const int camera = director && director->GetStackCount() > 0 ? director->GetActiveCameraID() : -1;
        if (camera == 10 || camera == 6) return;
    }
    // These are the squares of 100 and 75, the hearing range in replays and in live play.
    const int k = IsReplay() ? 10000 : 5625;
    uint8_t full = 0;
    for (int view = 0; view < AudioClc_GetListenerCount(); ++view) {
        const AudioListener listener = AudioClc_ViewListener(view);
        if (strength < 1.0f) return;
        // The cap sits above the highest strength limit of 8.5, so it never changes the chosen
        // row.
        const float s = strength < 10.0f ? strength : 10.0f;
        const int d = AudioClc_Distance(listener.position, position);
        const int d2 = d * d;
        const int azimuth = AudioClc_SplitScreenAzimuth(AudioClc_Azimuth(listener, position), view);
        const int table = view << 8;
        // The fade is scaled to the full range but cut off at 30 units. In live play a distance of
        // 20 gives (5625 - 400) * 127 / 5625 = 117, a distance of 29 still gives 108, and 30 gives
        // 0.
        int volume = d2 < 900 ? (k - d2) * 127 / k : 0;
        if (AudioClc_IsObjectMaterial(a) || AudioClc_IsObjectMaterial(b)) {
            // When both are object materials, a decides the sound and b is not looked at.
            const int m = AudioClc_IsObjectMaterial(a) ? a : b;
            // Materials past the map have no record: they sound as the generic material.
            const int entry = m >= 200 && m < 200 + kBoomSections ? gBoomMaterialMap[m - 200] : -1;
            int patch = -1;
            // The entry is checked against kMaxBoomSounds before it is used as a record number. A
            // material of 200 or more that fails here falls through to the default patch 86.
            if (m < 200 || entry < 0 || entry >= kMaxBoomSounds) {
                patch = AudioClc_MaterialPatch(m);
            } else {
                BoomSfx col;
                AudioClc_GetBoomCollision(entry, &col);
                // A record without a patch stays silent. The test on rand also keeps the modulo
                // below from dividing by zero.
                if (col.patch != -1 && col.rand != 0) {
                    patch = col.patch + int(RAND_get() % uint32_t(col.rand));
                    // A maximum of 128 is a mark and not a level: the sound plays at 127 however
                    // far away it is.
                    if (col.maxVolume == 128) {
                        full = 1;
                        volume = 127;
                    } else {
                        // The record's own range replaces the 30 unit cut made above. With dist 50
                        // and maxVolume 100, a hit at 30 units gives (2500 - 900) * 100 / 2500 =
                        // 64. The zero test guards the division, and the wide type keeps the
                        // product from overflowing.
                        const long long r2 = (long long)col.dist * col.dist;
                        volume = r2 != 0 && d2 < r2 ? int((r2 - d2) * col.maxVolume / r2) : 0;
                    }
                }
            }
            // Object impacts behind the listener are dropped even at close range, while the car
            // impacts below pass closeBehind and stay audible up to 9 units.
            if (patch != -1 && AudioClc_IsAudible(azimuth, false, d2))
                AudioClc_PlaySound(table | 118, patch, 64, volume, azimuth, full);
        } else if (a >= 15 && a <= 18) {
            const int patch = AudioClc_CarImpactPatch(s, a, b, mass);
            // The scrape is an occasional extra at half volume, requested ahead of the impact
            // under the same id. Impacts with a of 18 or b of 19 have none.
            if (a != 18 && b != 19) {
                const int scrape = AudioClc_ScrapePatch(s);
                if (scrape != -1 && AudioClc_IsAudible(azimuth, true, d2))
                    AudioClc_PlaySound(table | 116, scrape, 64, volume / 2, azimuth, full);
            }
            if (patch != -1 && AudioClc_IsAudible(azimuth, true, d2))
                AudioClc_PlaySound(table | 116, patch, 64, volume, azimuth, full);
        }
    }
}

// ---- close cars and the helicopter ----------------------------------------------------------------

CloseCarView gCloseCarViews[kSoundTables];

namespace {

// Added to the engine level by record number, so that cars at equal revs still get different
// pitches.
const int kEngineOffset[AudioClc_kMaxClosestCars] = {-5, 0, 5, 10};
// Shared by the opponent engines of both views. It moves by one on every PlayOpponentEngine call,
// so its speed depends on how many engines are updated.
int gDuckLevel = 0;

int DistanceScale() { return IsReplay() ? 10000 : 5625; }
// Falls with the squared distance and reaches zero at 75 units, or 100 in a replay.
int DistanceVolume(int d2) {
    const int k = DistanceScale();
    return d2 < k ? (k - d2) * 127 / k : 0;
}

// Bit 8 of an id selects the sound table and the low byte the slot. A slot counts as busy if it
// holds either a voice or a patch.
void StopIfPlaying(int id) {
    const SoundSlot& slot = gSoundSlots[(id >> 8) & 1][id & 255];
    if (slot.voice != -1 || slot.patch != -1) AudioClc_StopSound(id);
}

bool EnginesRun() {
    SystemManager* manager = systemManager();
    NetGame* net = manager ? manager->GetNetGame() : nullptr;
    // Without an active network game engines always run; within one, only modes 5 and 6 let them.
    return !net || !net->IsActive() || net->GetMode() == 5 || net->GetMode() == 6;
}

void PlayTrafficEngine(int id, int patch, int pitch, int d2, int azimuth, int mph) {
    // An eighth of the squared range makes traffic audible to 26 units in live play, as 5625 >> 3
    // is 703.
    const int k8 = DistanceScale() >> 3;
    int v = d2 < k8 ? (k8 - d2) * 127 / k8 : 0;
    // Volume grows with speed up to 40 mph, so a standing car is silent. At 10 units and 20 mph it
    // is 108 * 20 / 40 = 54.
    v = v * (mph < 40 ? mph : 40) / 40;
    if (v > 127) v = 127;
    if (v == 0) {
        StopIfPlaying(id);
        return;
    }
    // Pitch is fixed point with 65536 as no shift, which leaves the bend at 64.
    AudioClc_PlaySound(id, patch, int((64LL * pitch) >> 16), v, azimuth, 0);
}

void PlayOpponentEngine(int id, int patch, int level, int pitch, int d2, int azimuth, int facing, int closeCount) {
    // More close cars make each engine quieter: two cars give a target of 107. The level starts at
    // 0 and creeps towards the target, so a change in the count is not heard as a jump.
    const int target = 127 - 10 * closeCount;
    gDuckLevel += gDuckLevel < target ? 1 : gDuckLevel > target ? -1 : 0;
    const int k = DistanceScale(), k16 = k >> 4;
    const int s = id & 255;
    // Slots 22 to 37 are the front sounds and 38 to 53 the rear ones, one for each car index. The
    // end turned away from the listener is cut to a sixteenth of the squared range, about 18 units
    // in live play, and the other end carries the full range.
    const bool shortRange = (facing >= 0 && s >= 22 && s <= 37) || (facing < 0 && s >= 38 && s <= 53);
    int v;
    if (shortRange)
        v = d2 < k16 ? gDuckLevel * (k16 - d2) / k16 : 0;
    else
        v = d2 < k ? gDuckLevel * (k - d2) / k : 0;
    if (level == 0) v = 0;
    if (v > 127) v = 127;
    if (v <= 0) {
        StopIfPlaying(id);
        return;
    }
    AudioClc_PlaySound(id, patch, int(((long long)level * pitch) >> 16), v, azimuth, 0);
}

}  // namespace

// Projects the line from listener to car on the third row of the car's matrix. PlayOpponentEngine
// reads only the sign, and a car without a body gives 0, which counts as the positive side.
int AudioClc_FacingOffset(const AudioListener& listener, const Car_tObj* car) {
    const Newton* body = car ? car->GetBody() : nullptr;
    if (!body) return 0;
    float p[3];
    car->GetPosition(p);
    const float* f = Newton::GetOrientationMatrix(body) + 6;
    const float dot = (p[0] - listener.position[0]) * f[0] + (p[1] - listener.position[1]) * f[1] +
                      (p[2] - listener.position[2]) * f[2];
    return int(std::lround(65536.0f * dot));
}

void AudioClc_AddCloseCarCandidate(Car_tObj* car, int kind) {
    CallTrace_Note("AudioClc_AddCloseCarCandidate", kind);
    // Only the audio update empties the lists again: with audio off nothing is kept.
    if (!car || !gAudioActive) return;
    float p[3];
    car->GetPosition(p);
    for (int view = 0; view < AudioClc_GetListenerCount(); ++view) {
        CloseCarView& v = gCloseCarViews[view];
        const int d = AudioClc_Distance(AudioClc_ViewListener(view).position, p);
        if (d >= 75) continue;
        if (v.candidateCount < kMaxCloseCandidates) {
            v.candidates[v.candidateCount++] = {car, d, kind};
            continue;
        }
        // A full list gives up its farthest entry, and only to a strictly nearer car, so the
        // nearest are kept whatever the order of the calls.
        int far = 0;
        for (int i = 1; i < kMaxCloseCandidates; ++i)
            if (v.candidates[i].distance > v.candidates[far].distance) far = i;
        if (d < v.candidates[far].distance) v.candidates[far] = {car, d, kind};
    }
}

// Works on the current view only. Cars stay in their record while they remain among the n nearest,
// because slot ids, sirens and the smoothed engine level belong to the record and not to the
// distance rank.
void AudioClc_SelectCloseCars(int n) {
    SSASSERT(n <= AudioClc_kMaxClosestCars, "numCloseCarsAllowed<=AudioClc_kMaxClosestCars");
    if (n > AudioClc_kMaxClosestCars) n = AudioClc_kMaxClosestCars;
    if (n < 0) n = 0;
    const int view = AudioClc_GetCurrentView() & 1;
    CloseCarView& v = gCloseCarViews[view];
    CloseCarCandidate nearest[AudioClc_kMaxClosestCars];
    // The filler distance is beyond the 75 unit limit for candidates, so any real candidate
    // displaces it.
    for (int i = 0; i < n; ++i) nearest[i] = {nullptr, 100000, 0};
    for (int c = 0; c < v.candidateCount && c < kMaxCloseCandidates; ++c) {
        const CloseCarCandidate& cand = v.candidates[c];
        if (!cand.car || cand.car->IsHuman()) continue;
        const Newton* body = cand.car->GetBody();
        if (!body || !Newton::IsActive(body)) continue;
        for (int i = 0; i < n; ++i)
            if (nearest[i].distance > cand.distance) {
                // Shifts from the far end to open place i, dropping the farthest. The strict test
                // above leaves the earlier of two equal candidates in front.
                for (int j = n - 1; j > i; --j) nearest[j] = nearest[j - 1];
                nearest[i] = cand;
                break;
            }
    }
    v.closeCount = 0;
    bool used[AudioClc_kMaxClosestCars] = {};
    for (int e = 0; e < n; ++e) {
        const CloseCarCandidate& entry = nearest[e];
        // An empty entry takes no record: the record's old car would go on sounding.
        if (!entry.car) continue;
        int held = -1;
        for (int r = 0; r < n; ++r)
            if (v.records[r].car == entry.car) held = r;
        if (held >= 0) {
            CloseCar& rec = v.records[held];
            rec.distance = entry.distance;
            rec.distanceSquared = entry.distance * entry.distance;
            rec.kind = entry.kind;
            used[held] = true;
            continue;
        }
        for (int r = 0; r < n; ++r) {
            if (used[r]) continue;
            // A car another entry holds keeps its record for that entry.
            bool heldByLater = false;
            // Take records A and B and new nearest cars C and A. C may not take record 0, as A
            // follows in the list, so it replaces B in record 1 and A keeps its place.
            for (int f = e + 1; f < n; ++f)
                if (nearest[f].car && nearest[f].car == v.records[r].car) heldByLater = true;
            if (heldByLater) continue;
            CloseCar& rec = v.records[r];
            rec.car = entry.car;
            rec.distance = entry.distance;
            rec.distanceSquared = entry.distance * entry.distance;
            rec.kind = entry.kind;
            rec.index = r;
            used[r] = true;
            break;
        }
    }
    // Runs over all records and not just n, so lowering n also releases the cars and sirens above
    // it.
    for (int r = 0; r < AudioClc_kMaxClosestCars; ++r) {
        if (r < n && used[r]) {
            ++v.closeCount;
            continue;
        }
        v.records[r].car = nullptr;
        if (AudioClc_IsSirenActive(r, view)) AudioClc_StopSiren(r, view);
    }
}

void AudioClc_UpdateCloseCar(int record, int view) {
    if (record < 0 || record >= AudioClc_kMaxClosestCars) return;
    view &= 1;
    CloseCar& rec = gCloseCarViews[view].records[record];
    Car_tObj* car = rec.car;
    if (!car) return;
    const Newton* body = car->GetBody();
    float p[3];
    car->GetPosition(p);
    const float* velocity = body ? body->linearVel : nullptr;
    const int pitch = AudioClc_DopplerPitch(p, velocity, gAudioListenerVelocity);
    if (pitch < 0) return;
    const AudioListener listener = AudioClc_ViewListener(view);
    const int azimuth = AudioClc_SplitScreenAzimuth(AudioClc_Azimuth(listener, p), view);
    const int table = view << 8;
    const float vz = velocity ? velocity[2] : 0.0f;
    const float speed = std::fabs(gAudioListenerVelocity ? vz - gAudioListenerVelocity[2] : vz);
    const int facing = AudioClc_FacingOffset(listener, car);
    const int d2 = rec.distanceSquared;

    const bool started = SimClock::Get().GetTicksToMark() < 1;
    if (EnginesRun() && started) {
        const int red = car->GetSpecs().getEngine().GetRedLine();
        // The level is 127 at the red line. With 3500 of 7000 rpm in record 0 it is about 63, less
        // 5 for the record, so 58.
        const int target =
            Math_ClampInt((red > 0 ? PSimEngine_GetFlywheelRPM(car) * 127 / red : 0) + kEngineOffset[record], 0, 127);
        // A level of 0 jumps straight to the target; otherwise it moves by at most 2 a call, from
        // 50 to 58 in four calls.
        if (rec.engineLevel == 0)
            rec.engineLevel = target;
        else
            rec.engineLevel += rec.engineLevel < target ? (target - rec.engineLevel < 2 ? target - rec.engineLevel : 2)
                                                        : -(rec.engineLevel - target < 2 ? rec.engineLevel - target : 2);
        rec.engineLevel = Math_ClampInt(rec.engineLevel, 0, 127);
    } else {
        rec.engineLevel = 5;
    }

    // Only the first sixteen cars have engine, horn and request slots of their own.
    const int c = car->GetCarIndex();
    const bool ownSlots = c >= 0 && c < kCarBankCars;
    if (rec.kind == kCarKindTraffic) {
        // Traffic slots go by record, 14 upwards, while the other cars below use slots by car
        // index.
        const int id = table | (14 + record);
        PlayTrafficEngine(id, 1, pitch, d2, azimuth, int(std::lround(speed * 2.23699f)));
        AudioClc_KeepAlive(id);
    } else if (ownSlots) {
        const int rear = table | (38 + c), front = table | (22 + c);
        if (started) {
            PlayOpponentEngine(front, 1, rec.engineLevel, pitch, d2, azimuth, facing, gCloseCarViews[view].closeCount);
            PlayOpponentEngine(rear, 0, rec.engineLevel, pitch, d2, azimuth, facing, gCloseCarViews[view].closeCount);
            AudioClc_KeepAlive(front);
        } else {
            PlayOpponentEngine(rear, 3, rec.engineLevel, pitch, d2, azimuth, facing, gCloseCarViews[view].closeCount);
            // Before the start a front sound at full volume comes by chance, in 19 of 1000 calls.
            if (RAND_get() % 1000 > 980) {
                AudioClc_PlaySound(front, 2, 64, 127, azimuth, 1);
                AudioClc_KeepAlive(front);
            }
        }
        AudioClc_KeepAlive(rear);
    }

    const int n = Math_ClampInt(car->m_numSoundRequests, 0, Car_tObj::kMaxSoundRequests);
    // All requests of a car share one id and are issued from last to first, so request 0 is issued
    // last.
    for (int r = n - 1; r >= 0; --r) {
        const Car_tObj::SoundRequest& q = car->m_soundRequests[r];
        if (q.slot >= kGameSoundSlots || q.slot == 7) continue;
        const int id = table | (54 + record);
        AudioClc_KeepAlive(id);
        if (DistanceVolume(d2) == 0)
            AudioClc_StopSound(id);
        else
            AudioClc_PlaySurfaceRequest(id, q.soundClass, q.code, q.magnitude, d2, azimuth);
    }

    if (car->GetControl().IsSirenOn())
        AudioClc_UpdateSiren(record, azimuth, pitch, d2, view);
    else
        AudioClc_StopSiren(record, view);

    if (car->GetControl().GetHorn() && ownSlots) {
        const int id = table | (62 + c);
        // The highest pitch is twice normal, which would give 128, so the clamp holds it at 127.
        AudioClc_PlaySound(id, 0, Math_ClampInt(int(((long long)pitch * 64) >> 16), 0, 127), DistanceVolume(d2), azimuth, 0);
        AudioClc_KeepAlive(id);
        rec.horn = 1;
    } else {
        rec.horn = 0;
    }
}

// Has to run between rounds, or old candidates with outdated distances compete again. The records
// are left alone.
void AudioClc_ClearCloseCarCandidates(int view) {
    CloseCarView& v = gCloseCarViews[view & 1];
    v.candidateCount = 0;
    for (CloseCarCandidate& c : v.candidates) c = {nullptr, 10000, 0};
}

// Fills both tables whatever the number of listeners. The velocity may be null and then counts as
// standing still, but the position must be given.
void AudioClc_SetHelicopter(const float* position, const float* velocity) {
    for (int view = 0; view < kSoundTables; ++view) {
        CloseCarView& v = gCloseCarViews[view];
        for (int i = 0; i < 3; ++i) {
            v.heliPosition[i] = position[i];
            v.heliVelocity[i] = velocity ? velocity[i] : 0.0f;
        }
        v.heliDistance = AudioClc_Distance(AudioClc_ViewListener(view).position, position);
    }
}

void AudioClc_UpdateHelicopter(int view) {
    view &= 1;
    CloseCarView& v = gCloseCarViews[view];
    // The limit lies well past the 75 or 100 units where the volume reaches zero, so a departing
    // helicopter still comes through here and has its sound stopped.
    if (v.heliDistance >= 151) return;
    const int pitch = AudioClc_DopplerPitch(v.heliPosition, v.heliVelocity, gAudioListenerVelocity);
    const AudioListener listener = AudioClc_ViewListener(view);
    const int azimuth = AudioClc_SplitScreenAzimuth(AudioClc_Azimuth(listener, v.heliPosition), view);
    const int id = (view << 8) | 10;
    // The factor keeps the helicopter at 127 over the nearer part of its range. At 45 units in
    // live play 81 becomes 113.
    const int volume = Math_ClampInt(int(DistanceVolume(v.heliDistance * v.heliDistance) * 1.4f), 0, 127);
    if (volume == 0)
        StopIfPlaying(id);
    else
        AudioClc_PlaySound(id, 5, int((64LL * pitch) >> 16), volume, azimuth, 0);
    AudioClc_KeepAlive(id);
}

// A distance of 10000 makes AudioClc_UpdateHelicopter return early until a new position is set.
void AudioClc_ClearHelicopter(int view) { gCloseCarViews[view & 1].heliDistance = 10000; }

void AudioClc_PlayExplosion(const float* position, int patch, int maxDistance) {
    const int count = AudioClc_GetListenerCount();
    for (int view = 0; view < count; ++view) {
        const AudioListener listener = AudioClc_ViewListener(view);
        if (AudioClc_Distance(listener.position, position) > maxDistance) return;
        const int volume = Math_ClampInt(int(AudioClc_ScaleVolume(127, 6, 127) * 1.25f), 0, 127);
        // With two listeners the view alone decides the side, so the real direction is not worked
        // out.
        const int azimuth = count == 2 ? AudioClc_SplitScreenAzimuth(0, view) : AudioClc_Azimuth(listener, position);
        AudioClc_PlayBankPatch(gAudioBanks[kBankGen].handle, patch, azimuth, volume, 64);
    }
}
