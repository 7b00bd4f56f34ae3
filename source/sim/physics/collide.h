// Collision of the world's rigid bodies with the ground and with each other. Resolved on odd
// steps only, 30 times a second.
#pragma once

#include <cstdint>

struct Newton;
struct SurfaceInfo;

// Static and kinetic friction.
struct CollideFriction {
    float Us;
    float Uk;
};

// A wall contact: where the body's deepest point meets the wall and the wall's normal.
struct CollideContact {
    float point[3];
    float normal[3];
};
// A wall's friction (kinetic at most static) and height.
struct CollideWallCoefficients {
    float Us;
    float Uk;
    float height;
    float reserved;
};
void Collide_BuildContact(const Newton* body, const float* normal, const float* point, CollideContact* out);
// True when the body was moving into the wall and took an impulse.
bool Collide_ApplyImpulse(Newton* body, const CollideContact& contact, const float* normal,
                          const CollideWallCoefficients& cf, int flags);
void Collide_AfterWallImpulse(Newton* body);

// The simulation step calls these: on odd steps Collide_PostStep after the AI system's update
// and before the car manager's; then on every step Collide_Step with the odd-step flag.
// Once at simulation start-up.
void Collide_Startup();
void Collide_Step(bool odd);
void Collide_PostStep();

// Every step: each car body is placed on the road by its wheels, or counts as airborne.
void Collide_GroundCars();
void Collide_Body(Newton* body, int slot);
void Collide_UpdateRestState(Newton* body);
// Props only: settles the body on the first shape triangle under its position.
bool Collide_FindRestTriangle(Newton* body);
bool Collide_RestOnTriangle(Newton* body, const float* p0, const float* p1, const float* p2, float threshold);
void Collide_RestFriction(Newton* body, const float* n, float us, float uk);
// The number of its shape points in contact with the ground.
int Collide_WorldContacts(Newton* body);
bool Collide_PointImpulse(Newton* body, const float* p, const float* n, const CollideFriction& cf,
                          const SurfaceInfo* surface);
// Friction for momentum v with normal part j: 0 none, 1 stick, 2 slide; writes the impulse.
int Collide_Friction(const float* v, float j, const float* n, const CollideFriction& cf, float* impulse);
void Collide_ContactSound(Newton* body);
void Collide_DrawBoxes();
// The 26 world points in a shared buffer, overwritten by the next call.
const float* Collide_TransformShapePoints(const Newton* body);

void Collide_TriangleNormal(const float* p0, const float* p1, const float* p2, float* out);
bool Collide_PointInTriangleXZ(const float* p, const float* a, const float* b, const float* c);
void Collide_LeverArm(const Newton* body, const float* point, float* r);
void Collide_VelocityChange(const Newton* body, const float* J, const float* r, const float* rUnit, float* dv,
                            float* dw);
// A force at a world point as a linear and an angular velocity change.
void Collide_ForceAtPoint(const Newton* body, const float* force, const float* point, float* dv, float* dw);
// Moves the body and p out of the plane (unit normal n through q); false when p is not below it.
bool Collide_PushOut(Newton* body, const float* n, const float* q, float* p);

// Between bodies.
void Collide_BodyPairs(Newton* a, int slot);
bool Collide_WantsPairs(const Newton* body);
bool Collide_NearEnough(const float* a, const float* b, float distance);
void Collide_BodyPair(Newton* a, Newton* b);
bool Collide_BoxContacts(Newton* a, Newton* b);
// 0 no overlap; 1 face centre of B in A; 2 face centre of A in B; 3 grid point of B in A;
// 4 grid point of A in B.
int Collide_SampleBoxes(Newton* a, Newton* b);
void Collide_EdgeNormal(Newton* a, Newton* b, int which);
void Collide_Separate(Newton* a, Newton* b);
bool Collide_PairImpulse(Newton* a, Newton* b, const float* p, const float* n);
bool Collide_TestPointOfBInA(Newton* a, Newton* b, float f, float g, float h);
bool Collide_TestPointOfAInB(Newton* a, Newton* b, float f, float g, float h);
bool Collide_TestGridPointOfBInA(Newton* a, Newton* b, float f, float g, float h);
bool Collide_TestGridPointOfAInB(Newton* a, Newton* b, float f, float g, float h);

// The contact of the last sampling (world point and normal, from A towards B) and the bodies held
// during the current pair.
struct CollideScratch {
    float point[3];
    float normal[3];
    float local[3];  // the point in the containing box's axes
    bool heldA;
    bool heldB;
};
CollideScratch* Collide_GetScratch();
