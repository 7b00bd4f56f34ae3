// The surface table: for each of the 23 surface types of the sim quads, the tyre grip pair, the
// force feedback of a spinning and a rolling tyre, the material the sounds report, the skid mark,
// the tyre particle effects and the road noise that shakes the wheels.
#pragma once

#include <cstdint>

class Car_tObj;
class IniLoadFile;

enum SurfaceType {
    kNODRIVE_SURFACE,
    kPAVED_SURFACE,
    kGRAVEL_SURFACE,
    kGRASS_SURFACE,
    kLEAVES_SURFACE,
    kDIRT_SURFACE,
    kWATER_SURFACE,
    kWOOD_SURFACE,
    kICE_SURFACE,
    kSNOW_SURFACE,
    kSurface_Cobble,
    kSurface_Stairs,
    kSurface_Slabs,
    kSurface_RRTrack,
    kSurface_WetPaved,
    kSurface_Garbage,
    kSurface_MetalGrating,
    kSurface_GroovedPavement,
    kSurface_Concrete,
    kSurface_MetalPlate,
    kSurface_OilSlick,
    kSurface_CombedDirt,
    kSurface_Tar,
    kNumSurfaceTypes
};

struct SurfaceInfo {
    int32_t type;
    int32_t material;  // what wheel sounds and collisions report for this ground
    float grip1;       // the tyre model's friction pair; never below grip2
    float grip2;
    int32_t burnoutFeedback;  // force feedback of a spinning tyre
    int32_t normalFeedback;   // of a rolling tyre
    int32_t skidKind;         // 0 none
    float noiseAmplitude;
    float noiseFrequency;  // cycles per metre; 0 no road noise
    int32_t spinEffect;    // particle effects, 0 none
    int32_t rollingEffect;
    float rollingStartSpeed;  // m/s
    float rollingSpeedSpan;   // m/s over which the rolling effect grows to full
};

// The live record of the type; any type outside 0..22 gives type 0's.
const SurfaceInfo* Surface_GetInfo(int32_t type);
// CarAdjust.ini's FrictionFactor applied to the default grips, and the burnout and normal
// feedback of RumbleValues.ini (open in the caller) keyed by the type names. Repeating it gives
// the same table.
void Surface_Init(IniLoadFile* rumble);
// "kPAVED_SURFACE" and so on; null outside 0..22.
const char* Surface_GetName(int32_t type);
// The road-noise table: a permutation of 0..255.
const uint8_t* Surface_GetNoiseTable();

// Each wheel's road-noise offset (its suspension displacement) from the surface under it, or
// from a blown tyre; once per car update.
void BWorldSim_UpdateWheelsNoise(Car_tObj* car);
void BWorldSim_UpdateWheelNoise(Car_tObj* car, int wheel);

