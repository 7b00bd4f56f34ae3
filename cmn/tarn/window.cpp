#include "cmn/tarn/window.h"

#include <cstring>

namespace {
uint8_t gCurrent[48];
uint8_t gFront[48];
}  // namespace

void WINDOW_save(void* buffer) {
    std::memcpy(buffer, gCurrent, sizeof(gCurrent));
    std::memcpy(static_cast<uint8_t*>(buffer) + sizeof(gCurrent), gFront, sizeof(gFront));
}

void WINDOW_restore(const void* buffer) {
    std::memcpy(gCurrent, buffer, sizeof(gCurrent));
    std::memcpy(gFront, static_cast<const uint8_t*>(buffer) + sizeof(gCurrent), sizeof(gFront));
}

void WINDOW_setnone(void) { std::memset(gCurrent, 0, sizeof(gCurrent)); }
