/*
 * Drives the looping zone sound each view hears and fires the track's trigger event.
 * AudioAmb_Start resets the state and reads the track's audio; after that AudioAmb_Update runs per
 * view, finds the first zone around the car and moves that view's volume and azimuth one step
 * towards random targets. The results go to AudioClc_PlaySound in slot 8 of one of the two sound
 * tables. The wandering state lives in gAmbientZones between updates.
 */
#include "source/utilities/audio/audioamb.h"

#include <cmath>

#include "cmn/tarn/rand.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

AmbientZoneVoice gAmbientZones[2];

namespace {

enum { kZonePlaycode = -4, kZoneSlot = 8 };

int NumHumanPlayers() {
    SystemManager* manager = systemManager();
    GameRules* rules = manager ? manager->GetGameRules() : nullptr;
    return rules ? rules->GetNumHumanPlayers() : 1;
}

// Moves by one at most and stops on the target, so the caller can test for arrival with ==.
int Toward(int value, int target) { return value < target ? value + 1 : value > target ? value - 1 : value; }

}  // namespace

int AudioAmb_Round(float value) { return int(std::lround(value)); }

void AudioAmb_Start() {
    for (AmbientZoneVoice& z : gAmbientZones) {
        z.volume = 0;
        z.azimuth = 0;
    }
    gMusicTrigger.word = 0;
    // No event is chosen until the track's audio names one; AudioAmb_TriggerEvent ignores a
    // negative number.
    gMusicTrigger.trigEvent = -1;
    for (AnimSound& a : gAnimSounds) a.played = 0;
    static const int kFileNumbers[8] = {0, 1, 1, 1, 2, 0, 0, 0};
    for (int e = 0; e < 8; ++e) gReverbFileNumber[e] = kFileNumbers[e];
    gReverbConfiguredLevel = 127;
    AudioClc_ReadTrackAudio();
}

bool gAudioAmbienceOff = false;

void AudioAmb_Update(Car_tObj* car, int view) {
    if (gAudioAmbienceOff) return;
    AudioAmb_UpdateZone(car, view);
    // With two players the sound points are updated for view 0 only, while each view still gets
    // its own zone.
    if (NumHumanPlayers() == 2 && view == 1) return;
    AudioClc_UpdateSoundPoints(car);
}

void AudioAmb_UpdateZone(Car_tObj* car, int view) {
    if (!car) return;
    view &= 1;
    AmbientZoneVoice& s = gAmbientZones[view];
    // View 0 plays as id 0x108, slot 8 of the second table, and view 1 as 8, the same slot of the
    // first, so the two never share a voice.
    const int id = (view == 0 ? 0x100 : 0) | kZoneSlot;
    float position[3];
    car->GetPosition(position);
    for (int i = 0; i < gNumSoundPoints; ++i) {
        const SoundPoint& p = gSoundPoints[i];
        if (p.playcode != kZonePlaycode) continue;
        const float dx = p.position[0] - position[0], dy = p.position[1] - position[1],
                    dz = p.position[2] - position[2];
        // The first zone in list order that holds the car wins; overlapping zones are not mixed.
        if (AudioAmb_Round(std::sqrt(dx * dx + dy * dy + dz * dz)) >= p.dist) continue;
        s.patch = p.sfxNum;
        // On arrival this update only draws a new target and plays nothing new, so the voice keeps
        // its last settings.
        if (s.volume == s.volumeTarget) {
            s.volumeTarget = int(RAND_get() % 128);
            return;
        }
        if (s.azimuth == s.azimuthTarget)
            s.azimuthTarget = int(RAND_get() % 512);
        else
            s.azimuth = Toward(s.azimuth, s.azimuthTarget) & 511;
        // The wander range 0..511 is spread over a 16-bit circle: 128 becomes 16384, a quarter
        // turn. Two players get fixed, opposite sides instead.
        int pan = s.azimuth * 128;
        if (NumHumanPlayers() == 2) pan = view == 0 ? 0xC000 : 0x3FFF;
        s.volume = Toward(s.volume, s.volumeTarget);
        // Only the volume played is held to the zone's limits; the unclamped wander value goes out
        // as the pitch bend.
        const int volume = s.volume < p.minVolume ? p.minVolume : s.volume > p.maxVolume ? p.maxVolume : s.volume;
        AudioClc_PlaySound(id, s.patch, s.volume, volume, pan, 0);
        return;
    }
    // Outside every zone the last patch fades by one step an update, so from volume 90 it takes 90
    // updates before the voice is stopped.
    if (s.volume == 0) {
        AudioClc_StopSound(id);
        return;
    }
    --s.volume;
    AudioClc_PlaySound(id, s.patch, s.volume, s.volume, s.azimuth * 128, 0);
}

void AudioAmb_TriggerEvent(int t, int k) {
    // One music trigger with one link is kept, and one trigger event.
    if (t != 0 || k != 0) return;
    const int e = gMusicTrigger.trigEvent;
    if (e < 0 || e >= gNumTriggerEvents || e >= 1) return;
    const TriggerEvent& ev = gTriggerEvent;
    switch (ev.type) {
        case 0: {
            DelayedSound d = {};
            // The second parameter is a random span: 10 with a span of 4 gives patch 10 to 13, and
            // a span of 0 skips the draw and the division.
            d.patch = ev.intParams[0] + (ev.intParams[1] != 0 ? int(RAND_get() % uint32_t(ev.intParams[1])) : 0);
            // In this and the next two parameters -1 asks for a random value.
            d.volume = ev.intParams[2] == -1 ? int(RAND_get() % 128) : ev.intParams[2];
            d.bend = ev.intParams[3] == -1 ? int(RAND_get() % 128) : ev.intParams[3];
            d.azimuth = ev.intParams[4] == -1 ? int(RAND_get() % 65536) : ev.intParams[4];
            d.delay = ev.intParams[5];
            AudioClc_QueueDelayed(d);
            DebugPrintf("Timed Event: %d %d %d %d %d\n", d.patch, d.volume, d.bend, d.azimuth, d.delay);
            break;
        }
        case 1:
            AudioClc_FadeChannel(ev.intParams[0], ev.intParams[1], ev.floatParams[0]);
            break;
        case 3:
            // Nothing is played, but a random number is still drawn, which moves the generator on
            // for later users.
            if (ev.intParams[1] != 0) RAND_get();
            break;
        default:
            break;
    }
}
