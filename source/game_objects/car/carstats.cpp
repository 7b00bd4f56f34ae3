#include "source/game_objects/car/carstats.h"

#include <cstring>

CCarStats::CCarStats() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    Reset();
}

void CCarStats::Reset() {
    const uint8_t overlay = m_overlayOn;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_overlayOn = overlay;
    m_reset = 1;
}
