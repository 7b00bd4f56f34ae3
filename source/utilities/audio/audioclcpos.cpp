// Positional sounds: emitters placed for each listener view by distance, azimuth and Doppler
// pitch; one-shots play at once, looping requests are gathered per view and the 12 nearest keep
// a voice slot of their own from frame to frame. Also the delayed-sound queue.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cmn/tarn/rand.h"
#include "cmn/tarn/vecmath.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

// Places sounds around a listener. Emitter requests come from animations, records, boom sounds and
// sound points and meet in AudioClc_PlayEmitter, which plays one-shots at once and stores looping
// ones for each view. AudioClc_UpdateEmitters then sorts a view's stored requests, plays the
// nearest and empties the list, so a looping sound must be requested again before every update.
// gAudioListener and gAudioListenerVelocity are shared by all views and have to describe the view
// being updated. AudioClc_ClearEmitters sets the empty marks and must run before first use.
AudioListener gAudioListener = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
// Borrowed and not a copy: it points into a car's body or into gReplayVelocity. Null means the
// listener's own movement is ignored.
const float* gAudioListenerVelocity = nullptr;
bool gAudioDistanceAssert = true;

namespace {

enum { kMaxRequests = 32, kMaxSorted = 12, kMaxDelayed = 20, kEmptyDistance = 10000 };

struct SortedEmitter {
    int32_t distance;
    int64_t d2;
    EmitterRequest request;
};

// The requests and the sorted list last for one update. The assignment and lastPosition arrays
// outlive it, which lets an emitter stay in its slot and have its movement measured.
struct ListenerView {
    int requestCount;
    EmitterRequest requests[kMaxRequests];
    int sortedCount;
    SortedEmitter sorted[kMaxSorted];
    int32_t assignment[kMaxSorted];
    float lastPosition[kMaxSorted][3];
};
// Zeroed memory is not the empty state: a free assignment is -1 and an empty sorted place has
// distance 10000.
ListenerView gViews[kSoundTables];

struct DelayedEntry {
    int32_t patch;  // -1 free
    int32_t due;
    int32_t bend;
    int32_t volume;
    int32_t azimuth;
    float position[3];
};
DelayedEntry gDelayed[kMaxDelayed];
int gDelayedCount = 0;

int32_t gEmitterIds = 0;

// The listener's movement in replays: one previous position, shared by both views.
float gPreviousListener[3];
// Kept here because gAudioListenerVelocity goes on pointing at it after the update returns.
float gReplayVelocity[kSoundTables][3];

GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

// Without game rules there is one listener.
int ListenerCount() {
    GameRules* rules = Rules();
    return rules ? rules->GetNumHumanPlayers() : 1;
}


// Leaves the assignments alone, as they have to survive into the next update.
void ClearSorted(ListenerView& v) {
    v.requestCount = 0;
    v.sortedCount = 0;
    for (SortedEmitter& s : v.sorted) s.distance = kEmptyDistance;
}

// The camera a view hears one-shots from, or the shared listener without one.
void CameraPosition(int view, float out[3]) {
    SSCameraDirector* director = gCameraDirectors[view];
    const camera* c = director ? director->GetActiveCamera() : nullptr;
    const Vec3 at = c ? c->GetPosition() : Vec3(gAudioListener.position);
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}

// One-shots: the slot by the first kind bit in the order 4, 8, 1, 2; -1 without one.
int OneShotSlot(uint32_t flags) {
    if (flags & kEmitterKind4) return 118;
    if (flags & kEmitterKind8) return 117;
    if (flags & kEmitterKind1) return 113;
    if (flags & kEmitterKind2) return 120;
    return -1;
}

int PlacedAzimuth(const EmitterRequest& r, int view) {
    // An unplaced sound counts as straight ahead, yet with two listeners it still moves to the
    // side of its view.
    const int azimuth = (r.flags & kEmitterUnplaced) ? 0 : AudioClc_Azimuth(gAudioListener, r.position);
    return AudioClc_SplitScreenAzimuth(azimuth, view);
}

// Audible distances reach past 46340, whose square no longer fits an int.
int64_t Squared(int32_t v) { return int64_t(v) * v; }

// The attenuation takes its squares as ints: both halved alike until they fit keeps their ratio.
void PlayAttenuatedAt(int id, const EmitterRequest& r, int pitch, int64_t d2, int azimuth) {
    int64_t r2 = Squared(r.dist);
    // With a distance of 50000 and a range of 60000 the squares are 2.5 and 3.6 billion. One
    // halving makes them 1.25 and 1.8 billion, which fit, and the ratio is the same.
    while (d2 > INT32_MAX || r2 > INT32_MAX) {
        d2 >>= 1;
        r2 >>= 1;
    }
    AudioClc_PlayAttenuated(id, r.patch, 64, pitch, int(d2), azimuth, int(r2), r.maxVolume, r.minVolume,
                            (r.flags & kEmitterFullVolume) ? 1 : 0);
}

void PlayOneShot(const EmitterRequest& r, int view, int d) {
    const int slot = OneShotSlot(r.flags);
    // A one-shot without any kind bit is dropped silently.
    if (slot < 0) return;
    const int pitch = AudioClc_DopplerPitch(r.position, r.velocity, gAudioListenerVelocity);
    // One-shots of the first view play in the second table and the other way round.
    const int table = view == 0 ? 1 : 0;
    PlayAttenuatedAt((table << 8) | slot, r, pitch, Squared(d), PlacedAzimuth(r, view));
}

// The id identifies the emitter, so a second request in the same frame replaces the first and does
// not sound twice. Once the list is full, requests with new ids are dropped.
void AddLooping(ListenerView& v, const EmitterRequest& r) {
    for (int i = 0; i < v.requestCount; ++i)
        if (v.requests[i].id == r.id) {
            v.requests[i] = r;
            return;
        }
    if (v.requestCount < kMaxRequests) v.requests[v.requestCount++] = r;
}

// The 12 nearest audible requests, nearest first; equal distances keep their order.
void SortRequests(ListenerView& v) {
    for (int i = 0; i < v.requestCount; ++i) {
        const EmitterRequest& r = v.requests[i];
        // Measured again from gAudioListener, because AudioClc_PlayEmitter made its test from the
        // camera position. A request at exactly its range is dropped here.
        const int d = AudioClc_Distance(gAudioListener.position, r.position);
        if (Squared(d) >= Squared(r.dist)) continue;
        for (int k = 0; k < kMaxSorted; ++k) {
            if (v.sorted[k].distance <= d) continue;
            // Moves the farther entries back by one. With all places taken the last one falls out,
            // and the count below stays at 12.
            for (int j = kMaxSorted - 1; j > k; --j) v.sorted[j] = v.sorted[j - 1];
            v.sorted[k] = SortedEmitter{d, Squared(d), r};
            break;
        }
        if (v.sortedCount < kMaxSorted) ++v.sortedCount;
    }
}

// Runs after the sort and before playing: emitters that went out of range or out of the nearest 12
// give up their slots, so newcomers find them free.
void ReleaseAssignments(ListenerView& v) {
    for (int32_t& id : v.assignment) {
        bool kept = false;
        for (int k = 0; k < v.sortedCount && !kept; ++k) kept = v.sorted[k].request.id == id;
        if (!kept) id = -1;
    }
}

// The slot an emitter keeps, and its movement since the last frame; -1 when none is free.
int AssignSlot(ListenerView& v, int view, const EmitterRequest& r, float velocity[3]) {
    // Index k stands for two slots, 82 + k and 94 + k. The kEmitterFirstKind flag selects between
    // them, and one assignment covers both.
    const int base = (r.flags & kEmitterFirstKind) ? 82 : 94;
    for (int k = 0; k < kMaxSorted; ++k) {
        // If neither slot of the pair holds a patch the sound has ended, so the assignment is
        // dropped even for the same emitter. It then starts afresh below with no movement.
        if (gSoundSlots[view][82 + k].patch == -1 && gSoundSlots[view][94 + k].patch == -1) v.assignment[k] = -1;
        if (v.assignment[k] != r.id) continue;
        for (int i = 0; i < 3; ++i) {
            velocity[i] = r.position[i] - v.lastPosition[k][i];
            v.lastPosition[k][i] = r.position[i];
        }
        return base + k;
    }
    for (int k = 0; k < kMaxSorted; ++k) {
        if (v.assignment[k] != -1) continue;
        v.assignment[k] = r.id;
        // There is no earlier position to compare with, so the current one is stored and the
        // movement is zero. A leftover position from the slot's last emitter would be heard as a
        // pitch jump.
        std::memcpy(v.lastPosition[k], r.position, sizeof(v.lastPosition[k]));
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
        return base + k;
    }
    return -1;
}

void PlaySorted(ListenerView& v, int view) {
    for (int k = 0; k < v.sortedCount; ++k) {
        const SortedEmitter& s = v.sorted[k];
        const EmitterRequest& r = s.request;
        float velocity[3];
        int slot;
        // The flags must match exactly. Such a request uses the fixed slot 107 and its own
        // velocity, with no assignment; one further flag, such as full volume, sends it through
        // AssignSlot.
        if (r.flags == (kEmitterLooping | kEmitterKind2)) {
            slot = 107;
            std::memcpy(velocity, r.velocity, sizeof(velocity));
        } else {
            slot = AssignSlot(v, view, r, velocity);
        }
        if (slot < 0) continue;
        const int pitch = AudioClc_DopplerPitch(r.position, velocity, gAudioListenerVelocity);
        if (pitch < 0) continue;
        const int id = (view << 8) | slot;
        PlayAttenuatedAt(id, r, pitch, s.d2, PlacedAzimuth(r, view));
        AudioClc_KeepAlive(id);
    }
}

}  // namespace

// Rounds to whole units, so 29.5 becomes 30. The assertion can be switched off through
// gAudioDistanceAssert and does not change the result.
int AudioClc_Distance(const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const int i = int(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
    if (gAudioDistanceAssert) SSASSERT(i >= 0 && i <= 10000, "camera is wonky");
    return i;
}

int AudioClc_Azimuth(const AudioListener& listener, const float* p) {
    const float r[3] = {p[0] - listener.position[0], p[1] - listener.position[1], p[2] - listener.position[2]};
    // The third row of the orientation gives the part ahead and the first row the part to the
    // side, both in 16.16 fixed point.
    const int32_t f = int32_t(std::lround(65536.0f * v3dot(r, listener.orientation + 6)));
    int32_t s = int32_t(std::lround(65536.0f * v3dot(r, listener.orientation)));
    GameRules* rules = Rules();
    // Mirror mode swaps left and right, so the side part is negated to match the picture.
    if (rules && rules->IsMirrorMode()) s = -s;
    const int32_t a = ang_atan2int(s >> 8, f >> 8);
    // The angle has 1024 steps to a turn and is widened to 65536, so step 256 becomes 0x4000 and
    // the largest result is 65472.
    return (a & 1023) << 6;
}

// With exactly two listeners the direction is discarded and each view gets a fixed side, 0xC000
// for the first and 0x3FFF for the second.
int AudioClc_SplitScreenAzimuth(int azimuth, int view) {
    if (ListenerCount() != 2) return azimuth;
    return view == 0 ? 0xC000 : 0x3FFF;
}

// Returns the pitch factor in 16.16 fixed point, from 0 to 131072, with 65536 as no shift. The
// direction is taken from gAudioListener, so that must be the listener whose velocity is passed.
int AudioClc_DopplerPitch(const float* p, const float* sourceVelocity, const float* listenerVelocity) {
    float u[3] = {p[0] - gAudioListener.position[0], p[1] - gAudioListener.position[1],
                  p[2] - gAudioListener.position[2]};
    const float length = std::sqrt(v3dot(u, u));
    // A source at the listener has no direction and no Doppler shift.
    if (length > 0.0f)
        for (float& c : u) c /= length;
    else
        u[0] = u[1] = u[2] = 0.0f;
    // Positive means the source is moving away.
    float v = sourceVelocity ? v3dot(u, sourceVelocity) : 0.0f;
    if (listenerVelocity) {
        const float own = v3dot(u, listenerVelocity);
        // Only the listener's own share is held to 30 either way, so a very fast listener or a
        // camera jump in a replay cannot bend the pitch without limit.
        v -= own < -30.0f ? -30.0f : own > 30.0f ? 30.0f : own;
    }
    // A source receding at 55 gives 220 / 275 = 0.8, or 52429, and one approaching at 44 gives
    // 1.25, or 81920. From an approach of 110 the factor stays at 2, and the first test also
    // avoids a zero or negative divisor.
    float ratio = 220.0f + v > 0.0f ? 220.0f / (220.0f + v) : 2.0f;
    ratio = ratio < 0.0f ? 0.0f : ratio > 2.0f ? 2.0f : ratio;
    return int(std::lround(ratio * 65536.0f));
}

// The first id is 1, and AudioClc_ClearEmitters does not restart the count, so ids handed out
// earlier are not given again.
int AudioClc_NewEmitterId() { return ++gEmitterIds; }

void AudioClc_PlayEmitter(const EmitterRequest& request) {
    if (!gAudioActive) return;
    // The player count is held to the number of sound tables, because it indexes gViews.
    const int views = ListenerCount() < kSoundTables ? ListenerCount() : kSoundTables;
    for (int view = 0; view < views; ++view) {
        int d;
        const Car_tObj* car = getHumanCarObj(view);
        // The car replaces the camera as the listening point only if both flags are set, so
        // kEmitterFromCar has no effect on a looping request here. Without a car for the view the
        // camera is used.
        if ((request.flags & kEmitterFromCar) && (request.flags & kEmitterOneShot) && car) {
            float at[3];
            car->GetPosition(at);
            const float dx = request.position[0] - at[0], dy = request.position[1] - at[1],
                        dz = request.position[2] - at[2];
            d = int(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
        } else {
            float at[3];
            CameraPosition(view, at);
            d = AudioClc_Distance(at, request.position);
        }
        // A cheap early test that keeps distant loops from filling the request list.
        if (Squared(d) > Squared(request.dist)) continue;
        if (request.flags & kEmitterOneShot)
            PlayOneShot(request, view, d);
        else
            AddLooping(gViews[view], request);
    }
}

void AudioClc_PlayEmitterAt(uint32_t flags, int32_t id, int32_t patch, int32_t dist, int32_t maxVolume,
                            int32_t minVolume, float vx, float vy, float vz, float x, float y, float z) {
    CallTrace_Note("AudioClc_PlayEmitterAt", int(flags));
    EmitterRequest r = {{x, y, z}, {vx, vy, vz}, id, flags, patch, dist, maxVolume, minVolume};
    AudioClc_PlayEmitter(r);
}

void AudioClc_UpdateListenerVelocity(int view) {
    if (view < 0 || view >= kSoundTables) return;
    GameRules* rules = Rules();
    if (rules && rules->IsReplay()) {
        for (int i = 0; i < 3; ++i) {
            // The step since the last call is scaled by 32, so a move of 0.5 gives 16.
            gReplayVelocity[view][i] = (gAudioListener.position[i] - gPreviousListener[i]) * 32.0f;
            gPreviousListener[i] = gAudioListener.position[i];
        }
        gAudioListenerVelocity = gReplayVelocity[view];
        return;
    }
    const Car_tObj* car = getHumanCarObj(view);
    const Newton* body = car ? car->GetBody() : nullptr;
    // Follows the body as it changes, but is only good while that body exists. Without a car it
    // becomes null.
    gAudioListenerVelocity = body ? body->linearVel : nullptr;
}

void AudioClc_UpdateEmitters(int view) {
    if (view < 0 || view >= kSoundTables) return;
    ListenerView& v = gViews[view];
    // The order matters: the assignments are judged against the fresh sorted list, playing needs
    // the slots that frees, and clearing comes last because the next frame's requests start from
    // an empty list.
    SortRequests(v);
    ReleaseAssignments(v);
    PlaySorted(v, view);
    ClearSorted(v);
}

void AudioClc_PlayAnimSound(int record, int32_t id, const float* position, const float* velocity) {
    if (record < 0 || record >= kMaxAnimSounds) return;
    AnimSound& a = gAnimSounds[record];
    if (a.patch == -1) return;
    if (AudioClc_Distance(gAudioListener.position, position) > a.dist) return;
    uint32_t flags = kEmitterLooping | kEmitterKind1;
    if (a.oneshot) {
        // The flag belongs to the record and not to the emitter id, so one play silences the
        // record for all its users until the flag is reset.
        if (a.played) return;
        flags = kEmitterOneShot | kEmitterKind1;
        a.played = 1;
    }
    // Only x and z are looked at, so purely vertical movement still counts as standing still.
    if (a.noMoveSilent && std::fabs(velocity[0]) <= 0.2f && std::fabs(velocity[2]) <= 0.2f) return;
    if (a.fullVolume) flags |= kEmitterFullVolume;
    EmitterRequest r = {{position[0], position[1], position[2]}, {velocity[0], velocity[1], velocity[2]},
                        id, flags, a.patch, a.dist, a.maxVolume, a.minVolume};
    AudioClc_PlayEmitter(r);
}

void AudioClc_PlayAnimEvent(const CharacterActor* actor, int event) {
    CallTrace_Note("AudioClc_PlayAnimEvent", event);
    // Event numbers start at 2000, so event 2003 is record 3.
    const int record = event - 2000;
    if (!actor || record < 0 || record >= gNumAnimEventSounds) return;
    const AnimEventSound& a = gAnimEventSounds[record];
    uint32_t flags = (a.oneshot ? kEmitterOneShot : kEmitterLooping) | kEmitterKind1;
    if (a.fullVolume) flags |= kEmitterFullVolume;
    // Looping events use the actor's one emitter id, so two of them in the same frame leave only
    // the later.
    EmitterRequest r = {{0, 0, 0}, {0, 0, 0}, actor->GetEmitterId(), flags, a.patch, a.dist, a.maxVolume, a.minVolume};
    actor->GetPosition(r.position);
    actor->GetOffsetToSim(r.velocity);
    AudioClc_PlayEmitter(r);
}

void AudioClc_PlayEmitterInfo(int record, int32_t id, const float* position, const float* velocity) {
    if (record < 0 || record >= gNumEmitterInfos) return;
    const EmitterInfo& e = gEmitterInfos[record];
    // The record's own flags decide between one-shot and looping, and a one-shot also needs a kind
    // bit to be heard.
    EmitterRequest r = {{position[0], position[1], position[2]}, {velocity[0], velocity[1], velocity[2]},
                        id, e.flags, e.patch, e.dist, e.maxVolume, e.minVolume};
    AudioClc_PlayEmitter(r);
}

void AudioClc_PlayBoomSfx(int record, int32_t id, const float* position) {
    if (record < 0 || record >= kMaxBoomSounds) return;
    const BoomSound& b = gBoomSounds[record];
    if (b.sfxPatch == -1) return;
    EmitterRequest r = {{position[0], position[1], position[2]}, {0, 0, 0}, id, kEmitterLooping | kEmitterKind1,
                        b.sfxPatch, b.sfxDist, b.sfxMaxVolume, 0};
    // A positive sfxRand turns the loop into a one-shot with a random patch: base 40 and 3 choices
    // give 40 to 42. At zero or below the base patch loops.
    if (b.sfxRand > 0) {
        r.flags = kEmitterOneShot | kEmitterKind1;
        r.patch = b.sfxPatch + int32_t(RAND_get() % uint32_t(b.sfxRand));
    }
    AudioClc_PlayEmitter(r);
}

int AudioClc_PickSoundPointSfx(SoundPoint* point) {
    // The early return is needed, as a single choice equal to lastPatch would keep the loop below
    // going forever and zero would divide by zero.
    if (point->sfxRand < 2) return point->sfxNum;
    int patch;
    do {
        patch = point->sfxNum + int(RAND_get() % uint32_t(point->sfxRand));
    } while (patch == point->lastPatch);
    point->lastPatch = patch;
    return patch;
}

namespace {

// Whether a point's play code lets it sound with this many laps completed.
bool PlaysOnLap(const SoundPoint& p, const Car_tObj* car) {
    if (p.playcode == -4) return false;
    AI::Entity* entity = car->GetAIVehicle();
    const AI::RacerBase* racer = entity ? entity->asRacerBase() : nullptr;
    if (!racer) return true;  // the code counts as 0
    // A negative count is treated as no laps completed.
    const int laps = racer->getLapsCompleted() < 0 ? 0 : racer->getLapsCompleted();
    switch (p.playcode) {
        case 0:
        case -5:
        case -6: return true;
        case -1: return (laps & 1) == 0;
        case -2: return (laps & 1) == 1;
        // The code is a bit mask over completed laps: 5 has bits 0 and 2 set and plays after zero
        // and two laps. The limit is tested first because a shift by 32 or more is undefined.
        default: return laps < 32 && ((uint32_t(p.playcode) >> laps) & 1u);
    }
}

}  // namespace

void AudioClc_UpdateSoundPoints(Car_tObj* car) {
    if (!car) return;
    // With the first view's camera 6 the camera hears the points; else the car does.
    SSCameraDirector* director = gCameraDirectors[0];
    const bool cameraListens = director && director->GetStackCount() > 0 && director->GetActiveCameraID() == kCamActor;
    float listener[3];
    if (cameraListens)
        CameraPosition(0, listener);
    else
        car->GetPosition(listener);
    const uint32_t fromCar = cameraListens ? 0u : uint32_t(kEmitterFromCar);
    for (int i = 0; i < gNumSoundPoints; ++i) {
        SoundPoint& p = gSoundPoints[i];
        const bool enabled = PlaysOnLap(p, car);
        int32_t maxVolume = p.maxVolume, minVolume = p.minVolume;
        // Volume follows the car's speed: silent below 40 mph, then proportional up to 100 mph. A
        // maximum of 80 becomes 40 at 50 mph.
        if (p.playcode == -6) {
            const int mph = int(car->m_speed * 2.23699f);
            if (mph < 40) {
                maxVolume = minVolume = 0;
            } else {
                maxVolume = int32_t(float(maxVolume) * float(mph < 100 ? mph : 100) / 100.0f);
            }
        }
        EmitterRequest r = {{p.position[0], p.position[1], p.position[2]}, {0, 0, 0}, p.emitterId, 0, p.sfxNum,
                            p.dist, maxVolume, minVolume};
        bool fired = false;
        if (enabled && !p.oneshot) {
            r.flags = kEmitterFromCar | kEmitterLooping | (p.playcode == -3 ? uint32_t(kEmitterUnplaced) : 0u) | kEmitterKind1;
            AudioClc_PlayEmitter(r);
        } else if (enabled && int(RAND_get() % 1000) > p.density) {
            // Code -5 sounds once per visit. After it has fired within range, inside blocks it
            // until the listener leaves.
            if (!(p.playcode == -5 && p.inside)) {
                r.flags = kEmitterOneShot | (p.playcode == -3 ? uint32_t(kEmitterUnplaced) : 0u) | kEmitterKind1 | fromCar;
                r.patch = AudioClc_PickSoundPointSfx(&p);
                AudioClc_PlayEmitter(r);
            }
            fired = true;
        }
        if (p.playcode == -5) {
            const int d = AudioClc_Distance(listener, p.position);
            if (Squared(d) <= Squared(p.dist)) {
                // Only a roll made within range counts, so one made from afar does not use up the
                // next visit.
                if (fired) p.inside = 1;
            } else {
                p.inside = 0;
            }
        }
    }
}

void AudioClc_QueueDelayed(const DelayedSound& sound) {
    // A patch of -1 is a command: it empties the queue and stops whatever plays on slot 113 of the
    // first table.
    if (sound.patch == -1) {
        for (DelayedEntry& e : gDelayed) e.patch = -1;
        gDelayedCount = 0;
        AudioClc_StopSound(113);
        return;
    }
    // Takes the first free entry. If all 20 are waiting, the new sound is dropped.
    for (DelayedEntry& e : gDelayed) {
        if (e.patch != -1) continue;
        e = DelayedEntry{sound.patch, SimClock::Get().GetTicks() + sound.delay, sound.bend, sound.volume,
                         sound.azimuth, {sound.position[0], sound.position[1], sound.position[2]}};
        ++gDelayedCount;
        return;
    }
}

void AudioClc_UpdateDelayed() {
    const int now = SimClock::Get().GetTicks();
    for (DelayedEntry& e : gDelayed) {
        if (e.patch == -1 || e.due > now) continue;
        // An azimuth of -1 is worked out now and not when queued, so it fits where the listener is
        // at the moment of playing.
        const int azimuth = e.azimuth == -1 ? AudioClc_Azimuth(gAudioListener, e.position) : e.azimuth;
        AudioClc_PlaySound(113, e.patch, e.bend, e.volume, azimuth, 0);
        e.patch = -1;
        --gDelayedCount;
    }
}

// Resets the bookkeeping only: no voice is stopped here, and the played and inside marks of
// animation sounds and sound points stay as they are.
void AudioClc_ClearEmitters() {
    gAudioListenerVelocity = nullptr;
    for (ListenerView& v : gViews) {
        ClearSorted(v);
        for (int k = 0; k < kMaxSorted; ++k) {
            v.assignment[k] = -1;
            v.lastPosition[k][0] = v.lastPosition[k][1] = v.lastPosition[k][2] = 0.0f;
        }
    }
    for (DelayedEntry& e : gDelayed) e.patch = -1;
    gDelayedCount = 0;
}
