// The engine sound of the local human players' cars. Each car's engine is a set of looped engine
// and exhaust patches in up to 16 layers, each with a volume curve over the sound rpm: coast
// layers fade in as the throttle load falls, load layers as it rises, and every voice is pitched
// from the rpm in cents. The voice update runs on the sound library's service thread; the main
// thread feeds it through AudioEng_SetPlayerParams.
#pragma once

#include <atomic>
#include <cstdint>

class Car_tObj;
class SSCameraDirector;

enum { MAXENGPATCHES = 24, kEngineLayers = 16, kEngineCurveLength = 441 };

// One engine table file ("engine.ctb", "engine.ltb", "engine.rpm" of "cartable.viv"): eight
// layers, each a signed patch number (negative: unused) and a volume curve of signed bytes over
// the sound rpm 0..440, found through an offset counted from the offset field itself.
struct EngineTable {
    enum { kPatchAt = 32, kCurveAt = 296, kSecondCurveAt = 328, kMinSize = 360 };
    void* image;  // the whole file
    int32_t size;
    int8_t patch[8];
    const int8_t* curve[8];  // null for an unused layer
};
// Checks a loaded table file and fills the record: false when the file is shorter than its
// fields or a used layer's curve does not lie whole inside it.
bool AudioEng_ReadTable(void* image, int32_t size, EngineTable* table);

struct EnginePatchSlot {
    int32_t bank;  // -1 empty
    int32_t kind;  // 0 engine, 1 exhaust
    void* memory;
};

struct EngineVoice {
    uint8_t volume;
    uint16_t pitch;
    uint16_t azimuth;
    int32_t voice;  // -1 not playing
};

// A player's engine sound. The inputs are written by the main thread and read by the service
// thread's update, which takes its own snapshot of the rpm.
struct AudioEngPlayer {
    std::atomic<int32_t> volume;
    std::atomic<int32_t> load;
    std::atomic<uint16_t> pitchScale;  // 4096 unchanged
    std::atomic<uint16_t> azimuth;
    uint16_t spread;
    std::atomic<uint8_t> mix;  // engine/exhaust balance 0..127
    int8_t layerCount;
    int16_t pitchRpm;
    std::atomic<int16_t> rpmInput;
    int16_t curveRpm;
    int32_t bendRange;
    int32_t bassAdd;
    int32_t inCarMix;
    int32_t outCarMix;
    EngineVoice primary[kEngineLayers];
    EngineVoice secondary[kEngineLayers];
    uint8_t startDelay[kEngineLayers];
};

extern AudioEngPlayer* AudioEng_g[2];
extern EnginePatchSlot AudioEng_patches[2][MAXENGPATCHES];

// Sets player 0 or 1 up with engine type 0..24: 1, or 0 with audio off or a player already set up.
int AudioEng_Init(int engineType, int player);
void AudioEng_SetPlayerParams(int volume, int rpm, int load, int replayDistance, int pitchScale, int azimuth,
                              int replayMix, SSCameraDirector* director, int player);
// The car's smoothed sound rpm 0..127; 0 while player 0 has no rpm table.
int AudioEng_CalcRPM(Car_tObj* car);
void AudioEng_UpdateAll();
void AudioEng_UpdatePlayer(int player);
void AudioEng_UpdateVoices(int player);
// The next update stops the player's voices.
void AudioEng_Silence(int player);
void AudioEng_Shutdown();
// 4096 x 2^(cents / 1200), to within the fraction table's rounding.
int AudioEng_CentsToPitch(int cents);
// Player 0's settings.
void AudioEng_SetMix(bool inCar, int value);
int AudioEng_GetMix(bool inCar);
void AudioEng_SetBendRange(int value);
int AudioEng_GetBendRange();
void AudioEng_SetBassAdd(int value);
int AudioEng_GetBassAdd();
// A whole file in the audio memory class, or null.
void* AudioEng_LoadFile(const char* name);
