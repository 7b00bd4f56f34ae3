/*
 * Poses the wheel, brake, hood and trunk bones of a car's skeleton from the values its simulation
 * holds. Update walks a table of bones and hands each to PoseWheelBone, while hood and trunk share
 * one hinge routine; both paths end in WriteBack. Poses are changed in place and build on what
 * they hold, so they need their base values again before each pass, or heights and hinge angles
 * add up.
 */
#include "source/game_objects/car/vehiclebehaviour.h"

#include <algorithm>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/carwheel.h"
#include "source/game_objects/car/vehiclehierachy.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/matrix.h"
#include "vexl/transform.h"

namespace {

// Comes to 342 degrees, the same as 18 degrees the other way.
const float kFrontEndSteer = 0.95f;  // turns
const float kWobbleDegrees = 4.0f;

Vexl::Transform MatrixOfPose(const VexlAnim::SQT& pose) {
    D3DXMATRIX m;
    Vexl::Matrix::FromSQT(&m, pose.mScale, pose.mRot, pose.mTrans);
    Vexl::Transform t;
    t.BuildMatrix(&m.m[0][0]);
    return t;
}

// rotation x bone, written back as the bone's quaternion and translation.
void WriteBack(const Vexl::Transform& rotation, const Vexl::Transform& bone, VexlAnim::SQT* pose) {
    Vexl::Transform result;
    Vexl::Transform::Multiply(rotation, bone, &result);
    float translation[4];
    result.ExtractQuatTrans(pose->mRot, translation);
    // Scale is not written, so the pose keeps its own.
    for (int i = 0; i < 3; ++i) pose->mTrans[i] = translation[i];
}

Vexl::Transform Rotation(float degrees, float x, float y, float z) {
    Vexl::Transform t;
    t.BuildRotate(degrees, x, y, z);
    return t;
}

}  // namespace

void VehicleBehaviour::Init(int behaviourType) {
    SSASSERT_EXPR(behaviourType <= kNum, "behaviourType <= VehicleBehaviour::kNum", "error.. unknown behaviour type");
    m_behaviourType = behaviourType;
}

void VehicleBehaviour::Update() {
    // Other behaviour types leave the wheels as they are.
    if (m_behaviourType == 0 || m_behaviourType == 1) UpdateWheels();
}

void VehicleBehaviour::UpdateWheels() {
    SSASSERT(m_carObj, "No Car Physics Object");
    if (!m_carObj || !m_skeleton) return;
    struct BonePair {
        int bone;
        int wheel;
        bool brake;
        bool front;
    };
    // The car numbers its wheels in a circle, so rear left is 3 and rear right is 2. A brake
    // shares its wheel's number to follow the same steering and height.
    static const BonePair kBones[] = {
        {VehicleHierachy::WHEEL_FRONT_LEFT, 0, false, true},  {VehicleHierachy::WHEEL_FRONT_RIGHT, 1, false, true},
        {VehicleHierachy::WHEEL_REAR_LEFT, 3, false, false},  {VehicleHierachy::WHEEL_REAR_RIGHT, 2, false, false},
        {VehicleHierachy::BRAKE_FRONT_LEFT, 0, true, true},   {VehicleHierachy::BRAKE_FRONT_RIGHT, 1, true, true},
        {VehicleHierachy::BRAKE_REAR_LEFT, 3, true, false},   {VehicleHierachy::BRAKE_REAR_RIGHT, 2, true, false},
    };
    // Written to the car's own wheels, and before the loop, which reads the steer angle back from
    // them.
    if (IsSimpleModelMode()) {
        m_carObj->GetWheel(0).SetSteerAngle(kFrontEndSteer);
        m_carObj->GetWheel(1).SetSteerAngle(kFrontEndSteer);
    }
    // The simulation counts in turns and the rotations take degrees: 0.25 becomes 90.
    const float frontTurn = m_carObj->m_anim.frontWheelSpin * 360.0f;
    const float rearTurn = m_carObj->m_anim.rearWheelSpin * 360.0f;
    const float pitch = m_carObj->m_sprung.pitch * 360.0f;
    const float roll = m_carObj->m_sprung.roll * 360.0f;
    for (const BonePair& b : kBones) {
        // A bone the skeleton lacks has no pose record: it is left alone.
        if (!m_skeleton->IsBoneAvailable(b.bone)) continue;
        VexlAnim::SQT* pose = m_skeleton->GetBoneMatrix(b.bone);
        if (!pose) continue;
        const CCarWheel& wheel = m_carObj->GetWheel(b.wheel);
        const float turn = b.brake ? 0.0f : (b.front ? frontTurn : rearTurn);
        PoseWheelBone(wheel, pose, turn, wheel.GetSteerAngle() * 360.0f, pitch, roll, wheel.GetGroundOffset(),
                      b.front ? m_frontWheelOffset : m_rearWheelOffset, b.brake);
    }
}

void VehicleBehaviour::PoseWheelBone(const CCarWheel& wheel, VexlAnim::SQT* pose, float turnAngle,
                                     float steerAngle, float pitch, float roll, float height, float renderOffset,
                                     bool isBrake) {
    if (!pose) return;
    bool wobble = false;
    if (IsSimpleModelMode()) {
        turnAngle = 1.0f;
        pitch = 1.0f;
        roll = 1.0f;
        height = 0.0f;
    } else if (wheel.GetOwner() && wheel.GetOwner()->GetDamage().IsSet(wheel.GetIndex())) {
        turnAngle += float(wheel.GetIndex()) * 0.125f;
        wobble = true;
        // A damaged wheel may drop but not rise: 0.05 becomes 0, while -0.05 stays.
        height = std::min(height, 0.0f);
    }
    if (const CCarTireSpecs* tire = wheel.GetTireSpecs())
        height = std::min(std::max(height, tire->GetMaxRenderTravelDown()), tire->GetMaxRenderTravelUp());
    // Added after the clamp, so the offset is not cut by the travel limits: 0.3 with a limit of
    // 0.1 and an offset of 0.05 gives 0.15.
    height += renderOffset;

    Vexl::Transform r = isBrake ? Vexl::Transform() : Rotation(turnAngle, 1, 0, 0);
    if (wobble) {
        // The tilt goes in front of the spin, so it turns round with the wheel and shows as a
        // wobble; the other order would give a fixed lean.
        Vexl::Transform tilted = Rotation(kWobbleDegrees, 0, 0, 1);
        tilted.PostMultInPlace(r);
        r = tilted;
    }
    // Rotations do not commute, so this order of spin, steer, roll, pitch and height has to stay.
    r.PostMultInPlace(Rotation(-steerAngle, 0, 1, 0));
    r.PostMultInPlace(Rotation(roll, 0, 0, 1));
    r.PostMultInPlace(Rotation(-pitch, 1, 0, 0));
    r.PostMultInPlace(Vexl::Transform(0.0f, height, 0.0f));

    Vexl::Transform bone = MatrixOfPose(*pose);
    // Drops the bone's own rotation and keeps its position, so the wheel's angles do not build up
    // on an old one.
    bone.ReplaceRotate(0.0f, 0, 1, 0);
    WriteBack(r, bone, pose);
}

void VehicleBehaviour::AnimateHinge(int boneId, float angle) {
    if (!m_skeleton || !m_skeleton->IsBoneAvailable(boneId)) return;
    VexlAnim::SQT* pose = m_skeleton->GetBoneMatrix(boneId);
    if (!pose) return;
    // A rotation about x alone; angle 0 gives (0, 0, 0, 1), which leaves the bone as it was.
    const float quaternion[4] = {ang_sin(angle), 0.0f, 0.0f, ang_cos(angle)};
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Vexl::Transform hinge;
    hinge.BuildQuatTrans(quaternion, none);
    WriteBack(hinge, MatrixOfPose(*pose), pose);
}

// The trunk turns the opposite way to the hood: a bounce of 0.1 becomes -0.1, and a negative
// bounce is held at 0.
void VehicleBehaviour::AnimateTrunk() {
    if (m_carObj) AnimateHinge(VehicleHierachy::DAMAGE08, std::min(-m_carObj->GetTrunkBounce(), 0.0f));
}

// A negative bounce is held at 0, so the hood never turns below its closed position.
void VehicleBehaviour::AnimateHood() {
    if (m_carObj) AnimateHinge(VehicleHierachy::DAMAGE02, std::max(m_carObj->GetHoodBounce(), 0.0f));
}
