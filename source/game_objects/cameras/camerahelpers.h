// What the camera behaviours share: keeping a camera point clear of walls, the ground and cars,
// following it over the track's quads, the two shakes and the debug stick.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/track/bworldsim.h"

class Car_tObj;
struct Newton;

// A body's frame: its rows are the body's axes in world space.
Vec3 Camera_BodyToWorld(const Newton* body, const Vec3& v);
Vec3 Camera_WorldToBody(const Newton* body, const Vec3& v);
Vec3 Camera_BodyPosition(const Newton* body);
// The car a body belongs to, or null.
Car_tObj* Camera_CarOfBody(const Newton* body);

// Pushes P back inside the walls for a human car's body; true when a wall was met.
bool CameraAvoidWalls(SimPos& trackPos, Vec3& p, const Newton* body, float clearance);
// Lifts P to the height above the plane of the track position's quad.
void CameraKeepAboveGround(const SimPos& trackPos, Vec3& p, float height);
// Finds the quad under P, starting from the body's track position when a body is given. On a
// miss the track position keeps its value from before the search.
bool CameraTrackPosition(const Vec3& p, const Newton* body, SimPos& trackPos);
// Pushes P out of the car's body and out of its nearer neighbours' bodies.
void CameraAvoidCars(Vec3& p, Car_tObj* car, float margin);
void CameraShakeSmooth(Vec3& p, float strength, const Vec3& direction);
void CameraShakeRough(Vec3& p, float strength, const Vec3& direction);
// A debug-stick byte as -1..1 with a dead band around the rest value.
float DebugStickAxis(uint8_t b);
