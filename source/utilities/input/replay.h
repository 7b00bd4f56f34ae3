// Replays: recording a race's inputs and playing them back.
#pragma once

#include <cstdint>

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

    // The compartment and direction the recording holds for a local player next.
    void GetStreamerState(int player, uint32_t* compartment, uint8_t* forward) const {
        const int p = player == 1 ? 1 : 0;
        *compartment = m_streamerCompartment[p];
        *forward = m_streamerForward[p];
    }
    // Test seam until replays record the streamer.
    void SetStreamerState(int player, uint32_t compartment, uint8_t forward) {
        const int p = player == 1 ? 1 : 0;
        m_streamerCompartment[p] = compartment;
        m_streamerForward[p] = forward;
    }

private:
    uint32_t m_streamerCompartment[2] = {};
    uint8_t m_streamerForward[2] = {1, 1};
};
