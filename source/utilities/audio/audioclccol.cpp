// Collision sounds: an impact reported by the simulation is heard in each listener view, by the
// materials of the two surfaces. The close cars and the helicopter are not heard yet.
#include <cstdint>

#include "cmn/tarn/rand.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

AudioClcCollisionHook gHook = nullptr;

// Five strength rows of two patches each, strongest first; an any-row table picks its row at random.
struct ImpactTable {
    int rows[5][2];
    bool anyRow;
};
const ImpactTable kCarCar = {{{36, 36}, {35, 34}, {34, 33}, {33, 32}, {32, 33}}, false};  // T1..T3
const ImpactTable kT4 = {{{92, 92}, {92, 92}, {91, 91}, {90, 90}, {90, 90}}, false};
const ImpactTable kT5 = {{{34, 114}, {112, 113}, {35, 33}, {33, 34}, {32, 113}}, true};
const ImpactTable kT6 = {{{115, 115}, {114, 116}, {116, 112}, {112, 116}, {113, 112}}, false};

bool IsReplay() {
    SystemManager* manager = systemManager();
    GameRules* rules = manager ? manager->GetGameRules() : nullptr;
    return rules && rules->IsReplay();
}

int StrengthLevel(float s) { return s > 8.5f ? 0 : s > 6.5f ? 1 : s > 4.5f ? 2 : s > 2.5f ? 3 : 4; }
int ImpulseLevel(float impulse) {
    return impulse > 1000.0f ? 0 : impulse > 500.0f ? 1 : impulse > 100.0f ? 2 : impulse > 30.0f ? 3 : 4;
}

int FromTable(const ImpactTable& t, int level) {
    const int row = t.anyRow ? int(RAND_get() % 5) : level;
    return t.rows[row][RAND_get() % 2];
}

}  // namespace

void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook) { gHook = hook; }

bool AudioClc_IsObjectMaterial(int material) { return material < 15 || material > 199; }

int AudioClc_MaterialPatch(int material) {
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

int AudioClc_ScrapePatch(float s) {
    if (s <= 8.5f) return RAND_get() % 100 > 96 ? 56 : -1;
    return RAND_get() % 100 > 85 ? 55 + int(RAND_get() % 4) : -1;
}

bool AudioClc_IsAudible(int azimuth, bool closeBehind, int d2) {
    if (azimuth <= 0x4000 || azimuth >= 0xC000) return true;
    return closeBehind && d2 <= 99;
}

void AudioClc_CollisionSound(const float* position, int32_t a, int32_t b, float strength, float mass) {
    if (gHook) gHook(position, a, b, strength, mass);
    if (!gAudioActive || !position) return;
    const int current = AudioClc_GetCurrentView();
    if (AudioClc_IsSpecialCamera(current)) {
        SSCameraDirector* director = gCameraDirectors[current & 1];
        const int camera = director && director->GetStackCount() > 0 ? director->GetActiveCameraID() : -1;
        if (camera == 10 || camera == 6) return;
    }
    const int k = IsReplay() ? 10000 : 5625;
    uint8_t full = 0;
    for (int view = 0; view < AudioClc_GetListenerCount(); ++view) {
        const AudioListener listener = AudioClc_ViewListener(view);
        if (strength < 1.0f) return;
        const float s = strength < 10.0f ? strength : 10.0f;
        const int d = AudioClc_Distance(listener.position, position);
        const int d2 = d * d;
        const int azimuth = AudioClc_SplitScreenAzimuth(AudioClc_Azimuth(listener, position), view);
        const int table = view << 8;
        int volume = d2 < 900 ? (k - d2) * 127 / k : 0;
        if (AudioClc_IsObjectMaterial(a) || AudioClc_IsObjectMaterial(b)) {
            const int m = AudioClc_IsObjectMaterial(a) ? a : b;
            // Materials past the map have no record: they sound as the generic material.
            const int entry = m >= 200 && m < 200 + kBoomSections ? gBoomMaterialMap[m - 200] : -1;
            int patch = -1;
            if (m < 200 || entry < 0 || entry >= kMaxBoomSounds) {
                patch = AudioClc_MaterialPatch(m);
            } else {
                BoomSfx col;
                AudioClc_GetBoomCollision(entry, &col);
                if (col.patch != -1 && col.rand != 0) {
                    patch = col.patch + int(RAND_get() % uint32_t(col.rand));
                    if (col.maxVolume == 128) {
                        full = 1;
                        volume = 127;
                    } else {
                        const long long r2 = (long long)col.dist * col.dist;
                        volume = r2 != 0 && d2 < r2 ? int((r2 - d2) * col.maxVolume / r2) : 0;
                    }
                }
            }
            if (patch != -1 && AudioClc_IsAudible(azimuth, false, d2))
                AudioClc_PlaySound(table | 118, patch, 64, volume, azimuth, full);
        } else if (a >= 15 && a <= 18) {
            const int patch = AudioClc_CarImpactPatch(s, a, b, mass);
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

void AudioClc_SelectCloseCars(int) {}
void AudioClc_UpdateCloseCar(int, int) {}
void AudioClc_UpdateHelicopter(int) {}
void AudioClc_ClearCloseCarCandidates(int) {}
void AudioClc_ClearHelicopter(int) {}
