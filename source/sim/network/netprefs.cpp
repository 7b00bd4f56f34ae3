/*
 * Loads the player's network preferences from an ini file at startup of a session and writes them
 * back on request. Values kept here live in static members; the rest go straight to Net,
 * GameSpyCommon, GameSpyBrowser and BandwidthDetect, and export asks those owners for their
 * current values. Import runs flags, then ports, then texts, and a key that is missing leaves its
 * setting as it was. Four of the ports are taken only while gNet exists, so the connection manager
 * has to be created before the import for them to count.
 */
#include "source/sim/network/netprefs.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/file.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/network/net.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const char kSection[] = "Settings";
// The static initialiser and ResetForTest both use this value, so a reset gives the same start as
// a fresh run.
enum : uint32_t { kDefaultOverrideUpKbps = 100000000 };

// No separator is put between the two parts, so the folder text must already end in one.
void PrefsPath(char* path, size_t size) { std::snprintf(path, size, "%s%s", GetSaveDataPath(), "netprefs.ini"); }

// Switches are on only for exactly 1.
void ReadFlag(IniLoadFile& ini, const char* key, bool* flag) {
    int32_t value;
    // A missing key leaves *flag alone, so the caller's current value acts as the default; a 2 in
    // the file switches it off.
    if (ini.GetInt(kSection, key, &value)) *flag = value == 1;
}

// Ports keep their low 16 bits; 0 when the key is missing or says 0.
uint16_t ReadPort(IniLoadFile& ini, const char* key) {
    int32_t value;
    // The cut to 16 bits comes before the callers' zero test: 70000 becomes 4464, while 65536
    // becomes 0 and counts as missing.
    return ini.GetInt(kSection, key, &value) ? uint16_t(value) : 0;
}

}  // namespace

// Without initialisers these statics start as zero, so until an import the switches are off and
// the texts empty.
uint32_t NetPrefs::m_guiMode;
bool NetPrefs::m_showFps, NetPrefs::m_showDiagnostics, NetPrefs::m_showPlayerData, NetPrefs::m_showCarData;
bool NetPrefs::m_queryAnotherGame;
char NetPrefs::m_preferredPlayerName[kPlayerNameSize];
char NetPrefs::m_lastUsedIP[kNumLastUsedIPs][kIPSize];
bool NetPrefs::m_useSpamQuantInternet, NetPrefs::m_useSpamQuantLan;
uint32_t NetPrefs::m_bandwidthOverrideUpKbps = kDefaultOverrideUpKbps;

void NetPrefs::ImportFlags(IniLoadFile& ini) {
    int32_t value;
    if (ini.GetInt(kSection, "guiMode", &value)) m_guiMode = uint32_t(value);
    ReadFlag(ini, "showFps", &m_showFps);
    ReadFlag(ini, "showDiagnostics", &m_showDiagnostics);
    ReadFlag(ini, "showPlayerData", &m_showPlayerData);
    ReadFlag(ini, "showCarData", &m_showCarData);
    ReadFlag(ini, "queryAnotherGame", &m_queryAnotherGame);
    // Seeded with the owner's present value, so the unconditional set below changes nothing when
    // the key is missing. The discardServers switch works the same way.
    bool feDiags = GameSpyCommon::GetShowFEDiags();
    ReadFlag(ini, "showFEDiags", &feDiags);
    GameSpyCommon::SetShowFEDiags(feDiags);
    ReadFlag(ini, "useSpamQuantInternet", &m_useSpamQuantInternet);
    ReadFlag(ini, "useSpamQuantLan", &m_useSpamQuantLan);
    bool discard = GameSpyBrowser::GetDiscardServers();
    ReadFlag(ini, "discardServers", &discard);
    GameSpyBrowser::SetDiscardServers(discard);
    if (ini.GetInt(kSection, "bandwidthOverrideUpKbps", &value)) m_bandwidthOverrideUpKbps = uint32_t(value);
    if (ini.GetInt(kSection, "maxConcUpdates", &value)) GameSpyBrowser::SetMaxConcUpdates(value);
}

void NetPrefs::ImportPorts(IniLoadFile& ini) {
    uint16_t port = ReadPort(ini, "tcpPort");
    // Without gNet the port is read and dropped, not kept for later. The two local ports below
    // follow the same condition although GameSpyCommon holds them.
    if (port && gNet) gNet->SetTCPPort(port);
    port = ReadPort(ini, "udpPort");
    if (port && gNet) gNet->SetUDPPort(port);
    port = ReadPort(ini, "localTCPPort");
    if (port && gNet) GameSpyCommon::SetLocalTCPPort(port);
    port = ReadPort(ini, "localUDPPort");
    if (port && gNet) GameSpyCommon::SetLocalUDPPort(port);
    port = ReadPort(ini, "baseQueryPortInternet");
    if (port) GameSpyCommon::SetBaseQueryPortInternet(port);
    // A LAN browser scans ten ports up from its base, so the base stays within the first ten.
    port = ReadPort(ini, "baseQueryPortLan");
    // With the default of 61220 this accepts 61221 to 61229. The default itself and the 0 of a
    // missing key both fall through and leave the present base in place.
    if (port > GameSpyCommon::kDefaultBaseQueryPort && port < GameSpyCommon::kDefaultBaseQueryPort + 10)
        GameSpyCommon::SetBaseQueryPortLan(port);
    port = ReadPort(ini, "bandwidthPort");
    if (port) BandwidthDetect::SetPort(port);
}

void NetPrefs::ImportTexts(IniLoadFile& ini) {
    char text[500];
    if (ini.GetString(kSection, "playerName", text, sizeof text)) SetPreferredPlayerName(text);
    // Slots are filled in ascending order because SetLastUsedIP shifts only slots from its index
    // on, so an insertion never pushes along the entries placed before it. The first key carries
    // no number, the others end in 1 to 4; ExportToIni must build the same names.
    for (int i = 0; i < kNumLastUsedIPs; ++i) {
        char key[24];
        if (i == 0)
            std::snprintf(key, sizeof key, "lastUsedIP");
        else
            std::snprintf(key, sizeof key, "lastUsedIP%d", i);
        if (ini.GetString(kSection, key, text, 128)) SetLastUsedIP(i, text);
    }
    for (int i = 0; i < 3; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "bandwidthPingIp%d", i);
        if (ini.GetString(kSection, key, text, sizeof text)) BandwidthDetect::SetPingIp(i, text);
    }
}

void NetPrefs::ImportFromIni() {
    DEBUGPRINTF("NetPrefs::ImportFromIni\n");
    char path[300];
    PrefsPath(path, sizeof path);
    IniLoadFile ini(path, false);
    if (!FILE_exists(path)) return;
    ImportFlags(ini);
    ImportPorts(ini);
    ImportTexts(ini);
}

void NetPrefs::ExportToIni() {
    DEBUGPRINTF("NetPrefs::ExportToIni\n");
    char path[300];
    PrefsPath(path, sizeof path);
    IniLoadFile ini(path, false);
    // The order of these calls is the order of the keys in a new file, and a test walks the file
    // in that order.
    ini.SetInt(kSection, "guiMode", int32_t(m_guiMode));
    ini.SetInt(kSection, "showFps", m_showFps);
    ini.SetInt(kSection, "showDiagnostics", m_showDiagnostics);
    ini.SetInt(kSection, "showPlayerData", m_showPlayerData);
    ini.SetInt(kSection, "showCarData", m_showCarData);
    ini.SetInt(kSection, "queryAnotherGame", m_queryAnotherGame);
    ini.SetInt(kSection, "showFEDiags", GameSpyCommon::GetShowFEDiags());
    ini.SetInt(kSection, "useSpamQuantInternet", m_useSpamQuantInternet);
    ini.SetInt(kSection, "useSpamQuantLan", m_useSpamQuantLan);
    ini.SetInt(kSection, "discardServers", GameSpyBrowser::GetDiscardServers());
    ini.SetInt(kSection, "maxConcUpdates", GameSpyBrowser::GetMaxConcUpdates());
    // Stored as a signed number; ImportFlags casts it back, so values above 2147483647 survive the
    // round trip as negative ones.
    ini.SetInt(kSection, "bandwidthOverrideUpKbps", int32_t(m_bandwidthOverrideUpKbps));
    if (gNet) {
        ini.SetInt(kSection, "tcpPort", gNet->GetTCPPort());
        ini.SetInt(kSection, "udpPort", gNet->GetUDPPort());
    }
    // Zero means the port was never set, in line with ReadPort, which treats 0 as missing.
    if (GameSpyCommon::GetLocalTCPPort()) ini.SetInt(kSection, "localTCPPort", GameSpyCommon::GetLocalTCPPort());
    if (GameSpyCommon::GetLocalUDPPort()) ini.SetInt(kSection, "localUDPPort", GameSpyCommon::GetLocalUDPPort());
    ini.SetInt(kSection, "baseQueryPortInternet", GameSpyCommon::GetBaseQueryPortInternet());
    ini.SetInt(kSection, "baseQueryPortLan", GameSpyCommon::GetBaseQueryPortLan());
    ini.SetInt(kSection, "bandwidthPort", BandwidthDetect::GetPort());
    ini.SetString(kSection, "playerName", m_preferredPlayerName);
    for (int i = 0; i < kNumLastUsedIPs; ++i) {
        char key[24];
        if (i == 0)
            std::snprintf(key, sizeof key, "lastUsedIP");
        else
            std::snprintf(key, sizeof key, "lastUsedIP%d", i);
        ini.SetString(kSection, key, m_lastUsedIP[i]);
    }
    for (int i = 0; i < 3; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "bandwidthPingIp%d", i);
        ini.SetString(kSection, key, BandwidthDetect::GetPingIp(i));
    }
}

void NetPrefs::SetPreferredPlayerName(const char* text) {
    DEBUGPRINTF("NetPrefs::SetPreferredPlayerName\n");
    // The assertion only reports where it does not halt, so the test after it is still needed to
    // keep null away from strncpy.
    SSASSERT_EXPR(text != nullptr, "text != 0", "netprefs");
    if (!text) return;
    // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
    // hand.
    std::strncpy(m_preferredPlayerName, text, kPlayerNameSize);
    m_preferredPlayerName[kPlayerNameSize - 1] = 0;
}

const char* NetPrefs::GetPreferredPlayerName() {
    DEBUGPRINTF("NetPrefs::GetPreferredPlayerName\n");
    return m_preferredPlayerName;
}

void NetPrefs::SetLastUsedIP(int index, const char* text) {
    DEBUGPRINTF("NetPrefs::SetLastUsedIP\n");
    SSASSERT_EXPR(text != nullptr, "text != 0", "netprefs");
    SSASSERT_EXPR(index >= 0 && index < kNumLastUsedIPs, "index >= 0 && index < 5", "netprefs");
    if (!text || index < 0 || index >= kNumLastUsedIPs) return;
    // Clearing the old copy first turns its slot into the gap that the shift below fills. With V W
    // X Y Z and X set at 0, slot 2 is emptied, V and W move up to slots 1 and 2, and X lands in
    // front: X V W Y Z.
    for (int i = 0; i < kNumLastUsedIPs; ++i) {
        if (std::strcmp(m_lastUsedIP[i], text) != 0) continue;
        std::memset(m_lastUsedIP[i], 0, kIPSize);
        break;
    }
    // The last slot is the gap when no slot from index on is free, so a new N on V W X Y Z
    // overwrites Z and gives N V W X Y.
    int gap = kNumLastUsedIPs - 1;
    // A slot is free when its first byte is zero. If index itself is free, gap equals index and
    // nothing is shifted; entries before index are not moved.
    for (int i = index; i < kNumLastUsedIPs; ++i) {
        if (m_lastUsedIP[i][0] != 0) continue;
        gap = i;
        break;
    }
    // Close the gap from the back; on a full list the oldest entry goes.
    for (int j = gap - 1; j >= index; --j) std::memcpy(m_lastUsedIP[j + 1], m_lastUsedIP[j], kIPSize);
    std::strncpy(m_lastUsedIP[index], text, kIPSize);
    m_lastUsedIP[index][kIPSize - 1] = 0;
}

const char* NetPrefs::GetLastUsedIP(int index) {
    DEBUGPRINTF("NetPrefs::GetLastUsedIP\n");
    // An index out of range gives the same empty text as an unused slot, so callers get a valid
    // string in both cases.
    return index >= 0 && index < kNumLastUsedIPs ? m_lastUsedIP[index] : "";
}

bool NetPrefs::UseSpamQuant() {
    // The kind of game is asked on each call, so the answer can change without either switch being
    // touched.
    return GameSpyBrowser::IsLanGame() ? m_useSpamQuantLan : m_useSpamQuantInternet;
}

// Neither import nor export handles this value, so it starts at 0 in every run.
std::atomic<int32_t> NetPrefs::m_netUpdateLimiterMs{0};

// Resets only this class's own members; values held by the other owners need their own resets.
void NetPrefs::ResetForTest() {
    m_netUpdateLimiterMs.store(0);
    m_guiMode = 0;
    m_showFps = m_showDiagnostics = m_showPlayerData = m_showCarData = false;
    m_queryAnotherGame = false;
    std::memset(m_preferredPlayerName, 0, sizeof m_preferredPlayerName);
    std::memset(m_lastUsedIP, 0, sizeof m_lastUsedIP);
    m_useSpamQuantInternet = m_useSpamQuantLan = false;
    m_bandwidthOverrideUpKbps = kDefaultOverrideUpKbps;
}
