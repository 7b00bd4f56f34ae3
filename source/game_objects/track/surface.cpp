/*
 * Keeps the per-surface tuning table and uses it to shake a car's wheels. Surface_Init scales the
 * two grip values by a factor from CarAdjust.ini and can replace the feedback values from a second
 * ini file, writing into a live copy that lookups point into. The wheel code then reads noise
 * frequency and amplitude for the surface under each wheel and turns distance travelled into a
 * small suspension offset. That offset is stored on the wheel and carried from one call to the
 * next, so the update expects to run once per time step.
 */
#include "source/game_objects/track/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "source/game_objects/car/car.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kCarsFolder = 8 };
constexpr float kTwoPi = 6.2831853f;
// Seconds of movement that one wheel noise update stands for; calling at another rate changes how
// fast the offset builds up.
constexpr float kStep = 1.0f / 30.0f;

// Indexed by surface type, so the order must match kDefaults, where the first value of each row
// equals its index. The strings are also the keys looked up in the rumble ini, so renaming one
// changes which entry is read.
const char* const kNames[kNumSurfaceTypes] = {
    "kNODRIVE_SURFACE", "kPAVED_SURFACE",   "kGRAVEL_SURFACE",       "kGRASS_SURFACE",         "kLEAVES_SURFACE",
    "kDIRT_SURFACE",    "kWATER_SURFACE",   "kWOOD_SURFACE",         "kICE_SURFACE",           "kSNOW_SURFACE",
    "kSurface_Cobble",  "kSurface_Stairs",  "kSurface_Slabs",        "kSurface_RRTrack",       "kSurface_WetPaved",
    "kSurface_Garbage", "kSurface_MetalGrating", "kSurface_GroovedPavement", "kSurface_Concrete",
    "kSurface_MetalPlate", "kSurface_OilSlick", "kSurface_CombedDirt", "kSurface_Tar"};

// Grip before the friction factor; speeds are 5, 10, 20, 30 and 50 mph in m/s.
const SurfaceInfo kDefaults[kNumSurfaceTypes] = {
    {0, 22, 1.0f, 0.95f, 0, 0, 1, 0.0f, 0.0f, 5, 0, 0.0f, 0.0f},
    {1, 22, 1.0f, 0.95f, 0, 0, 1, 0.025f, 0.016f, 5, 0, 0.0f, 0.0f},
    {2, 23, 0.8f, 0.65f, 12000, 8750, 5, 0.08f, 0.03f, 3, 0, 0.0f, 0.0f},
    {3, 28, 0.7f, 0.5f, 12000, 8500, 2, 0.03f, 0.02f, 4, 0, 0.0f, 0.0f},
    {4, 24, 1.0f, 0.95f, 11500, 8250, 2, 0.025f, 0.016f, 5, 9, 4.4703f, 8.9406f},
    {5, 25, 0.8f, 0.55f, 12000, 8000, 5, 0.08f, 0.01f, 1, 1, 8.9406f, 22.3515f},
    {6, 29, 0.5f, 0.3f, 0, 7750, 3, 0.15f, 0.03f, 0, 7, 2.23515f, 13.4109f},
    {7, 4, 0.95f, 0.85f, 12000, 7500, 5, 0.05f, 0.02f, 5, 0, 0.0f, 0.0f},
    {8, 27, 0.1f, 0.08f, 11500, 3250, 0, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f},
    {9, 1, 0.1f, 0.08f, 12000, 3500, 0, 0.03f, 0.03f, 0, 0, 0.0f, 0.0f},
    {10, 4, 1.0f, 0.95f, 12000, 7250, 1, 0.03f, 0.03f, 5, 0, 0.0f, 0.0f},
    {11, 22, 1.0f, 0.95f, 12000, 7000, 1, 0.2f, 0.15f, 5, 0, 0.0f, 0.0f},
    {12, 22, 1.0f, 0.95f, 12000, 6750, 1, 0.1f, 0.06f, 5, 0, 0.0f, 0.0f},
    {13, 22, 1.0f, 0.95f, 12000, 6500, 1, 0.15f, 0.05f, 5, 0, 0.0f, 0.0f},
    {14, 29, 0.5f, 0.3f, 11500, 7750, 3, 0.15f, 0.03f, 0, 7, 2.23515f, 13.4109f},
    {15, 25, 0.8f, 0.55f, 12000, 6000, 1, 0.03f, 0.016f, 5, 0, 0.0f, 0.0f},
    {16, 30, 0.9f, 0.8f, 12000, 8750, 0, 0.03f, 0.06f, 5, 0, 0.0f, 0.0f},
    {17, 22, 0.9f, 0.6f, 12000, 8500, 1, 0.025f, 0.04f, 5, 0, 0.0f, 0.0f},
    {18, 22, 1.0f, 0.95f, 11500, 4000, 1, 0.015f, 0.016f, 5, 0, 0.0f, 0.0f},
    {19, 22, 1.0f, 0.95f, 12000, 3500, 1, 0.0f, 0.0f, 5, 0, 0.0f, 0.0f},
    {20, 22, 1.0f, 0.95f, 0, 3750, 1, 0.025f, 0.016f, 0, 0, 0.0f, 0.0f},
    {21, 25, 0.8f, 0.5f, 11500, 4500, 2, 0.025f, 0.016f, 10, 1, 8.9406f, 22.3515f},
    {22, 22, 0.1f, 0.06f, 12000, 4750, 1, 0.01f, 0.008f, 0, 0, 0.0f, 0.0f},
};

// Writable copy of kDefaults. Until Surface_Init runs, lookups see the unscaled defaults.
SurfaceInfo gLive[kNumSurfaceTypes] = {
    kDefaults[0],  kDefaults[1],  kDefaults[2],  kDefaults[3],  kDefaults[4],  kDefaults[5],
    kDefaults[6],  kDefaults[7],  kDefaults[8],  kDefaults[9],  kDefaults[10], kDefaults[11],
    kDefaults[12], kDefaults[13], kDefaults[14], kDefaults[15], kDefaults[16], kDefaults[17],
    kDefaults[18], kDefaults[19], kDefaults[20], kDefaults[21], kDefaults[22]};

const uint8_t kNoise[256] = {
    90,  146, 230, 66,  54,  205, 187, 115, 164, 150, 87,  222, 143, 95,  125, 61,
    36,  97,  185, 215, 239, 209, 165, 161, 7,   117, 10,  96,  84,  104, 11,  153,
    151, 41,  138, 254, 137, 235, 190, 45,  242, 238, 172, 216, 247, 220, 24,  244,
    231, 159, 111, 188, 31,  106, 234, 122, 251, 98,  113, 21,  64,  127, 68,  189,
    129, 198, 253, 204, 74,  233, 35,  25,  237, 255, 141, 193, 170, 14,  213, 140,
    33,  224, 223, 214, 227, 100, 200, 82,  206, 183, 160, 67,  19,  186, 171, 101,
    49,  38,  191, 210, 217, 197, 119, 219, 29,  28,  70,  3,   123, 130, 148, 182,
    69,  79,  184, 211, 135, 18,  166, 50,  128, 167, 116, 89,  51,  60,  174, 208,
    120, 52,  107, 232, 149, 72,  145, 91,  147, 39,  9,   192, 142, 194, 83,  86,
    23,  13,  109, 42,  131, 168, 157, 63,  163, 246, 155, 4,   81,  226, 229, 65,
    20,  212, 71,  48,  47,  8,   105, 16,  178, 22,  202, 15,  221, 26,  228, 34,
    32,  152, 245, 218, 80,  2,   250, 249, 76,  40,  126, 176, 85,  103, 201, 77,
    179, 199, 6,   225, 144, 94,  0,   252, 243, 112, 53,  30,  12,  17,  37,  110,
    180, 248, 236, 134, 102, 46,  62,  73,  43,  88,  93,  99,  156, 162, 177, 44,
    139, 78,  118, 58,  92,  55,  154, 240, 5,   158, 173, 132, 121, 181, 196, 203,
    59,  207, 57,  1,   169, 175, 195, 136, 56,  114, 27,  133, 75,  241, 108, 124};

float ReadFrictionFactor() {
    // The extra 16 bytes hold "CarAdjust.ini" and its terminator, 14 in all. The format adds no
    // separator, so the folder path has to end with one.
    char name[PathSystem::kPathSize + 16];
    std::snprintf(name, sizeof(name), "%sCarAdjust.ini", GamePath(kCarsFolder));
    // A missing file is only reported; the code carries on with the factor preset to 1.
    if (!FCache_FileExists(name)) DEBUGPRINTF("unable to load ini file '%s %s'\n", "CarAdjust.ini", name);
    IniLoadFile ini(name);
    float factor = 1.0f;
    ini.GetFloat("FRICTION", "FrictionFactor", &factor);
    return factor;
}

}  // namespace

// Out-of-range types fall back to entry 0, so the result is never null. It points into the live
// table, so a pointer kept by a caller sees later changes from Surface_Init.
const SurfaceInfo* Surface_GetInfo(int32_t type) { return &gLive[type >= 0 && type < kNumSurfaceTypes ? type : 0]; }

// Unlike Surface_GetInfo, this has no fallback entry: callers must handle null for an out-of-range
// type.
const char* Surface_GetName(int32_t type) { return type >= 0 && type < kNumSurfaceTypes ? kNames[type] : nullptr; }

const uint8_t* Surface_GetNoiseTable() { return kNoise; }

void Surface_Init(IniLoadFile* rumble) {
    CallTrace_Note("Surface_Init");
    const float factor = ReadFrictionFactor();
    for (int t = 0; t < kNumSurfaceTypes; ++t) {
        // Scaling starts from kDefaults rather than the live value, so repeated calls don't
        // compound the factor: with 0.9, a grip of 0.8 becomes 0.72 every time.
        gLive[t].grip1 = kDefaults[t].grip1 * factor;
        gLive[t].grip2 = kDefaults[t].grip2 * factor;
    }
    // Without a rumble file the grips are still updated and the feedback values stay as they were.
    if (!rumble) return;
    for (int t = 0; t < kNumSurfaceTypes; ++t) rumble->GetInt("Tires_Burnout_Surface_Feedback", kNames[t], &gLive[t].burnoutFeedback);
    for (int t = 0; t < kNumSurfaceTypes; ++t) rumble->GetInt("Tires_Normal_Surface_Feedback", kNames[t], &gLive[t].normalFeedback);
}

void BWorldSim_UpdateWheelsNoise(Car_tObj* car) {
    for (int w = 0; w < 4; ++w) BWorldSim_UpdateWheelNoise(car, w);
}

// Cases are tried in order: a wheel in the air gets no offset, a damaged one ignores the surface,
// and only then does surface noise apply.
void BWorldSim_UpdateWheelNoise(Car_tObj* car, int wheel) {
    CCarWheel& w = car->GetWheel(wheel);
    float& offset = w.m_suspDisplacement;
    if (!w.m_onGround) {
        offset = 0.0f;
        return;
    }
    if (car->GetDamage().IsSet(wheel)) {
        // A flat tyre bumps once a turn; the wheels are an eighth of a turn apart. The rotation is
        // kept in turns.
        const float phase = w.m_rotation + float(w.GetNumber()) * 0.125f;
        // The cosine term keeps the offset between 0.15 and 0.3 of the radius: for a 0.3 radius,
        // 0.045 at phase 0 and 0.09 at phase 0.25.
        offset = w.m_radius * 0.3f * (1.0f - 0.5f * std::fabs(std::cos(phase * kTwoPi)));
        return;
    }
    const SurfaceInfo* surface = Surface_GetInfo(w.m_driveSurfaceType);
    const float f = surface->noiseFrequency;
    if (f == 0.0f) {
        offset = 0.0f;
        return;
    }
    const float d = car->GetStats()->GetOdometer();
    const float v = car->m_speed;
    // Surface noise may use at most a quarter of the wheel's travel. The travel limit must not be
    // negative, or the clamp below would get a lower bound above its upper one.
    const float limit = w.m_travelLimit * 0.25f;
    // Left and right, front and rear read the table at different places.
    static const int kStart[4] = {128, 0, 1, 129};
    // f * d counts noise cycles, and the mask wraps the index into the 256 entries. With f * d =
    // 50.25, wheel 0 reads entry 178 and wheel 1 reads entry 50.
    const int index = (Math_NearestInt(f * d) + kStart[wheel & 3]) & 255;
    // Maps a byte from 0..255 to roughly -1..1 before scaling: entry 178 holds 245 and gives
    // 0.914, entry 50 holds 111 and gives -0.133.
    const float a = surface->noiseAmplitude * (float(kNoise[index]) / 128.0f - 1.0f);
    const float s = std::sin(f * d * kTwoPi) * a;
    // v * f * kTwoPi * kStep is the angle the sine advances in one step, so the offset grows with
    // speed. At zero speed nothing is added.
    offset += s * v * f * kTwoPi * kStep;
    // Bounding by the current |s| as well as the limit stops the running sum from drifting and
    // pulls the offset back to zero whenever the sine crosses zero.
    const float m = std::min(std::fabs(s), limit);
    offset = std::clamp(offset, -m, m);
}
