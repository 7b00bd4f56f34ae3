// Replays: the local driver's controls of every odd step, with the track streamer's compartment
// and direction and the first car's x position at that step. Played back into a freshly reset
// race the simulation runs the same race again; the x position tells when it no longer does.
// The buffer lives in memory only.
#pragma once

#include <cstdint>

#include "source/utilities/input/carinput.h"
#include "source/utilities/system_init/gamesystem.h"

struct ReplayEntry {
    DriverInput input;  // bit 0 of the buttons: the streamer's direction
    uint8_t compartment;
    uint8_t pad[3];
    float m_playerx;
};
static_assert(sizeof(ReplayEntry) == 16);

enum : uint32_t { kReplayEntriesPerPage = 21600 };  // 12 minutes of odd steps

class Replay : public GameSystem {
public:
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    // A human driver's controls of this step. Nothing is kept without a buffer.
    void Record(int player, const DriverInput* input);
    // The recorded controls; false at the end of the recording, at a lost synchronisation or
    // without a buffer.
    bool Play(int player, DriverInput* out);
    // The compartment and direction the recording holds for a local player next.
    void GetStreamerState(int player, uint32_t* compartment, uint8_t* forward) const;
    // The recording ends here: a replay plays this many steps.
    void FinishRecording() { m_end = m_frameCount; }
    void Rewind();
    void GetLastInput(DriverInput* out) const;
    // Keeps the name; no file is read or written.
    void OpenFile(const char* name, bool forReading);

    const char* GetFileName() const { return m_fileName; }
    uint32_t GetIndex() const { return m_Index; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetEnd() const { return m_end; }
    // Test seam: the look-ahead the streamer reads.
    void SetStreamerState(int player, uint32_t compartment, uint8_t forward);

private:
    void SetNextFrom(int player, uint32_t entry);

    ReplayEntry* m_Buffer = nullptr;
    char m_fileName[32] = {};
    uint32_t m_Index = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_end = 0;
    uint32_t m_fileOpen = 0;
    uint32_t m_nextForward[2] = {};
    uint32_t m_nextCompartment[2] = {};
};
