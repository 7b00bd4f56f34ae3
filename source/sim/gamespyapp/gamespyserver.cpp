/*
 * Holds the record of a game server and moves it to and from "server.ini". Text goes through one
 * bounded copy, and the setters for game type, direction and class check their value, so the
 * import, the screens and the query replies share the same rules. The track rotation is a small
 * array with a read position that wraps. Whether a password is needed is worked out from the
 * password after an import.
 */
#include "source/sim/gamespyapp/gamespyserver.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/file.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"

// Built during static initialisation, before main, so the constructor must not come to depend on
// other modules being set up.
GameSpyServer gGameSpyServer;

namespace {

const char kSection[] = "Settings";

// A text that does not fit is reported, then cut to the field: never copied past it.
void CopyText(char* field, size_t size, const char* text, const char* fitExpression) {
    SSASSERT_EXPR(text != nullptr, "text != 0", "gamespyserver");
    if (!text) return;
    const size_t length = std::strlen(text);
    SSASSERT_EXPR(length < size, fitExpression, "gamespyserver");
    const size_t kept = length < size ? length : size - 1;
    std::memcpy(field, text, kept);
    field[kept] = 0;
}

// Used by both import and export, so they cannot drift to different files. No separator is added,
// so the save-data path has to end with one.
void ServerIniPath(char* path, size_t size) { std::snprintf(path, size, "%s%s", GetSaveDataPath(), "server.ini"); }

}  // namespace

GameSpyServer::GameSpyServer() {
    SetGameType(kMultiplayGameType_StandardRace);
    // 0 is not a car class, so this stores kNoClassRestriction, 6.
    SetClassRestriction(0);
}

void GameSpyServer::SetHostName(const char* text) {
    CopyText(m_hostName, sizeof m_hostName, text, "::strlen(text) < sizeof(m_hostName)");
}
void GameSpyServer::SetHostIp(const char* text) {
    CopyText(m_hostIp, sizeof m_hostIp, text, "::strlen(text) < sizeof(m_hostIp)");
}
void GameSpyServer::SetMapName(const char* text) {
    CopyText(m_mapName, sizeof m_mapName, text, "::strlen(text) < sizeof(m_mapName)");
}
void GameSpyServer::SetGameMode(const char* text) {
    CopyText(m_gameMode, sizeof m_gameMode, text, "::strlen(text) < sizeof(m_gameMode)");
}
void GameSpyServer::SetPassword(const char* text) {
    CopyText(m_password, sizeof m_password, text, "::strlen(text) < sizeof(m_password)");
}
void GameSpyServer::SetMessageOfTheDay(const char* text) {
    CopyText(m_messageOfTheDay, sizeof m_messageOfTheDay, text, "::strlen(text) < sizeof(m_messageOfTheDay)");
}

void GameSpyServer::SetGameType(int32_t value) {
    SSASSERT_EXPR(value == kMultiplayGameType_StandardRace || value == kMultiplayGameType_LapKnockout,
                  "value == kMultiplayGameType_StandardRace || value == kMultiplayGameType_LapKnockout",
                  "gamespyserver");
    m_gameType = value;
}

void GameSpyServer::SetGameTypeByDescription(const char* description) {
    SSASSERT_EXPR(description != nullptr, "description != 0", "gamespyserver");
    if (!description) return;
    // Compares with the names GetGameTypeName gives out, so a new type has to be added both there
    // and to this list. The match is case-sensitive.
    for (int32_t type : {kMultiplayGameType_StandardRace, kMultiplayGameType_LapKnockout}) {
        if (std::strcmp(description, GetGameTypeName(type)) != 0) continue;
        m_gameType = type;
        return;
    }
    SSASSERT_EXPR(false, "0", "gamespyserver: unknown game type \"%s\"", description);
}

const char* GameSpyServer::GetGameTypeName(int32_t type) {
    if (type == kMultiplayGameType_StandardRace) return "Single Race";
    if (type == kMultiplayGameType_LapKnockout) return "Lap Knockout";
    SSASSERT_EXPR(false, "0", "gamespyserver: unknown game type %d", int(type));
    // Empty rather than null, so callers may compare or print the result without a check.
    return "";
}

// An unknown direction is reported but stored all the same, as with the game type.
void GameSpyServer::SetDirection(int32_t value) {
    SSASSERT_EXPR(value == kForward || value == kBackward || value == kForwardMirrored || value == kBackwardMirrored ||
                      value == kRandomDirection,
                  "value == kForward || value == kBackward || value == kForwardMirrored || value == "
                  "kBackwardMirrored || value == kRandomDirection",
                  "gamespyserver");
    m_direction = value;
}

void GameSpyServer::SetClassRestriction(int32_t value) {
    // Both ends are included: 38 and 42 are kept, while 37 and 43 become 6.
    m_classRestriction = value >= 38 && value <= 42 ? value : kNoClassRestriction;
}

void GameSpyServer::AddTrack(int32_t id) {
    // The array has 16 entries, so this check must come before the write below; a further track is
    // dropped without a report.
    if (m_rotationCount >= kMaxRotation) return;
    // An id of 15 is stored as 12, the random track.
    m_rotationTracks[m_rotationCount++] = uint8_t(id < kRandomTrack ? id : kRandomTrack);
}

// Reads the entry and then advances, so a rotation of 4 and 9 returns 4, 9, 4. The empty case
// returns first, as there is no entry to read.
int32_t GameSpyServer::GetNextTrack() {
    if (m_rotationCount == 0) return -1;
    if (m_rotationIndex >= m_rotationCount) m_rotationIndex = 0;
    const int32_t track = m_rotationTracks[m_rotationIndex];
    m_rotationIndex = uint8_t(m_rotationIndex + 1 < m_rotationCount ? m_rotationIndex + 1 : 0);
    return track;
}

// A key that is missing keeps the record's current value, and the numbers for type, direction and
// class pass through the same checks as elsewhere.
void GameSpyServer::ImportFromIni() {
    char path[300];
    ServerIniPath(path, sizeof path);
    IniLoadFile ini(path, false);
    if (!FILE_exists(path)) return;
    // Larger than the fields it feeds (24 and 128 bytes), so an overlong entry reaches the setter,
    // which reports and cuts it.
    char text[256];
    int32_t value;
    if (ini.GetString(kSection, "hostName", text, sizeof text)) SetHostName(text);
    if (ini.GetInt(kSection, "trackId", &value)) m_trackId = value;
    // An empty password key clears the password.
    if (ini.FindKey(kSection, "password")) {
        // Emptied first, because the buffer still holds the host name; if GetString writes nothing
        // for an empty key, that name would become the password.
        text[0] = 0;
        ini.GetString(kSection, "password", text, sizeof text);
        SetPassword(text);
    }
    if (ini.GetInt(kSection, "laps", &value)) m_laps = value;
    if (ini.GetInt(kSection, "gameType", &value)) SetGameType(value);
    if (ini.GetInt(kSection, "direction", &value)) SetDirection(value);
    if (ini.GetInt(kSection, "classRestriction", &value)) SetClassRestriction(value);
    if (ini.GetString(kSection, "messageOfTheDay", text, sizeof text)) SetMessageOfTheDay(text);
    // Keys run from Track1 to Track16. Gaps close up: with only Track1 and Track3 present, they
    // take places 0 and 1 of the rotation.
    for (int i = 1; i <= kMaxRotation; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "Track%d", i);
        if (ini.GetInt(kSection, key, &value)) AddTrack(value);
    }
    // Follows the password now in the record, even when the file has no password key.
    m_passwordProtected = m_password[0] != 0;
}

// The protected flag is not written, since the import derives it from the password.
void GameSpyServer::ExportToIni() {
    char path[300];
    ServerIniPath(path, sizeof path);
    IniLoadFile ini(path, false);
    ini.SetOwnerOnly();
    ini.SetString(kSection, "hostName", m_hostName);
    ini.SetInt(kSection, "trackId", m_trackId);
    ini.SetString(kSection, "password", m_password);
    ini.SetInt(kSection, "laps", m_laps);
    ini.SetInt(kSection, "gameType", m_gameType);
    ini.SetInt(kSection, "direction", m_direction);
    ini.SetInt(kSection, "classRestriction", m_classRestriction);
    ini.SetInt(kSection, "isDedicated", m_dedicated ? 1 : 0);
    ini.SetString(kSection, "messageOfTheDay", m_messageOfTheDay);
}
