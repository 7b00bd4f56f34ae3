// The server list: LAN passes over a port range, Internet passes through the master service and
// single-server queries, with their replies handed to the caller's callback.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/online/online.h"
#include "port/online/onlinekit.h"

namespace Online {

namespace {

// Finds game servers in passes, one at a time for each ServerList: an update call leaves
// LIST_IDLE, and List_Think carries the pass on until PassOver lets it return to idle. A think
// takes replies, drops what timed out, sends further queries and then tests for the end, in that
// order. An Internet pass first waits for the master's list, whose entries become the queries. The
// callback runs inside List_Think, and Receive goes on using the list afterwards, so the list must
// not be freed from it.
const uint32_t kLanWindowMs = 500;
const uint32_t kQueryTimeoutMs = 1500;
const uint32_t kMasterTimeoutMs = 2000;
const size_t kMaxListed = 500;
const int kMaxLanPorts = 64;

enum PASS { PASS_NONE, PASS_LAN, PASS_INTERNET, PASS_SERVER };

// address is in network order and port in host order; sentAt means nothing until sent is true. An
// entry lives until its reply or timeout, or until the pass is halted.
struct QUERY {
    uint32_t address;
    uint16_t port;
    bool sent;
    uint32_t sentAt;
};

}  // namespace

class Server {
public:
    uint32_t m_address = 0;
    uint16_t m_queryPort = 0;
    int m_ping = 0;
    char m_addressText[16] = {};
    PAIRS m_values;
};

class ServerList {
public:
    std::string m_gameToList, m_askingGame, m_key;
    int m_maxConcurrent = 10;
    ListCallback m_callback = nullptr;
    void* m_instance = nullptr;
    Sock::SOCKET m_socket = Sock::INVALID_SOCKET;
    int m_state = LIST_IDLE;
    PASS m_pass = PASS_NONE;
    bool m_reportStateChange = false;
    std::vector<QUERY> m_queries;
    uint16_t m_lanFirst = 0, m_lanLast = 0;
    uint32_t m_lanSentAt = 0;
    bool m_awaitingMaster = false;
    uint32_t m_masterAddress = 0;
    uint16_t m_masterPort = 0;
    uint32_t m_masterSentAt = 0;
    // Held by pointer so that a Server handed to the callback stays put when the vector grows; it
    // dies with List_Clear or List_Free.
    std::vector<std::unique_ptr<Server>> m_servers;
};

namespace {

bool EnsureSocket(ServerList* list) {
    // Opened by the first update and kept for later passes; broadcast is on because a LAN pass may
    // send to 255.255.255.255.
    if (list->m_socket == Sock::INVALID_SOCKET) list->m_socket = OpenUdp(BindAddress(), 0, true);
    if (list->m_socket == Sock::INVALID_SOCKET) Log("Online: server list has no socket\n");
    return list->m_socket != Sock::INVALID_SOCKET;
}

bool SendTo(ServerList* list, uint32_t address, uint16_t port, const void* data, int length) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    if (Sock::sendto(list->m_socket, data, length, 0, &to) == length) return true;
    Log("Online: send to %s:%d failed, error %d\n", Sock::inet_ntoa(address), int(port), Sock::WSAGetLastError());
    return false;
}

bool SendQuery(ServerList* list, uint32_t address, uint16_t port) {
    // The rest of the array is zero and is sent too: the answering side limits its reply to a
    // multiple of the query's length.
    char query[kQuerySize] = "\\status\\";
    return SendTo(list, address, port, query, int(sizeof(query)));
}

void Begin(ServerList* list, PASS pass, int state) {
    list->m_pass = pass;
    list->m_state = state;
}

void Notify(ServerList* list, int message, Server* server) {
    if (list->m_callback) list->m_callback(list, message, list->m_instance, server);
}

Server* FindOrAdd(ServerList* list, uint32_t address, uint16_t port) {
    for (auto& s : list->m_servers)
        if (s->m_address == address && s->m_queryPort == port) return s.get();
    auto server = std::make_unique<Server>();
    server->m_address = address;
    server->m_queryPort = port;
    std::snprintf(server->m_addressText, sizeof(server->m_addressText), "%s", Sock::inet_ntoa(address));
    list->m_servers.push_back(std::move(server));
    return list->m_servers.back().get();
}

// The master's answer: "\servers\a.b.c.d:port\..."; each becomes a query.
void TakeMasterList(ServerList* list, const char* text, size_t length) {
    // Cleared before the text is checked, so a malformed answer also ends the wait; with no
    // queries to send, the pass then finishes in the same think.
    list->m_awaitingMaster = false;
    std::string all(text, length);
    if (all.compare(0, 9, "\\servers\\") != 0) {
        Log("Online: the master's answer is no server list\n");
        return;
    }
    size_t at = 9;
    while (at < all.size() && list->m_queries.size() < kMaxListed) {
        size_t end = all.find('\\', at);
        if (end == std::string::npos) end = all.size();
        std::string entry = all.substr(at, end - at);
        at = end + 1;
        size_t colon = entry.find(':');
        if (colon == std::string::npos) continue;
        uint32_t address = Sock::inet_addr(entry.substr(0, colon).c_str());
        long port = std::strtol(entry.c_str() + colon + 1, nullptr, 10);
        if (address == Sock::INADDR_NONE_WS || port <= 0 || port > 65535) continue;
        list->m_queries.push_back(QUERY{address, uint16_t(port), false, 0});
    }
    list->m_state = LIST_QUERYING;
}

// Which query a reply answers; false when none asked this sender.
bool TakeQuery(ServerList* list, uint32_t address, uint16_t port, uint32_t* sentAt) {
    if (list->m_pass == PASS_LAN) {
        *sentAt = list->m_lanSentAt;
        // Any address will do, since a broadcast names no single host. The step is not checked:
        // after asking 7778 to 7798 by tens, a reply from 7780 counts.
        return port >= list->m_lanFirst && port <= list->m_lanLast;
    }
    for (size_t i = 0; i < list->m_queries.size(); ++i) {
        const QUERY& q = list->m_queries[i];
        if (q.sent && q.address == address && q.port == port) {
            *sentAt = q.sentAt;
            // Removing the entry frees a place for SendDue and keeps one query from accepting two
            // replies.
            list->m_queries.erase(list->m_queries.begin() + long(i));
            return true;
        }
    }
    return false;
}

void TakeReply(ServerList* list, const sockaddr_in& from, const char* data, int length) {
    const uint32_t address = from.sin_addr.s_addr;
    const uint16_t port = ntohs(from.sin_port);
    if (list->m_awaitingMaster && address == list->m_masterAddress && port == list->m_masterPort) {
        TakeMasterList(list, data, size_t(length));
        return;
    }
    if (list->m_state == LIST_IDLE) return;
    uint32_t sentAt = 0;
    if (!TakeQuery(list, address, port, &sentAt)) return;
    Server* server = FindOrAdd(list, address, port);
    server->m_values = ParsePairs(data, size_t(length));
    // Runs until the reply is read, not until it arrives, so the wait for the next think is part
    // of the ping.
    server->m_ping = int(NowMs() - sentAt);
    Notify(list, LIST_SERVERREPLIED, server);
}

const int kRepliesPerThink = 64;

void Receive(ServerList* list) {
    // The extra 600 bytes let a datagram somewhat over the limit show its true length, by which it
    // is then dropped.
    char buffer[kMaxReply + 600];
    // a bounded number a think: a flood must not hold the browser's thread
    for (int read = 0; read < kRepliesPerThink; ++read) {
        if (list->m_socket == Sock::INVALID_SOCKET) return;
        sockaddr_in from = {};
        int got = Sock::recvfrom(list->m_socket, buffer, int(sizeof(buffer)), 0, &from);
        if (got < 0) {
            const int error = Sock::WSAGetLastError();
            if (error == Sock::WSAEMSGSIZE || error == Sock::WSAECONNRESET) continue;  // dropped whole
            return;
        }
        if (got > kMaxReply) continue;  // longer than any honest reply
        TakeReply(list, from, buffer, got);
    }
}

void SendDue(ServerList* list) {
    int outstanding = 0;
    for (const QUERY& q : list->m_queries) outstanding += q.sent;
    for (QUERY& q : list->m_queries) {
        if (outstanding >= list->m_maxConcurrent) break;
        if (q.sent) continue;
        // Marked even if the send then fails, so the entry times out like an unanswered one and
        // the pass still ends.
        q.sent = true;
        q.sentAt = NowMs();
        ++outstanding;
        SendQuery(list, q.address, q.port);
    }
}

void DropTimedOut(ServerList* list) {
    const uint32_t now = NowMs();
    // Walks from the back so that an erase shifts only entries already examined.
    for (size_t i = list->m_queries.size(); i-- > 0;)
        if (list->m_queries[i].sent && now - list->m_queries[i].sentAt >= kQueryTimeoutMs)
            list->m_queries.erase(list->m_queries.begin() + long(i));
    if (list->m_awaitingMaster && now - list->m_masterSentAt >= kMasterTimeoutMs) {
        Log("Online: the master service did not answer\n");
        list->m_awaitingMaster = false;
    }
}

bool PassOver(const ServerList* list) {
    // The number of LAN hosts is unknown, so the pass lasts the full window however many reply;
    // the other passes end once nothing is awaited.
    if (list->m_pass == PASS_LAN) return NowMs() - list->m_lanSentAt >= kLanWindowMs;
    return !list->m_awaitingMaster && list->m_queries.empty();
}

}  // namespace

// Returns null unless both names are given and callbackMode is 1. A null key is stored as empty
// and fails only later, in List_UpdateInternet; maxConcurrent is held to 1..100, so 0 becomes 1
// and 250 becomes 100. The socket waits for the first update.
ServerList* List_Create(const char* gameToList, const char* askingGame, const char* secretKey, int maxConcurrent,
                        ListCallback callback, int callbackMode, void* instance) {
    if (!gameToList || !askingGame || callbackMode != 1) return nullptr;
    auto* list = new ServerList;
    list->m_gameToList = gameToList;
    list->m_askingGame = askingGame;
    list->m_key = secretKey ? secretKey : "";
    list->m_maxConcurrent = maxConcurrent < 1 ? 1 : maxConcurrent > 100 ? 100 : maxConcurrent;
    list->m_callback = callback;
    list->m_instance = instance;
    return list;
}

void List_Free(ServerList* list) {
    if (!list) return;
    CloseUdp(list->m_socket);
    delete list;
}

void List_Think(ServerList* list) {
    if (!list) return;
    if (list->m_reportStateChange) {
        list->m_reportStateChange = false;
        Notify(list, LIST_STATECHANGED, nullptr);
    }
    // Reading while idle drains late replies before a new pass could take them for its own.
    Receive(list);
    if (list->m_state == LIST_IDLE) return;
    DropTimedOut(list);
    SendDue(list);
    if (!PassOver(list)) return;
    // Idle is set before the notice, so the callback can start the next pass without getting
    // LIST_ERR_BUSY.
    list->m_state = LIST_IDLE;
    list->m_pass = PASS_NONE;
    Notify(list, LIST_STATECHANGED, nullptr);
}

int List_UpdateInternet(ServerList* list, int /*async*/, int /*filter*/, int /*queryEach*/) {
    if (!list) return LIST_ERR_ARGUMENT;
    if (list->m_state != LIST_IDLE) return LIST_ERR_BUSY;
    const SETTINGS& settings = Settings();
    if (!settings.serviceAddress[0] || !settings.servicePort) return LIST_ERR_NOSERVICE;
    if (list->m_key.empty()) return LIST_ERR_NOKEY;
    uint32_t master = 0;
    if (!Resolve(settings.serviceAddress, &master)) return LIST_ERR_ADDRESS;
    if (!EnsureSocket(list)) return LIST_ERR_SOCKET;
    char request[256];
    const int length = std::snprintf(request, sizeof(request), "\\list\\%s\\gamename\\%s\\key\\%s",
                                     list->m_gameToList.c_str(), list->m_askingGame.c_str(), list->m_key.c_str());
    if (length <= 0 || length >= int(sizeof(request))) return LIST_ERR_ARGUMENT;
    if (!SendTo(list, master, settings.servicePort, request, length)) return LIST_ERR_SOCKET;
    // Kept from this send because TakeReply accepts a list only from this address and port. The
    // failures above return with the list still idle.
    list->m_masterAddress = master;
    list->m_masterPort = settings.servicePort;
    list->m_masterSentAt = NowMs();
    list->m_awaitingMaster = true;
    list->m_queries.clear();
    Begin(list, PASS_INTERNET, LIST_LISTING);
    return LIST_OK;
}

int List_UpdateLan(ServerList* list, int /*async*/, int firstPort, int lastPort, int step) {
    if (!list) return LIST_ERR_ARGUMENT;
    if (list->m_state != LIST_IDLE) return LIST_ERR_BUSY;
    // The division counts the ports after the first, so the test allows 64 in all: 7778 to 7868 by
    // tens gives 9, which is ten ports.
    if (firstPort < 1 || lastPort > 65535 || firstPort > lastPort || step < 1 ||
        (lastPort - firstPort) / step >= kMaxLanPorts)
        return LIST_ERR_ARGUMENT;
    const char* target = Settings().lanTarget[0] ? Settings().lanTarget : "255.255.255.255";
    uint32_t address = 0;
    if (!Resolve(target, &address)) return LIST_ERR_ADDRESS;
    if (!EnsureSocket(list)) return LIST_ERR_SOCKET;
    int sent = 0;
    for (int port = firstPort; port <= lastPort; port += step) sent += SendQuery(list, address, uint16_t(port));
    if (!sent) return LIST_ERR_SOCKET;
    list->m_lanFirst = uint16_t(firstPort);
    list->m_lanLast = uint16_t(lastPort);
    // Taken after the last send, so the pings of all ports share one start.
    list->m_lanSentAt = NowMs();
    list->m_queries.clear();
    Begin(list, PASS_LAN, LIST_QUERYING);
    return LIST_OK;
}

int List_UpdateServer(ServerList* list, const char* address, int queryPort, int /*async*/, int /*fullQuery*/) {
    if (!list || !address) return LIST_ERR_ARGUMENT;
    if (list->m_state != LIST_IDLE) return LIST_ERR_BUSY;
    if (queryPort < 1 || queryPort > 65535) return LIST_ERR_ARGUMENT;
    uint32_t ip = 0;
    if (!Resolve(address, &ip)) return LIST_ERR_ADDRESS;
    if (!EnsureSocket(list)) return LIST_ERR_SOCKET;
    list->m_queries.assign(1, QUERY{ip, uint16_t(queryPort), false, 0});
    Begin(list, PASS_SERVER, LIST_QUERYING);
    // Sends now rather than at the next think. A failed send is not returned to the caller; the
    // query simply times out.
    SendDue(list);
    return LIST_OK;
}

// Ends a pass without calling back at once: the notice is left to the next List_Think, and still
// comes if a new pass has begun by then. Halting an idle list adds no notice. Servers found so far
// stay.
void List_Halt(ServerList* list) {
    if (!list) return;
    list->m_queries.clear();
    list->m_awaitingMaster = false;
    if (list->m_state == LIST_IDLE) return;
    list->m_state = LIST_IDLE;
    list->m_pass = PASS_NONE;
    list->m_reportStateChange = true;
}

// Invalidates the Server pointers the caller holds, and the texts read from them.
void List_Clear(ServerList* list) {
    if (list) list->m_servers.clear();
}

int List_State(const ServerList* list) { return list ? list->m_state : LIST_IDLE; }

const char* List_ErrorText(const ServerList*, int code) {
    switch (code) {
    case LIST_OK: return "no error";
    case LIST_ERR_BUSY: return "an update is under way";
    case LIST_ERR_ARGUMENT: return "invalid argument";
    case LIST_ERR_NOSERVICE: return "no online service configured";
    case LIST_ERR_NOKEY: return "no game key configured";
    case LIST_ERR_SOCKET: return "socket failure";
    case LIST_ERR_ADDRESS: return "address not found";
    default: return "unknown error";
    }
}

const char* Server_Address(const Server* server) { return server ? server->m_addressText : ""; }
int Server_QueryPort(const Server* server) { return server ? server->m_queryPort : 0; }
int Server_Ping(const Server* server) { return server ? server->m_ping : 0; }

// The returned text belongs to the server's values and is replaced with them at its next reply.
const char* Server_String(const Server* server, const char* key, const char* fallback) {
    const std::string* value = server && key ? FindValue(server->m_values, key) : nullptr;
    return value ? value->c_str() : fallback;
}

int Server_Int(const Server* server, const char* key, int fallback) {
    const char* text = Server_String(server, key, nullptr);
    if (!text || !text[0]) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text has to be a number: "12" gives 12, "12ab" the fallback. Values beyond the
    // range are held to plus or minus 2147483647.
    if (*end != 0) return fallback;
    return value < -2147483647L ? -2147483647 : value > 2147483647L ? 2147483647 : int(value);
}

}  // namespace Online
