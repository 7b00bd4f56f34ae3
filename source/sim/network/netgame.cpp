#include "source/sim/network/netgame.h"

#include <cstdio>

#include "source/game_objects/ai/aisystem.h"
#include "source/utilities/system_init/systemmanager.h"

int gNumAICars = 0;

namespace {
enum { kNetPlayers = 24 };
int gNetDifficulty[kNetPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

int GetPlayerDifficulty(int carSlot) {
    NetGame* net = netgame();
    if (!net || !net->IsActive()) return AI::GetDifficulty();
    return carSlot >= 0 && carSlot < kNetPlayers ? gNetDifficulty[carSlot] : -1;
}

void SetNetPlayerDifficulty(int carSlot, int difficulty) {
    if (carSlot >= 0 && carSlot < kNetPlayers) gNetDifficulty[carSlot] = difficulty;
}

// Until sessions exist the text only goes to the trace.
void NetGame::SendText(const char* text, int to, int) {
    std::snprintf(m_lastText, sizeof m_lastText, "%s", text ? text : "");
    CallTrace_Note("NetGame::SendText", to);
}
