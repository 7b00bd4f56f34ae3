// Moves single bones of a drawn car from the car's state, after the pose update and before the
// bone matrices: the wheels and brake discs (turning, steering, suspension travel, the wobble of
// a damaged wheel) and the hood and trunk on their hinges. Main thread only.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/skeleton.h"

class Car_tObj;
class CCarWheel;
class VehicleHierachy;

class VehicleBehaviour {
public:
    enum { kNum = 2 };

    // Types 0 and 1 animate the wheels; type 2 nothing.
    void Init(int behaviourType);
    void DeInit() {}
    void SetSkeleton(VehicleHierachy* skeleton) { m_skeleton = skeleton; }
    void SetCarObj(Car_tObj* car) { m_carObj = car; }
    void SetWheelOffsets(float front, float rear) {
        m_frontWheelOffset = front;
        m_rearWheelOffset = rear;
    }
    void Update();
    void UpdateWheels();
    void AnimateHood();
    void AnimateTrunk();

    // One wheel or brake bone; angles in degrees.
    static void PoseWheelBone(const CCarWheel& wheel, VexlAnim::SQT* pose, float turnAngle, float steerAngle,
                              float pitch, float roll, float height, float renderOffset, bool isBrake);

private:
    void AnimateHinge(int boneId, float angle);

    VehicleHierachy* m_skeleton = nullptr;
    Car_tObj* m_carObj = nullptr;
    int32_t m_behaviourType = 0;
    float m_frontWheelOffset = 0.0f;
    float m_rearWheelOffset = 0.0f;
};
