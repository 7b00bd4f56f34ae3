/*
 * Holds what the rest of the online kit stands on: settings read once from the registry, a log
 * outlet, UDP sockets with counted start-ups, host lookup and the parser for "\key\value" text. On
 * top of these it runs the version check and the usage report. A check sends one request and keeps
 * its socket in gCheck; later Http_Think calls poll that socket, drop what other senders sent, and
 * hand the service's answer to the callback once. OpenUdp and CloseUdp have to be paired, or the
 * start-up balance does not return to zero.
 */
#include "port/online/online.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/online/onlinekit.h"
#include "port/win/win.h"

namespace Online {

const char* const kRegistryKey = "Software\\Qv Games\\Korvane Zelmora 2\\Online";

namespace {

SETTINGS gSettings;
bool gSettingsRead = false;
// Raised by OpenUdp and lowered by CloseUdp; it counts sockets still open.
std::atomic<int> gStartups{0};
void (*gLogger)(const char*) = nullptr;
uint32_t gHttpRuns = 0;

// Leaves out empty when the key is null, the value is missing, is not a plain string, or does not
// fit in 511 bytes. A longer text than out holds is cut: a 16-byte field keeps 15 characters.
void ReadText(HKEY key, const char* name, char* out, size_t size) {
    out[0] = 0;
    if (!key) return;
    char value[512] = {};
    // One byte less than the buffer, so the last zero stays and the text ends even if the stored
    // value has no terminator.
    DWORD length = sizeof(value) - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &length) != ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    std::snprintf(out, size, "%s", value);
}

// Accepts a number or decimal text, and gives 0, meaning unset, for anything out of range. The
// number 70000 gives 0, the text "8511" gives 8511, and "80x" gives 0 because the whole text must
// be digits.
uint16_t ReadPort(HKEY key, const char* name) {
    if (!key) return 0;
    DWORD number = 0;
    DWORD length = sizeof(number);
    DWORD type = 0;
    // A text value fails here on its type or on its size, as only four bytes are offered, and is
    // then read as text.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &length) == ERROR_SUCCESS &&
        type == REG_DWORD)
        return number <= 65535 ? uint16_t(number) : 0;
    char text[16];
    ReadText(key, name, text, sizeof(text));
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (end != text && *end == 0 && value > 0 && value <= 65535) ? uint16_t(value) : 0;
}

}  // namespace

void ReloadSettings() {
    std::memset(&gSettings, 0, sizeof(gSettings));
    HKEY key = nullptr;
    // With a null key every read below yields its empty default, so a missing registry key needs
    // no case of its own.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
    ReadText(key, "ServiceAddress", gSettings.serviceAddress, sizeof(gSettings.serviceAddress));
    gSettings.servicePort = ReadPort(key, "ServicePort");
    ReadText(key, "LanTarget", gSettings.lanTarget, sizeof(gSettings.lanTarget));
    ReadText(key, "BindAddress", gSettings.bindAddress, sizeof(gSettings.bindAddress));
    ReadText(key, "GameKey", gSettings.gameKey, sizeof(gSettings.gameKey));
    ReadText(key, "TestGameKey", gSettings.testGameKey, sizeof(gSettings.testGameKey));
    ReadText(key, "ProductId", gSettings.productId, sizeof(gSettings.productId));
    ReadText(key, "DistributionId", gSettings.distributionId, sizeof(gSettings.distributionId));
    ReadText(key, "DownloadPage", gSettings.downloadPage, sizeof(gSettings.downloadPage));
    ReadText(key, "DownloadHost", gSettings.downloadHost, sizeof(gSettings.downloadHost));
    ReadText(key, "UpdaterName", gSettings.updaterName, sizeof(gSettings.updaterName));
    if (key) RegCloseKey(key);
    gSettingsRead = true;
}

// The reference is to the one shared object: ReloadSettings changes it in place under whoever
// still holds it.
const SETTINGS& Settings() {
    if (!gSettingsRead) ReloadSettings();
    return gSettings;
}

int StartupBalance() { return gStartups.load(); }

void SetLogger(void (*log)(const char* text)) { gLogger = log; }

// Formats nothing without a logger. A line is cut at 1023 characters.
void Log(const char* format, ...) {
    if (!gLogger) return;
    char line[1024];
    va_list a;
    va_start(a, format);
    std::vsnprintf(line, sizeof(line), format, a);
    va_end(a);
    gLogger(line);
}

namespace {

const int kCheckReadsPerThink = 8;

// A valid socket is the sign that a check is under way; the other fields mean something only then.
struct VERSIONCHECK {
    Sock::SOCKET socket = Sock::INVALID_SOCKET;
    sockaddr_in service = {};  // the only sender whose answer counts
    bool strangerLogged = false;
    VersionCallback callback = nullptr;
    void* instance = nullptr;
};
VERSIONCHECK gCheck;

// One request to the service; the socket stays open for an answer when keep is set.
Sock::SOCKET SendRequest(const char* word, const char* version, bool keep, sockaddr_in* sentTo = nullptr) {
    const SETTINGS& settings = Settings();
    // Product id and port are looked at before the host, so an unset service causes no name
    // lookup.
    uint32_t service = 0;
    if (!settings.productId[0] || !settings.servicePort || !Resolve(settings.serviceAddress, &service))
        return Sock::INVALID_SOCKET;
    char text[256];
    const int n = std::snprintf(text, sizeof(text), "\\%s\\%s\\version\\%s\\distribution\\%s", word,
                                settings.productId, version ? version : "", settings.distributionId);
    // A request that would be cut short is not sent at all.
    if (n <= 0 || n >= int(sizeof(text))) return Sock::INVALID_SOCKET;
    Sock::SOCKET s = OpenUdp(BindAddress(), 0, false);
    if (s == Sock::INVALID_SOCKET) return s;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = service;
    to.sin_port = htons(settings.servicePort);
    if (sentTo) *sentTo = to;
    // Without keep the socket is closed at once, and the 1 returned is only a mark that the
    // request was made: it must not be used or closed as a socket.
    if (Sock::sendto(s, text, n, 0, &to) != n || !keep) {
        CloseUdp(s);
        return keep ? Sock::INVALID_SOCKET : Sock::SOCKET(1);
    }
    return s;
}

}  // namespace

// Starting a check drops one still waiting, whose callback is then never called. When the new
// request fails, the socket is left invalid, so Http_Think has nothing to poll.
bool Http_CheckVersion(const char* version, VersionCallback callback, void* instance) {
    if (!callback) return false;
    CloseUdp(gCheck.socket);
    gCheck.socket = SendRequest("versioncheck", version, true, &gCheck.service);
    if (gCheck.socket == Sock::INVALID_SOCKET) return false;
    gCheck.callback = callback;
    gCheck.strangerLogged = false;
    gCheck.instance = instance;
    return true;
}

// The user id is not sent.
int Http_ReportUsage(int, const char* version) {
    return SendRequest("usage", version, false) == Sock::INVALID_SOCKET ? 0 : 1;
}

// Returns with the socket still open while no usable answer has come, so the check goes on at the
// next think. No time limit is kept here.
void Http_Think() {
    ++gHttpRuns;
    if (gCheck.socket == Sock::INVALID_SOCKET) return;
    char buffer[kMaxReply + 1];
    sockaddr_in from = {};
    int got = 0;
    // The answer tells the player to fetch and run a patch: only the service's own counts. A few
    // datagrams a think at most, so that a flood of others cannot hold the game.
    for (int read = 0;; ++read) {
        // Strangers' datagrams and failed reads count too. With 12 strangers' datagrams waiting,
        // one think takes 8 and the next the other 4.
        if (read == kCheckReadsPerThink) return;
        got = Sock::recvfrom(gCheck.socket, buffer, kMaxReply, 0, &from);
        if (got < 0 && Sock::WSAGetLastError() == Sock::WSAEWOULDBLOCK) return;
        // An empty datagram or an error other than an empty queue, such as one for an oversized
        // datagram, is skipped.
        if (got <= 0) continue;
        // Address and port must both match the ones the request went to; another program on the
        // same host is still a stranger.
        if (from.sin_addr.s_addr == gCheck.service.sin_addr.s_addr && from.sin_port == gCheck.service.sin_port) break;
        if (!gCheck.strangerLogged)
            Log("Online: version answer from %s:%d ignored: not the service\n", Sock::inet_ntoa(from.sin_addr.s_addr),
                int(ntohs(from.sin_port)));
        // One log line a check, however many strangers write.
        gCheck.strangerLogged = true;
    }
    const PAIRS pairs = ParsePairs(buffer, size_t(got));
    const std::string* patch = FindValue(pairs, "patch");
    // An answer from the service without "patch" is ignored and the check stays open.
    if (!patch) return;
    auto text = [&](const char* key) {
        const std::string* v = FindValue(pairs, key);
        return v ? *v : std::string();
    };
    // Closed and marked invalid before the callback runs, so the callback may start another check
    // without losing its socket here.
    CloseUdp(gCheck.socket);
    gCheck.socket = Sock::INVALID_SOCKET;
    // Local copies keep the two texts alive during the callback; a callback that needs them later
    // has to copy them.
    const std::string name = text("name"), url = text("url");
    gCheck.callback(*patch == "1", text("mandatory") == "1", name.c_str(), std::atoi(text("fileid").c_str()),
                    url.c_str(), gCheck.instance);
}

uint32_t Http_ThinkRuns() { return gHttpRuns; }

uint32_t NowMs() { return timeGetTime(); }

// Takes the address in network order and the port in host order. The socket comes back bound and
// non-blocking, or INVALID_SOCKET with its start-up already undone.
Sock::SOCKET OpenUdp(uint32_t address, uint16_t port, bool broadcast) {
    if (Sock::WSAStartup(0x0202) != 0) {
        Log("Online: socket start-up failed\n");
        return Sock::INVALID_SOCKET;
    }
    ++gStartups;
    Sock::SOCKET s = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == Sock::INVALID_SOCKET) {
        Log("Online: socket failed, error %d\n", Sock::WSAGetLastError());
        Sock::WSACleanup();
        --gStartups;
        return Sock::INVALID_SOCKET;
    }
    int one = 1;
    if (broadcast) Sock::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (Sock::bind(s, &local) != 0 || Sock::ioctlsocket_nonblocking(s, 1) != 0) {
        // a taken port is the caller's to report: it may try the next
        CloseUdp(s);
        return Sock::INVALID_SOCKET;
    }
    return s;
}

// The handle is passed by value, so the owner has to set its own to INVALID_SOCKET: closing it
// twice would also take two start-ups off the balance.
void CloseUdp(Sock::SOCKET s) {
    if (s == Sock::INVALID_SOCKET) return;
    Sock::closesocket(s);
    Sock::WSACleanup();
    --gStartups;
}

uint32_t BindAddress() {
    const char* text = Settings().bindAddress;
    if (!text[0]) return htonl(INADDR_ANY);
    uint32_t address = Sock::inet_addr(text);
    if (address == Sock::INADDR_NONE_WS) {
        Log("Online: bind address \"%s\" is no address; using every interface\n", text);
        return htonl(INADDR_ANY);
    }
    return address;
}

// Dotted addresses need no lookup. A name is looked up within a start-up and clean-up of its own,
// which the balance does not count. On success the address is in network order.
bool Resolve(const char* host, uint32_t* address) {
    if (!host || !host[0]) return false;
    uint32_t dotted = Sock::inet_addr(host);
    if (dotted != Sock::INADDR_NONE_WS) {
        *address = dotted;
        return true;
    }
    bool ok = Sock::WSAStartup(0x0202) == 0;
    if (!ok) return false;
    ok = Sock::gethostbyname(host, address);
    Sock::WSACleanup();
    return ok;
}

// Splits at backslashes, up to length or the first zero byte, then pairs the fields in turn.
// "\basic\" gives the fields "basic" and "", so one pair with an empty value; a last key with no
// separator after it has no partner and is dropped.
PAIRS ParsePairs(const char* text, size_t length) {
    PAIRS pairs;
    std::vector<std::string> fields;
    size_t at = 0;
    if (at < length && text[at] == '\\') ++at;
    // Equality is let through so that a separator at the very end still yields its empty field.
    while (at <= length) {
        size_t end = at;
        while (end < length && text[end] != '\\' && text[end] != 0) ++end;
        fields.emplace_back(text + at, end - at);
        if (end >= length || text[end] == 0) break;
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        // Skips the key together with its value, so the pairs after it stay in step. A long value
        // is cut instead.
        if (fields[i].empty() || fields[i].size() > size_t(kMaxKey)) continue;
        std::string value = fields[i + 1].substr(0, kMaxValue);
        pairs.emplace_back(fields[i], value);
    }
    return pairs;
}

// The first of several equal keys wins. The pointer is good only while pairs lives unchanged.
const std::string* FindValue(const PAIRS& pairs, const char* key) {
    for (const auto& pair : pairs)
        if (pair.first == key) return &pair.second;
    return nullptr;
}

}  // namespace Online
