// The player car's sounds: the engine feed (in a replay with its Doppler pitch and place), the
// surface tone, the sounds the vehicle code asks for, the tick, the horn and the sirens of every
// car; the special cameras, the refused-tactic tone, the race's car banks and the reverb that
// follows the player's car.
#include <cstdio>
#include <cstring>

#include "cmn/tarn/rand.h"
#include "snd/sndbank.h"
#include "snd/sndvoice.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/file/fcache.h"
#include "pc/tarn/filesys.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

// Smoothed throttle per listener view, 0 to 255, carried from one frame to the next by EngineLoad.
int gAudioSmoothThrottle[kSoundTables];
// Set on entry to AudioClc_LoadCarBanks, and tested on unload to decide whether the engine sound
// has to be shut down.
bool gAudioCarBanksLoaded = false;
bool gAudioReverbInUse = false;
SirenRecord gSirens[kSoundTables][kSirensPerView];
// While non-zero, sirens neither start nor advance; their records keep their phase and counter.
uint8_t gSirenHold = 0;
int gSurfaceToneLevel = 0;
uint8_t gSurfaceToneFalling = 0;
int gAudioTickCounter = 0;
// Highest completed-lap count handled so far. PlayerCarEvents ignores counts that do not exceed
// it, so each lap is looked at once.
int gAudioHighestLap = 0;
uint8_t gAudioHornOn[kSoundTables];
// Environment code to the number in "softvrb%d.fx". Codes 1 to 3 share file 1, so moving between
// them needs no switch; only code 4 has file 2. AudioClc_SetEnvironment takes 0 to mean no reverb.
int gReverbFileNumber[8] = {0, 1, 1, 1, 2, 0, 0, 0};
// Level the fade-in climbs to. AudioClc_GetEnvironment refreshes it from the configured level on
// each call, so a lasting change belongs in gReverbConfiguredLevel.
int gReverbTargetLevel = 127;
int gReverbConfiguredLevel = 127;
// -1 means that no environment has been set yet, which makes the next AudioClc_SetEnvironment
// program the bus even if the file number is unchanged.
int gAudioEnvironment = -1;
bool gReverbBusActive = false;
int gReverbBusLevel = 127;

namespace {

enum { kTickCode = 0x104, kSirenSlotOwn = 2, kSirenSlotFirst = 78, kHornSlot = 1 };
enum { kReverbBlocks = 7, kReverbBus = 0x10 };

int gRawThrottle = 0;
// Owned here: loaded through FCache_LoadFileSized and released with FILESYS_freemem. A null entry
// means that the environment has no program.
void* gReverbBlocks[kReverbBlocks];
int32_t gReverbSizes[kReverbBlocks];

// Null when there is no system manager, so callers supply their own default: no replay, one human
// player.
GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}
bool IsReplay() {
    GameRules* rules = Rules();
    return rules && rules->IsReplay();
}
int NumHumanPlayers() {
    GameRules* rules = Rules();
    return rules ? rules->GetNumHumanPlayers() : 1;
}
// File names are appended directly, as in "%sgencar", so the folder must end with its separator.
const char* SoundFolder() {
    return GamePath(5);
}


// The squared distance at which a car falls silent: wider in a replay.
int DistanceScale() { return IsReplay() ? 10000 : 5625; }
// Linear in the squared distance, not in the distance. In a live race (k = 5625) a car at 45 has
// d2 = 2025 and gets 3600 * 127 / 5625 = 81; from 75 on it gets 0.
int DistanceVolume(int d2) {
    const int k = DistanceScale();
    return d2 < k ? (k - d2) * 127 / k : 0;
}
// Maps a 16.16 magnitude of 10.0 (655360) to 127 and caps anything larger; 5.0 gives 63. The
// product is 64 bits wide because magnitudes above about 16.9 million would overflow 32 bits when
// multiplied by 127.
int MagnitudeLevel(int magnitude) {
    const long long level = (long long)magnitude * 127 / 655360;
    return level > 127 ? 127 : int(level);
}

// An upshift ducks the player's engine for a moment; the last lap is called once.
void PlayerCarEvents(Car_tObj* car, int view) {
    if (car->m_eventFlags & kCarEventUpshift) {
        const int channel = view == 0 ? kChannelPlayer : kChannelPlayer2;
        // Drops the channel towards 40 percent of its saved level; the second call, with -2, asks
        // for the way back. Reversing the two would leave the duck as the last request.
        AudioClc_FadeChannel(channel, int(gMixChannels[channel].saved * 0.4f), 5.0f);
        AudioClc_FadeChannel(channel, -2, 5.0f);
        // The flag is consumed here, otherwise the duck would be requested again each frame.
        car->m_eventFlags &= ~uint32_t(kCarEventUpshift);
    }
    AI::Entity* entity = car->GetAIVehicle();
    AI::RacerBase* racer = entity ? entity->asRacerBase() : nullptr;
    if (!racer) return;
    const int laps = racer->getLapsCompleted();
    // The count is compared with the global maximum, so a repeated or lower lap count does
    // nothing.
    if (laps <= gAudioHighestLap) return;
    GameRules* rules = Rules();
    // In a race of three laps the call comes when two are completed, as the third begins.
    if (rules && laps == rules->GetNumLaps() - 1)
        if (Speech* s = speech()) s->SayLapCall(0);
    gAudioHighestLap = laps;
}

// The throttle as the engine sound hears it, smoothed per listener view: it falls slower than
// it rises.
int EngineLoad(Car_tObj* car, int view) {
    const CarControl& control = car->GetControl();
    const int t = control.GetRawGas();
    // An on/off throttle (a key) ramps the load up while held; an analog one gives it directly.
    if (control.m_gasAnalog == 0)
        gRawThrottle = t == 0 ? 0 : gRawThrottle + 16;
    else
        gRawThrottle = t;
    gRawThrottle = Math_ClampInt(gRawThrottle, 0, 255);
    int& s = gAudioSmoothThrottle[view & 1];
    const int delta = gRawThrottle - s;
    // Half the gap is closed on the way up, an eighth on the way down. From 0 with the throttle at
    // 255 the value goes to 127 and then 191; released there, it loses 191 / 8 = 23 and stands at
    // 168.
    s = Math_ClampInt(s + (gRawThrottle < s ? delta / 8 : delta / 2), 0, 255);
    // Halved to the 0 to 127 range of the engine load.
    return s >> 1;
}

// The car's "careasy.ini" key of section "audio"; false when the file or key is missing.
bool ReadAudioKey(const Car_tObj* car, const char* key, int32_t* value, char* pathOut = nullptr, int pathSize = 0) {
    char path[PathSystem::kPathSize];
    CCarSpecs::GetHandlingFileName(car->GetModelName(), 4, path, sizeof(path));
    // The path is handed out before the key is read, so the caller has it for its message even
    // when the key is missing.
    if (pathOut) std::snprintf(pathOut, pathSize, "%s", path);
    IniLoadFile ini(path);
    return ini.GetInt("audio", key, value);
}

// A human car's engine type: 0 without a key or outside the car table.
int EngineTypeOf(const Car_tObj* car) {
    // Preset for a missing key: callers of ReadAudioKey set the value beforehand and rely on it
    // being left alone.
    int32_t type = 0;
    ReadAudioKey(car, "enginetype", &type);
    return type >= 0 && type < kMaxEngineTypes ? type : 0;
}

void PlayHorn(int d2, int bend, int azimuth, int view) {
    AudioClc_PlaySound((view << 8) | kHornSlot, 0, bend, DistanceVolume(d2), azimuth, 1);
}

// Item 4 has its own slot 2; items 0 to 3 use slots 78 to 81.
int SirenSlot(int item, int view) { return (view << 8) | (item == 4 ? kSirenSlotOwn : kSirenSlotFirst + item); }

// Starts the patch at volume 0. The audible volume comes from AudioClc_UpdateSirenVoice: later in
// the same call after a phase change, on the next frame after a first start. The view indexes
// gSirens directly, so it must already be 0 or 1.
void PlaySirenPatch(int item, int view, int patch) {
    gSirens[view][item].patch = patch;
    AudioClc_PlaySound(SirenSlot(item, view), patch, 64, 0, AudioClc_SplitScreenAzimuth(0, view), item == 4);
}

// The patch is left as it is. Zeroing the counter matters because AudioClc_StartSiren does not do
// it.
void ResetSiren(SirenRecord& s) {
    s.active = 0;
    s.phase = 0;
    s.phase0Duration = 240;
    s.phase1Duration = 120;
    s.counter = 0;
}

// The sounds the vehicle code asked for this frame, and the tick.
void PlayRequests(Car_tObj* car, int d2, int azimuth, int view) {
    const int k = DistanceScale();
    // Clamped because the count is used to index the fixed request array.
    const int n = Math_ClampInt(car->m_numSoundRequests, 0, Car_tObj::kMaxSoundRequests);
    for (int r = 0; r < n; ++r) {
        const Car_tObj::SoundRequest& q = car->m_soundRequests[r];
        if (q.code == kTickCode) {
            // m runs up to 254, and a stronger request ticks more often: below 16 every 8th call,
            // at 62 every 5th, from 80 on every 3rd.
            const int m = 2 * MagnitudeLevel(q.magnitude);
            const int interval = m / 16 < 5 ? 8 - m / 16 : 3;
            int v = d2 < k ? m * (k - d2) / k : 0;
            // m can be twice a normal volume, so near the listener the result could reach 254
            // without this cap.
            if (v > 100) v = 100;
            // The counter advances even while the gate blocks the tick, so the rhythm continues
            // underneath. Taking it modulo the current interval also brings it back in range when
            // the interval shrinks.
            gAudioTickCounter = (gAudioTickCounter + 1) % interval;
            if (gAudioTickCounter == 0 && car->m_tickGate == 0) AudioClc_PlaySound(116, 28, 64, v, 0, 0);
            continue;
        }
        const int id = (view << 8) | (q.slot & 255);
        AudioClc_PlaySurfaceRequest(id, q.soundClass, q.code, q.magnitude, d2, azimuth);
        // Renewed for each frame's request. Once the requests cease, the mark is no longer renewed
        // and the update fades the slot out. Slots from kGameSoundSlots up take no mark.
        if ((q.slot & 255) < kGameSoundSlots) AudioClc_KeepAlive(id);
    }
}

// Reverb bus 0x10 of the sound library: the environment's reverb program, or off for -1.
void SetReverbBus(int environment) {
    // Any other value indexes the loaded blocks without a check, so callers test
    // AudioClc_HasReverb first.
    if (environment < 0)
        SNDFX_set(kReverbBus, 0, 0, nullptr, 0);
    else
        SNDFX_set(kReverbBus, 0, 1, gReverbBlocks[environment], uint32_t(gReverbSizes[environment]));
}
void SetReverbLevel(int level) {
    // The level is mirrored because the fades in AudioClc_SetEnvironment work out their next step
    // from it.
    gReverbBusLevel = level;
    SNDFX_level(kReverbBus, level);
}

}  // namespace

void AudioClc_UpdatePlayerCar() {
    const int view = AudioClc_GetCurrentView();
    Car_tObj* car = getHumanCarObj(view);
    if (!car) return;
    // A live race: no Doppler, and the car ahead of its own listener; a replay places it.
    float position[3];
    car->GetPosition(position);
    // 65536 is a Doppler ratio of 1 in 16.16, and azimuth 0 is straight ahead.
    int pitch = 65536, azimuth = 0;
    if (IsReplay()) {
        const Newton* body = car->GetBody();
        pitch = AudioClc_DopplerPitch(position, body ? body->linearVel : nullptr, gAudioListenerVelocity);
        azimuth = AudioClc_Azimuth(gAudioListener, position);
    }
    azimuth = AudioClc_SplitScreenAzimuth(azimuth, view);
    const int d = AudioClc_Distance(gAudioListener.position, position);
    const int d2 = d * d;
    AudioClc_UpdatePlayerEngine(car, d2, pitch, azimuth, 0, view);
    AudioClc_UpdateSurfaceTone(car);
    PlayRequests(car, d2, azimuth, view);
    if (car->GetControl().IsSirenOn())
        AudioClc_UpdateSiren(4, azimuth, pitch, d2, view);
    else
        AudioClc_StopSiren(4, view);
    // The siren takes precedence: switching it on while the horn sounds leads to the branch below,
    // which stops the horn.
    if (car->GetControl().GetHorn() && !car->GetControl().IsSirenOn()) {
        // Turns the ratio into a bend around the neutral 64: 65536 gives 64 and half of that gives
        // 32.
        PlayHorn(d2, (pitch * 64) >> 16, azimuth, view);
        AudioClc_KeepAlive((view << 8) | kHornSlot);
        gAudioHornOn[view & 1] = 1;
    } else if (gAudioHornOn[view & 1]) {
        AudioClc_StopSound((view << 8) | kHornSlot);
        gAudioHornOn[view & 1] = 0;
    }
}

void AudioClc_UpdatePlayerEngine(Car_tObj* car, int d2, int pitch, int azimuth, int facing, int view) {
    if (!gAudioActive) return;
    // A negative live level is a request for the saved one. It has to be resolved before the level
    // is read below, or a negative volume would go into the scaling.
    for (int v : {kVolumePlayer, kVolumePlayer2})
        if (gAudioVolumes[v] < 0) gAudioVolumes[v] = gAudioSavedVolumes[v];
    const int level = gAudioVolumes[view == 0 ? kVolumePlayer : kVolumePlayer2];
    PlayerCarEvents(car, view);
    AudioAmb_Update(car, view);
    // Heard from the car in a live race; in a replay it fades with the distance.
    const int distanceVolume = IsReplay() ? DistanceVolume(d2) : 127;
    // Also refreshes the reverb target, so it has to come before AudioClc_SetEnvironment.
    const int environment = AudioClc_GetEnvironment(car);
    // There is one reverb bus, and with two human players their cars could be in different
    // environments, so it follows the car only when there is one.
    if (NumHumanPlayers() == 1) {
        AudioClc_SetEnvironment(environment);
        gAudioReverbInUse = true;
    }
    const int load = EngineLoad(car, view);
    // 408 / 128 scales the result by 3.1875 and 32 is added: 100 becomes 318 + 32 = 350.
    const int rpm = ((AudioEng_CalcRPM(car) * 408) >> 7) + 32;
    // Muting only zeroes the volume; rpm and load are still passed on, so the engine sound stays
    // in step with the car.
    const int volume = gAudioMuted ? 0 : AudioClc_ScaleVolume(level, 1, distanceVolume);
    AudioEng_SetPlayerParams(volume, rpm, load, d2, pitch, azimuth, facing, gCameraDirectors[view & 1], view);
}

// A pure lookup. For class 18 a non-zero high byte selects a second table keyed by the low byte:
// code 23 gives patch 41, but 0x0117, with the same low byte, gives 46. Unlisted codes of class 18
// and unlisted classes end at patch 42.
int AudioClc_SurfacePatch(int soundClass, int code) {
    if (soundClass == 18) {
        if (code & 0xFF00) {
            switch (code & 0xFF) {
                case 23: case 25: return 46;
                case 29: return 109;
                case 30: return 39;
                default: return 42;
            }
        }
        switch (code) {
            case 1: case 27: return 43;
            case 23: case 25: return 41;
            case 28: return 44;
            case 29: return 45;
            default: return 42;
        }
    }
    if (soundClass == 15) return code == 28 ? 44 : 40;
    if (soundClass == 0) return code == 28 || code == 25 ? 46 : 48;
    return 42;
}

void AudioClc_PlaySurfaceRequest(int id, int soundClass, int code, int magnitude, int d2, int azimuth) {
    if (!gAudioActive) return;
    const int s = id & 255;
    const int k = DistanceScale();
    // The doubled d2 makes these sounds fall silent at half the squared distance of the engine or
    // horn. In a live race d2 = 1000 gives 3625 * 127 / 5625 = 81. The 2LL keeps the doubling and
    // the product in 64 bits.
    int v = 2LL * d2 < k ? int((k - 2LL * d2) * 127 / k) : 0;
    if (s == 122 || s >= kGameSoundSlots) return;
    // A magnitude below 1 is how the vehicle code ends a sound.
    if (magnitude < 1) {
        AudioClc_StopSound(id);
        return;
    }
    const int patch = AudioClc_SurfacePatch(soundClass, code);
    const int level = MagnitudeLevel(magnitude);
    const int table = (id >> 8) & 1;
    int bend;
    // Slot 3 bends with the current magnitude. The other slots keep the bend from the moment their
    // patch began, held in gSoundBendMemory, so a changing magnitude does not make a running sound
    // waver. A different patch takes a new bend.
    if (s == 3) {
        bend = level;
    } else if (gSoundSlots[table][s].patch == patch) {
        bend = gSoundBendMemory[table][s];
    } else {
        bend = level;
        gSoundBendMemory[table][s] = uint8_t(level);
    }
    if (s == 3 || s == 4 || s == 7 || patch == 47 || patch == 46 || patch == 39 || (s >= 54 && s <= 57)) {
        // These slots and patches also get louder with the magnitude; the others depend on
        // distance alone. With v = 81 and level 100 the result is 63, and on slot 3 or 4 with
        // patch 42 it is doubled to 126.
        v = v * level / 127;
        if ((s == 3 || s == 4) && patch == 42) v = v * 2 > 127 ? 127 : v * 2;
        // The bend follows the volume up to the neutral 64, so faint sounds are also lower.
        if (patch == 46 || patch == 39) bend = v < 64 ? v : 64;
    }
    // Applied after the bend has been remembered. The memory keeps the unshifted value, and the 60
    // is taken off once per call without adding up: 100 always becomes 40.
    if (patch == 44) bend = bend > 60 ? bend - 60 : 0;
    AudioClc_PlaySound(id, patch, bend, v, azimuth, 0);
}

void AudioClc_UpdateSurfaceTone(Car_tObj* car) {
    const int view = AudioClc_GetCurrentView();
    const int e = car->m_environmentCode;
    // Metres per second to miles per hour.
    const float mph = car->m_speed * 2.23699f;
    const int azimuth = NumHumanPlayers() == 2 ? AudioClc_SplitScreenAzimuth(0, view) : 0;
    const int id = (view << 8) | 0;
    if (e == 4) {
        // Swells by 4 a call, so it takes 32 calls to go from 0 to the cap of 127.
        gSurfaceToneLevel = gSurfaceToneLevel + 4 > 127 ? 127 : gSurfaceToneLevel + 4;
        const int v = Math_ClampInt(int(mph), 0, 90);
        // Speed and swell multiply: 90 mph or more at full swell gives 90 * 127 >> 7 = 89.
        AudioClc_PlaySound(id, 0, 64, (v * gSurfaceToneLevel) >> 7, azimuth, 0);
        AudioClc_KeepAlive(id);
    } else if (e == 6 && mph > 45.0f) {
        // The swing quickens with speed, from 8 a call just above 45 mph to 16 at 90 mph and
        // beyond.
        const int step = Math_ClampInt(int(mph / 90.0f * 16.0f), 0, 16);
        const int v = Math_ClampInt(int(mph), 0, 90);
        // The level swings between 35 and 127, turning round at each end. It drives both volume
        // and bend, so the tone rises and falls in pitch and loudness together.
        if (gSurfaceToneFalling) {
            gSurfaceToneLevel -= step;
            if (gSurfaceToneLevel < 35) {
                gSurfaceToneLevel = 35;
                gSurfaceToneFalling = 0;
            }
        } else {
            gSurfaceToneLevel += step;
            if (gSurfaceToneLevel > 127) {
                gSurfaceToneLevel = 127;
                gSurfaceToneFalling = 1;
            }
        }
        const int bend = Math_ClampInt(gSurfaceToneLevel, 44, 84);
        AudioClc_PlaySound(id, 0, bend, (v * gSurfaceToneLevel) >> 7, azimuth, 0);
        AudioClc_KeepAlive(id);
    } else {
        // Also reached on code 6 at 45 mph or less. The slot is neither played nor kept alive
        // here, so the update lets it fade, and the next tone swells from 0.
        gSurfaceToneLevel = 0;
        gSurfaceToneFalling = 0;
    }
}

// ---- sirens ---------------------------------------------------------------------------------------

void AudioClc_UpdateSiren(int item, int azimuth, int pitch, int d2, int view) {
    if (item < 0 || item >= kSirensPerView) return;
    const int volume = DistanceVolume(d2);
    // The first call only starts the siren; distance and pitch are applied from the next call on.
    // While the hold flag refuses the start, the record stays inactive and each call tries again.
    if (!gSirens[view & 1][item].active)
        AudioClc_StartSiren(item, view);
    else
        AudioClc_UpdateSirenVoice(item, volume < 0 ? 0 : volume, pitch, azimuth, view);
}

void AudioClc_StartSiren(int item, int view) {
    SirenRecord& s = gSirens[view & 1][item];
    if (s.active || gSirenHold) return;
    s.active = 1;
    // Remainders 0 to 50 choose phase 0, the others phase 1, so sirens do not all begin alike.
    // Phase 0 lasts 240 calls plus a remainder below 120, phase 1 lasts 120 plus a remainder below
    // 60.
    if (RAND_get() % 100 < 51) {
        s.phase = 0;
        s.phase0Duration = int(RAND_get() % 120) + 240;
        PlaySirenPatch(item, view & 1, 0);
    } else {
        s.phase = 1;
        s.phase1Duration = int(RAND_get() % 60) + 120;
        PlaySirenPatch(item, view & 1, 1);
    }
}

void AudioClc_UpdateSirenVoice(int item, int volume, int pitch, int azimuth, int view) {
    view &= 1;
    SirenRecord& s = gSirens[view][item];
    if (!s.active || gSirenHold) return;
    // Durations are counted in calls, so this must run once per frame and siren. The tests below
    // compare for equality, which works because the counter moves by exactly one.
    ++s.counter;
    if (s.phase == 1 && s.counter == s.phase1Duration) {
        s.phase = 0;
        s.counter = 0;
        // The old phase is stopped before the new patch starts on the same slot.
        AudioClc_StopSound(SirenSlot(item, view));
        s.phase0Duration = int(RAND_get() % 120) + 240;
        PlaySirenPatch(item, view, 0);
    } else if (s.phase == 0 && s.counter == s.phase0Duration) {
        s.phase = 1;
        s.counter = 0;
        AudioClc_StopSound(SirenSlot(item, view));
        s.phase1Duration = int(RAND_get() % 60) + 120;
        PlaySirenPatch(item, view, 1);
    }
    // The product is widened to 64 bits, and the clamp keeps a high Doppler ratio inside the bend
    // range: a ratio of 2 gives 128, cut to 127.
    const int bend = Math_ClampInt(int((long long)pitch * 64 / 65536), 0, 127);
    // Runs on every call, phase change or not: it steers the playing voice and gives a patch just
    // started at volume 0 its real level.
    AudioClc_PlaySound(SirenSlot(item, view), s.patch, bend, volume, AudioClc_SplitScreenAzimuth(azimuth, view),
                       item == 4);
}

void AudioClc_StopSiren(int item, int view) {
    if (item < 0 || item >= kSirensPerView) return;
    // Clearing the record lets the next AudioClc_UpdateSiren start afresh with a newly drawn
    // phase. Repeated calls are harmless, which AudioClc_UpdatePlayerCar uses by calling this each
    // frame the siren is off.
    ResetSiren(gSirens[view & 1][item]);
    AudioClc_StopSound(SirenSlot(item, view & 1));
}

void AudioClc_StopSirens() {
    for (int v = 0; v < kSoundTables; ++v)
        for (int i = 0; i < kSirensPerView; ++i)
            if (gSirens[v][i].active) AudioClc_StopSiren(i, v);
}

// Resets the records and the hold but stops no voice; AudioClc_StopSirens is the one that ends
// playing sirens.
void AudioClc_ResetSirens() {
    for (auto& view : gSirens)
        for (SirenRecord& s : view) {
            ResetSiren(s);
            s.patch = -1;
        }
    gSirenHold = 0;
}

// Stores the flag only. A voice that is already playing is not stopped here, but its volume, pitch
// and phase are no longer updated.
void AudioClc_MuteSirens(uint8_t hold) { gSirenHold = hold; }

bool AudioClc_IsSirenActive(int item, int view) {
    return item >= 0 && item < kSirensPerView && gSirens[view & 1][item].active != 0;
}

// ---- cameras and the tactic tone ------------------------------------------------------------------

void AudioClc_EnterSpecialCamera(int cameraId) {
    AudioEng_Silence(0);
    AudioEng_Silence(1);
    // Comes after both views are silenced, so that the engine sound takes on the silence.
    AudioEng_UpdateAll();
    AudioClc_StopSirens();
    // Other special cameras silence engines and sirens without a sound of their own.
    if (cameraId != 4 && cameraId != 10) return;
    const int id = (AudioClc_GetCurrentView() << 8) | 12;
    AudioClc_PlaySound(id, cameraId == 4 ? 0 : 7, 64, 127, 0, 1);
    // The mark lasts only until the following update, so it has to be renewed for as long as the
    // camera stays.
    AudioClc_KeepAlive(id);
}

void AudioClc_PlayTacticSound(int player) {
    if (IsReplay()) return;
    GameRules* rules = Rules();
    const int type = rules ? rules->GetRaceType() : 0;
    // Race types 4 and 10 hear the tone at about half volume.
    const int volume = type == 10 || type == 4 ? 64 : 127;
    // With two human players each one's tone is placed on the opposite side from the other's; a
    // lone player hears it in the centre.
    const int azimuth = NumHumanPlayers() == 2 ? (player == 0 ? 0xC000 : 0x3FFF) : 0;
    AudioClc_PlaySound(((player & 1) << 8) | 114, 9, 64, volume, azimuth, 0);
}

// ---- car banks ------------------------------------------------------------------------------------

void AudioClc_LoadCarBanksIfReady() {
    SystemManager* manager = systemManager();
    NetGame* net = manager ? manager->GetNetGame() : nullptr;
    // In a network game that has not started its race nothing is loaded and gAudioCarBanksLoaded
    // stays as it was, so the call has to be repeated later.
    if (net && net->IsActive() && !net->IsRaceStarted()) return;
    AudioClc_LoadCarBanks();
}

void AudioClc_LoadCarBanks() {
    gAudioCarBanksLoaded = true;
    if (!gAudioActive) return;
    SystemManager* manager = systemManager();
    CarManager* cars = manager ? manager->GetCarManager() : nullptr;
    const int n = cars ? cars->GetNumCars() : 0;
    char path[PathSystem::kPathSize];
    const char* folder = SoundFolder();
    // A lone car needs neither opponent engines nor the horn archive, just the general car bank.
    if (n < 2) {
        std::snprintf(path, sizeof(path), "%sgencar", folder);
        Audio_LoadBank(path, kBankGenCar, Audio_MemFlags());
    } else {
        // Only the first sixteen cars have engine and horn banks of their own.
        const int last = n < kCarBankCars ? n : kCarBankCars;
        char archive[PathSystem::kPathSize];
        std::snprintf(archive, sizeof(archive), "%soppbnk.viv", folder);
        int32_t type = -1;  // an opponent without the key keeps the car before it's type
        for (int i = 0; i < last; ++i) {
            const Car_tObj* car = cars->GetCar(i);
            if (!car) continue;
            ReadAudioKey(car, "enginetype", &type);
            const int bank = kBankFirstEngine + i;
            const bool known = type >= 0 && type < kMaxEngineTypes;
            char name[32];
            std::snprintf(name, sizeof(name), "%s.bnk", known ? gAudioCarTable[type].engcode : "genopp");
            std::printf("Opponent:%s:%s\n", name, archive);
            // Looks for an earlier car with the same engine type whose bank did load. If cars 0
            // and 2 are both type 5, car 2 takes over car 0's handle and the bank is loaded once.
            int shared = -1;
            for (int j = 0; j < i && known; ++j)
                if (gAudioBanks[kBankFirstEngine + j].handle != -1 && gAudioBanks[kBankFirstEngine + j].engineType == type)
                    shared = kBankFirstEngine + j;
            if (shared >= 0) {
                // The memory pointer is null because the earlier bank owns the data; on unload
                // only that owner frees it.
                AudioClc_SetBank(bank, gAudioBanks[shared].handle, nullptr);
                gAudioBanks[bank].engineType = type;
                continue;
            }
            if (known && Audio_LoadBankFromViv(archive, name, bank, Audio_MemFlags())) {
                gAudioBanks[bank].engineType = type;
            } else {
                std::snprintf(path, sizeof(path), "%sgenopp", folder);
                Audio_LoadBank(path, bank, Audio_MemFlags());
                // -1 marks the generic bank, so no later car takes it for a bank of its own type.
                gAudioBanks[bank].engineType = -1;
            }
        }
        std::snprintf(path, sizeof(path), "%sgencar", folder);
        Audio_LoadBank(path, kBankGenCar, Audio_MemFlags());

        std::snprintf(archive, sizeof(archive), "%shornz.viv", folder);
        GameRules* rules = Rules();
        // Without rules car 0 counts as the first player, and -1 matches no car for the second.
        const int player0 = rules ? rules->GetCarSlotValue(0) : 0;
        const int player1 = rules ? rules->GetCarSlotValue(1) : -1;
        for (int i = 0; i < last; ++i) {
            const Car_tObj* car = cars->GetCar(i);
            if (!car) continue;
            int32_t horn = 99;
            char ini[PathSystem::kPathSize];
            ReadAudioKey(car, "horntype", &horn, ini, sizeof(ini));
            char name[32];
            if (horn >= 0 && horn < kMaxHorns) {
                std::snprintf(name, sizeof(name), "%s.bnk", gAudioHornNames[horn]);
            } else {
                std::snprintf(name, sizeof(name), "genhorn.bnk");
                std::printf("%s = no horn\n", ini);
            }
            // Human players' horns go to fixed banks, other cars' horns to the bank with their car
            // index. The second fixed bank is used only when there are two human cars.
            int bank = kBankFirstHorn + i;
            if (i == player0)
                bank = kBankPlayerHorn;
            else if (i == player1 && cars->GetNumHumanCars() == 2)
                bank = kBankPlayerHorn + 1;
            // If the named horn is not in the archive, the general one goes into the same bank, so
            // the car still has a horn.
            if (!Audio_LoadBankFromViv(archive, name, bank, Audio_MemFlags()))
                Audio_LoadBankFromViv(archive, "genhorn.bnk", bank, Audio_MemFlags());
        }
    }
    // Lowers only the current level; the saved level is left as it was.
    for (int c : {kChannelPlayer, kChannelPlayer2})
        if (gMixChannels[c].current > float(gAudioPlayerLevelCap)) gMixChannels[c].current = float(gAudioPlayerLevelCap);
    const Car_tObj* first = getHumanCarObj(0);
    AudioEng_Init(first ? EngineTypeOf(first) : 0, 0);
    if (NumHumanPlayers() == 2) {
        const Car_tObj* second = getHumanCarObj(1);
        AudioEng_Init(second ? EngineTypeOf(second) : 0, 1);
    }
}

void AudioClc_UnloadCarBanks() {
    // Voices play out of the bank data, so they have to be silenced before the memory is released
    // below.
    AudioClc_StopAllSounds();
    for (int b = kBankFirstHorn; b <= kBankFirstEngine + 14; ++b) {
        AudioBank& bank = gAudioBanks[b];
        if (bank.handle != -1) SNDBANK_remove(bank.handle);  // shared handles: errors ignored
        // Non-null only in the bank that owns the data, so a shared bank is not freed twice.
        if (bank.memory) FILESYS_freemem(bank.memory);
        bank.handle = -1;
        bank.memory = nullptr;
    }
    if (gAudioCarBanksLoaded) {
        AudioEng_Shutdown();
        gAudioCarBanksLoaded = false;
    }
}

// ---- reverb environments --------------------------------------------------------------------------

void AudioClc_LoadReverbs() {
    if (!gAudioActive) return;
    char path[PathSystem::kPathSize];
    for (int e = 0; e < kReverbBlocks; ++e) {
        // Releases the block of an earlier load, so this can be called again without leaking.
        if (gReverbBlocks[e]) FILESYS_freemem(gReverbBlocks[e]);
        std::snprintf(path, sizeof(path), "%ssoftvrb%d.fx", SoundFolder(), gReverbFileNumber[e]);
        gReverbSizes[e] = 0;
        gReverbBlocks[e] = FCache_LoadFileSized(path, &gReverbSizes[e], Audio_MemFlags());
    }
    // Leaves the bus off, and the -1 below makes the next AudioClc_SetEnvironment program it anew.
    SetReverbBus(-1);
    gReverbBusActive = false;
    gAudioEnvironment = -1;
}

void AudioClc_FreeReverbs() {
    for (void*& block : gReverbBlocks) {
        if (block) FILESYS_freemem(block);
        // Nulled so that AudioClc_HasReverb reports no program and a second call does not free the
        // block again.
        block = nullptr;
    }
}

bool AudioClc_HasReverb(int environment) {
    return environment >= 0 && environment < kReverbBlocks && gReverbBlocks[environment] != nullptr;
}

int AudioClc_GetEnvironment(const Car_tObj* car) {
    // A side effect beside the lookup: it resets the level that the fade-in in
    // AudioClc_SetEnvironment aims for.
    gReverbTargetLevel = gReverbConfiguredLevel;
    return car ? car->m_environmentCode : 0;
}

// Meant to be called each frame with the current code, since each call moves a fade by one step. A
// change first fades the old reverb out, then switches the bus, then fades the new one in.
void AudioClc_SetEnvironment(int e) {
    if (!gAudioActive || e == -1) return;
    if (e != gAudioEnvironment) {
        // The code is still recorded, so later calls with the same code skip this block; the bus
        // is not touched.
        if (ArgManager::IsSet(ARG_NOREVERB)) {
            gAudioEnvironment = e;
            return;
        }
        bool forced = false;
        // For the first environment old and new become equal here, so the forced flag is what gets
        // the bus programmed.
        if (gAudioEnvironment == -1) {
            gAudioEnvironment = e;
            forced = true;
        }
        if (gReverbBusActive && gReverbBusLevel > 0) {
            // A sixteenth of the target per call: with 127 that is 7, so a full fade takes 19
            // calls. gAudioEnvironment keeps the old code meanwhile, which brings the next call
            // back here.
            const int level = gReverbBusLevel - (gReverbTargetLevel >> 4);
            SetReverbLevel(level < 0 ? 0 : level);
            return;  // the switch waits until the reverb has faded out
        }
        // Codes outside the table count as file 0, no reverb.
        const int from = gAudioEnvironment >= 0 && gAudioEnvironment < 8 ? gReverbFileNumber[gAudioEnvironment] : 0;
        const int to = e >= 0 && e < 8 ? gReverbFileNumber[e] : 0;
        // Codes that share a file, such as 1 and 3, change over without touching the bus.
        if (from != to || forced) {
            // Only environment 4 turns the reverb on; every other code switches the bus off.
            if (to == 0 || e != 4) {
                SetReverbBus(-1);
                gReverbBusActive = false;
            } else if (AudioClc_HasReverb(4)) {
                // Level down and bus off before the new program goes in, so the change itself is
                // not heard.
                SetReverbLevel(0);
                SetReverbBus(-1);
                SetReverbBus(4);
                gReverbBusActive = true;
            }
            // Starts the fade-in below from silence.
            SetReverbLevel(0);
        }
        gAudioEnvironment = e;
    }
    // Also runs when the environment has not changed, which is how the fade-in goes on over later
    // calls. It climbs by 7 for a target of 127 and is capped there.
    if (gReverbBusActive && gReverbBusLevel < gReverbTargetLevel) {
        const int level = gReverbBusLevel + (gReverbTargetLevel >> 4);
        SetReverbLevel(level > gReverbTargetLevel ? gReverbTargetLevel : level);
    }
}

void AudioClc_ResetEffects() {
    if (!gAudioActive) return;
    // Set to 0 rather than -1, so a following call with code 0 finds nothing to do, while code 4
    // still counts as a change.
    gAudioEnvironment = 0;
    // An empty bus mask names every effect bus.
    SNDFX_set(0, 0, 0, nullptr, 0);
    SNDFX_level(0, 0);
    gReverbBusActive = false;
    gReverbBusLevel = 0;
}
