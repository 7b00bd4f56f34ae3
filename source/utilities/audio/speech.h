// Speech: the commentator's lines.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Speech : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // A race-event line (2: a local human was knocked out).
    void RaceEvent(int event) { CallTrace_Note("Speech::RaceEvent", event); }

    // Set by a human racer whose car ran over a spike strip; the police radio reads it.
    uint8_t GetSpikeStripFlag() const { return m_spikeStrip; }
    void SetSpikeStripFlag(uint8_t on) { m_spikeStrip = on; }

private:
    uint8_t m_spikeStrip = 0;
};
