// One game server as the online service and the multiplayer screens see it: name and address,
// track and rotation, race settings, player counts, password and message of the day. The one
// global record describes the server this machine hosts; it is kept in "server.ini" of the
// save-data folder.
#pragma once

#include <cstdint>

enum { kMultiplayGameType_StandardRace = 0, kMultiplayGameType_LapKnockout = 1 };
enum { kForward = 0, kBackward = 1, kForwardMirrored = 2, kBackwardMirrored = 3, kRandomDirection = 4 };
enum { kRandomTrack = 12 };

class GameSpyServer {
public:
    enum { kMaxRotation = 16, kNoClassRestriction = 6 };

    GameSpyServer();

    // Each text must be shorter than its field; a longer one is reported and cut.
    void SetHostName(const char* text);
    void SetHostIp(const char* text);
    void SetMapName(const char* text);
    void SetGameMode(const char* text);
    void SetPassword(const char* text);
    void SetMessageOfTheDay(const char* text);
    const char* GetHostName() const { return m_hostName; }
    const char* GetHostIp() const { return m_hostIp; }
    const char* GetMapName() const { return m_mapName; }
    const char* GetGameMode() const { return m_gameMode; }
    const char* GetPassword() const { return m_password; }
    const char* GetMessageOfTheDay() const { return m_messageOfTheDay; }

    // kMultiplayGameType_; another value is reported and stored all the same.
    void SetGameType(int32_t value);
    int32_t GetGameType() const { return m_gameType; }
    // "Single Race" or "Lap Knockout", exactly; any other text is reported and changes nothing.
    void SetGameTypeByDescription(const char* description);
    static const char* GetGameTypeName(int32_t type);
    const char* GetGameTypeDescription() const { return GetGameTypeName(m_gameType); }
    void SetDirection(int32_t value);
    int32_t GetDirection() const { return m_direction; }
    bool IsBackward() const { return m_direction == kBackward || m_direction == kBackwardMirrored; }
    bool IsMirrored() const { return m_direction == kForwardMirrored || m_direction == kBackwardMirrored; }
    // Car classes 38..42; anything else means no restriction (6).
    void SetClassRestriction(int32_t value);
    int32_t GetClassRestriction() const { return m_classRestriction; }

    // Ids above kRandomTrack become it; entries past the sixteenth are dropped.
    void AddTrack(int32_t id);
    // The rotation's next track, wrapping; -1 when it is empty.
    int32_t GetNextTrack();
    int32_t GetRotationCount() const { return m_rotationCount; }

    int32_t GetTrackId() const { return m_trackId; }
    void SetTrackId(int32_t id) { m_trackId = id; }
    int32_t GetCurrentTrackId() const { return m_currentTrackId; }
    void SetCurrentTrackId(int32_t id) { m_currentTrackId = id; }
    int32_t GetHostPort() const { return m_hostPort; }
    void SetHostPort(int32_t port) { m_hostPort = port; }
    int32_t GetQueryPort() const { return m_queryPort; }
    void SetQueryPort(int32_t port) { m_queryPort = port; }
    int32_t GetNumPlayers() const { return m_numPlayers; }
    void SetNumPlayers(int32_t n) { m_numPlayers = n; }
    int32_t GetMaxPlayers() const { return m_maxPlayers; }
    void SetMaxPlayers(int32_t n) { m_maxPlayers = n; }
    int32_t GetLaps() const { return m_laps; }
    void SetLaps(int32_t laps) { m_laps = laps; }
    int32_t GetPing() const { return m_ping; }
    void SetPing(int32_t ms) { m_ping = ms; }
    bool IsDedicated() const { return m_dedicated; }
    void SetDedicated(bool on) { m_dedicated = on; }
    bool IsPasswordProtected() const { return m_passwordProtected; }
    void SetPasswordProtected(bool on) { m_passwordProtected = on; }
    bool IsBandwidthOverridden() const { return m_bandwidthOverridden; }
    void SetBandwidthOverridden(bool on) { m_bandwidthOverridden = on; }
    int32_t GetBrowseMode() const { return m_browseMode; }
    void SetBrowseMode(int32_t mode) { m_browseMode = mode; }
    uint32_t GetLastUpdateTime() const { return m_lastUpdateTime; }
    void SetLastUpdateTime(uint32_t ticks) { m_lastUpdateTime = ticks; }

    // From "server.ini"; a missing file changes nothing and makes nothing.
    void ImportFromIni();
    // To "server.ini", readable by its owner only: it holds the join password.
    void ExportToIni();

private:
    char m_hostName[24] = {};
    char m_hostIp[300] = {};
    char m_mapName[200] = {};
    int32_t m_trackId = 0;
    int32_t m_currentTrackId = 0;
    char m_gameMode[100] = {};
    char m_password[24] = {};
    int32_t m_hostPort = 0;
    int32_t m_queryPort = 0;
    int32_t m_numPlayers = 0;
    int32_t m_maxPlayers = 8;
    int32_t m_laps = 0;
    int32_t m_ping = 0;
    int32_t m_gameType = 0;
    int32_t m_direction = 0;
    int32_t m_classRestriction = kNoClassRestriction;
    bool m_dedicated = false;
    bool m_passwordProtected = false;
    bool m_bandwidthOverridden = false;
    int32_t m_browseMode = 0;
    uint32_t m_lastUpdateTime = 0;
    char m_messageOfTheDay[128] = {};
    uint8_t m_rotationTracks[kMaxRotation] = {};
    uint8_t m_rotationCount = 0;
    uint8_t m_rotationIndex = 0;
};

// The server this machine hosts.
extern GameSpyServer gGameSpyServer;
