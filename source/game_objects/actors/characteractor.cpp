/*
 * Animates one figure, turns its clips into movement and poses its model. Setup binds shared
 * character records, and SetAnimation loads the clips into channels. Update then advances the
 * channels, turns channel 1 into m_offset and m_height, and fires events and sound; Draw or
 * ComputeTransform later samples the channels into joints and builds the matrices. Positions are
 * held in render coordinates, and simulation coordinates differ by the sign of z. The joint buffer
 * SQTOutput2 is shared by all actors, so its contents count only within one call.
 */
#include "source/game_objects/actors/characteractor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/skeleton.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/game_objects/actors/ssskeleton.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/model.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

namespace {

const float kMinActiveRadius = 50.0f;
const float kDefaultRate = 0.33333f;

// Null while there is no character system, so callers test the result.
CharacterTable* Table() {
    CharacterSystem* system = characterSystem();
    return system ? system->GetCharacterTable() : nullptr;
}

// (ox dz - oz dx, oy, ox dx + oz dz)
void RotateByFacing(const float* o, const float* d, float* out) {
    // Makes the same turn as the world matrix in Pose. Facing (0,0,1) leaves an offset unchanged;
    // facing (1,0,0) turns (0,0,2) into (-2,0,0).
    out[0] = o[0] * d[2] - o[2] * d[0];
    out[1] = o[1];
    out[2] = o[0] * d[0] + o[2] * d[2];
}

// A plain function, because the event dispatcher takes no object; the actor arrives as the target
// that UpdateAnimation sets.
void DispatchEvent(CharacterActor* target, float argument, int32_t id) { target->OnAnimEvent(argument, id); }

}  // namespace

CharacterActor::CharacterActor()
    : m_active(false),
      m_skel(nullptr),
      m_animId(0),
      m_soundID(-1),
      m_emitterId(0),
      m_offset{0, 0, 0},
      m_height(0.0f),
      m_scale(1.0f),
      m_position{0, 0, 0},
      m_direction{0, 0, 1},
      m_id(0),
      m_activeRadius(kMinActiveRadius),
      m_simPos{},
      m_linked(nullptr),
      m_motionMode(kMotionDelta),
      m_transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      m_orientation{1, 0, 0, 0, 1, 0, 0, 0, 1},
      m_useExplicitTransform(false),
      m_frozen(false),
      m_animRate(kDefaultRate),
      m_animTable(nullptr),
      m_cte(nullptr),
      m_geometry(nullptr),
      m_texture(nullptr),
      m_onWrap(nullptr),
      m_onUpdate(nullptr),
      m_onEvent(nullptr),
      m_name("actor") {
    BWorldSim_InitPos(&m_simPos);
    AnimEvents_SetDispatch(&DispatchEvent);
}

CharacterActor::~CharacterActor() {
    CharacterTable* table = Table();
    SSASSERT(table, "Character Table not initialized!");
    // Released from the inside out, the reverse of Setup: a texture is unlinked through its model
    // and a model through its entry, so the holder must still exist. A record is deleted only when
    // its last reference goes.
    if (m_texture) {
        m_texture->release();
        if (m_texture->getRefCount() == 0) {
            if (m_geometry) m_geometry->GetTextures().Remove(m_texture);
            delete m_texture;
        }
    }
    if (m_geometry) {
        m_geometry->ListNode::release();
        if (m_geometry->ListNode::getRefCount() == 0) {
            if (m_cte) m_cte->Remove(m_geometry);
            delete m_geometry;
        }
    }
    if (m_cte) {
        m_cte->ListNode::release();
        if (m_cte->ListNode::getRefCount() == 0) {
            if (table) table->Remove(m_cte);
            delete m_cte;
        }
    }
    m_texture = nullptr;
    m_geometry = nullptr;
    m_cte = nullptr;
    // These two are not released: m_skel is the model entry under another type, and m_animTable
    // points into the character entry.
    m_skel = nullptr;
    m_animTable = nullptr;
    // Keeps the event dispatcher from holding a pointer to a destroyed actor.
    if (AnimEvents_GetCurrentTarget() == this) AnimEvents_SetCurrentTarget(nullptr);
}

void CharacterActor::Setup(const char* actor, const char* model, const char* texture, bool withAnimTable,
                           WrapCallback onWrap, UpdateCallback onUpdate) {
    SSASSERT_EXPR(m_animTable == nullptr, "m_animTable == 0", "actor already set up");
    CharacterTable* table = Table();
    SSASSERT(table, "Character Table not initialized!");
    // A second call changes nothing once an entry is bound; its callbacks are ignored too.
    if (!table || m_cte) return;
    // Each lookup depends on the one before, so a failure leaves the later pointers null. The
    // reference taken at each step is the one the destructor gives back.
    m_cte = table->FindOrCreateEntry(actor);
    if (m_cte) m_cte->ListNode::addRef();
    m_geometry = m_cte ? table->FindOrCreateModel(actor, model) : nullptr;
    if (m_geometry) m_geometry->ListNode::addRef();
    m_texture = m_geometry ? table->FindOrCreateTexture(actor, model, texture) : nullptr;
    if (m_texture) m_texture->addRef();
    SSASSERT(m_cte && m_geometry && m_texture, "actor model is missing elements");
    m_skel = m_geometry;
    if (m_geometry && m_texture) m_geometry->SetTexture(m_texture);
    // The table belongs to the shared entry and stays valid through the reference held on m_cte.
    if (withAnimTable && m_cte) m_animTable = &m_cte->GetAnimTable();
    m_onWrap = onWrap;
    m_onUpdate = onUpdate;
}

void CharacterActor::SetAnimation(int32_t id, float startTime) {
    // Id 0 stops playback: the channels lose their clips but keep their rates.
    if (id == 0) {
        for (int c = 0; c < GetNumChannels() && c < 3; ++c) {
            if (SSAnimChannel* channel = GetChannel(c)) *channel = SSAnimChannel{channel->rate, 0.0f, 0.0f, 0.0f, nullptr};
        }
        m_animId = 0;
        return;
    }
    SSASSERT(m_animTable, "Actor has not animation Table");
    VexlAnim::FnAnim* rotation = m_animTable ? m_animTable->GetAnimById(id) : nullptr;
    SSASSERT(rotation, "Actor %s, does not have ID: %d in the animation table", m_animTable ? m_animTable->GetName() : "",
             int(id));
    // One animation is up to three clips, found at fixed distances from its id. Without a
    // translation clip the rotation clip also drives channel 1; without an events clip channel 2
    // stays empty.
    VexlAnim::FnAnim* translation = m_animTable ? m_animTable->GetAnimById(id + kAnimIdTranslation) : nullptr;
    if (!translation) translation = rotation;
    VexlAnim::FnAnim* events = m_animTable ? m_animTable->GetAnimById(id + kAnimIdEvents) : nullptr;
    // Emptied first, so that a clip absent from the new animation does not leave the old one
    // playing in its channel.
    if (SSAnimChannel* c = GetChannel(0)) *c = SSAnimChannel{c->rate, 0.0f, 0.0f, 0.0f, nullptr};
    if (SSAnimChannel* c = GetChannel(1)) *c = SSAnimChannel{c->rate, 0.0f, 0.0f, 0.0f, nullptr};
    if (SSAnimChannel* c = GetChannel(2)) *c = SSAnimChannel{c->rate, 0.0f, 0.0f, 0.0f, nullptr};
    if (rotation) {
        SetChannel(0, rotation, m_animRate, startTime);
        SetChannel(1, translation, m_animRate, startTime);
        if (events) SetChannelWithLength(2, events, rotation, m_animRate, startTime);
    }
    m_animId = id;
    // Taken at once so that m_offset and m_height belong to the new clip before the next update.
    // No scale is applied here.
    if (!m_useExplicitTransform && rotation) TakeRootMotion(GetChannelTime(1), GetChannelPrevious(1), false);
}

float CharacterActor::GetAnimationLength(int32_t id) const {
    if (id == 0 || !m_animTable) return 0.0f;
    // Prefers the translation clip and falls back to the rotation clip. The result is 0 for id 0,
    // without a table or clip, or when the length can't be read.
    VexlAnim::FnAnim* anim = m_animTable->GetAnimById(id + kAnimIdTranslation);
    if (!anim) anim = m_animTable->GetAnimById(id);
    float length = 0.0f;
    return anim && anim->GetLength(&length) ? length : 0.0f;
}

void CharacterActor::SetId(int32_t id) {
    m_id = id;
    std::snprintf(m_name, sizeof m_name, "actor%d", int(id));
}

// A radius of 20 becomes 50, while 80 is kept.
void CharacterActor::SetActiveRadius(float radius) { m_activeRadius = radius > kMinActiveRadius ? radius : kMinActiveRadius; }

void CharacterActor::SetPosition(const float* p) { std::memcpy(m_position, p, sizeof m_position); }
// Mirrors z between the two frames: simulation (1,2,3) is stored as (1,2,-3). The same flip
// converts back.
void CharacterActor::SetPositionFromSim(const float* p) {
    m_position[0] = p[0];
    m_position[1] = p[1];
    m_position[2] = -p[2];
}
// Stored without normalising, so callers should pass a unit vector: a longer one would stretch
// both the turned offset and the drawn figure.
void CharacterActor::SetDirection(const float* d) { std::memcpy(m_direction, d, sizeof m_direction); }
void CharacterActor::SetDirectionFromSim(const float* d) {
    m_direction[0] = d[0];
    m_direction[1] = d[1];
    m_direction[2] = -d[2];
}
void CharacterActor::GetDirection(float* d) const { std::memcpy(d, m_direction, sizeof m_direction); }
void CharacterActor::GetOffset(float* o) const { std::memcpy(o, m_offset, sizeof m_offset); }
void CharacterActor::SetOffsetFromSim(const float* o) {
    m_offset[0] = o[0];
    m_offset[1] = o[1];
    m_offset[2] = -o[2];
}
void CharacterActor::GetOffsetToSim(float* o) const {
    o[0] = m_offset[0];
    o[1] = m_offset[1];
    o[2] = -m_offset[2];
}
void CharacterActor::SetOrientation(const float* m9) { std::memcpy(m_orientation, m9, sizeof m_orientation); }

void CharacterActor::Rotate(float degrees) {
    // The turn passes down the whole chain of linked actors, so links must never form a loop.
    if (m_linked) m_linked->Rotate(degrees);
    Vexl::Transform r;
    r.BuildRotate(degrees, 0.0f, 1.0f, 0.0f);
    float out[3];
    r.TransformPoint(m_direction, out);
    // Normalised again so that rounding from many small turns can't build up. A zero direction is
    // left as it was.
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k) m_direction[k] = out[k] / length;
}

void CharacterActor::RebindTexture() {
    if (m_geometry && m_texture) m_geometry->SetTextureHandle(m_texture->GetTexture());
}

void CharacterActor::GetAnimatedPosition(float* out) const {
    // A bit test, whereas TakeRootMotion switches on the exact value, so the modes can't be
    // combined. Only this mode adds the offset, turned to the facing, to m_position.
    if (m_motionMode & kMotionOffset) {
        float rotated[3];
        RotateByFacing(m_offset, m_direction, rotated);
        for (int k = 0; k < 3; ++k) out[k] = m_position[k] + rotated[k];
        return;
    }
    std::memcpy(out, m_position, sizeof m_position);
}

void CharacterActor::GetPosition(float* out) const {
    GetAnimatedPosition(out);
    // Callers of GetPosition get simulation coordinates, unlike those of GetAnimatedPosition.
    out[2] = -out[2];
}

void CharacterActor::GetOrientation(float* out) const {
    // Reports no rotation whatever the facing or m_orientation; GetDirection and GetTransform
    // carry the real one.
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, kIdentity, sizeof kIdentity);
}

bool CharacterActor::IsNearPlayer() const {
    Car_tObj* car = getHumanCarObj(0);
    // Without a player car every actor counts as near, so figures still run.
    if (!car || !car->GetBody()) return true;
    // The car's position turned into render coordinates, the frame of the figure's.
    const float* sim = Newton::Getposition(car->GetBody());
    const float c[3] = {sim[0], sim[1], -sim[2]};
    float p[3];
    GetAnimatedPosition(p);
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) d2 += (c[k] - p[k]) * (c[k] - p[k]);
    // Squares are compared to spare a root. With radius 50, a car 30 away in x and 40 in z gives
    // 2500, which is not below 2500, so the edge itself is outside.
    return d2 < m_activeRadius * m_activeRadius;
}

bool CharacterActor::IsVisible(Vexl::ViewPort* view) const {
    if (!IsNearPlayer()) return false;
    // Only delta mode with a view tests the view, using a sphere of radius 1 at m_position;
    // otherwise being near is enough.
    if (m_motionMode == kMotionDelta && view) return view->IsSphereInView(m_position, 1.0f);
    return true;
}

void CharacterActor::OnAnimEvent(float argument, int32_t id) {
    // Both ends are included, and sound events never reach m_onEvent: 2999 plays a sound, 3000
    // goes to the callback.
    if (id >= 2000 && id <= 2999) {
        AudioClc_PlayAnimEvent(this, id);
        return;
    }
    if (m_onEvent) m_onEvent(argument, id);
}

bool CharacterActor::RootTranslation(float time, float* out) {
    const SSAnimChannel* c = GetChannel(1);
    // On failure `out` is left untouched, so callers must check the result.
    if (!c || !c->anim || !SQTOutput2) return false;
    // A clip that does not move the root leaves it where it is, not where the last actor's was.
    SQTOutput2[0].mTrans[0] = SQTOutput2[0].mTrans[1] = SQTOutput2[0].mTrans[2] = 0.0f;
    SSAnimationController::EvaluateChannelAt(c, SQTOutput2, time);
    // Copied out because the next evaluation overwrites the same shared joint.
    std::memcpy(out, SQTOutput2[0].mTrans, 3 * sizeof(float));
    return true;
}

void CharacterActor::TakeRootMotion(float time, float previous, bool scale) {
    float now[3], before[3];
    if (!RootTranslation(time, now)) return;
    if (!RootTranslation(previous, before)) return;
    // In delta mode m_offset is the step since the previous time, which the methods here never add
    // to m_position; callers read it through GetOffset. In offset mode it is the whole translation
    // from the clip's origin.
    switch (m_motionMode) {
    case kMotionDelta:
    case kMotionAbsolute:
        if (m_motionMode == kMotionAbsolute) std::memcpy(m_position, now, sizeof now);
        m_height = now[1];
        // A paused actor reports no step, so its sound velocity is zero as well.
        if (IsPaused()) {
            m_offset[0] = m_offset[1] = m_offset[2] = 0.0f;
        } else {
            // With the root at (3,1,8) before and (3,1,10) now, the offset is (0,0,2) and the
            // height 1. Vertical motion goes into m_height alone.
            m_offset[0] = now[0] - before[0];
            m_offset[1] = 0.0f;
            m_offset[2] = now[2] - before[2];
        }
        break;
    case kMotionOffset:
        std::memcpy(m_offset, now, sizeof now);
        m_height = now[1];
        break;
    default:
        return;
    }
    // Absolute mode stays unscaled to agree with m_position, which was copied from the clip as it
    // is.
    if (scale && m_motionMode != kMotionAbsolute) {
        for (float& o : m_offset) o *= m_scale;
        m_height *= m_scale;
    }
}

bool CharacterActor::UpdateAnimation() {
    if (!m_active) return false;
    const bool wrapped = SSAnimationController::Update();
    // With no time passed, leaving here keeps the callback, root motion and events from running
    // again for the same moment.
    if (GetDeltaTicks() == 0) return wrapped;
    if (wrapped && m_onWrap) m_onWrap(this, wrapped);
    if (!m_useExplicitTransform) {
        // Read after the wrap callback, which may have started another animation.
        const SSAnimChannel* c = GetChannel(1);
        if (c && c->anim) {
            float t = c->time, p = c->previous;
            // Across the loop point: the last step before the end.
            if (t < p) {
                // With previous time 29, new time 1 and 3 ticks at rate 1, the step taken is 26 to
                // 29. Using 29 to 1 would throw the figure back to the start of its path.
                t = p;
                p = p - float(GetDeltaTicks()) * c->rate;
            }
            TakeRootMotion(t, p, true);
        }
    }
    // The target is set only around this evaluation, since event handlers have no other way to
    // know which actor fired.
    AnimEvents_SetCurrentTarget(this);
    EvaluateChannel(2, const_cast<VexlAnim::AnimEventHandlerTable*>(AnimEvents_GetHandlerTable()));
    AnimEvents_SetCurrentTarget(nullptr);
    return wrapped;
}

void CharacterActor::Update() {
    // A distant actor stops entirely: its animation, callback and sound all wait until the player
    // is near.
    if (!IsNearPlayer()) return;
    if (m_animTable) {
        const bool wrapped = UpdateAnimation();
        // The sequence is stopped after every actor has been updated.
        if (wrapped && !IsLooping())
            if (CharacterSystem* system = characterSystem()) system->RequestStopSequence();
    }
    if (GetDeltaTicks() != 0 && m_onUpdate) m_onUpdate(this);
    // Positional sound of the actor's animation sound record.
    if (m_soundID != -1) {
        float position[3], velocity[3];
        GetPosition(position);
        // The root motion offset serves as the sound's velocity, so it must be taken after
        // UpdateAnimation has refreshed it.
        GetOffsetToSim(velocity);
        AudioClc_PlayAnimSound(m_soundID, m_emitterId, position, velocity);
    }
}

void CharacterActor::Draw(Vexl::ViewPort* view, int argument) {
    if (!m_active || IsPaused()) return;
    // The linked actor finishes before this one starts, because both pose through the same joint
    // buffer. It is skipped too when this actor is inactive or paused.
    if (m_linked) m_linked->Draw(view, argument);
    Pose(true);
}

void CharacterActor::ComputeTransform() {
    if (!m_active || IsPaused()) return;
    if (m_linked) m_linked->ComputeTransform();
    Pose(false);
}

void CharacterActor::Pose(bool draw) {
    SSASSERT(m_skel, "actor does not have a skeleton");
    SSASSERT(SQTOutput2, "output vector is NULL");
    if (!m_skel || !SQTOutput2 || !m_skel->GetSkeleton()) return;
    // A frozen figure uses the joints already in SQTOutput2: neither UpdatePose nor the channels
    // write to it.
    if (!m_frozen) {
        m_skel->UpdatePose(SQTOutput2);
        if (m_animTable) {
            EvaluateChannel(0, SQTOutput2);
            EvaluateChannel(1, SQTOutput2);
        }
    }
    // Root movement already reaches the matrix through the position and m_height; leaving it in
    // the joint would apply it twice.
    SQTOutput2[0].mTrans[0] = SQTOutput2[0].mTrans[1] = SQTOutput2[0].mTrans[2] = 0.0f;

    float p[3];
    GetAnimatedPosition(p);
    Vexl::Transform world;
    // The explicit matrix is used as given, without scale, ground or height adjustment.
    if (m_useExplicitTransform) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) world[r * 4 + k] = m_orientation[r * 3 + k];
        world[12] = p[0];
        world[13] = p[1];
        world[14] = p[2];
    } else {
        if (!m_frozen) {
            // The ground lookup works in simulation coordinates, hence the flipped z. Only its
            // height is used: ground at 4 and m_height 1 put the figure at 5. If the lookup fails,
            // the position's own height stays.
            float sim[3] = {p[0], p[1], -p[2]};
            if (BWorldSim_PutOnGround(&m_simPos, sim)) p[1] = sim[1];
            p[1] += m_height;
        }
        const float dx = m_direction[0], dz = m_direction[2];
        const float s = m_scale;
        // Built from x and z of the facing only, so the figure stays upright. Facing (0,0,1) at
        // scale 2 gives a plain scaling by 2.
        const float m[16] = {s * dz, 0, s * dx, 0, 0, s, 0, 0, -s * dx, 0, s * dz, 0, p[0], p[1], p[2], 1};
        std::memcpy(world.Data(), m, sizeof m);
    }
    m_skel->ComputeMatrices(SQTOutput2);
    Vexl::Model* model = m_geometry ? m_geometry->GetModel() : nullptr;
    // The match is case-sensitive, and a camera's model gets its matrix but is never drawn.
    const bool camera = m_animTable && std::strncmp(m_animTable->GetName(), "Cam", 3) == 0;
    if (model) {
        model->SetMatrix(world.Data());
        if (!camera && draw) model->DrawSelf();
    }

    // The figure's transform in simulation coordinates.
    float q[3];
    // Fetched again because p now holds render coordinates with the ground height already worked
    // in.
    GetAnimatedPosition(q);
    if (!m_useExplicitTransform) {
        q[2] = -q[2];
        if (!m_frozen) {
            BWorldSim_PutOnGround(&m_simPos, q);
            q[1] += m_height;
        }
    }
    // Negates the entries that have z as either row or column but not both, which mirrors the root
    // rotation across z.
    static const float kHandedness[16] = {1, 1, -1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1};
    Vexl::Transform t;
    const float* root = &MatrixOutput1[0].m[0][0];
    for (int k = 0; k < 16; ++k) t[k] = root[k] * kHandedness[k];
    // Yaw in degrees: facing (0,0,1) gives 0 and facing (1,0,0) gives -90.
    t.PreRotate(-std::atan2(m_direction[0], m_direction[2]) * 180.0f / 3.1415927f, 0.0f, 1.0f, 0.0f);
    t.PostScale(1.0f, 1.0f, -1.0f, 1.0f);
    // Written last, replacing whatever translation the root matrix and the steps above left there.
    t[12] = q[0];
    t[13] = q[1];
    t[14] = q[2];
    std::memcpy(m_transform, t.Data(), sizeof m_transform);
    // ComputeTransform also gets here, so the camera can be refreshed without drawing.
    if (camera)
        if (CharacterSystem* system = characterSystem()) system->SetCameraTransform(m_transform);
}
