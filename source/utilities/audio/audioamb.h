// The track's ambient sound: at each level start the ambient state is reset, the reverb settings
// are made and the track's audio set-up is read again; every audio update each view hears the
// zone its car is in (a looping track sound whose volume, pitch and direction wander) and the
// sound points. Zones are the sound points with playcode -4.
#pragma once

#include <cstdint>

class Car_tObj;

// One view's zone voice.
struct AmbientZoneVoice {
    int32_t volume;         // wander volume, 0..127
    int32_t volumeTarget;   // 0..127
    int32_t azimuth;        // wander azimuth, 0..511
    int32_t azimuthTarget;  // 0..511
    int32_t patch;          // of the zone last entered
};
extern AmbientZoneVoice gAmbientZones[2];
extern bool gAudioAmbienceOff;  // a developer's switch: no zone or sound point is updated

void AudioAmb_Start();
void AudioAmb_Update(Car_tObj* car, int view);
void AudioAmb_UpdateZone(Car_tObj* car, int view);
// Plays the trigger event that link k of music trigger t names.
void AudioAmb_TriggerEvent(int t, int k);
// The nearest integer.
int AudioAmb_Round(float value);
