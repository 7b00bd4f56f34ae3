// Booms: street furniture a car can knock over. One per game-object instance; dormant (drawn, no
// physics) until a car comes close, then moved by a rigid body from the pool until it settles
// away from the player, keeping its new pose. Booms can hang on a parent boom.
#pragma once

#include <cstdint>

#include "source/game_objects/common/baseobj.h"

struct GOBInstance;
struct Newton;
struct NewtonInfo;
struct QQuad;
namespace Vexl {
class Model;
class ViewPort;
}  // namespace Vexl

class Boom : public BaseObj {
public:
    // Gaps between a boom and a car body that wake the boom.
    static constexpr float kActivateGap = 3.57624f;
    static constexpr float kCheckpointActivateGap = 50.0f;
    // Gaps to the player beyond which a moving boom goes dormant: at once, or once settled.
    static constexpr float kFarGap = 300.0f;
    static constexpr float kSettleGap = 20.0f;

    Boom() {}
    explicit Boom(GOBInstance* instance) : m_instance(instance) {}
    // Simulation frame: (x, y, -z) of the stored position.
    void GetPosition(float* out) const override;
    void Draw(Vexl::ViewPort* view, int argument) override;
    void Update() override;
    const NewtonInfo* GetNewtonDef() const override;
    void GetOrientation(float* out) const override;

    void InitFromGob(int index);
    void LookupPropSound();
    void Reset();
    void Link();
    float GetCarClearance() const;
    float GetPlayerClearance() const;
    bool Activate(bool skipWorldCheck);
    void UpdateActive();
    void Deactivate();
    void SyncFromNewton();
    void DrawChildren(Vexl::ViewPort* view, const float* parent);
    void DrawModel(Vexl::ViewPort* view, const float* matrix);
    // Rows: normalize(up x direction), up, normalize(that x up).
    void SetOrientationFromUp(const float* up, const float* direction);
    void AttachToParent(Boom* parent);
    bool IsOverWorld() const;

    // The name of the object record of its instance; null for an instance of kind 2, one
    // without a definition, or a definition without an object record.
    const char* GetTriggerName() const;
    GOBInstance* GetInstance() const { return m_instance; }
    Newton* GetNewton() const { return m_newton; }
    bool IsPlacementPending() const { return m_placementPending != 0; }
    bool IsSetLoose() const { return m_setLoose != 0; }
    void SetProximityWake(bool on) { m_proximityWake = on ? 1 : 0; }
    bool GetProximityWake() const { return m_proximityWake != 0; }
    Vexl::Model* GetModel() const override { return m_model; }

    int32_t m_emitterId = 0;
    Boom* m_firstChild = nullptr;
    Boom* m_nextSibling = nullptr;
    Vexl::Model* m_model = nullptr;
    float m_position[3] = {};  // render frame
    float m_orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_anchoring = 0.0f;
    GOBInstance* m_instance = nullptr;
    Newton* m_newton = nullptr;
    const QQuad* m_groundQuad = nullptr;
    uint8_t m_placementPending = 0;
    uint8_t m_mayDeactivate = 1;
    uint8_t m_setLoose = 0;
    int32_t m_material = -1;
    int32_t m_loopSound = -1;
    int32_t m_triggerSound = -1;
    uint8_t m_proximityWake = 1;  // a passing car wakes the boom only while set
    uint8_t m_reserved[11] = {};

private:
    void PlaceFromInstance();
    bool PutOnGround();
    void EditSelected();
    void Matrix4(float* out) const;
};
static_assert(sizeof(Boom) == 120, "boom record");

// The booms' lighting values that render methods name: "gpBoomAmbientColor", "gpBoomLightDir"
// and "gpBoomLightColor" (4 floats each); found is false for any other name.
void* Boom_GetLightParam(const char* name, bool* found);
// Colours 0..255.
void Boom_SetLighting(const float* ambient, const float* direction, const float* light);
// The light colour times the shade, the ambient times half the shade plus a half.
void Boom_ModulateLighting(float shade);
// Whether the view being drawn follows a car: render records of index 0 show only then.
void Boom_SetViewFollowsCar(bool follows);

// Test seam: the instance the edit keys move, as drawing a checkpoint object selects it.
void Boom_SetEditSelected(GOBInstance* instance);

// Level start: the prop sound table, then every boom from its instance.
void Boom_InitAll();
// Level end: the booms give back their bodies.
void Boom_FreeAll();
