// The suspension: whether a car body is carried by its wheels, its placement on the road, and
// the sprung body's pitch, roll and heave that the renderer, the cameras and the handling read.
#pragma once

class Car_tObj;

// 1 when the body was placed on the road, 0 when it is airborne; the collision step keeps the
// body's airborne counter from it.
int PSimSuspension_GroundCar(Car_tObj* car);
// The four wheel points in world space; travel is the larger suspension travel.
int PSimSuspension_PlaceOnGround(Car_tObj* car, const float (*points)[3], float travel);
// True when a road plane lies under at least three wheels: the plane of those wheel points, the
// plane of their road points, the first road point, and the smallest wheel gap.
bool PSimSuspension_FindGroundPlane(Car_tObj* car, const float (*points)[3], float travel, float* wheelNormal,
                                    float* roadNormal, float* roadPoint, float* smallestGap);
// Once per car step: the dive factor, the relaxation while fewer than two wheels touch, and the
// sprung orientation.
void PSimSuspension_UpdateSprungMass(Car_tObj* car);
void PSimSuspension_ResetSprungMass(Car_tObj* car);
