/*
 * Stores driver controls in one fixed buffer and hands them back in the same order, stopping when
 * the first car's x differs from the recording. m_Index is the next entry and m_frameCount the
 * entries done; both restart at a level reset, while m_end, set when a recording finishes or the
 * buffer fills, stays and limits playback. LevelReset must run before a replay, because it
 * prepares the streamer's first look-ahead; after that Play keeps it one entry ahead for each
 * player.
 */
#include "source/utilities/input/replay.h"

#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const char kReplayFile[] = "replay.tz2";

int PlayerSlot(int player) { return player == 1 ? 1 : 0; }

// The body of the car in slot 0, the one whose x keeps the replay in step.
const Newton* FirstCarBody() {
    CarManager* cars = carManager();
    Car_tObj* car = cars ? cars->GetCarBySlot(0) : nullptr;
    return car ? car->GetBody() : nullptr;
}

}  // namespace

void Replay::SystemInit() {
    m_Buffer = new ("replay buffer", CLASS_REPLAY) ReplayEntry[kReplayEntriesPerPage];
    if (m_Buffer) std::memset(static_cast<void*>(m_Buffer), 0, sizeof(ReplayEntry) * kReplayEntriesPerPage);
}

void Replay::SystemDeInit() {
    delete[] m_Buffer;
    m_Buffer = nullptr;
}

void Replay::LevelInit() { Rewind(); }

void Replay::LevelDeInit() { printf_Link("replay: start level deinit\n"); }

void Replay::LevelReset() {
    Rewind();
    GameRules* rules = gameRules();
    if (rules && rules->IsReplay()) {
        OpenFile(kReplayFile, true);
        // With two players the entries alternate, so player 0 begins at entry 0 and player 1 at
        // entry 1.
        SetNextFrom(0, 0);
        SetNextFrom(1, 1);
    } else {
        OpenFile(kReplayFile, false);
    }
    // The end stays: a replay plays the last finished recording.
}

void Replay::Record(int player, const DriverInput* input) {
    if (!m_Buffer) return;
    ++m_frameCount;
    SSASSERT_EXPR(m_Index < kReplayEntriesPerPage, "m_Index<kReplayEntriesPerPage", "replay buffer index invalid");
    if (m_Index < kReplayEntriesPerPage) {
        ReplayEntry& e = m_Buffer[m_Index];
        e.input = *input;
        Streamer* streamer = track();
        e.compartment = uint8_t(streamer ? streamer->GetPlayerCompartment(player) : 0);
        const bool forward = streamer && streamer->IsPlayerForward(player);
        // Bit 0 of the caller's buttons is lost here: the streamer's direction takes its place.
        e.input.buttons = (e.input.buttons & ~kInputReplayDirection) | (forward ? uint32_t(kInputReplayDirection) : 0u);
        if (const Newton* body = FirstCarBody()) e.m_playerx = Newton::Getposition(body)[0];
        ++m_Index;
    }
    // The 21600th call fills entry 21599, then index and count step back to 21599 and the end
    // becomes 21599. Playback therefore covers entries 0..21598, and the last entry is only
    // scratch space.
    if (m_Index >= kReplayEntriesPerPage) {
        // No file takes the full page: the last entry is written over from now on.
        m_Index = kReplayEntriesPerPage - 1;
        --m_frameCount;
        m_end = m_frameCount;
    }
}

bool Replay::Play(int player, DriverInput* out) {
    if (m_frameCount >= m_end || !m_Buffer) return false;
    if (m_Index >= kReplayEntriesPerPage) {
        SSASSERT_EXPR(false, "m_Index<kReplayEntriesPerPage", "replay buffer index invalid");
        return false;
    }
    if (const Newton* body = FirstCarBody()) {
        // Compared exactly, without tolerance: a repeated simulation gives the same float, so a
        // difference in the last bit already means another race.
        const bool inStep = m_Buffer[m_Index].m_playerx == Newton::Getposition(body)[0];
        if (!inStep) {
            SSASSERT_EXPR(false, "m_Buffer[m_Index].m_playerx == pcar->N->Getposition()->x",
                          "player car is out of synch, end replay!");
            return false;
        }
    }
    *out = m_Buffer[m_Index].input;
    ++m_frameCount;
    ++m_Index;
    if (m_Index < kReplayEntriesPerPage) {
        GameRules* rules = gameRules();
        // m_Index has already moved on. After entry 0 it is 1, which is the next entry of a single
        // player; with two players entry 1 belongs to the other one, so this player's next is 2.
        const uint32_t next = m_Index + (rules && rules->IsTwoPlayerGame() ? 1 : 0);
        // Past the end nothing valid is recorded, so the streamer keeps the last look-ahead.
        if (next >= m_end) return true;
        SetNextFrom(player, next);
        return true;
    }
    m_Index = 0;
    return false;
}

void Replay::SetNextFrom(int player, uint32_t entry) {
    if (!m_Buffer || entry >= kReplayEntriesPerPage) return;
    const int p = PlayerSlot(player);
    m_nextCompartment[p] = m_Buffer[entry].compartment;
    // The mask leaves 0 or 1, which GetStreamerState can narrow to a byte.
    m_nextForward[p] = m_Buffer[entry].input.buttons & kInputReplayDirection;
}

void Replay::GetStreamerState(int player, uint32_t* compartment, uint8_t* forward) const {
    const int p = PlayerSlot(player);
    *compartment = m_nextCompartment[p];
    *forward = uint8_t(m_nextForward[p]);
}

void Replay::SetStreamerState(int player, uint32_t compartment, uint8_t forward) {
    const int p = PlayerSlot(player);
    m_nextCompartment[p] = compartment;
    m_nextForward[p] = forward;
}

// m_end is left alone, so the same recording can be played again.
void Replay::Rewind() {
    m_Index = 0;
    m_frameCount = 0;
}

void Replay::GetLastInput(DriverInput* out) const {
    if (!m_Buffer) {
        *out = DriverInput();
        return;
    }
    // Signed, because at index 0 an unsigned subtraction would wrap; -1 is clamped to entry 0
    // instead.
    int64_t i = int64_t(m_Index) - 1;
    i = i < 0 ? 0 : i > int64_t(kReplayEntriesPerPage) - 1 ? int64_t(kReplayEntriesPerPage) - 1 : i;
    *out = m_Buffer[i].input;
}

void Replay::OpenFile(const char* name, bool forReading) {
    (void)forReading;
    std::strncpy(m_fileName, name, sizeof(m_fileName));
    // strncpy writes no terminator when the name has 32 characters or more; such a name is cut to
    // 31.
    m_fileName[sizeof(m_fileName) - 1] = '\0';
    m_fileOpen = 0;
}
