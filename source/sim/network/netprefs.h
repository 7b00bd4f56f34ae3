// The player's network preferences between runs ("netprefs.ini" in the save-data folder): the
// name last used on the network, the last five server addresses, the Internet/LAN choice, the
// diagnostics switches, the car-state packing and the ports of the network layers. Values that
// belong to the connection manager, the online service, the server browser and the bandwidth
// measurement are handed to them and read back from them. Main thread only.
#pragma once

#include <atomic>

#include <cstdint>

class NetPrefs {
public:
    enum { kPlayerNameSize = 80, kNumLastUsedIPs = 5, kIPSize = 16 };

    // Nothing changes and no file is made when the file is missing.
    static void ImportFromIni();
    // Writes every key; makes the file when it is missing.
    static void ExportToIni();

    // At most 79 characters are kept.
    static void SetPreferredPlayerName(const char* text);
    static const char* GetPreferredPlayerName();
    // A most-recently-used list: the address moves to index without a second copy and the
    // oldest drops off a full list. At most 15 characters are kept.
    static void SetLastUsedIP(int index, const char* text);
    static const char* GetLastUsedIP(int index);

    // Whether car states go quantised, for the server browser's kind of game.
    static bool UseSpamQuant();

    static uint32_t GetGuiMode() { return m_guiMode; }
    static void SetGuiMode(uint32_t mode) { m_guiMode = mode; }
    static bool GetShowFps() { return m_showFps; }
    static void SetShowFps(bool on) { m_showFps = on; }
    static bool GetShowDiagnostics() { return m_showDiagnostics; }
    static void SetShowDiagnostics(bool on) { m_showDiagnostics = on; }
    static bool GetShowPlayerData() { return m_showPlayerData; }
    static void SetShowPlayerData(bool on) { m_showPlayerData = on; }
    static bool GetShowCarData() { return m_showCarData; }
    static void SetShowCarData(bool on) { m_showCarData = on; }
    static bool GetQueryAnotherGame() { return m_queryAnotherGame; }
    static void SetQueryAnotherGame(bool on) { m_queryAnotherGame = on; }
    static bool GetUseSpamQuantInternet() { return m_useSpamQuantInternet; }
    static void SetUseSpamQuantInternet(bool on) { m_useSpamQuantInternet = on; }
    static bool GetUseSpamQuantLan() { return m_useSpamQuantLan; }
    static void SetUseSpamQuantLan(bool on) { m_useSpamQuantLan = on; }
    static uint32_t GetBandwidthOverrideUpKbps() { return m_bandwidthOverrideUpKbps; }
    static void SetBandwidthOverrideUpKbps(uint32_t kbps) { m_bandwidthOverrideUpKbps = kbps; }

    // Test seam: every value back to its start.
    // The shortest time between two network updates (signed ms; 0 or less: every frame).
    static int32_t GetUpdateLimiterMs() { return m_netUpdateLimiterMs.load(); }
    static void SetUpdateLimiterMs(int32_t ms) { m_netUpdateLimiterMs.store(ms); }

    static void ResetForTest();

private:
    static void ImportFlags(class IniLoadFile& ini);
    static void ImportPorts(IniLoadFile& ini);
    static void ImportTexts(IniLoadFile& ini);

    static uint32_t m_guiMode;
    static bool m_showFps, m_showDiagnostics, m_showPlayerData, m_showCarData;
    static bool m_queryAnotherGame;
    static char m_preferredPlayerName[kPlayerNameSize];
    static char m_lastUsedIP[kNumLastUsedIPs][kIPSize];
    static bool m_useSpamQuantInternet, m_useSpamQuantLan;
    static uint32_t m_bandwidthOverrideUpKbps;
    static std::atomic<int32_t> m_netUpdateLimiterMs;
};
