/*
 * Turns live particles into camera-facing quads in two stages joined by the depth sorter.
 * PrepareView gives each particle its view depth, fade and packed colour and appends the visible
 * ones to the bucket chains. SortView flattens the chains into one array, keeps the camera's right
 * and up axes and submits the non-empty buckets, which the sorter later draws through
 * ParticleBucketSortable. Particles are held by pointer throughout, so they must stay in place
 * until drawn, and Reset has to empty the chains before the next view is prepared.
 */
#include "source/game_objects/special_effects/particlerenderer.h"

#include <cmath>

#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/game_objects/special_effects/particlesystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/platformsystem.h"
#include "vexl/immediate.h"
#include "vexl/tar.h"
#include "cmn/tarn/vecmath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kCornerUV[4][3] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
ParticleDrawHook gDrawHook;


// Truncates and keeps the low eight bits without clamping: 89.9 gives 89, but 256 gives 0 and -10
// gives 246. The step through int32_t matters because converting a negative float straight to
// unsigned is undefined.
uint32_t Byte(float v) { return uint32_t(int32_t(v)) & 0xFF; }

void SetUpState(Vexl::GeoPrimState* state, bool textured) {
    state->SetShading(Vexl::S_FLAT);
    state->SetTextureEnable(textured);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetAlphaBlendMode(Vexl::ABM_BLEND);
    state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
    SetAlphaTestNonZero(state);
}

// The camera's position and its three axis rows in the graphics frame.
void CameraFrame(const camera& cam, float* position, float* rows) {
    cam.GetOrientationMatrix(rows);
    const Vec3& p = cam.GetPosition();
    position[0] = p[0];
    position[1] = p[1];
    // Graphics z is the simulation's negated, so the position and the axis rows both flip their z
    // to match the particle positions.
    position[2] = -p[2];
    for (int r = 0; r < 3; ++r) rows[r * 3 + 2] = -rows[r * 3 + 2];
}

ParticleRender* Render() { return gCurParticleSystem ? gCurParticleSystem->GetParticleRender() : nullptr; }

}  // namespace

void SetAlphaTestNonZero(Vexl::GeoPrimState* state) {
    state->SetAlphaTestEnable(true);
    state->SetAlphaTestMethod(Vexl::ATM_GREATER);
    state->SetAlphaCompareValue(0);
}

void ParticleRender_SetDrawHook(ParticleDrawHook hook) { gDrawHook = std::move(hook); }

// ---- Particle ----------------------------------------------------------------------------------

bool Particle::IsVisible() const {
    const float farIn = gCurParticleLOD ? gCurParticleLOD->GetFarFadeIn() : 300.0f;
    return viewDepth > 1.0f && viewDepth < farIn;
}

void Particle::Draw(const float* right, const float* up) const {
    SSASSERT(IsVisible(), "IsVisible()");
    const float t = GetNormalizedAge();
    const float w = halfWidth + t * halfWidthChange;
    const float h = halfHeight + t * halfHeightChange;
    const float s = std::sin(rotation * kTwoPi), c = std::cos(rotation * kTwoPi);
    float a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        // At rotation 0, a is -h * up and b is w * right, which makes corner 0 the top left,
        // followed by bottom left, bottom right and top right, the order of kCornerUV. Rotation
        // counts revolutions, so 0.25 turns a into h * right and b into w * up.
        a[i] = h * (s * right[i] - c * up[i]);
        b[i] = w * (c * right[i] + s * up[i]);
    }
    float corners[4][4];
    for (int i = 0; i < 3; ++i) {
        corners[0][i] = position[i] - a[i] - b[i];
        corners[1][i] = position[i] + a[i] - b[i];
        corners[2][i] = position[i] + a[i] + b[i];
        corners[3][i] = position[i] - a[i] + b[i];
    }
    for (auto& corner : corners) corner[3] = 1.0f;
    if (WaitForFocusSwitch()) return;
    Vexl::TAR* texture = effect ? effect->GetTexture() : nullptr;
    if (gDrawHook) gDrawHook(*this, corners, texture != nullptr);
    // A textured particle without the textured drawer is dropped rather than drawn plain. Each
    // quad is flushed by itself, before the next one can set another texture.
    if (texture && gpVexlSingleDrawTex) {
        gpVexlSingleDrawTex->SetTexture(texture);
        gpVexlSingleDrawTex->Begin(Vexl::PT_TRIANGLEFAN);
        for (int i = 0; i < 4; ++i) gpVexlSingleDrawTex->AddVertex(corners[i], colour, kCornerUV[i]);
        gpVexlSingleDrawTex->End();
        gpVexlSingleDrawTex->Flush();
    } else if (!texture && gpVexlSingleDraw) {
        gpVexlSingleDraw->Begin(Vexl::PT_TRIANGLEFAN);
        for (auto& corner : corners) gpVexlSingleDraw->AddVertex(corner, colour);
        gpVexlSingleDraw->End();
        gpVexlSingleDraw->Flush();
    }
}

// ---- preparing: fading, colouring and binning --------------------------------------------------

void ParticleBuffer::PrepareView(const camera& cam) {
    if (m_numUsed == 0 || !gCurParticleLOD) return;
    ParticleRender* render = Render();
    if (!render) return;
    const ParticleLOD& lod = *gCurParticleLOD;
    float eye[3], rows[9];
    CameraFrame(cam, eye, rows);
    const float* forward = rows + 6;
    for (int i = 0; i < m_numUsed; ++i) {
        Particle* p = slots[i];
        const float d[3] = {p->position[0] - eye[0], p->position[1] - eye[1], p->position[2] - eye[2]};
        // Stored before any rejection, since IsVisible, BucketFor and the bucket keys all read it
        // from the particle.
        p->viewDepth = v3dot(forward, d);
        if (!p->IsVisible()) continue;
        const float q = v3dot(d, d);
        // Depth alone lets through particles far off to the side: depth 299 with 30 sideways gives
        // q = 90301, beyond 300 squared, which is 90000.
        if (q >= lod.GetFarFadeInSquared()) continue;
        float fade = 1.0f;
        if (q > lod.GetFarFadeOutSquared()) fade = (lod.GetFarFadeIn() - std::sqrt(q)) * lod.GetFarFadeScale();
        else if (p->viewDepth < 1.5f) fade = (p->viewDepth - 1.0f) * gParticleNearFadeScale;
        const ParticleEffect* e = p->effect;
        const float t = p->GetNormalizedAge();
        // Two straight lines meet at half life. The second is also evaluated with the full t, so
        // its base is that line carried back to t = 0: going from 50 at 0.5 to 90 at 1 means slope
        // 80 and base 10.
        const float* base = t <= 0.5f ? e->colour0 : e->colourBase1;
        const float* slope = t <= 0.5f ? e->colourSlope0 : e->colourSlope1;
        const float alpha = (base[3] + t * slope[3]) * fade;
        // Byte would wrap a negative alpha, turning -10 into 246. Alpha of exactly 0 still goes
        // into a bucket.
        if (alpha < 0.0f) continue;
        p->colour = Byte(alpha) << 24 | Byte(base[0] + t * slope[0]) << 16 | Byte(base[1] + t * slope[1]) << 8 |
                    Byte(base[2] + t * slope[2]);
        render->AddParticle(p);
    }
}

// ---- ParticleRender ----------------------------------------------------------------------------

ParticleRender::ParticleRender() : m_numBucketParticles(0), cameraRight{1, 0, 0}, cameraUp{0, 1, 0} {
    for (ParticleBucket& b : buckets) {
        b.depthKey = 0.0f;
        b.m_firstSorted = 0;
        b.m_lastSorted = 0;
        b.sortable.m_bucket = &b;
    }
    SetUpState(&untexturedState, false);
    SetUpState(&texturedState, true);
    Reset();
}

void ParticleRender::Reset() {
    m_numBucketParticles = 0;
    for (ParticleBucket& b : buckets) {
        b.first = -1;
        b.m_lastIndex = -1;
    }
}

int ParticleRender::BucketFor(float depth) {
    const float scaled = depth * (1.0f / kBucketDepth);
    // The negated test also sends NaN to bucket 0, and both ends are settled before the cast.
    // Depth 49.9 gives 0, 50 gives 1, and 900, which scales to 18, gives 17.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= float(kNumBuckets - 1) ? kNumBuckets - 1 : int(scaled);
}

void ParticleRender::AddParticle(Particle* p) { buckets[BucketFor(p->viewDepth)].Add(this, p); }

// Appends to a singly linked chain threaded through the shared next array. If entries 0, 1 and 3
// fall in one bucket and 2 in another, next[0] is 1, next[1] is 3 and next[3] is -1. When the
// array is full the particle is dropped before a link is touched.
void ParticleBucket::Add(ParticleRender* render, Particle* p) {
    const int32_t k = render->m_numBucketParticles;
    SSASSERT(k < gMaxParticles, "render->m_numBucketParticles <= gMaxParticles");
    if (k >= gMaxParticles) return;
    if (m_lastIndex >= 0) render->next[m_lastIndex] = k;
    else first = k;
    m_lastIndex = k;
    render->m_numBucketParticles = k + 1;
    render->particles[k] = p;
    render->next[k] = -1;
}

void ParticleRender::Sort(SSCameraDirector* director) {
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (cam) SortView(*cam);
}

void ParticleRender::SortView(const camera& cam) {
    float eye[3], rows[9];
    CameraFrame(cam, eye, rows);
    for (int i = 0; i < 3; ++i) {
        cameraRight[i] = rows[i];
        cameraUp[i] = rows[3 + i];
    }
    int32_t j = 0;
    for (ParticleBucket& b : buckets) {
        b.m_firstSorted = j;
        for (int32_t k = b.first; k != -1; k = next[k]) {
            SSASSERT(k >= 0, "k >= 0");
            SSASSERT(k < m_numBucketParticles, "k < m_numBucketParticles");
            SSASSERT(j < gMaxParticles, "j < gMaxParticles");
            if (k < 0 || k >= m_numBucketParticles || j >= gMaxParticles) break;
            m_sortedParticles[j++] = particles[k];
        }
        b.m_lastSorted = j;
    }
    for (ParticleBucket& b : buckets) {
        if (b.m_lastSorted == b.m_firstSorted) continue;
        // First and last mean order of arrival, not nearest and farthest: 60, 75, 90 gives 75,
        // while 60, 90, 75 would give 67.5. The key must be in place before the sorter asks
        // GetDepth for it.
        b.depthKey = 0.5f * (m_sortedParticles[b.m_firstSorted]->viewDepth + m_sortedParticles[b.m_lastSorted - 1]->viewDepth);
        DepthSorter_Add(&b.sortable);
    }
}

void ParticleRender::DrawBucket(const ParticleBucket& bucket) {
    // One bucket may mix textured and plain particles, so both drawers are set up. The matrix is
    // the identity because the corners are already in graphics world coordinates.
    if (gpVexlSingleDraw) {
        gpVexlSingleDraw->SetGeoPrimState(untexturedState);
        gpVexlSingleDraw->SetMatrix(kIdentity);
    }
    if (gpVexlSingleDrawTex) {
        gpVexlSingleDrawTex->SetGeoPrimState(texturedState);
        gpVexlSingleDrawTex->SetMatrix(kIdentity);
    }
    SSASSERT(bucket.m_firstSorted >= 0, "m_bucket->m_firstSorted >= 0");
    SSASSERT(bucket.m_firstSorted <= gMaxParticles, "m_bucket->m_firstSorted <= gMaxParticles");
    SSASSERT(bucket.m_lastSorted >= bucket.m_firstSorted, "m_bucket->m_lastSorted >= m_bucket->m_firstSorted");
    SSASSERT(bucket.m_lastSorted <= gMaxParticles, "m_bucket->m_lastSorted <= gMaxParticles");
    if (bucket.m_firstSorted < 0 || bucket.m_lastSorted > gMaxParticles) return;
    for (int32_t i = bucket.m_firstSorted; i < bucket.m_lastSorted; ++i) {
        SSASSERT(m_sortedParticles[i], "r.m_sortedParticles[i]");
        if (m_sortedParticles[i]) m_sortedParticles[i]->Draw(cameraRight, cameraUp);
    }
}

void ParticleBucketSortable::Draw() {
    if (ParticleRender* render = Render()) render->DrawBucket(*m_bucket);
}

float ParticleBucketSortable::GetDepth(Vexl::ViewPort*) { return m_bucket->depthKey; }
