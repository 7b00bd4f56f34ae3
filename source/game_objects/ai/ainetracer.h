// The car of a player racing on another machine. The positioner moves its body in most of its
// states; in the guide, drone and catch-up states the car is driven here toward where the remote
// car's newest state says it is.
#pragma once

#include "source/game_objects/ai/airacer.h"

namespace AI {

class NetRacer : public AIRacer {
public:
    explicit NetRacer(const AINetCarProto* prototype);
    int getType() const override { return kNetCar; }
    // Cops never chase a remote car.
    bool isChaseable() const override { return false; }
    void Control(DriverInput& controls) override;
    // The component of a vector (body frame, z toward the world's -z) along the direction the
    // racer travels its path; 1.0 without a path.
    float alongPath(const float w[3]) const;
    float getGuideSpeed() const { return m_guideSpeed; }

protected:
    void guideControl(DriverInput& controls);
    void catchupControl(DriverInput& controls);
    // The car followed by the first view's camera.
    bool isWatched() const;
    // The positioner's error vector and the newest remote velocity, false when either is not
    // finite (the peer's data is never trusted with the body).
    bool readRemote(float error[3], float velocity[3]) const;

    float m_guideSpeed = 0.0f;
};

}  // namespace AI
