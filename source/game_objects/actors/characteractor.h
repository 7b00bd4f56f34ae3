// An animated human figure in the world: plays three channels of its character's animation
// table (rotation, root translation, events), moves by the root motion in one of three modes and
// draws its character's skinned model; a walker follows an AI path through its path follower.
// Made and owned by the Character System.
#pragma once

#include <cstdint>

#include "source/game_objects/actors/characterlist.h"
#include "source/game_objects/actors/ssanimationcontroller.h"
#include "source/game_objects/common/gameobj.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/utilities/ai_path/aisplinepath.h"

class rawAnimTable;
class characterTableEntry;
class modelTableEntry;
class textureFile;
class SSSkeleton;

class CharacterActor : public AIPathFollower, public GameObj, public SSAnimationController, public ListNode {
public:
    enum MotionMode { kMotionDelta = 1, kMotionAbsolute = 2, kMotionOffset = 4 };
    enum { kDriverId = 6666, kSequenceId = 9999, kNameSize = 48 };
    typedef void (*WrapCallback)(CharacterActor* actor, bool wrapped);
    typedef void (*UpdateCallback)(CharacterActor* actor);
    typedef void (*EventCallback)(float argument, int32_t id);

    CharacterActor();
    ~CharacterActor() override;

    // The shared character records (made and loaded on first use); the animation table only
    // with the flag.
    void Setup(const char* actor, const char* model, const char* texture, bool withAnimTable, WrapCallback onWrap,
               UpdateCallback onUpdate);
    void SetAnimation(int32_t id, float startTime);
    float GetAnimationLength(int32_t id) const;
    int32_t GetCurrentAnimation() const { return m_animId; }
    void SetAnimRate(float rate) { m_animRate = rate; }
    float GetAnimRate() const { return m_animRate; }
    void SetId(int32_t id);
    int32_t GetId() const { return m_id; }
    // Never below 50.
    void SetActiveRadius(float radius);
    float GetActiveRadius() const { return m_activeRadius; }
    void SetPosition(const float* p);
    void SetPositionFromSim(const float* p);
    void SetDirection(const float* d);
    void SetDirectionFromSim(const float* d);
    void GetDirection(float* d) const;
    void GetOffset(float* o) const;
    void SetOffsetFromSim(const float* o);
    void GetOffsetToSim(float* o) const;
    // Degrees about the vertical; the linked actor turns first.
    void Rotate(float degrees);
    void SetScale(float scale) { m_scale = scale; }
    void SetMotionMode(int32_t mode) { m_motionMode = mode; }
    int32_t GetMotionMode() const { return m_motionMode; }
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetSoundID(int32_t id) { m_soundID = id; }
    void SetEmitterId(int32_t id) { m_emitterId = id; }
    int32_t GetEmitterId() const { return m_emitterId; }
    void SetOrientation(const float* m9);
    void SetUseExplicitTransform(bool on) { m_useExplicitTransform = on; }
    void SetFrozen(bool on) { m_frozen = on; }
    bool IsFrozen() const { return m_frozen; }
    void ClearGroundCache() { BWorldSim_InitPos(&m_simPos); }
    void SetLinked(CharacterActor* linked) { m_linked = linked; }
    void SetOnEvent(EventCallback callback) { m_onEvent = callback; }
    bool HasAnimTable() const { return m_animTable != nullptr; }
    rawAnimTable* GetAnimTable() const { return m_animTable; }
    modelTableEntry* GetGeometry() const { return m_geometry; }
    // Null until a skinned character is set up.
    SSSkeleton* GetSkeleton() const { return m_skel; }
    float GetHeight() const { return m_height; }
    const float* GetTransform() const { return m_transform; }
    const char* GetName() const override { return m_name; }
    void RebindTexture();

    // Render coordinates, by motion mode.
    void GetAnimatedPosition(float* out) const;
    bool IsNearPlayer() const;
    bool IsVisible(Vexl::ViewPort* view) const;
    // Ids 2000..2999 are sound events; the others go to the event callback.
    void OnAnimEvent(float argument, int32_t id);
    // True when a channel wrapped.
    bool UpdateAnimation();

    void GetPosition(float* out) const override;
    void Draw(Vexl::ViewPort* view, int argument) override;
    // Poses the figure and computes its world transform (and the camera's) as a draw does,
    // without drawing: for use outside a frame.
    void ComputeTransform();
    void Update() override;
    Vexl::Model* GetModel() const override { return nullptr; }
    void GetOrientation(float* out) const override;

private:
    // Poses the figure, computes its transforms, and draws its model when `draw` is set.
    void Pose(bool draw);
    // The root translation of channel 1 at a time.
    bool RootTranslation(float time, float* out);
    void TakeRootMotion(float time, float previous, bool scale);

    bool m_active;
    SSSkeleton* m_skel;
    int32_t m_animId;
    int32_t m_soundID;
    int32_t m_emitterId;
    float m_offset[3];
    float m_height;
    float m_scale;
    float m_position[3];
    float m_direction[3];
    int32_t m_id;
    float m_activeRadius;
    SimPos m_simPos;
    CharacterActor* m_linked;
    int32_t m_motionMode;
    float m_transform[16];
    float m_orientation[9];
    bool m_useExplicitTransform;
    bool m_frozen;
    float m_animRate;
    rawAnimTable* m_animTable;
    characterTableEntry* m_cte;
    modelTableEntry* m_geometry;
    textureFile* m_texture;
    WrapCallback m_onWrap;
    UpdateCallback m_onUpdate;
    EventCallback m_onEvent;
    char m_name[kNameSize];
};

