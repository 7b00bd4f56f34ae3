// The chat overlay's slash commands: players rename themselves, ask for cars, vote and whisper;
// the host changes the server's settings and removes players; developers flip the network
// diagnostics. Replies are local system lines.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/comm/connection_tcp.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/network/client.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

// Turns a typed line that begins with a slash into an action. ProcessCommand copies the line into
// a local buffer and cuts off the first word, RunCommand finds that word in kRows and tests the
// row's needs, and the row's handler acts itself or calls a NetgameFE method. The argument points
// into that buffer and is cut up in place, so it must not be kept after the command returns. Host
// commands write into the server's settings or act on its clients, while a client's wishes go out
// as requests and votes. Handlers marked kHost or kClient use server() or client() without a null
// test, so their rows must keep those needs.
enum { kNameChars = 12, kServerNameChars = 23, kPasswordChars = 12, kSettingChars = 5, kSettingKeyChars = 4 };
// The kind of vote given to SendVote. The second argument depends on it: 0 for a restart, the
// player's client id for a boot, the track index for a track.
enum { kVoteRestart = 1, kVoteBoot = 2, kVoteTrack = 3 };
// Real tracks have the indices 0 to 11, and random takes the next one, 12. MatchTrack relies on
// this when it accepts results up to and including kRandomTrackIndex.
enum { kRandomTrackIndex = 12, kTrackCount = 12 };
enum { kBootReason = 14, kBanReason = 6 };
enum { kResultQuit = 6, kResultDisconnect = 19, kResultReconnect = 24 };
enum { kEventOpenCarSelect = 111 };

// Gives the null state when there is no net game, so a caller that has seen the setup or racing
// state may use netgame() without testing it again, as Setup does.
int16_t PendingState() { return netgame() ? netgame()->GetMode() : int16_t(NETGAME_STATE_NULL); }

// The one-lap tracks a lap knockout cannot run.
bool IsOneLapTrack(int track) { return track == 2 || track == 5 || track == 8 || track == 11; }

// A host reads its settings, where /racetype and /track write their changes. Other machines read
// the rules of the game, and without rules the type is 0.
int CurrentRaceType() {
    if (IsHostingServer()) return server()->GetSettings().raceType;
    return gameRules() ? gameRules()->GetRaceType() : 0;
}

// Compares at most n characters without regard to case, the terminator included.
bool SameStart(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n) == 0; }

// Finds a player by exact name or by client id; false when none.
bool FindPlayer(const char* key, bool byId, NetPlayerInfo* out) {
    NetGame* net = netgame();
    if (!net || !key) return false;
    if (byId) {
        // Text that is not a number becomes id 0 here, because atoi reports no error.
        int16_t id = int16_t(std::atoi(key));
        return net->Get(&id, out);
    }
    // Names are compared with case, and the first match wins. The loop uses out as its scratch
    // record, so after a false result it may hold some other player and must not be read.
    const int count = net->Count();
    for (int i = 0; i < count; ++i)
        if (net->GetAt(nullptr, i, 0, out) && std::strcmp(out->name, key) == 0) return true;
    return false;
}

const char* const kClientCommandList[] = {"/request Car",       "/name Playername", "/voteboot Playername",
                                          "/votebootbyid PlayerID", "/votemap TrackName", "/setup"};
const char* const kCommonCommandList[] = {"/send Playername,Message", "/quit",  "/disconnect",
                                          "/challenge",               "/reset", "/idlist"};
const char* const kHostCommandList[] = {
    "/startrace",
    "/server finishtimeout Milliseconds",
    "/server laptimeout Milliseconds",
    "/server maxsetuptime Milliseconds",
    "/server heartbeat Milliseconds",
    "/server resultsdisplaytime Milliseconds",
    "/server countdown Milliseconds",
    "/server docountdown 0|1",
    "/server voting 0|1",
    "/server numraces NumRaces",
    "/server laps NumLaps",
    "/server class 0|1|2|3|4|5",
    "/server direction 0|1|2|3|4",
    "/track TrackName",
    "/racetype ko|sr",
    "/servername NewServerName",
    "/password NewPassword",
    "/ban Playername",
    "/boot Playername",
    "/banbyid PlayerID",
    "/bootbyid PlayerID",
};

// A server setting: its key (the first four characters count) and the rule for its value.
struct ServerSettingRow {
    const char* name;
    // A pointer to member, so that one loop in ApplyServerSetting can write any of these fields. A
    // new setting therefore has to be an int32_t in ServerSettings.
    int32_t ServerSettings::*field;
    int32_t (*rule)(int32_t);
};

int32_t AsGiven(int32_t v) { return v; }
// The four rules of this form raise small positive values to a minimum but let zero and negative
// values through unchanged. Here 5000 becomes 300000, while 0 stays 0 and 400000 stays 400000.
int32_t AtLeast300000(int32_t v) { return v > 0 && v < 300000 ? 300000 : v; }
int32_t AtLeast15000(int32_t v) { return v > 0 && v < 15000 ? 15000 : v; }
int32_t AtLeast10000(int32_t v) { return v > 0 && v < 10000 ? 10000 : v; }
int32_t AtLeast5000(int32_t v) { return v > 0 && v < 5000 ? 5000 : v; }
int32_t AtLeastOne(int32_t v) { return v < 1 ? 1 : v; }
// Every negative count becomes -1 and counts above 9 become 9, so 12 gives 9; 0 is kept.
int32_t LapCount(int32_t v) { return v < 0 ? -1 : std::min(v, 9); }
// Typed classes 1 to 5 map to consecutive values from kClass1, so 3 gives kClass1 + 2. Anything
// else, 0 included, gives 6.
int32_t ClassOf(int32_t v) { return v >= 1 && v <= 5 ? kClass1 + (v - 1) : 6; }
int32_t DirectionOf(int32_t v) { return v >= 1 && v <= 4 ? v : 0; }

// The names must differ within their first four characters, since no more is compared:
// "laptimeout" and "laps" are told apart by "lapt" and "laps". With unique keys the order of the
// rows does not matter.
const ServerSettingRow kServerSettings[] = {
    {"finishtimeout", &ServerSettings::finishTimeout, AsGiven},
    {"laptimeout", &ServerSettings::lapTimeout, AtLeast300000},
    {"maxsetuptime", &ServerSettings::maxSetupTime, AtLeast15000},
    {"heartbeat", &ServerSettings::heartbeatTimeout, AtLeast10000},
    {"resultsdisplaytime", &ServerSettings::resultsTime, AsGiven},
    {"countdown", &ServerSettings::countdown, AtLeast5000},
    {"docountdown", &ServerSettings::doCountdown, AsGiven},
    {"voting", &ServerSettings::voting, AsGiven},
    {"numraces", &ServerSettings::racesPerRotation, AtLeastOne},
    {"laps", &ServerSettings::laps, LapCount},
    {"class", &ServerSettings::classRestriction, ClassOf},
    {"direction", &ServerSettings::direction, DirectionOf},
};

}  // namespace

// ---- parsing ----------------------------------------------------------------------------------

char* NetgameFE::ParseToken(char* text, int* length, const char* delimiters, const char* skip, const char* trim) {
    if (length) *length = 0;
    if (!text) return nullptr;
    // Without delimiters the token runs to the end of the text, inner blanks included. That is how
    // a player name such as "Bob Lee" stays in one piece.
    char* end = delimiters ? text + std::strcspn(text, delimiters) : text + std::strlen(text);
    // Must be read before the terminator is written below, since that write can replace the
    // delimiter and make every token look like the last one.
    const bool atEnd = *end == 0;
    char* start = text;
    if (skip)
        while (start < end && std::strchr(skip, *start)) ++start;
    char* last = end;
    if (trim)
        while (last > start && std::strchr(trim, last[-1])) --last;
    *last = 0;
    // Counts from the start of the text, skipped characters included, and adds one for the
    // delimiter, so text + length is where the next token begins. For "name Bob" cut at the blank
    // it is 5, which points at "Bob"; for "cls" it is 3, which points at the terminator.
    if (length) *length = int(end - text) + (atEnd ? 0 : 1);
    // A token that is empty after skipping and trimming is reported as null, yet length is still
    // set and the terminator still written.
    return start < last ? start : nullptr;
}

// Returns 0 for a line that is not a command and 1 for one that was handled here, even if it was a
// lone slash, an unknown word or a command whose needs were not met. Lines longer than the buffer
// are cut.
int NetgameFE::ProcessCommand(const char* line) {
    if (!line || line[0] != '/') return 0;
    char buffer[kCommandSize];
    std::strncpy(buffer, line, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = 0;
    char* const end = buffer + std::strlen(buffer);
    int length = 0;
    char* word = ParseToken(buffer + 1, &length, " ", nullptr, nullptr);
    if (!word) return 1;
    char* rest = buffer + 1 + length;
    // The rest counts as an argument when a delimiter was found, even if nothing follows it.
    // "/name" passes null, but "/name " passes an empty string, which meets kArgument and is then
    // answered by the handler because Arg() gives null.
    RunCommand(word, rest <= end && rest > word + std::strlen(word) ? rest : nullptr, end);
    return 1;
}

// ---- replies ----------------------------------------------------------------------------------

void NetgameFE::ReplyText(const char* text, bool toChatLines) {
    std::u16string wide;
    // The cast to uint8_t comes first so that a character above 127 is not sign-extended where
    // char is signed: 0xE9 becomes 0x00E9 and not 0xFFE9.
    for (const char* c = text; *c; ++c) wide.push_back(char16_t(uint8_t(*c)));
    AddMessage(wide.c_str(), kLocalSender, false, false, !toChatLines);
}

// A reply's text; a "%s" in it takes the argument.
void NetgameFE::Reply(int textId, const char* argument) {
    std::string text = TextSys_GetNarrowString(textId);
    const size_t at = text.find("%s");
    // Only the first "%s" is replaced, and a null argument simply removes it. A text without one
    // gets the argument appended after a blank. The text is never used as a printf format, so
    // other percent signs in it do no harm.
    if (at != std::string::npos) text.replace(at, 2, argument ? argument : "");
    else if (argument) text += std::string(" ") + argument;
    ReplyText(text.c_str());
}

// ---- the commands -----------------------------------------------------------------------------

// The typed commands as a table of words and handlers. A command whose needs are not met does
// nothing; an unknown word is answered.
struct NetgameCommands {
    // Bits that are combined with "or" in a row; kAnyone is zero and asks for nothing.
    enum : uint8_t { kAnyone = 0, kHost = 1, kClient = 2, kArgument = 4 };

    struct Call {
        NetgameFE& fe;
        // Raw text that may start with blanks. Handlers that split it themselves, Whisper and
        // ServerSetting, take it as it is; the others go through Arg().
        char* argument;   // what follows the word; null when nothing does
        const char* end;  // the line's end
        // The argument with its leading blanks skipped; null when nothing is left.
        char* Arg() const { return argument ? NetgameFE::ParseToken(argument, nullptr, nullptr, " ", nullptr) : nullptr; }
    };

    struct Row {
        const char* word;
        uint8_t needs;
        void (*run)(const Call&);
    };
    static const Row kRows[];

    static const Row* Find(const char* word);

    // All the bits set in needs must hold. The argument test looks at the pointer alone, so blanks
    // pass it and each handler still has to deal with a null from Arg().
    static bool NeedsMet(uint8_t needs, const char* argument) {
        if ((needs & kHost) && !IsHostingServer()) return false;
        if ((needs & kClient) && !IsClientActive()) return false;
        return !(needs & kArgument) || argument;
    }

    static void Request(const Call& c) { c.fe.RequestCar(c.Arg()); }
    static void Name(const Call& c) { c.fe.RenamePlayer(c.Arg()); }
    static void VoteBoot(const Call& c) { c.fe.VoteBoot(c.Arg(), false); }
    static void VoteBootById(const Call& c) { c.fe.VoteBoot(c.Arg(), true); }
    static void VoteMap(const Call& c) { c.fe.VoteMap(c.Arg()); }
    static void ServerSetting(const Call& c) { c.fe.ApplyServerSetting(c.argument, c.end); }
    static void Track(const Call& c) { c.fe.SetTrack(c.Arg()); }
    static void Boot(const Call& c) { c.fe.RemovePlayer(c.Arg(), false, false); }
    static void BootById(const Call& c) { c.fe.RemovePlayer(c.Arg(), true, false); }
    static void Ban(const Call& c) { c.fe.RemovePlayer(c.Arg(), false, true); }
    static void BanById(const Call& c) { c.fe.RemovePlayer(c.Arg(), true, true); }
    static void Whisper(const Call& c) { c.fe.Whisper(c.argument); }
    static void Quit(const Call& c) { c.fe.Quit(kResultQuit); }
    static void Disconnect(const Call& c) { c.fe.Quit(kResultDisconnect); }
    static void ListCommands(const Call& c) { c.fe.ListCommands(); }
    static void ToggleFps(const Call&) { NetPrefs::SetShowFps(!NetPrefs::GetShowFps()); }
    static void ToggleDiagnostics(const Call&) { NetPrefs::SetShowDiagnostics(!NetPrefs::GetShowDiagnostics()); }
    static void ResetDiagnostics(const Call&) { NetDiagnostics::Reset(); }
    static void TogglePlayerData(const Call&) { NetPrefs::SetShowPlayerData(!NetPrefs::GetShowPlayerData()); }
    static void ToggleCarData(const Call&) { NetPrefs::SetShowCarData(!NetPrefs::GetShowCarData()); }

    static void StartRace(const Call&) {
        if (PendingState() != NETGAME_STATE_SETUP) return;
        // Sent before StartGrid, so the announcement goes out ahead of the start.
        server()->SendFormatMessage(kTxtForceStart, 0, nullptr, false, 0, false);
        server()->StartGrid();
    }

    // A host setting's value; null, answered, when none is given.
    static const char* SettingValue(const Call& c) {
        const char* value = c.Arg();
        if (!value) c.fe.Reply(kTxtNoSettingSpec);
        return value;
    }

    static void ServerName(const Call& c) {
        const char* value = SettingValue(c);
        if (!value) return;
        ServerSettings& settings = server()->GetSettings();
        // strncpy writes no terminator when the value has 23 or more characters, so the zeroes
        // written first have to supply it. The array must therefore stay larger than
        // kServerNameChars. They also clear what a longer earlier name left behind.
        std::memset(settings.hostName, 0, sizeof(settings.hostName));
        std::strncpy(settings.hostName, value, kServerNameChars);
        netgame()->SetGameName(settings.hostName);
    }

    static void Password(const Call& c) {
        const char* value = SettingValue(c);
        if (!value) return;
        ServerSettings& settings = server()->GetSettings();
        // Zeroed first for the same reason as the host name: a value of 12 or more characters is
        // copied without a terminator.
        std::memset(settings.password, 0, sizeof(settings.password));
        std::strncpy(settings.password, value, kPasswordChars);
    }

    static void RaceType(const Call& c) {
        const char* value = SettingValue(c);
        if (!value) return;
        // Type 1 is the knockout, the one that IsOneLapTrack restricts. A value other than these
        // two leaves the setting alone.
        if (strcasecmp(value, "ko") == 0) server()->GetSettings().raceType = 1;
        else if (strcasecmp(value, "sr") == 0) server()->GetSettings().raceType = 0;
    }

    // Prints the client ids that /votebootbyid, /bootbyid and /banbyid take, which helps when a
    // name is hard to type.
    static void IdList(const Call& c) {
        const int count = netgame() ? netgame()->Count() : 0;
        for (int i = 0; i < count; ++i) {
            NetPlayerInfo player{};
            if (!netgame()->GetAt(nullptr, i, 0, &player)) continue;
            char line[64];
            std::snprintf(line, sizeof(line), "%s : %d", player.name, player.clientId);
            c.fe.ReplyText(line);
        }
    }

    static void Reconnect(const Call&) {
        // The join rewrites the client's own copy of the address: hand it a copy.
        const std::string address = client()->GetServerAddress();
        client()->Join(address.c_str(), client()->GetServerPort(), nullptr, 1);
        if (FE* front = frontEnd()) front->SetResult(kResultReconnect);
    }

    static void Setup(const Call&) {
        if (PendingState() != NETGAME_STATE_SETUP) return;
        if (FE* front = frontEnd())
            if (GUI* root = front->GetRootGUI()) root->BroadcastEvent(kEventOpenCarSelect, 0, 0, 2 | 4);
        netgame()->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, false);
    }

    // Serves both /challenge and /reset. A host moves on at once, whereas a client can just vote
    // for a restart, and only while racing.
    static void NextRace(const Call&) {
        if (IsHostingServer()) {
            server()->SendFormatMessage(kTxtServeChangeTrac, 0, nullptr, false, 0, false);
            server()->NextRace();
        } else if (IsClientActive() && PendingState() == NETGAME_STATE_RACING) {
            client()->SendVote(kVoteRestart, 0);
        }
    }

    static void ClearScreen(const Call& c) {
        c.fe.m_messages.clear();
        // The stored lines, the position and the visible list are reset together, so that none of
        // them refers to lines the others no longer have.
        c.fe.m_systemLinePosition = 0;
        if (c.fe.m_messageList) c.fe.m_messageList->ResetContent();
    }

    static void ToggleQuantization(const Call& c) {
        const bool lan = GameSpyBrowser::IsLanGame();
        // LAN and Internet games have separate preferences, so the toggle changes the one for the
        // present kind of game and leaves the other as it was.
        const bool on = !(lan ? NetPrefs::GetUseSpamQuantLan() : NetPrefs::GetUseSpamQuantInternet());
        if (lan) NetPrefs::SetUseSpamQuantLan(on);
        else NetPrefs::SetUseSpamQuantInternet(on);
        char line[80];
        std::snprintf(line, sizeof(line), "Outgoing %s SPAM quantization is %s.", lan ? "LAN" : "Internet",
                      on ? "ENABLED" : "DISABLED");
        c.fe.ReplyText(line);
    }

    // Writes to the network log and not to the chat, so the player sees no reply.
    static void Diagnose(const Call&) {
        NetLog_Printf("diagnose command:\n");
        if (!gNet) {
            NetLog_Printf("  gNet == NULL\n");
            return;
        }
        NetLog_Printf("tcp:\n");
        if (TARNCOMM::CONNECTION_TCP* tcp = gNet->GetTCPConnection()) NetLog_Printf("  port = %d\n", tcp->GetLocalPort());
        else NetLog_Printf("  p_tcpconn == NULL\n");
    }

    static void Limiter(const Call& c) {
        // Without a value the command changes nothing and just shows the present limit. Text that
        // is not a number sets it to 0.
        if (const char* value = c.Arg()) NetPrefs::SetUpdateLimiterMs(std::atoi(value));
        char line[64];
        std::snprintf(line, sizeof(line), "NetPrefs::m_netUpdateLimiterMs == %d", NetPrefs::GetUpdateLimiterMs());
        c.fe.ReplyText(line);
    }
};

// Rows without kArgument whose handler takes a name answer a missing one themselves; with
// kArgument, a bare word is dropped in silence. Several words may share a handler, and Find takes
// the first row that matches the whole word in any case.
const NetgameCommands::Row NetgameCommands::kRows[] = {
    {"req", kAnyone, Request},
    {"request", kAnyone, Request},
    {"name", kClient | kArgument, Name},
    {"voteboot", kAnyone, VoteBoot},
    {"votebootbyid", kAnyone, VoteBootById},
    {"votemap", kAnyone, VoteMap},
    {"server", kHost | kArgument, ServerSetting},
    {"startrace", kHost, StartRace},
    {"servername", kHost | kArgument, ServerName},
    {"password", kHost | kArgument, Password},
    {"racetype", kHost | kArgument, RaceType},
    {"track", kHost | kArgument, Track},
    {"idlist", kAnyone, IdList},
    {"boot", kHost, Boot},
    {"bootbyid", kHost, BootById},
    {"ban", kHost, Ban},
    {"banbyid", kHost, BanById},
    {"reconnect", kClient, Reconnect},
    {"setup", kAnyone, Setup},
    {"send", kAnyone, Whisper},
    {"whisper", kAnyone, Whisper},
    {"quit", kAnyone, Quit},
    {"exit", kAnyone, Quit},
    {"disconnect", kAnyone, Disconnect},
    {"challenge", kAnyone, NextRace},
    {"reset", kAnyone, NextRace},
    {"cls", kAnyone, ClearScreen},
    {"quant", kAnyone, ToggleQuantization},
    {"diagnose", kAnyone, Diagnose},
    {"fps", kAnyone, ToggleFps},
    {"stats", kAnyone, ToggleDiagnostics},
    {"packet_data", kAnyone, ToggleDiagnostics},
    {"stats_reset", kAnyone, ResetDiagnostics},
    {"player_data", kAnyone, TogglePlayerData},
    {"pd", kAnyone, TogglePlayerData},
    {"car_data", kAnyone, ToggleCarData},
    {"cd", kAnyone, ToggleCarData},
    {"limiter", kAnyone, Limiter},
    {"?", kAnyone, ListCommands},
    {"commands", kAnyone, ListCommands},
};

const NetgameCommands::Row* NetgameCommands::Find(const char* word) {
    for (const Row& row : kRows)
        if (strcasecmp(word, row.word) == 0) return &row;
    return nullptr;
}

void NetgameFE::RunCommand(const char* word, char* argument, const char* end) {
    const NetgameCommands::Row* row = NetgameCommands::Find(word);
    if (!row) return Reply(kTxtUnknownCom);
    if (NetgameCommands::NeedsMet(row->needs, argument)) row->run({*this, argument, end});
}

void NetgameFE::RequestCar(char* argument) {
    if (!argument) return Reply(kTxtCarNotSpeci);
    VehicleId* ids = VehicleIds();
    const int vehicle = ids ? ids->GetIdByName(argument) : -1;
    if (vehicle < 0) return Reply(kTxtCarNameNotFou);
    // ids cannot be null here, because a missing table gave vehicle -1 and returned above. Without
    // game rules the class is not checked.
    if (gameRules() && !Server::IsClassAllowed(ids->GetClass(vehicle), gameRules()->GetData(kOppCarClass)))
        return Reply(kTxtIncorrectClass);
    CarSlot slot = CarSlot::Zeroed();
    slot.mVehicleId = vehicle;
    slot.mHuman = 1;
    slot.mTransmission = 1;
    // With no client the request counts as refused, so the player gets an answer either way.
    const bool taken = client() && client()->RequestCar(slot);
    Reply(taken ? kTxtReqCarServ2 : kTxtReqRejected, argument);
}

void NetgameFE::RenamePlayer(char* argument) {
    if (!argument) return Reply(kTxtNoNameSpec);
    // Cut before the search, so the name tested for duplicates is the same 12 characters that are
    // then requested.
    if (std::strlen(argument) > kNameChars) argument[kNameChars] = 0;
    NetPlayerInfo player{};
    if (FindPlayer(argument, false, &player)) return Reply(kTxtNameExists);
    client()->RequestName(argument);
}

void NetgameFE::VoteBoot(char* argument, bool byId) {
    if (!argument) return Reply(kTxtNoPlaySpec);
    NetPlayerInfo player{};
    if (!FindPlayer(argument, byId, &player)) return Reply(kTxtPlayNotFound);
    if (client()) client()->SendVote(kVoteBoot, uint32_t(int32_t(player.clientId)));
}

int NetgameFE::MatchTrack(const char* argument) {
    const std::string random = TextSys_GetNarrowString(kTxtEngRandom);
    // Compares up to five characters, and a shorter word must match the whole name because the
    // terminator counts: "abc" does not match "abcdef", but "abcdeX" does.
    if (SameStart(argument, random.c_str(), kSettingChars)) return kRandomTrackIndex;
    // The loop runs on after a match, so if two track names share their first five characters the
    // later track wins.
    int found = -1;
    for (int track = 0; track < kTrackCount; ++track)
        if (SameStart(argument, TextSys_GetNarrowString(NetGame::GetTrackTextId(track)).c_str(), kSettingChars))
            found = track;
    // Numbers are typed from 1 while indices start at 0 and are tried when no name matched: "3"
    // gives 2, "13" gives 12, the random track, and "14" gives 13, which is refused below.
    if (found < 0 && std::atoi(argument) > 0) found = std::atoi(argument) - 1;
    return found >= 0 && found <= kRandomTrackIndex ? found : -1;
}

void NetgameFE::VoteMap(char* argument) {
    if (!argument) return Reply(kTxtNoTrackSpec);
    const int track = MatchTrack(argument);
    if (track < 0) return Reply(kTxtTrackNotFound);
    // The vote is dropped without a reply. Random, index 12, passes, as it is not one of the
    // one-lap tracks.
    if (CurrentRaceType() == 1 && IsOneLapTrack(track)) return;
    if (client()) client()->SendVote(kVoteTrack, uint32_t(track));
}

void NetgameFE::SetTrack(char* argument) {
    if (!argument) return Reply(kTxtNoTrackSpec);
    const int track = MatchTrack(argument);
    if (track < 0) return Reply(kTxtTrackNotFound);
    ServerSettings& settings = server()->GetSettings();
    // Where a vote would be dropped, the host's choice of track takes precedence and the race type
    // falls back to 0, so the two settings still agree.
    if (settings.raceType == 1 && IsOneLapTrack(track)) settings.raceType = 0;
    settings.track = track;
}

// Handles /boot, /ban and their by-id forms. The player must be known to the net game and also
// have a client record on the server, and the host's own record is refused, so hosts cannot remove
// themselves.
void NetgameFE::RemovePlayer(char* argument, bool byId, bool ban) {
    if (!argument) return Reply(ban ? kTxtBanFailNoPlay : kTxtBootFailNoPlay);
    NetPlayerInfo player{};
    if (!FindPlayer(argument, byId, &player)) return Reply(ban ? kTxtBanFailNotFound : kTxtBootFailPlayNot);
    Server* host = server();
    ClientRecord record{};
    if (!host->GetClientOfPlayer(player.clientId, &record)) return Reply(kTxtPlayConNotFound);
    if (record.m_local) return Reply(ban ? kTxtCantBanSelf : kTxtCantBootSelf);
    NetLog_Printf(ban ? "Ban requested for %s (id %d)\n" : "Boot requested for %s (id %d)\n", player.name,
                  player.clientId);
    if (ban) Reply(kTxtPlayBan);
    // The reason is what separates a ban from a boot here; both go through the same call.
    host->DropClientOfPlayer(player.clientId, ban ? kBanReason : kBootReason);
    if (!ban) Reply(kTxtPlayBoot);
}

void NetgameFE::Whisper(char* argument) {
    int length = 0;
    char* target = argument ? ParseToken(argument, &length, ",", " ", nullptr) : nullptr;
    if (!target) return Reply(kTxtSpecifyPlaySend);
    NetPlayerInfo player{};
    if (!FindPlayer(target, false, &player)) return Reply(kTxtSendFailed);
    // Points just past the comma: in "Bob,hello" length is 4, which leaves "hello". Without a
    // comma it lands on the target's own terminator, which the next test catches, and "Bob," is
    // caught as an empty message.
    char* message = argument + length;
    if (message <= target + std::strlen(target) || !*message) return Reply(kTxtSpecifyMessage);
    if (IsHostingServer()) {
        ClientRecord record{};
        // The host needs the receiver's record to send to that one client; a client sends the
        // player's id instead.
        if (!server()->GetClientOfPlayer(player.clientId, &record)) return Reply(kTxtPlayConNotFound);
        server()->SendChat(message, &record);
    } else if (IsClientActive()) {
        client()->SendDirectedMessage(message, uint16_t(player.clientId));
    }
}

void NetgameFE::Quit(int result) {
    // The client is tested first, so a machine that is both client and host takes the disconnect
    // branch and not the shutdown.
    if (IsClientActive()) client()->Disconnect(0);
    else if (IsHostingServer()) server()->Shutdown();
    if (result == kResultQuit) {
        // Quitting ends the root GUI, unless this overlay is the root itself. The other results
        // are left with the front end.
        if (GUI* root = GetRoot(); root && root != this) root->Exit(uint32_t(result));
    } else if (FE* front = frontEnd()) {
        front->SetResult(result);
    }
}

void NetgameFE::ListCommands() {
    // Lines go to the chat lines when there is no net game or its chat window is closed. A machine
    // that is both client and host gets both lists.
    const bool toChat = !netgame() || !netgame()->GetOverlayFlag(NetGame::kOverlayChatWindowOpen);
    if (IsClientActive())
        for (const char* line : kClientCommandList) ReplyText(line, toChat);
    for (const char* line : kCommonCommandList) ReplyText(line, toChat);
    if (IsHostingServer())
        for (const char* line : kHostCommandList) ReplyText(line, toChat);
    ReplyText("/? for command list", toChat);
}

void NetgameFE::ApplyServerSetting(const char* text, const char* end) {
    if (!text || !IsHostingServer()) return;
    std::string rest(text, end && end >= text ? size_t(end - text) : std::strlen(text));
    const size_t nameStart = rest.find_first_not_of(' ');
    if (nameStart == std::string::npos) return Reply(kTxtNoSettingSpec);
    const size_t nameEnd = rest.find(' ', nameStart);
    // When no blank follows the name, nameEnd is npos and the difference is a huge number; min
    // brings it down to five characters, so the substring stays valid until the next test returns.
    const std::string name = rest.substr(nameStart, std::min<size_t>(nameEnd - nameStart, kSettingChars));
    if (nameEnd == std::string::npos || nameEnd + 1 >= rest.size()) return Reply(kTxtNoSettingSpec);
    // Further blanks before the value are skipped. "laps   12" gives name "laps" and value 12,
    // which LapCount then lowers to 9.
    const size_t valueStart = rest.find_first_not_of(' ', nameEnd);
    if (valueStart == std::string::npos) return Reply(kTxtNoValueSpec);
    const int32_t value = std::atoi(rest.c_str() + valueStart);
    for (const ServerSettingRow& row : kServerSettings) {
        // The length test refuses names under four characters. Beyond the fourth character nothing
        // is compared, so "count" is enough for "countdown".
        if (!SameStart(name.c_str(), row.name, kSettingKeyChars) || name.size() < kSettingKeyChars) continue;
        server()->GetSettings().*row.field = row.rule(value);
        return Reply(kTxtServerSettingUpda);
    }
}
