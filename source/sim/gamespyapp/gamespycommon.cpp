/*
 * Keeps the values the online modules share in plain variables without locks. Init has to run
 * before the version or key is read, since both are empty strings until then, and a later change
 * of the settings needs another Init. Think is called again and again and passes on to the HTTP
 * work when enough time has gone by. Close looks at the startup balance, so it belongs after the
 * online kit's shutdown.
 */
#include "source/sim/gamespyapp/gamespycommon.h"

#include <cstdio>
#include <cstring>

#include "port/online/online.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/systemmanager.h"

namespace GameSpyCommon {
namespace {

// Room for 29 characters and the terminator; SetVersionString asserts on longer text and then cuts
// it.
char m_versionString[30];
uint16_t m_baseQueryPortInternet = kDefaultBaseQueryPort;
uint16_t m_baseQueryPortLan = kDefaultBaseQueryPort;
uint16_t m_localTCPPort = 0;
uint16_t m_localUDPPort = 0;
bool m_showFEDiags = false;
// The service issues the key; ours is a setting, empty until set, and then Internet play is off.
char m_gameKey[sizeof(Online::SETTINGS::gameKey)];
// False until the first Think has stored a start time. A zero m_httpTime could not say this, as 0
// is a valid tick count.
bool m_httpPaced = false;
uint32_t m_httpTime = 0;
int (*m_showBoxForTest)(int, uint32_t, const char*) = nullptr;

// Goes through "%s" so that a percent sign in the text is printed, not read as a format.
void ToNetLog(const char* text) { NetLog_Printf("%s", text); }

// The upper bound in the assertion's text needs no test: a uint16_t cannot exceed 65535.
void StorePort(uint16_t* port, const char* name, uint16_t value) {
    DEBUGPRINTF("GameSpyCommon::%s(%d)\n", name, int(value));
    SSASSERT_EXPR(value >= 1024, "value >= 1024 && value < 65536", "gamespycommon");
    *port = value;
}

}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyCommon::Init\n");
    Online::SetLogger(ToNetLog);
    std::snprintf(m_gameKey, sizeof m_gameKey, "%s", Online::Settings().gameKey);
    char version[16];
    std::snprintf(version, sizeof version, "%d", 240);
    SetVersionString(version);
}

void Close() {
    DEBUGPRINTF("GameSpyCommon::Close\n");
    const int balance = Online::StartupBalance();
    if (balance != 0)
        DEBUGPRINTF("WARNING: GameSpy failed to clean up properly: #WSAStartup - #WSACleanup = %d.\n", balance);
    SSASSERT_EXPR(balance >= 0, "balance >= 0", "gamespycommon");
}

void Think() {
    const uint32_t now = GetTickCount();
    if (!m_httpPaced) {
        m_httpPaced = true;
        m_httpTime = now;
        return;
    }
    // Larger minus smaller: when the tick count wraps, say from 4294967290 to 10, the difference
    // is 4294967280, so the work runs at once and the pacing goes on from the new time.
    const uint32_t elapsed = now >= m_httpTime ? now - m_httpTime : m_httpTime - now;
    if (elapsed <= 100) return;
    m_httpTime = now;
    Online::Http_Think();
}

void DebugOut(const char* text) {
    SSASSERT_EXPR(text != nullptr, "text != 0", "gamespycommon");
    if (!text || !m_showFEDiags) return;
    // Without a running game the text still reaches the debug line below.
    NetGame* game = systemManager() ? netgame() : nullptr;
    if (game) game->AddMessageText(text, -1, false);
    DEBUGPRINTF("%s\n", text);
}

int ShowMessageBox(int textId, uint32_t style, const char* insert) {
    const bool real = !m_showBoxForTest;
    if (real && (!systemManager() || !frontEnd())) return 0;
    // Saved and put back rather than cleared, so a box opened during text entry leaves that entry
    // active.
    const bool entryWas = PCDevice_TextEntryActive;
    PCDevice_TextEntryActive = true;
    int result = 0;
    if (real) {
        GUIStr text;
        text.Append(textId);
        if (insert) {
            int at = text.Find("%s");
            if (at < 0) at = text.Find(u"%s");
            if (at >= 0) {
                // The first call takes out the '%', the second the 's' that has moved into its
                // place; the insert then goes in at the same position.
                text.Delete(at);
                text.Delete(at);
                text.Insert(at, GUIStr(insert));
            }
        }
        ShowCursor(TRUE);
        // A style of 0 becomes MSGBOX_OK here, while a test function is handed the 0 itself.
        MsgBox box(text, style ? style : unsigned(MSGBOX_OK));
        result = box.DoModal();
        ShowCursor(FALSE);
    } else {
        result = m_showBoxForTest(textId, style, insert);
    }
    PCDevice_TextEntryActive = entryWas;
    return result;
}

void SetMessageBoxForTest(int (*show)(int, uint32_t, const char*)) { m_showBoxForTest = show; }

void SetVersionString(const char* text) {
    DEBUGPRINTF("GameSpyCommon::SetVersionString\n");
    SSASSERT_EXPR(text != nullptr, "text != 0", "gamespycommon");
    if (!text) return;
    SSASSERT_EXPR(std::strlen(text) < sizeof(m_versionString), "::strlen(text) < sizeof(m_versionString)",
                  "gamespycommon");
    std::snprintf(m_versionString, sizeof m_versionString, "%s", text);
}

const char* GetVersionString() { return m_versionString; }

void SetBaseQueryPortInternet(uint16_t value) { StorePort(&m_baseQueryPortInternet, "SetBaseQueryPortInternet", value); }
void SetBaseQueryPortLan(uint16_t value) { StorePort(&m_baseQueryPortLan, "SetBaseQueryPortLan", value); }
void SetLocalTCPPort(uint16_t value) { StorePort(&m_localTCPPort, "SetLocalTCPPort", value); }
void SetLocalUDPPort(uint16_t value) { StorePort(&m_localUDPPort, "SetLocalUDPPort", value); }
uint16_t GetBaseQueryPortInternet() { return m_baseQueryPortInternet; }
uint16_t GetBaseQueryPortLan() { return m_baseQueryPortLan; }
uint16_t GetLocalTCPPort() { return m_localTCPPort; }
uint16_t GetLocalUDPPort() { return m_localUDPPort; }

void SetShowFEDiags(bool on) { m_showFEDiags = on; }
bool GetShowFEDiags() { return m_showFEDiags; }

void ResetForTest() {
    m_versionString[0] = 0;
    m_baseQueryPortInternet = kDefaultBaseQueryPort;
    m_baseQueryPortLan = kDefaultBaseQueryPort;
    m_localTCPPort = 0;
    m_localUDPPort = 0;
    m_showFEDiags = false;
    m_gameKey[0] = 0;
    m_httpPaced = false;
    m_httpTime = 0;
}

}  // namespace GameSpyCommon

// The browser hands out the identity the common settings keep.
namespace GameSpyBrowser {
const char* GetGameName() { return "krv6"; }
// m_gameKey sits in an unnamed namespace, so this function has to stay in the same source file.
// The pointer is to the live buffer, whose text the next Init replaces.
const char* GetSecretKey() { return GameSpyCommon::m_gameKey; }
}  // namespace GameSpyBrowser
