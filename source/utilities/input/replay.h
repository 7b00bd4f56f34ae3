// Replays: recording a race's inputs and playing them back.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

struct DriverInput;

class Replay : public GameSystem {
public:
    // A human driver's controls of this tick. Nothing is kept until the buffer exists.
    void Record(int player, const DriverInput* input) {
        (void)player;
        (void)input;
    }
    // The recorded controls; false at the end of the recording, which is at once without one.
    bool Play(int player, DriverInput* out) {
        (void)player;
        (void)out;
        return false;
    }
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
