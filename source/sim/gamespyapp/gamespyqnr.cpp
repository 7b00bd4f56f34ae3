/*
 * Connects the hosted game to the online reporting layer. Init hands the four reply callbacks to
 * that layer, Think lets it process queries, and the callbacks build their text from the global
 * server record and the browser's settings. A callback also ends the wait for a first query; if
 * none comes in time, Think shows the connection failure once. Think does nothing until Init has
 * succeeded, and Close ends the reporting.
 */
#include "source/sim/gamespyapp/gamespyqnr.h"

#include <cstdio>
#include <cstring>

#include "port/online/online.h"
#include "port/win/crt.h"
#include "port/win/win.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace GameSpyQNR {
namespace {

// No master service answers here: a LAN game reports to nobody.
const char* const kLanMasterPlaceholder = "0.0.0.0";
// Bounds the replies as well: the info reply has 11 values of at most 99 characters and 101
// characters of keys, so with its terminator it needs at most 1191 bytes and fits the 1400 asked
// for.
const int kValueSize = 100;

// 0 means started; -1 or an error code from Report_Start keeps Think idle.
int m_startResult = -1;
bool m_waitingForQuery = false;
// Sum of the short gaps between turns, not the wall time since Init.
uint32_t m_countedMs = 0;
bool m_timerStarted = false;
uint32_t m_lastThink = 0;

// A reply value: cut to its buffer, and a backslash (which would split the pairs for every
// browser) becomes a slash.
void Value(char (&out)[kValueSize], const char* text) {
    // The array is taken by reference so that sizeof gives 100 here, not the size of a pointer. A
    // null text becomes an empty value, which keeps the key in the reply.
    Crt_FormatTrunc(out, sizeof out, "%s", text ? text : "");
    for (char* c = out; *c; ++c)
        if (*c == '\\') *c = '/';
}

void Value(char (&out)[kValueSize], int32_t number) { std::snprintf(out, sizeof out, "%d", int(number)); }

// Shared entry of the replies. Being called at all proves that somebody asked, so the wait ends
// even if the buffer is then refused. A size from 1 to 1399 trips the assertion but is still
// accepted, and snprintf cuts the text to it.
bool CheckBuffer(const char* name, char* outbuf, int maxlen) {
    GameSpyCommon::DebugOut(name);
    SSASSERT_EXPR(outbuf != nullptr, "outbuf != 0", "gamespyqnr");
    SSASSERT_EXPR(maxlen >= 1400, "maxlen >= 1400", "gamespyqnr");
    m_waitingForQuery = false;
    return outbuf && maxlen > 0;
}

}  // namespace

// The counters restart only on success; after a failure the start result alone stops Think.
void Init() {
    DEBUGPRINTF("GameSpyQNR::Init\n");
    const bool internet = GameSpyBrowser::IsInternetGame();
    const int basePort =
        internet ? GameSpyCommon::GetBaseQueryPortInternet() : GameSpyCommon::GetBaseQueryPortLan();
    // On the Internet the kit's own service (its address setting) is the master.
    Online::Report_SetMasterName(internet ? "" : kLanMasterPlaceholder);
    m_startResult = Online::Report_Start(nullptr, basePort, GameSpyBrowser::GetGameName(),
                                         GameSpyBrowser::GetSecretKey(), BasicCallback, InfoCallback, RulesCallback,
                                         PlayersCallback, nullptr);
    if (m_startResult == 0) {
        m_countedMs = 0;
        m_timerStarted = false;
        // Only an Internet host waits for a query, so a LAN host never sees the failure message.
        m_waitingForQuery = internet;
    } else {
        DEBUGPRINTF("  Failed with error %d\n", m_startResult);
    }
}

void Close() {
    DEBUGPRINTF("GameSpyQNR::Close\n");
    // Set before the state change is announced, because InfoCallback reads the mode from this
    // record whenever a reply is built.
    gGameSpyServer.SetGameMode("exiting");
    Online::Report_StateChanged();
    Online::Report_Exiting();
    Online::Report_Shutdown();
    m_startResult = -1;
    m_waitingForQuery = false;
}

void Think() {
    CallTrace_Note("GameSpyQNR::Think");
    SSASSERT_EXPR(!GameSpyBrowser::IsPrivateGame(), "!GameSpyBrowser::IsPrivateGame()", "gamespyqnr");
    if (m_startResult != 0) return;
    const uint32_t now = GetTickCount();
    if (!m_timerStarted) {
        m_timerStarted = true;
        // The first turn only sets the reference time, so the time between Init and this turn is
        // not counted.
        m_lastThink = now;
    } else if (now - m_lastThink > uint32_t(kThinkPeriodMs)) {
        // a longer gap (a level loading) is no time in which anybody could have asked
        const uint32_t elapsed = now - m_lastThink;
        // A gap of 499 ms counts, one of 500 does not; the queries are processed in both cases.
        if (elapsed < uint32_t(kMaxCountedGapMs)) m_countedMs += elapsed;
        m_lastThink = now;
        Online::Report_Process(GameSpyBrowser::IsInternetGame());
    }
    // Tested after the processing above, so a query answered in this very turn still prevents the
    // message. With turns 200 ms apart, 150 gaps make exactly 30000, which is not enough; the
    // 151st triggers it.
    if (m_waitingForQuery && m_countedMs > uint32_t(kConnectWaitMs)) {
        // Cleared before the box opens, so a Think that runs while it is showing cannot open a
        // second one.
        m_waitingForQuery = false;
        DEBUGPRINTF("GameSpyQNR: no query within %d ms of hosting\n", kConnectWaitMs);
        GameSpyCommon::ShowMessageBox(TextIds::kTxtGameSpyConnectFailure, 0, nullptr);
    }
}

bool IsReporting() { return m_startResult == 0; }

void BasicCallback(char* outbuf, int maxlen, void*) {
    if (!CheckBuffer("GameSpyQNR::BasicCallback", outbuf, maxlen)) return;
    char name[kValueSize], version[kValueSize];
    Value(name, GameSpyBrowser::GetGameName());
    Value(version, GameSpyCommon::GetVersionString());
    std::snprintf(outbuf, size_t(maxlen), "\\gamename\\%s\\gamever\\%s", name, version);
}

void InfoCallback(char* outbuf, int maxlen, void*) {
    if (!CheckBuffer("GameSpyQNR::InfoCallback", outbuf, maxlen)) return;
    // Refreshes the player count from the running game; without a system manager or a game, the
    // count already in the record is sent.
    if (NetGame* game = systemManager() ? netgame() : nullptr) gGameSpyServer.SetNumPlayers(game->Count());
    const GameSpyServer& s = gGameSpyServer;
    char host[kValueSize], port[kValueSize], map[kValueSize], type[kValueSize], players[kValueSize],
        maxPlayers[kValueSize], mode[kValueSize], browse[kValueSize], password[kValueSize], version[kValueSize],
        track[kValueSize];
    Value(host, s.GetHostName());
    Value(port, s.GetHostPort());
    Value(map, s.GetMapName());
    Value(type, s.GetGameTypeDescription());
    Value(players, s.GetNumPlayers());
    Value(maxPlayers, s.GetMaxPlayers());
    Value(mode, s.GetGameMode());
    Value(browse, s.GetBrowseMode());
    // Only 0 or 1 goes out, never the password itself.
    Value(password, s.IsPasswordProtected() ? 1 : 0);
    Value(version, GameSpyBrowser::kNetworkVersion);
    Value(track, s.GetCurrentTrackId());
    std::snprintf(outbuf, size_t(maxlen),
                  "\\hostname\\%s\\hostport\\%s\\mapname\\%s\\gametype\\%s\\numplayers\\%s\\maxplayers\\%s"
                  "\\gamemode\\%s\\pbmd\\%s\\password\\%s\\nver\\%s\\ctid\\%s",
                  host, port, map, type, players, maxPlayers, mode, browse, password, version, track);
}

void RulesCallback(char* outbuf, int maxlen, void*) {
    if (!CheckBuffer("GameSpyQNR::RulesCallback", outbuf, maxlen)) return;
    const GameSpyServer& s = gGameSpyServer;
    char restriction[kValueSize], direction[kValueSize], laps[kValueSize], dedicated[kValueSize];
    Value(restriction, s.GetClassRestriction());
    Value(direction, s.GetDirection());
    Value(laps, s.GetLaps());
    Value(dedicated, s.IsDedicated() ? 1 : 0);
    std::snprintf(outbuf, size_t(maxlen), "\\res\\%s\\dir\\%s\\laps\\%s\\ded\\%s", restriction, direction, laps,
                  dedicated);
}

void PlayersCallback(char* outbuf, int maxlen, void*) {
    if (!CheckBuffer("GameSpyQNR::PlayersCallback", outbuf, maxlen)) return;
    // An empty string is the whole reply; CheckBuffer has made sure there is room for this one
    // byte.
    outbuf[0] = 0;
}

// Unlike Close, it neither changes the game mode nor reports an exit to the master.
void ResetForTest() {
    Online::Report_Shutdown();
    m_startResult = -1;
    m_waitingForQuery = false;
    m_countedMs = 0;
    m_timerStarted = false;
    m_lastThink = 0;
}

}  // namespace GameSpyQNR
