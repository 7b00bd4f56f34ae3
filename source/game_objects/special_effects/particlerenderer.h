// The particle renderer: once per view the live particles are faded, coloured for their age and
// dropped into 18 depth buckets of 50 units; the non-empty buckets go to the depth sorter as
// single objects, so particles interleave with the other see-through geometry bucket by bucket.
#pragma once

#include <cstdint>
#include <functional>

#include "source/utilities/render_util/depthsortbucket.h"
#include "vexl/geoprimstate.h"

class SSCameraDirector;
class camera;
struct Particle;
struct ParticleBucket;

// Alpha test on, passing only alpha above 0.
void SetAlphaTestNonZero(Vexl::GeoPrimState* state);

class ParticleBucketSortable : public DisplayObject {
public:
    void Draw() override;
    float GetDepth(Vexl::ViewPort* view) override;

    ParticleBucket* m_bucket = nullptr;
};

struct ParticleBucket {
    float depthKey;
    int32_t first;
    int32_t m_lastIndex;
    int32_t m_firstSorted;
    int32_t m_lastSorted;
    ParticleBucketSortable sortable;

    void Add(class ParticleRender* render, Particle* p);
};

class ParticleRender {
public:
    enum { kNumBuckets = 18 };
    static constexpr float kBucketDepth = 50.0f;

    ParticleRender();
    ParticleRender(const ParticleRender&) = delete;
    ParticleRender& operator=(const ParticleRender&) = delete;

    void AddParticle(Particle* p);
    static int BucketFor(float depth);
    // Regroups the binned particles bucket by bucket and hands the non-empty buckets to the
    // depth sorter.
    void Sort(SSCameraDirector* director);
    void SortView(const camera& cam);
    void Reset();
    // Draws the particles of one bucket.
    void DrawBucket(const ParticleBucket& bucket);

    const ParticleBucket& GetBucket(int b) const { return buckets[b]; }
    const float* GetCameraRight() const { return cameraRight; }
    const float* GetCameraUp() const { return cameraUp; }
    const Vexl::GeoPrimState& GetUntexturedState() const { return untexturedState; }
    const Vexl::GeoPrimState& GetTexturedState() const { return texturedState; }

    int32_t m_numBucketParticles;
    Particle* particles[1000];
    int32_t next[1000];
    Particle* m_sortedParticles[1000];

private:
    ParticleBucket buckets[kNumBuckets];
    Vexl::GeoPrimState untexturedState;
    Vexl::GeoPrimState texturedState;
    float cameraRight[3];
    float cameraUp[3];
};

// Test seam: sees every particle quad as it goes to a drawer (corners c0..c3 with w).
using ParticleDrawHook = std::function<void(const Particle& p, const float corners[4][4], bool textured)>;
void ParticleRender_SetDrawHook(ParticleDrawHook hook);
