// The world's rigid bodies, kept in a fixed pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/game_objects/track/bworldsim.h"

struct Newton;

// A body's record of its first contact of the step; cleared on odd steps by the collision.
struct NewtonContact {
    float normalMomentum;  // magnitude
    float impulse[3];
    float force[3];        // the friction impulse
    int32_t frictionState; // 1 stick, 2 slide
    float point[3];
    int32_t touching;      // 1 the world, 2 another body
    int32_t surface;       // surface type; for a body contact the other body's sound id
    float mass;            // effective mass
    float normal[3];
    Newton* other;         // the other body of a body contact
};
static_assert(sizeof(NewtonContact) == 72);

enum { kNewtonShapePoints = 26, kNewtonPoolSize = 40 };

// Owner kinds; any other value is some other world object.
enum { kNewtonOwnerCar = 0, kNewtonOwnerBoom = 1 };

struct Newton {
    void* owner;        // the car object or the boom
    uint8_t index;      // pool slot
    uint8_t ownerKind;  // kNewtonOwnerCar, kNewtonOwnerBoom or another owner
    uint8_t pad0[2];
    float linearVel[3];   // units per second
    float angularVel[3];  // revolutions per second
    float mass;
    float invMass;
    int32_t material;        // also the body's collision sound id
    float centreOfMass[3];   // body axes; the point the body turns about
    float elasticity;
    float held;  // non-zero: resting, gravity zeroes the velocities
    float density;
    float volume;
    float invOrient[9];          // transpose of the orientation when last placed
    float localGroundNormal[3];  // the ground normal on the body's axes
    float halfDim[3];            // each at least 0.25
    float radius;                // length of halfDim
    int32_t shape;               // 0 to 5
    float shapePoints[kNewtonShapePoints][3];
    float inertia[3];  // diagonal
    float dragCoeff;
    float faceDrag[3];  // per body axis
    float height;       // over the ground
    float lastGoodPos[3];
    SimPos groundPos;
    float horizSpeed;
    uint16_t airTime;  // 0 on the ground, else updates in the air
    uint8_t pad1[2];
    float energy;
    NewtonContact contact;
    float position[3];
    float orientMat[9];  // rows are the body's axes in world space
    uint8_t active;
    uint8_t visible;
    uint8_t simFlag;  // read by the vehicle simulation
    uint8_t fixed;    // never pushed by another body
    int32_t disabled;  // ticks left while the body is ignored
    void* hitByCar;    // the first car that struck a prop's body
    uint8_t justReset;  // set by a car reset, cleared by the body's next step
    uint8_t reserved[736 - 725];

    static bool IsActive(const Newton* b) { return b->active != 0; }
    static bool IsVisible(const Newton* b) { return b->visible != 0; }
    static void SetVisible(Newton* b, bool on) { b->visible = on ? 1 : 0; }
    static void SetSimFlag(Newton* b, uint8_t on) { b->simFlag = on; }
    static void SetDisabledTicks(Newton* b, int32_t ticks) { b->disabled = ticks; }
    static bool IsDisabled(const Newton* b) { return b->disabled != 0; }
    static int32_t GetDisabledTicks(const Newton* b) { return b->disabled; }
    static const float* Getposition(const Newton* b) { return b->position; }
    static void Setposition(Newton* b, const float* p);
    static const float* GetOrientationMatrix(const Newton* b) { return b->orientMat; }
    static const float* GetUpAxis(const Newton* b) { return b->orientMat + 3; }
    static const float* GetForwardAxis(const Newton* b) { return b->orientMat + 6; }
    // Writes the orientation and its transpose.
    static void SetOrientation(Newton* b, const float* m);
    // In the renderer's frame: z negated.
    static void GetWorldPosition(const Newton* b, float* out);
    static void GetRenderOrientation(const Newton* b, float* out);
};
static_assert(offsetof(Newton, groundPos) == 496);
static_assert(offsetof(Newton, contact) == 592);
static_assert(offsetof(Newton, disabled) == 716);
static_assert(sizeof(Newton) == 736);

// Clears every record, marks it free and numbers it.
void Newton_InitPool();
// Takes the first free record; null after a debug line when all 40 are in use.
Newton* Newton_Alloc();
// Gives the body's slot back; the body goes inactive.
void Newton_Free(Newton* body);
// Frees every used active body.
void Newton_FreeAllActive();
// Sizes the body from mass, half extents (each at least 0.25), shape 0 to 5 and material;
// active and visible.
void Newton_Init(Newton* body, float mass, float halfX, float halfY, float halfZ, int shape, int material);
void Newton_SetMaterial(Newton* body, int material);
// Puts the body on the world at its position; flag 16 keeps the orientation.
void Newton_Place(Newton* body, uint32_t flags);
void Newton_ResetMotion(Newton* body);
void Newton_SetActive(Newton* body, bool on);
// The body of a slot, and whether the slot is taken.
Newton* Newton_GetSlot(int index);
bool Newton_IsUsed(int index);
// The highest slot in use, -1 when none.
int Newton_GetHighestSlot();

// The 26 points in body coordinates for a shape 0 to 5 and half extents a, b, c.
void Newton_BuildShapePoints(Newton* body, int shape, float a, float b, float c);

bool Newton_IsFixed(const Newton* b);
// The car owning the body, null for other owners.
void* Newton_GetOwner(const Newton* b);
bool Newton_IsHumanPlayerCar(const Newton* b);
// A prop body whose boom's object record name begins "Check".
bool Newton_IsCheckObject(const Newton* b);
int32_t Newton_GetSurfaceType(const Newton* b);

// Per update: world contact, gravity, air drag, energy and the props' spin limit.
void Newton_Update(Newton* b);
void Newton_UpdateWorldContact(Newton* b);
// Searches the ground under the body, bringing it back to its last good position when off.
void Newton_FindWorld(Newton* b);
// After the wall collision: off-world recovery and lifting a body sunk under the ground.
void Newton_CheckWorld(Newton* b);
// The pose after dt seconds of velocity v and spin w (revolutions per second) about the centre
// of mass c; p and m are updated in place.
void Newton_PredictPose(float dt, const float* v, const float* w, float* p, float* m, const float* c);
// Props over 1/30 s.
void Newton_Integrate(Newton* b);
// Cars over 1/60 s; non-zero when the network placed the car.
int Newton_IntegrateCar(Newton* b);
void Newton_DrawBox(Newton* b);
void Newton_ClampSpin(Newton* b);
float Newton_GetClearance(const Newton* b);
// Squared distance to local player i's car body; a large value without one.
float Newton_DistanceSqToHuman(const Newton* b, int player);
