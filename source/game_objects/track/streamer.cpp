#include "source/game_objects/track/streamer.h"

#include "source/utilities/debug/ssassert.h"

Streamer* Streamer::ms_world = nullptr;

// The newest streamer is the world's; a test's streamer hands the world back when it goes.
Streamer::Streamer() : m_previousWorld(ms_world) { ms_world = this; }

Streamer::~Streamer() {
    if (ms_world == this) ms_world = m_previousWorld;
}

void Streamer::SetNumCompartments(int count) {
    SSASSERT(count < kMaxNumCompartmentInADrive, "num compartment is greater then kMaxNumCompartmentInADrive");
    m_numCompartments = count < kMaxNumCompartmentInADrive ? count : kMaxNumCompartmentInADrive - 1;
}

Compartment* Streamer::GetSlot(int n, int player) {
    if (n < 0 || n >= kMaxNumCompartmentInADrive || !ValidPlayer(player)) return nullptr;
    return &m_slots[n][player];
}

QQuadData* Streamer::GetCompartmentSimData(int n, int player) {
    Compartment* slot = GetSlot(n, player);
    return slot ? &slot->GetSimData() : nullptr;
}

QQuadData* Streamer::GetCompartment(int which, int player) {
    if (!ValidPlayer(player) || m_numCompartments <= 0) return nullptr;
    switch (which) {
        case 0: return GetCompartmentSimData(GetNextCompartment(player), player);
        case 1: return GetCompartmentSimData(GetPlayerCompartment(player), player);
        case 2: return GetCompartmentSimData(GetPrevCompartment(player), player);
        default: return nullptr;
    }
}

void Streamer::CheckCompartment(int c) const {
    SSASSERT(c >= 0 && c < m_numCompartments, "bogus input compartment\n");
}

int Streamer::CompartmentAfter(int c) const {
    CheckCompartment(c);
    return c == m_numCompartments - 1 ? 0 : c + 1;
}

int Streamer::CompartmentBefore(int c) const {
    CheckCompartment(c);
    return c == 0 ? m_numCompartments - 1 : c - 1;
}

int Streamer::CompartmentTwoAfter(int c) const {
    CheckCompartment(c);
    if (c == m_numCompartments - 1) return 1;
    if (c == m_numCompartments - 2) return 0;
    return c + 2;
}

int Streamer::CompartmentTwoBefore(int c) const {
    CheckCompartment(c);
    if (c == 1) return m_numCompartments - 1;
    if (c == 0) return m_numCompartments - 2;
    return c - 2;
}
