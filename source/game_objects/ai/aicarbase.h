// The AI driver of one car. Every car of a race has one: the computer racers, cops and traffic,
// the local players' cars (whose control reads the input system) and the remote network cars.
// Once per AI tick the driver fills the car's controls, hands them to the car and steps the car.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aivehicle.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/carinput.h"

class Car_tObj;
class SSCameraDirector;

namespace AI {

class CarBaseProto;
class AILaneProfile;

class CarBase : public Vehicle {
public:
    enum DriveState { kNormal = 0, kReverse, kReverseTurn, kRockford, kParked, kPullingOver };
    enum { kNumHonks = 7, kMaxStunTicks = 180, kDisabledDuration = 1200 };
    // How the tick moves the car.
    enum VehicleStep { kStepFull, kStepKinematic, kStepKinematicThenWheels, kStepWheels };

    explicit CarBase(const CarBaseProto* prototype = nullptr);

    // Keeps the car located on its network and restores a car whose body left the simulation.
    void update() override;
    // The car's controls for this tick, handed to the car, and the car's step.
    void doTick(bool skipVehicleStep) override;
    // A car whose body is disabled blinks in a car camera.
    bool isHidden(const SSCameraDirector* director) const override;
    void reset() override;
    const CarBase* asCarBase() const override { return this; }
    CarBase* asCarBase() override { return this; }

    // The car's body; null without a car.
    const Newton* getNewton() const override;
    Newton* getNewton() override;
    int getNetworkIndex() const override { return 0; }
    // A network client's word from the host on this computer car's race: its laps completed.
    void SetNetResultValue(uint32_t value) { m_netResultValue = value; }
    uint32_t GetNetResultValue() const { return m_netResultValue; }
    // The vehicle's move; the car then rolls forward at the speed.
    void moveKinematic(float speed, const float target[3]) override;
    // The raw inputs of the car's control block as last posted.
    float getGasInput() const override;
    float getBrakeInput() const override;
    float getSteerInput() const override;
    // The car's velocity in its own frame (x right, y up, z forward).
    const float* getLocalVelocity() const override;
    float* getLocalVelocity() override;
    void setLocalVelocity(float x, float y, float z) override;
    using Vehicle::setLocalVelocity;
    const float* getInverseOrientation() const override { return m_inverseOrientation; }
    float* getInverseOrientation() override { return m_inverseOrientation; }
    // The speed controller: gas and brake toward the target speed (m/s).
    void driveAtSpeed(float target, DriverInput& controls) override;
    // Steers toward a world point; returns the angle to it (revolutions, -0.5..0.5).
    float steerToward(const float point[3], DriverInput& controls);
    // Steers, then drives with the target damped in fast bends.
    void steerAndDrive(const float point[3], DriverInput& controls, float target);
    // The lane choice around the traffic: moves the aim point and lowers the speed.
    virtual bool avoidTraffic(const float aim[3], float outAim[3], float speed, float* outSpeed, float horizonTime);
    virtual void addToLaneProfile(AILaneProfile& profile, Entity* other, float speed);
    // The car's grip on the surface under it, 0..1.
    virtual float getGrip() const;

    virtual void setParked() { m_driveState = kParked; }
    virtual void setPullingOver() { m_driveState = kPullingOver; }
    // Puts the car back on its path, 1.5 m above the ground one segment ahead; false when
    // there is no ground there (the update tries again).
    virtual bool respawnOnPath();
    // Honks by impact speed and marks a struck prop as hit by this car.
    void onCollision(const NewtonContact& contact) override;
    // A fast oncoming car (speeds a and b).
    virtual void onOncoming(Entity* other, float a, float b);
    // A car blocking ahead at the distance; returns false.
    virtual bool onBlocked(Entity* other, float distance);
    // The driving of drive state kNormal.
    virtual void Control(DriverInput& controls) = 0;
    // Backs up toward the path until 10 m from where it started.
    virtual void reverseControl(DriverInput& controls);
    virtual void reverseTurnControl(DriverInput& controls) { (void)controls; }
    // To the road side, then parked once stopped.
    virtual void pullOverControl(DriverInput& controls);
    // Stopped until the pull-over's time is up.
    virtual void parkedControl(DriverInput& controls);
    // A full-lock turn back toward the road when the car points away from it; true when it
    // wrote the controls.
    virtual bool recoverHeading(DriverInput& controls, float speed);
    // True: parked until released; false: back to normal driving.
    virtual void park(bool on);
    virtual bool isParked() const { return m_driveState == kParked; }
    virtual bool isPullingOver() const { return m_driveState == kPullingOver; }
    // Severity 0..1: a stun of 1 to 180 ticks; a weaker one never shortens a running one.
    virtual void stun(float severity);
    virtual int getStunTicksLeft();
    virtual int getMinStunTicks() const { return 1; }
    virtual int getMaxStunTicks() const { return kMaxStunTicks; }
    // The body manager takes a car out whose body lost the world.
    void deactivateBody();
    // Moves the body (simulation coordinates) and brings it to rest.
    void teleport(const float position[3], const float orientation[9], bool keepRoute);
    // The race ended for the car: stamps the tick when set, -1 when cleared.
    void setDisabled(bool disabled);
    bool isDisabled() const { return m_disabled != 0; }
    int getDisabledSince() const { return m_disabledSince; }
    // The checkpoint time ran out (1) or was regained (0); a disabled car keeps 0.
    void setRaceOver(bool over) { m_raceOver = over && !m_disabled ? 1 : 0; }
    int getRaceOver() const { return m_raceOver; }
    float getThrottle() const { return m_throttle; }
    // The throttle command the speed control keeps (-1..1).
    void setThrottle(float throttle) { m_throttle = throttle; }
    float getSteeringAngle() const { return m_steeringAngle; }

    // Stores the car; its AI and body stay off until the AI system enables them.
    void attachCar(Car_tObj* car);
    Car_tObj* getCar() const { return m_car; }
    // Parks the car out of the world: its wheel effects stop and its body goes inactive and unseen.
    void RemoveFromWorld();
    // The car's index, -1 without a car.
    int getCarIndex() const;
    // At most 31 characters are kept; null gives the empty name.
    void setName(const char* name);
    const char* getName() const { return m_name; }
    int getCarModel() const { return m_carModel; }
    void setCarModel(int model);
    int getSkin() const { return m_skin; }
    void setSkin(int skin);
    int getColor() const { return m_colour; }
    void setColour(int colour);
    int getCatchupState() const { return m_catchupState; }
    void setCatchupState(int state) { m_catchupState = state; }
    int getInitialCatchupState() const { return m_initialCatchupState; }
    void setInitialCatchupState(int state) { m_initialCatchupState = state; }
    int getCatchupTarget() const { return m_catchupTarget; }
    void setCatchupTarget(int car) { m_catchupTarget = car; }
    int getDriveState() const { return m_driveState; }
    void setDriveState(int state) { m_driveState = state; }
    static const char* getDriveStateName(int state);
    float getTargetSpeed() const { return m_targetSpeed; }
    // The race knocked the car out: it pulls over and leaves play once parked.
    void retire();
    bool isRetiring() const { return m_retireWhenParked != 0; }
    // Which step the tick gives the car now.
    VehicleStep vehicleStep() const;

    // A local human's controls, from the input system or, during a replay, from the replay.
    void readHumanControls(DriverInput& controls);
    // Distance to the nearer of the two local human cars; kFarAway without one.
    float distanceToNearestHuman(const float position[3]) const;

    // Horn patterns: each letter a duration (A 5 ticks .. Z 130), alternately on and off.
    void playHorn(const char* pattern);
    void playHornEvent(int i);
    void applyHorn(DriverInput& controls);
    const char* getHonk(int i) const { return i >= 0 && i < kNumHonks ? m_honks[i] : ""; }

    // A racer the race has seen finish.
    static bool HasFinished(const CarBase* car);
    // The car's forward speed in its own frame (m/s).
    float GetForwardSpeed() const { return getSpeed(); }
    // Sets the pull-over flag and pulls over with 1.
    void PullOver();
    // Parks at the road side for the ticks (2147483647: for good).
    void pullOver(int ticks) override;
    // Draws the car's model (alpha: its transparent parts).
    void renderCar(bool alpha) const;
    // The AI debug lines of the car: speeds, paths and the distance to go, top left.
    void drawDebugText() const;
    // The coloured triangle above the car in a view (a camera director); 0..255 each.
    void drawMarker(SSCameraDirector* view, int r, int g, int b) const;
    // The player-number image above car carIndex in a view.
    static void drawLocator(SSCameraDirector* view, int carIndex);
    // The locator images, once the front end's drawing context is there.
    static void loadLocatorTextures();
    // Tests: forget the images, the drawing context and the report of a missing one.
    static void forgetLocatorTextures();

    // The cabinet's shifter watch over the first local human car: switches a manual gearbox to
    // automatic when the shift buttons stick, fault or go unused at the start of the race, and
    // back when the input system sees them work again. Kept for the whole program run.
    struct ShifterWatch {
        int32_t capturedGear = -1;
        uint32_t start = 0;  // timeGetTime at the capture
        uint8_t forced = 0;
        uint8_t done = 0;
    };
    static void watchShifter();
    static ShifterWatch& shifterWatch();

    // The catch-up factor of the car for this tick: a rubber band for the first local human, the
    // catch-up job for the other cars.
    void updateCatchUp();
    // Near the end of the second-last lap a job-holder falls back to the finish-line factor.
    void checkFinishLine();
    // A job-holder that left a job-less computer car behind gives it the job and trails it.
    void handOverJob();

protected:
    // "editobjs": the key 0x2E places a checkpoint at a human's car.
    void editObjects();

    char m_name[32] = {};
    int32_t m_carModel = 15;
    int32_t m_skin = 0;
    int32_t m_colour = -1;
    int32_t m_catchupState = 0;
    int32_t m_initialCatchupState = 0;
    int32_t m_catchupTarget = 0;
    Car_tObj* m_car = nullptr;
    int32_t m_parkStartTick = -1;
    uint32_t m_netResultValue = 0;
    int32_t m_parkDuration = -1;
    float m_reverseStart[3] = {};
    // The way the nose turns in a turn-about of recoverHeading (+1 left, -1 right, 0 none), and
    // the tick of its last step: a turn-about not carried on at the next driver update is over.
    int8_t m_turnAboutSense = 0;
    int32_t m_turnAboutTick = 0;
    // The speed controller has put the car in reverse gear.
    uint8_t m_inReverse = 0;
    float m_throttle = 0.0f;
    float m_steeringAngle = 0.0f;
    float m_targetSpeed = 0.0f;
    int32_t m_driveState = kNormal;
    uint8_t m_retireWhenParked = 0;
    uint8_t m_disabled = 0;
    int32_t m_disabledSince = -1;
    int32_t m_disabledDuration = kDisabledDuration;
    int32_t m_raceOver = 0;
    int32_t m_stunStart = -1;
    int32_t m_stunLength = -1;
    char m_honks[kNumHonks][16] = {};
    char m_playingHonk[16] = {};
    int32_t m_hornStart = 0;
    int32_t m_hornLength = 0;
    uint8_t m_editKeyDown = 0;
    uint8_t m_noSteeringLogged = 0;

public:
    // Used without a car.
    float m_localVelocity[3] = {};
    float m_inverseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool m_pullOver = false;
    int32_t m_carIndex = -1;
};

}  // namespace AI
