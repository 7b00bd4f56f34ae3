// Spike strips: booms of the level the police lay across the road at a roadblock. The manager
// finds them and lends them out; each strip is an AI entity on its boom's body that settles on
// the ground and tells a car which of its wheels are over it.
#pragma once

#include "source/game_objects/ai/ainewtonentity.h"

class Boom;

namespace AI {

class CarBase;
class RoadblockLocation;

class Spikestrip : public NewtonEntity {
public:
    // "spikestripSize" of AIChaseDefs.ini: the scale of the strip's length in a roadblock.
    static float ms_sizeScale;

    explicit Spikestrip(const AIPrototype* prototype) : NewtonEntity(prototype) {}
    int getType() const override { return kSpikestrip; }
    // The roadblock's place on the route.
    const Path* getPath() const override;
    int getSegmentIndex() const override;
    // While placed: another try at the ground.
    void update() override;
    // Only a strip that is lent out can be switched on.
    void setEnabled(bool enabled) override;
    bool isHidden(const SSCameraDirector*) const override { return false; }

    // Lent out: on, visible, its corners fresh. Taken back: off, invisible, at no roadblock.
    void activate();
    void deactivate();
    bool isActive() const { return m_active; }
    bool isPlaced() const { return m_placed; }
    // Puts the body there (simulation frame) and onto the ground when it can.
    void placeAt(const float position[3], const float orientation[9]);
    // The body on the ground, lined up with its normal; false off the world (still placed) or
    // when the normal runs along the strip (no longer placed).
    bool settleOnGround();
    // Bit i set when wheel i of the car is over the strip.
    virtual int checkWheels(const CarBase* car) const;
    // The four corners on the ground plane of the body, simulation frame.
    void updateCorners() const;
    const float* getCorner(int i) const { return m_corners[i & 3]; }

    Boom* getBoom() const { return m_boom; }
    void setBoom(Boom* boom) { m_boom = boom; }
    RoadblockLocation* getLocation() const { return m_location; }
    void setLocation(RoadblockLocation* location) { m_location = location; }

private:
    Boom* m_boom = nullptr;
    bool m_active = false;
    bool m_placed = false;
    mutable float m_corners[4][3] = {};
    RoadblockLocation* m_location = nullptr;
};

// The level's strips, two at most; the entity list owns them.
class SpikestripManager {
public:
    enum { kMaxSpikestrips = 2 };
    ~SpikestripManager() { m_count = 0; }
    // After the level's cars exist: a strip for each of the first two "spikestrip" booms.
    void Init();
    // Every level reset: the bodies taken from their booms, hidden and still.
    void LevelInit();
    void LevelDeInit();
    // The first strip not lent out, switched on; null when both are out.
    Spikestrip* takeSpikestrip();
    bool hasFreeSpikestrip() const;
    int getCount() const { return m_count; }
    // Holds a strip built by hand (no level loaded); false when two are held.
    bool add(Spikestrip* strip) {
        if (!strip || m_count >= kMaxSpikestrips) return false;
        m_strips[m_count++] = strip;
        return true;
    }
    Spikestrip* getSpikestrip(int i) const { return i >= 0 && i < m_count ? m_strips[i] : nullptr; }

private:
    Spikestrip* m_strips[kMaxSpikestrips] = {};
    int m_count = 0;
};

}  // namespace AI
