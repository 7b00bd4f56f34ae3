#include "port/cabinet/qxminputraw.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex gLock;
bool gSimulated = false;
std::vector<std::string> gCalls;

void record(const std::string& call) {
    std::lock_guard<std::mutex> l(gLock);
    gCalls.push_back(call);
}
}  // namespace

int QXMInputRawInit(HWND, QXMINPUTRAWSTATE* state, const char* gameId) {
    record(std::string("Init ") + (gameId ? gameId : ""));
    if (!state || !gSimulated) return 1;
    std::memset(state, 0, sizeof(*state));
    uint32_t kind = QXM_KIND_CABINET;
    std::memcpy(state->bytes + QXM_KIND_OFFSET, &kind, 4);
    return 0;
}

int QXMInputRawUpdate(QXMINPUTRAWSTATE* state) {
    if (!state) return 1;
    char text[64];
    std::snprintf(text, sizeof(text), "Update lamps %u %u %u", state->bytes[QXM_LAMP_OFFSET],
                  state->bytes[QXM_LAMP_OFFSET + QXM_LAMP_SIZE], state->bytes[QXM_LAMP_OFFSET + 2 * QXM_LAMP_SIZE]);
    record(text);
    return gSimulated ? 0 : 1;
}

void QXMInputRawIncButtonFault(uint32_t buttonMask) {
    char text[40];
    std::snprintf(text, sizeof(text), "IncButtonFault 0x%08X", buttonMask);
    record(text);
}

void QXMInputRawCleanup() { record("Cleanup"); }

void QXMInputRaw_SetSimulated(bool on) { gSimulated = on; }

const std::vector<std::string>& QXMInputRaw_Calls() { return gCalls; }

void QXMInputRaw_ClearCalls() {
    std::lock_guard<std::mutex> l(gLock);
    gCalls.clear();
}
