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

struct Newton {
    void* owner;  // the car object or the boom
    uint8_t prop; // 1 prop or boom body, 0 car body
    uint8_t mark; // 1 on a boom body
    uint8_t pad0[2];
    float linearVel[3];   // units per second
    float angularVel[3];  // revolutions per second
    float mass;
    float invMass;
    int32_t soundId;
    float centreOffset[3];  // body axes
    float restitution;
    float pushThreshold;  // 0: none
    float orientT[9];     // transposed orientation
    float halfDim[3];     // each at least 0.25
    float radius;         // length of halfDim
    int32_t shape;        // 0 to 5
    float shapePoints[kNewtonShapePoints][3];
    float inertia[3];  // diagonal
    float height;      // over the ground
    SimPos groundPos;
    int16_t airborne;  // 0 on the ground, else steps in the air
    uint8_t pad1[2];
    NewtonContact contact;
    float position[3];
    float orientMat[9];  // rows are the body's axes in world space
    uint8_t active;
    uint8_t fixed;
    uint8_t pad2[2];
    int32_t disabled;  // ticks left while the body is ignored
    uint8_t reserved[736 - 664];  // fields of the bodies' own update

    static bool IsActive(const Newton* b) { return b->active != 0; }
    static bool IsDisabled(const Newton* b) { return b->disabled != 0; }
    static const float* Getposition(const Newton* b) { return b->position; }
    static void Setposition(Newton* b, const float* p);
    static const float* GetorientMat(const Newton* b) { return b->orientMat; }
    // Writes the orientation and its transpose.
    static void SetOrientation(Newton* b, const float* m);
};
static_assert(offsetof(Newton, reserved) == 664);
static_assert(sizeof(Newton) == 736);

// Marks every entry of the pool of 40 world objects free and numbers it.
void Newton_InitPool();
// Takes a free slot, cleared, with identity orientation; null after a debug line when the pool
// is full.
Newton* Newton_Alloc();
// Gives the body's slot back; the body goes inactive.
void Newton_Free(Newton* body);
// Sizes the body: mass and half extents (each at least 0.25); active and visible.
void Newton_Init(Newton* body, float mass, float halfX, float halfY, float halfZ, int shape, int material);
// Puts the body on the world at its position; flag 16 keeps the orientation.
void Newton_Place(Newton* body, uint32_t flags);
// The body of a slot, and whether the slot is taken.
Newton* Newton_GetSlot(int index);
bool Newton_IsUsed(int index);
// The highest slot in use, -1 when none.
int Newton_GetHighestSlot();

// The 26 points in body coordinates for a shape 0 to 5 and half extents a, b, c.
void Newton_BuildShapePoints(Newton* body, int shape, float a, float b, float c);

bool Newton_IsFixed(const Newton* b);
void* Newton_GetOwner(const Newton* b);
bool Newton_IsHumanPlayerCar(const Newton* b);
// A prop body whose boom's instance name begins "Check".
bool Newton_IsCheckpoint(const Newton* b);
int32_t Newton_GetSurfaceType(const Newton* b);

// Integration over 1/60 s (car) and 1/30 s (prop); non-zero when the network supplied the car.
int Newton_IntegrateCar(Newton* b);
void Newton_IntegrateProp(Newton* b);
void Newton_PostStep(Newton* b);
void Newton_WorldEdgeTests(Newton* b, uint8_t notAI);
void Newton_PostCollision(Newton* b);
void Newton_DrawBox(Newton* b);
