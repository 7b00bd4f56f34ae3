// Speech: the commentator's and the police radio's lines.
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
    // The call as the player starts the last lap.
    void FinalLapCall() { CallTrace_Note("Speech::FinalLapCall"); }

    // The race-finish line for an outcome word and a 1-based place. Until the speech player is
    // wired the request is only kept.
    void AnnounceFinish(int outcome, int place) {
        CallTrace_Note("Speech::AnnounceFinish", place);
        m_finish = {outcome, place};
    }
    struct Finish {
        int outcome, place;
    };
    const Finish& LastFinish() const { return m_finish; }

    // Set by a human racer whose car ran over a spike strip; the police radio reads it.
    uint8_t GetSpikeStripFlag() const { return m_spikeStrip; }
    void SetSpikeStripFlag(uint8_t on) { m_spikeStrip = on; }

    // Reserves the radio for the single human player's chase.
    bool IsRadioReserved() const { return m_radioReserved; }
    void SetRadioReserved(bool on) { m_radioReserved = on; }
    // The radio player of local player 0 or 1.
    int GetRadioPlayer(int player) const { return player == 1 ? 1 : 0; }
    // Requests a speech event. Until the speech player is wired the request is only noted.
    void PlayEvent(int event, int radio, int a, int b, int c, int d, int e, float speedMph, int mode, int f,
                   int location);
    // Refreshes the speech-playing flag.
    void Update() {}
    bool IsPlaying() const { return m_playing; }
    void SetPlaying(bool on) { m_playing = on; }
    // The location whose radius holds the world position, -1 when none.
    int FindLocation(const float position[3]) const;

    // The last request, for the radio's callers and tests.
    struct Request {
        int event, radio, mode, location;
        float speedMph;
    };
    const Request& LastRequest() const { return m_last; }

private:
    uint8_t m_spikeStrip = 0;
    bool m_playing = false;
    bool m_radioReserved = false;
    Request m_last = {-1, 0, 0, 0, 0.0f};
    Finish m_finish = {-1, -1};
};
