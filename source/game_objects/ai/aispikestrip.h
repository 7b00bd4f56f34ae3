// A spike strip: an AI entity on a boom's body that punctures the tyres of the cars over it.
#pragma once

#include "source/game_objects/ai/ainewtonentity.h"

namespace AI {

class CarBase;

class Spikestrip : public NewtonEntity {
public:
    // "spikestripSize" of AIChaseDefs.ini: the scale of the strip's length in a roadblock.
    static float ms_sizeScale;

    explicit Spikestrip(const AIPrototype* prototype) : NewtonEntity(prototype) {}
    int getType() const override { return kSpikestrip; }
    // Bit i set when wheel i of the car is over the strip.
    virtual int hitTest(const CarBase* car) const {
        (void)car;
        return 0;
    }
};

}  // namespace AI
