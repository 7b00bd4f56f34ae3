#include "source/sim/network/netutil.h"

#include <cmath>
#include <cstdint>

float CeilFloat(float x) {
    float r = std::nearbyint(x);
    return r < x ? r + 1.0f : r;
}

bool Race_BeatsTargetTime() { return false; }

namespace {

struct MessageName {
    int32_t id;
    const char* name;
};

// The log's own table: the checkpoint kinds (18, 19, 56) and the relay block (41) have no row.
const MessageName kMessageNames[] = {
    {0, "MSG_NULL"},
    {1, "MSG_SERVER_GAMEDESCRIPTION"},
    {2, "MSG_SERVER_GAMEDATA"},
    {3, "MSG_SERVER_CLIENTJOINED"},
    {4, "MSG_SERVER_CLIENTUPDATE"},
    {5, "MSG_SERVER_CLIENTREMOVE"},
    {6, "MSG_SERVER_RACERREMOVE"},
    {7, "MSG_SERVER_RACERUPDATE"},
    {8, "MSG_SERVER_CONNECTIONCONTROL"},
    {9, "MSG_SERVER_SIGNAL"},
    {10, "MSG_SERVER_ERROR"},
    {11, "MSG_SERVER_CARREQUESTDENIED"},
    {12, "MSG_SERVER_CARDATA"},
    {13, "MSG_SERVER_CHAT"},
    {14, "MSG_SERVER_CHATTRIGGER"},
    {15, "MSG_SERVER_STATS"},
    {16, "MSG_SERVER_DISCONNECT"},
    {20, "MSG_CLIENT_CONNECT"},
    {21, "MSG_CLIENT_DISCONNECT"},
    {22, "MSG_CLIENT_REQUESTDESCRIPTION"},
    {23, "MSG_CLIENT_CLIENTDATAUPDATE"},
    {24, "MSG_CLIENT_REQUESTCAR"},
    {25, "MSG_CLIENT_OBSERVE"},
    {26, "MSG_CLIENT_CHAT"},
    {27, "MSG_CLIENT_CHATTRIGGER"},
    {28, "MSG_CLIENT_REQUESTCLIENTLIST"},
    {29, "MSG_CLIENT_ADDCONNECTION"},
    {30, "MSG_CLIENT_GAMESTATE"},
    {31, "MSG_CLIENT_REQUESTNAME"},
    {33, "MSG_SERVER_LAPKO"},
    {34, "MSG_LAP_COMPLETED_STATS"},
    {35, "MSG_DIRECTED_MESSAGE"},
    {36, "MSG_FOCUS"},
    {37, "MSG_SPAM"},
    {38, "MSG_DISTANT_SPAM"},
    {39, "MSG_SPAM_QUANT"},
    {40, "MSG_DISTANT_SPAM_QUANT"},
    {42, "MSG_PING"},
    {43, "MSG_PING_REPLY"},
    {44, "MSG_HEARTBEAT"},
    {45, "MSG_ACK"},
    {46, "MSG_CLIENT_VOTE"},
    {47, "MSG_PING_REPORT"},
    {48, "MSG_SERVER_GHOST"},
    {49, "MSG_CLIENT_GHOST"},
    {50, "MSG_SERVER_ADDDUMMYCAR"},
    {51, "MSG_SERVER_FORMAT_MSG"},
    {52, "MSG_SERVER_CHAT_WIDE"},
    {53, "MSG_CLIENT_CHAT_WIDE"},
    {54, "MSG_DIRECTED_MESSAGE_WIDE"},
    {55, "MSG_SERVER_RACERESULT_UPDATE"},
    {57, "MSG_MAX"},
};

}  // namespace

const char* GetMessageName(int id) {
    for (const MessageName& row : kMessageNames)
        if (row.id == id) return row.name;
    return "unknown";
}
