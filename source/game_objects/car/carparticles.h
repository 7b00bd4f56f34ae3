// The cars' particle effects: wheel dirt, gravel, grass, water and smoke, sparks, exhaust, glass
// and crash debris, fire and explosions. Up to 32 emitters come from Particle\carfx.ini over the
// defaults of the level's particle.mpb; live particles sit in one fixed table of 450. Each player
// view draws them as camera-facing squares or streaks, and a particle that passes through the
// camera close by leaves a splatter on that view's lens.
#pragma once

#include <cstdint>

class Car_tObj;
class SSCameraDirector;
class IniLoadFile;
struct Newton;
namespace Vexl {
class TAR;
class GeoPrimState;
}  // namespace Vexl

class CarParticle {
public:
    enum {
        kMaxEmitters = 32,
        kMaxArt = 32,
        kMaxParticles = 450,
        kMaxSplatters = 50,
        kNumViews = 2,
        kNumTypes = 20,  // types 1..19
        kNumRenderStates = 4,
    };
    enum Type {
        kDirt = 1, kSparks = 2, kGravel = 3, kGrass = 4, kSmoke = 5, kFire = 6, kWater = 7, kMud = 8,
        kLeaves = 9, kMulch = 10, kGlass = 11, kCrashDebris = 12, kExhaust = 13, kWood = 14,
        kSmokeBomb = 15, kExplosion = 16, kBurst = 17, kBombSparks = 18, kWash = 19,
    };
    // Render states: blended and additive particles, blended and additive overlays.
    enum { kStateBlend = 0, kStateAdd = 1, kStateOverlayBlend = 2, kStateOverlayAdd = 3 };

    struct Particle;
    struct Art {
        char name[5];
        Vexl::TAR* texture;
        Particle* head;  // draw batch list
    };

    struct Emitter {
        const char* name;
        int32_t type;
        int32_t number;
        int32_t life;
        int32_t tickDelay;
        float speedY, speedZ, speedX;
        float speedVariance;
        float spread;  // revolutions
        float spinVelocity, spinRadius, spinRadiusVelocity;
        float gravity;
        float rotation;
        float vortex;
        float drag;
        int32_t bottomHeavy;
        float size;
        float growth;
        float variance;
        uint32_t startColour, endColour, colourVariance;
        Vexl::GeoPrimState* renderState;
        float streaky;
        float renderDistance;
        Art* art;
        int32_t splatterCount;
        int32_t splatterLife;
        Vexl::GeoPrimState* splatterRenderState;
        float splatterMaxSize, splatterVariance;
        uint32_t splatterColour;
        float splatterChance;
        Art* splatterArt;
        int32_t splattersPerPlayer;
    };

    struct Particle {
        Emitter* emitter;
        int16_t lifeLeft, life;
        float invLife;
        float position[3];
        float velocity[3];
        float size, startSize;
        float growthRate;
        float angle;
        float spinSpeed;
        float spiralPhase;
        float spinVelocity, spinRadius, spinRadiusVelocity;
        uint32_t colour, startColour, endColour;
        uint8_t rateGated;
        uint8_t burstCount;
        float previous[kNumViews][3];
        uint8_t drawn[kNumViews];
        float depth;
        Particle* next;
    };

    struct Splatter {
        Emitter* emitter;
        int32_t life;
        float rotation;
        uint32_t colour;
        float x, y, z;
        float size;
        Splatter* next;
    };

    // A camera as the drawing uses it: rows right, up, forward and the position, all in the
    // particle frame (z negated).
    struct View {
        float right[3], up[3], forward[3];
        float position[3];
    };

    // ---- level ----
    static void LevelInit();
    static void LevelReset();
    static void LevelDeInit();
    static void LoadArt();
    static void DeleteArt();
    static void LoadEmitters();
    static void ClearEmitters();
    // The emitter of that section from the carfx.ini file and the particle.mpb image; false when
    // the section's art is not loaded.
    static bool LoadEmitter(Emitter* e, const IniLoadFile& ini, const char* section, int type,
                            const void* mpb, uint32_t mpbSize);
    static void LoadEmitterDefaults(Emitter* e, const char* section, const void* mpb, uint32_t mpbSize,
                                    char* artName, int artNameSize);
    static void InitRenderStates();
    // Loading from files named directly (tests and tools); the shape banks may be null.
    static void LoadEmittersFrom(const char* iniName, const void* mpb, uint32_t mpbSize);
    static int AddArt(const char* name, Vexl::TAR* texture);

    // ---- emission ----
    static Particle* Emit(Emitter* e, const float* position, float intensity, const float* direction,
                          const float* side, const float* sourceVelocity, bool rateGated, bool alpha);
    static Particle* AllocParticle();
    static void EmitAt(const float* point, const float* direction, int type, float intensity,
                       const float* sourceVelocity, float ringMin, float ringMax);
    static void EmitFromBody(const Newton* body, int type, float intensity, const float* offset);
    static void EmitSparks(Car_tObj* car, const float* point, float intensity, const float* direction = nullptr);
    static void EmitExhaust(Car_tObj* car, const float* point, float intensity);
    static void EmitWheel(Car_tObj* car, int wheel, const float* point, int type, float intensity);
    // Test seam: sees every spark, exhaust and wheel emission a car asks for, before any gate;
    // null removes it.
    typedef void (*EmitHook)(const Car_tObj* car, int type, const float* point, float intensity);
    static void SetEmitHook(EmitHook hook);
    static Emitter* FindEmitter(int type);
    static Art* FindArt(const char* name);
    static bool IsNearCamera(const float* point);
    static bool HasIntensityAlpha(int type) { return type == 1 || type == 5 || type == 13 || type == 15; }

    // ---- per step ----
    static void Update();
    static void Burst(Particle* p);
    static void Integrate();

    // ---- drawing ----
    static void Render(SSCameraDirector* director);
    static void RenderView(int view, const View& cam);
    static void DrawSplatters(SSCameraDirector* director);
    static void DrawSplattersView(int view, float width, float height);
    static void UpdateSplatters(int view);
    static void ClearDrawnFlags(int view);
    static void AddSplatter(Emitter* e, int view, float x, float y, float depth, int count);
    // The six corners a, b, c, c, d, a of a particle's square.
    static void BillboardCorners(const Particle& p, const View& cam, float out[6][3]);
    // The streak of a particle drawn last frame; stores the new previous position either way.
    // False (nothing to draw) for a particle seen for the first time.
    static bool StreakCorners(Particle& p, int view, const View& cam, float out[6][3]);
    // A splatter's six corners in pixels of a width x height context.
    static void SplatterCorners(const Splatter& s, float width, float height, float out[6][2]);

    // ---- state (static tables) ----
    static Emitter mEmitters[kMaxEmitters];
    static int32_t mNumEmitters;
    static Art mArt[kMaxArt];
    static int32_t mNumArt;
    static Particle mParticles[kMaxParticles];
    static Splatter mSplatters[kNumViews][kMaxSplatters];
    static int32_t mSplatterCounts[kNumViews][kNumTypes];
    static int32_t mIntegrateTicks;  // -1 before the first integration
    static Vexl::GeoPrimState* mStates[kNumRenderStates];
};
