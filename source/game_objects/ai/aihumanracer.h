// The local human player's car: the controls come from the player's input (or the replay), and
// the game takes over after a spike-strip hit, when the car is disabled by damage, when the race
// has ended for it and when its checkpoint time has run out.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class HumanRacer : public RacerBase {
public:
    enum { kSpikeSwerveTicks = 60, kDamageHandbrakeTicks = 600 };
    explicit HumanRacer(const AIPlayerProto* prototype) : RacerBase(prototype) {}
    int getType() const override { return kPlayer; }

    void reset() override;
    // Chaseable while in no chase.
    bool isChaseable() const override;
    // A hard hit by a roadblock cop starts the event camera.
    void onCollision(const NewtonContact& contact) override;
    void Control(DriverInput& controls) override;
    // Its debug marker: by chase and stun.
    void debugColour(SSCameraDirector* view, bool flag) override;
    void pullOverControl(DriverInput& controls) override;
    void parkedControl(DriverInput& controls) override;
    void join(Chase* chase) override;
    void leave(Chase* chase) override { Chaser::leave(chase); }
    // Not while a cop of its chase, or a car or the strip of its roadblock, is nearer than the
    // chase definitions' bust reset distances.
    bool AIHumanRacer_MayReset() override;
    // The event camera of each player view that follows this car, once until the latch clears.
    void triggerEventCamera();
    bool isEventCameraLatched() const { return m_eventCameraLatch != 0; }


private:
    uint8_t m_eventCameraLatch = 0;
    // The developer path recorder's keys, shared by the human racers.
    static uint8_t ms_shiftUpLatch;
    static uint8_t ms_shiftDownLatch;
};

}  // namespace AI
