// Query and reporting of a hosted game: answers the well-formed queries that reach its query
// port and, on the Internet, reports the game to the master service now and then.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/online/online.h"
#include "port/online/onlinekit.h"

namespace Online {

namespace {

// Runs the network side of one hosted game, whose whole state sits in gReport. Report_Start opens
// the query socket and stores the callbacks; Report_Process then drains waiting queries through
// ParseQuery, MayAnswer and BuildReply before it considers a heartbeat. Heartbeats leave by the
// same socket as the answers. Report_Exiting has to run before Report_Shutdown, which closes the
// socket and clears the flag that lets the farewell go out.
const uint32_t kReportIntervalMs = 60000;
// A think reads this many queries at most; one source gets this many answers a second, and
// this many sources are answered in one second.
const int kQueriesPerThink = 64;
const int kAnswersPerSourceSecond = 10;
const size_t kSourcesPerSecond = 256;

// A source is an address in network order without its port, so programs behind one address share
// the allowance.
struct SOURCE {
    uint32_t address;
    int answers;
};
const int kPortsTried = 10;

// Report_Shutdown resets only the socket, port, reported flag and tallies, so masterName carries
// over to the next hosted game.
struct REPORT {
    Sock::SOCKET socket = Sock::INVALID_SOCKET;
    int port = 0;
    std::string gameName, key, masterName;
    ReplyCallback replies[4] = {};
    void* userdata = nullptr;
    bool reportDue = true;
    bool reported = false;
    uint32_t lastReport = 0;
    uint32_t second = 0;
    std::vector<SOURCE> sources;  // answered in this second
};

REPORT gReport;

// The asked replies one after the other, each whole or not at all, within limit bytes.
int BuildReply(int asks, char* out, int limit) {
    int used = 0;
    // Bit i of asks selects replies[i], so the slots must follow the ASK_ values: ASK_RULES is 4,
    // or 1 << 2, and its callback sits in replies[2].
    for (int i = 0; i < 4; ++i) {
        if (!(asks & (1 << i)) || !gReport.replies[i]) continue;
        char part[kMaxReply + 1] = {};
        gReport.replies[i](part, kMaxReply, gReport.userdata);
        part[kMaxReply] = 0;
        const int n = int(std::strlen(part));
        // Stops at the first part that does not fit, even if a later one would: with limit 400 and
        // parts of 300, 200 and 50 bytes only the 300 are sent.
        if (used + n > limit) break;
        std::memcpy(out + used, part, size_t(n));
        used += n;
    }
    return used;
}

// A reply is larger than its query: without a bound per source the host would amplify a flood
// sent in another's name.
bool MayAnswer(const sockaddr_in& from) {
    const uint32_t second = NowMs() / 1000;
    if (second != gReport.second) {
        gReport.second = second;
        gReport.sources.clear();
    }
    // Known sources are looked up before the size test, so a full table turns away new addresses
    // only. The eleventh query in a second makes answers 11 and is refused.
    for (SOURCE& source : gReport.sources)
        if (source.address == from.sin_addr.s_addr) return ++source.answers <= kAnswersPerSourceSecond;
    if (gReport.sources.size() >= kSourcesPerSecond) return false;
    gReport.sources.push_back({from.sin_addr.s_addr, 1});
    return true;
}

void Answer(const sockaddr_in& from, const char* data, int length) {
    const int asks = ParseQuery(data, length);
    if (!asks || !MayAnswer(from)) return;
    // The allowance grows with the datagram's full length, zero padding included, so an asker that
    // wants a long reply has to pad its query.
    const int limit = length * kReplyFactor < kMaxReply ? length * kReplyFactor : kMaxReply;
    char reply[kMaxReply];
    const int n = BuildReply(asks, reply, limit);
    if (n > 0) Sock::sendto(gReport.socket, reply, n, 0, &from);
}

const char* MasterHost() {
    return gReport.masterName.empty() ? Settings().serviceAddress : gReport.masterName.c_str();
}

void SendToMaster(const char* word) {
    const SETTINGS& settings = Settings();
    uint32_t master = 0;
    if (gReport.key.empty() || !settings.servicePort || !Resolve(MasterHost(), &master)) return;
    char text[256];
    const int n = std::snprintf(text, sizeof(text), "\\%s\\%d\\gamename\\%s\\key\\%s", word, gReport.port,
                                gReport.gameName.c_str(), gReport.key.c_str());
    // snprintf returns the length it wanted, so 256 or more means a cut text, which is dropped.
    if (n <= 0 || n >= int(sizeof(text))) return;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = master;
    to.sin_port = htons(settings.servicePort);
    if (Sock::sendto(gReport.socket, text, n, 0, &to) != n)
        Log("Online: report to the master failed, error %d\n", Sock::WSAGetLastError());
    else
        gReport.reported = true;
}

}  // namespace

// Each word brings both its backslashes: "\basic\\info\" moves at to 7, then 13, and gives 3,
// while "\basic\info\" stops at "info\" and gives 0. An empty or all-zero datagram also gives 0.
int ParseQuery(const char* data, int length) {
    static const struct {
        const char* word;
        int asks;
    } kWords[] = {{"\\basic\\", ASK_BASIC},     {"\\info\\", ASK_INFO},
                  {"\\rules\\", ASK_RULES},     {"\\players\\", ASK_PLAYERS},
                  {"\\status\\", ASK_BASIC | ASK_INFO | ASK_RULES | ASK_PLAYERS}};
    int asks = 0;
    int at = 0;
    while (at < length && data[at] != 0) {
        bool matched = false;
        for (const auto& w : kWords) {
            const int n = int(std::strlen(w.word));
            if (at + n <= length && std::memcmp(data + at, w.word, size_t(n)) == 0) {
                asks |= w.asks;
                at += n;
                matched = true;
                break;
            }
        }
        if (!matched) return 0;
    }
    for (; at < length; ++at)
        if (data[at] != 0) return 0;
    return asks;
}


int Report_Start(const char* ip, int basePort, const char* gameName, const char* secretKey, ReplyCallback basic,
                 ReplyCallback info, ReplyCallback rules, ReplyCallback players, void* userdata) {
    // The highest base accepted is 65526, whose tenth port is 65535. A refusal here leaves a
    // running game alone; past this line the earlier game is shut down.
    if (!gameName || basePort < 1 || basePort + kPortsTried - 1 > 65535) return REPORT_ERR_ARGUMENT;
    Report_Shutdown();
    uint32_t address = BindAddress();
    if (ip && ip[0]) {
        address = Sock::inet_addr(ip);
        if (address == Sock::INADDR_NONE_WS) return REPORT_ERR_ARGUMENT;
    }
    for (int port = basePort; port < basePort + kPortsTried; ++port) {
        gReport.socket = OpenUdp(address, uint16_t(port), false);
        if (gReport.socket != Sock::INVALID_SOCKET) {
            gReport.port = port;
            break;
        }
    }
    if (gReport.socket == Sock::INVALID_SOCKET) {
        Log("Online: no free UDP query port in %d..%d, error %d\n", basePort, basePort + kPortsTried - 1,
            Sock::WSAGetLastError());
        return REPORT_ERR_BIND;
    }
    Log("Online: answering queries on UDP port %d\n", gReport.port);
    gReport.gameName = gameName;
    gReport.key = secretKey ? secretKey : "";
    gReport.replies[0] = basic;
    gReport.replies[1] = info;
    gReport.replies[2] = rules;
    gReport.replies[3] = players;
    gReport.userdata = userdata;
    gReport.reportDue = true;
    gReport.reported = false;
    return REPORT_OK;
}

void Report_SetMasterName(const char* host) { gReport.masterName = host ? host : ""; }

void Report_Process(bool withMasterReports) {
    if (gReport.socket == Sock::INVALID_SOCKET) return;
    char buffer[kQuerySize * 2];
    for (int read = 0; read < kQueriesPerThink; ++read) {
        sockaddr_in from = {};
        const int got = Sock::recvfrom(gReport.socket, buffer, int(sizeof(buffer)), 0, &from);
        if (got < 0) {
            const int error = Sock::WSAGetLastError();
            // These errors concern a single datagram, so reading goes on, though the turn still
            // counts towards the 64; any other error, such as an empty queue, ends the loop.
            if (error == Sock::WSAEMSGSIZE || error == Sock::WSAECONNRESET) continue;
            break;
        }
        Answer(from, buffer, got);
    }
    if (!withMasterReports) return;
    const uint32_t now = NowMs();
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    if (!gReport.reportDue && now - gReport.lastReport < kReportIntervalMs) return;
    // Both fields are set before sending, so a failed report waits out the interval instead of
    // resolving the host again at each think.
    gReport.reportDue = false;
    gReport.lastReport = now;
    SendToMaster("heartbeat");
}

void Report_StateChanged() { gReport.reportDue = true; }

// Stays silent unless a heartbeat went out, so a game that was not reported sends no farewell.
void Report_Exiting() {
    if (gReport.socket != Sock::INVALID_SOCKET && gReport.reported) SendToMaster("exiting");
}

void Report_Shutdown() {
    CloseUdp(gReport.socket);
    gReport.socket = Sock::INVALID_SOCKET;
    gReport.port = 0;
    gReport.reported = false;
    // The tallies were of this game's query port: the next hosted game answers afresh.
    gReport.sources.clear();
}

int Report_Port() { return gReport.port; }

}  // namespace Online
