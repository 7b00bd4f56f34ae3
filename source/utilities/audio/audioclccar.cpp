// The player car's sounds: for now the engine feed (in a replay with its Doppler pitch and
// place), the special cameras and the engine's set-up with the car banks. Surface tones,
// requests, horn, sirens and reverb follow.
#include <cstdio>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

int gAudioSmoothThrottle[2];
bool gAudioCarBanksLoaded = false;
bool gAudioReverbInUse = false;

namespace {

int gRawThrottle = 0;
// The squared distance at which a replayed car falls silent.
const int kReplayDistanceSquared = 10000;

GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

int Clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

// An upshift ducks the player's engine for a moment.
void PlayerCarEvents(Car_tObj* car, int view) {
    if (!(car->m_eventFlags & kCarEventUpshift)) return;
    const int channel = view == 0 ? kChannelPlayer : kChannelPlayer2;
    AudioClc_FadeChannel(channel, int(gMixChannels[channel].saved * 0.4f), 5.0f);
    AudioClc_FadeChannel(channel, -2, 5.0f);
    car->m_eventFlags &= ~uint32_t(kCarEventUpshift);
}

// The throttle as the engine sound hears it, smoothed per car: it falls slower than it rises.
int EngineLoad(Car_tObj* car) {
    gRawThrottle = Clamp(car->GetControl().GetRawGas(), 0, 255);
    int& s = gAudioSmoothThrottle[car->GetCarIndex() == 1 ? 1 : 0];
    const int delta = gRawThrottle - s;
    s = Clamp(s + (gRawThrottle < s ? delta / 8 : delta / 2), 0, 255);
    return s >> 1;
}

// The engine type a car's handling file names; 0 without one.
int EngineTypeOf(const Car_tObj* car) {
    char path[PathSystem::kPathSize];
    CCarSpecs::GetHandlingFileName(car->GetModelName(), 4, path, sizeof(path));
    IniLoadFile ini(path);
    int32_t type = 0;
    ini.GetInt("audio", "enginetype", &type);
    return type;
}

}  // namespace

void AudioClc_UpdatePlayerCar() {
    const int view = AudioClc_GetCurrentView();
    Car_tObj* car = getHumanCarObj(view);
    if (!car) return;
    // A live race: no Doppler, and the car ahead of its own listener; a replay places it.
    float position[3];
    car->GetPosition(position);
    int pitch = 65536, azimuth = 0;
    GameRules* rules = Rules();
    if (rules && rules->IsReplay()) {
        const Newton* body = car->GetBody();
        pitch = AudioClc_DopplerPitch(position, body ? body->linearVel : nullptr, gAudioListenerVelocity);
        azimuth = AudioClc_Azimuth(gAudioListener, position);
    }
    azimuth = AudioClc_SplitScreenAzimuth(azimuth, view);
    const int d = AudioClc_Distance(gAudioListener.position, position);
    AudioClc_UpdatePlayerEngine(car, d * d, pitch, azimuth, 0, view);
}

void AudioClc_UpdatePlayerEngine(Car_tObj* car, int d2, int pitch, int azimuth, int facing, int view) {
    if (!gAudioActive) return;
    for (int v : {kVolumePlayer, kVolumePlayer2})
        if (gAudioVolumes[v] < 0) gAudioVolumes[v] = gAudioSavedVolumes[v];
    const int level = gAudioVolumes[view == 0 ? kVolumePlayer : kVolumePlayer2];
    PlayerCarEvents(car, view);
    AudioAmb_Update(car, view);
    const int load = EngineLoad(car);
    const int rpm = ((AudioEng_CalcRPM(car) * 408) >> 7) + 32;
    // Heard from the car in a live race; in a replay it fades with the distance.
    GameRules* rules = Rules();
    const int k = kReplayDistanceSquared;
    const int distanceVolume = !(rules && rules->IsReplay()) ? 127 : d2 < k ? (k - d2) * 127 / k : 0;
    const int volume = gAudioMuted ? 0 : AudioClc_ScaleVolume(level, 1, distanceVolume);
    AudioEng_SetPlayerParams(volume, rpm, load, d2, pitch, azimuth, facing, gCameraDirectors[view & 1], view);
}

void AudioClc_EnterSpecialCamera(int cameraId) {
    AudioEng_Silence(0);
    AudioEng_Silence(1);
    AudioEng_UpdateAll();
    AudioClc_StopSirens();
    if (cameraId != 4 && cameraId != 10) return;
    const int id = (AudioClc_GetCurrentView() << 8) | 12;
    AudioClc_PlaySound(id, cameraId == 4 ? 0 : 7, 64, 127, 0, 1);
    AudioClc_KeepAlive(id);
}

void AudioClc_LoadCarBanksIfReady() {
    SystemManager* manager = systemManager();
    NetGame* net = manager ? manager->GetNetGame() : nullptr;
    if (net && net->IsActive() && !net->IsRaceStarted()) return;
    AudioClc_LoadCarBanks();
}

void AudioClc_LoadCarBanks() {
    gAudioCarBanksLoaded = true;
    if (!gAudioActive) return;
    const Car_tObj* first = getHumanCarObj(0);
    AudioEng_Init(first ? EngineTypeOf(first) : 0, 0);
    GameRules* rules = Rules();
    if (rules && rules->GetNumHumanPlayers() == 2) {
        const Car_tObj* second = getHumanCarObj(1);
        AudioEng_Init(second ? EngineTypeOf(second) : 0, 1);
    }
}

void AudioClc_UnloadCarBanks() {
    AudioClc_StopAllSounds();
    if (gAudioCarBanksLoaded) {
        AudioEng_Shutdown();
        gAudioCarBanksLoaded = false;
    }
}

void AudioClc_StopSirens() {}
void AudioClc_ResetSirens() {}
void AudioClc_ResetEffects() {}
void AudioClc_LoadReverbs() {}
void AudioClc_FreeReverbs() {}
