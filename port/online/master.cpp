// The master service: hosted games report to it, browsers ask it for a game's servers. Every
// request names its game and carries that game's key; others are ignored.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "port/online/online.h"
#include "port/online/onlinekit.h"

namespace Online {

namespace {
// A game that stops reporting is forgotten after this long.
const uint32_t kForgetAfterMs = 300000;
}  // namespace

// The socket is INVALID_SOCKET while stopped. The keys and the server list do not depend on it and
// outlive a Stop.
struct Master::Impl {
    struct LISTED {
        std::string game;
        uint32_t address;
        uint16_t port;
        uint32_t heardAt;
    };
    Sock::SOCKET socket = Sock::INVALID_SOCKET;
    std::map<std::string, std::string> keys;
    std::vector<LISTED> servers;
    std::string patchAnswer = "\\patch\\0";
    int usageReports = 0;

    // False when the game or the key is absent from the request, when the game was never added,
    // and when its stored key is empty: a game added with "" can be neither reported nor listed.
    bool KeyFits(const PAIRS& pairs) const {
        const std::string* game = FindValue(pairs, "gamename");
        const std::string* key = FindValue(pairs, "key");
        if (!game || !key) return false;
        auto it = keys.find(*game);
        return it != keys.end() && !it->second.empty() && it->second == *key;
    }

    // Takes out the sender's old entry and, unless it is leaving, appends a new one with the
    // present time, so a game, address and port stand in the list at most once. The port is the
    // one the datagram came from, so a host has to report from the socket that answers its
    // queries.
    void Heard(const std::string& game, const sockaddr_in& from, bool exiting) {
        for (size_t i = 0; i < servers.size(); ++i)
            if (servers[i].game == game && servers[i].address == from.sin_addr.s_addr &&
                servers[i].port == ntohs(from.sin_port)) {
                servers.erase(servers.begin() + long(i));
                break;
            }
        if (!exiting) servers.push_back(LISTED{game, from.sin_addr.s_addr, ntohs(from.sin_port), NowMs()});
    }

    // Always replies, with a bare "\servers\" when there is nothing to list, so the asker need not
    // wait for a timeout. Age is tested here by unsigned subtraction, which stays right when the
    // millisecond clock wraps.
    void List(const std::string& game, const sockaddr_in& to) {
        std::string reply = "\\servers\\";
        const uint32_t now = NowMs();
        for (const LISTED& s : servers) {
            if (s.game != game || now - s.heardAt >= kForgetAfterMs) continue;
            char entry[32];
            std::snprintf(entry, sizeof(entry), "%s:%d\\", Sock::inet_ntoa(s.address), int(s.port));
            // Stops before an entry that would pass the limit, so none is cut in half: 9 bytes of
            // heading leave room for 63 of the longest.
            if (reply.size() + std::string(entry).size() > size_t(kMaxReply)) break;
            reply += entry;
        }
        Sock::sendto(socket, reply.data(), int(reply.size()), 0, &to);
    }

    void Take(const sockaddr_in& from, const char* data, int length) {
        const PAIRS pairs = ParsePairs(data, size_t(length));
        if (pairs.empty()) return;
        // The first key is the request's word. Version checks and usage reports carry no game key,
        // so they are taken before the key test.
        if (pairs[0].first == "versioncheck") {
            Sock::sendto(socket, patchAnswer.data(), int(patchAnswer.size()), 0, &from);
            return;
        }
        if (pairs[0].first == "usage") {
            ++usageReports;
            return;
        }
        if (!KeyFits(pairs)) return;
        // KeyFits has proved that "gamename" is present, so it can be dereferenced below. A list
        // names the wanted game as the value of its first pair, which may differ from the asking
        // game whose key was tested.
        const std::string& word = pairs[0].first;
        if (word == "heartbeat" || word == "exiting")
            Heard(*FindValue(pairs, "gamename"), from, word == "exiting");
        else if (word == "list")
            List(pairs[0].second, from);
    }
};

Master::Master() : m_impl(new Impl) {}

Master::~Master() {
    Stop();
    delete m_impl;
}

void Master::AddGame(const char* name, const char* key) {
    if (name && key) m_impl->keys[name] = key;
}

bool Master::Start(uint16_t port) {
    Stop();
    m_impl->socket = OpenUdp(htonl(INADDR_LOOPBACK), port, false);
    if (m_impl->socket == Sock::INVALID_SOCKET) return false;
    sockaddr_in local = {};
    // With port 0 the system has chosen, so the real port is read back from the socket.
    Sock::getsockname(m_impl->socket, &local);
    m_port = ntohs(local.sin_port);
    return true;
}

void Master::Process() {
    char buffer[kMaxReply];
    for (;;) {
        if (m_impl->socket == Sock::INVALID_SOCKET) return;
        sockaddr_in from = {};
        const int got = Sock::recvfrom(m_impl->socket, buffer, int(sizeof(buffer)), 0, &from);
        if (got < 0) {
            // A datagram larger than the buffer is dropped and reading goes on; any other error,
            // an empty queue among them, ends the pass.
            if (Sock::WSAGetLastError() == Sock::WSAEMSGSIZE) continue;
            return;
        }
        m_impl->Take(from, buffer, got);
    }
}

void Master::Stop() {
    CloseUdp(m_impl->socket);
    m_impl->socket = Sock::INVALID_SOCKET;
    m_port = 0;
}

// Counts by name alone, without the age test that List makes.
int Master::ServerCount(const char* game) const {
    int n = 0;
    for (const auto& s : m_impl->servers) n += s.game == game;
    return n;
}

void Master::SetPatchAnswer(bool available, const char* versionName, int fileId, const char* downloadUrl) {
    char text[kMaxReply];
    std::snprintf(text, sizeof(text), "\\patch\\%d\\mandatory\\0\\name\\%s\\fileid\\%d\\url\\%s", available ? 1 : 0,
                  versionName ? versionName : "", fileId, downloadUrl ? downloadUrl : "");
    m_impl->patchAnswer = text;
}

int Master::UsageReports() const { return m_impl->usageReports; }

}  // namespace Online
