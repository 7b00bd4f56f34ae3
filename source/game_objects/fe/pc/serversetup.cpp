/*
 * Fills the host's set-up dialog, keeps its lists consistent while it is open and writes the
 * choices into the server's settings. OnBegin finds the children by tag, reloads gGameSpyServer
 * from its ini and fills the lists and texts; OnIdle then forces the laps and race type some
 * choices demand. OnNotify turns button presses into Exit, and OnExit calls Accept for the accept
 * code alone. The record's laps are the player's own choice, kept apart from the list, which may
 * show a forced number. A layout may leave children out, so their pointers are tested before use.
 */
#include "source/game_objects/fe/pc/serversetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

// One list entry: a text id and the word stored with it. Choices are read back by this word, so it
// must be the value the server's settings expect.
struct Item {
    int text;
    int32_t data;
};
// The data is the track id, not the position: with the random entry first, track 0 sits at
// position 1.
const Item kTracks[] = {
    {kTxtRandom, kRandomTrack},
    {kTxtCoastalParklandsT11, 0},
    {kTxtNationalForestT12, 1},
    {kTxtScenicDriveT13, 2},
    {kTxtIslandOutskirtsT61, 3},
    {kTxtPalmCityIslandT62, 4},
    {kTxtTropicalSunsetT63, 5},
    {kTxtFallWindsT41, 6},
    {kTxtAlpineTrailT42, 7},
    {kTxtAutumnCrossingT43, 8},
    {kTxtWineCountryT31, 9},
    {kTxtCalypsoCoastT32, 10},
    {kTxtMediterraneanParadiseT33, 11},
};
const Item kClasses[] = {{kTxtNone, GameSpyServer::kNoClassRestriction},
                         {kTxtClass1, kClass1},
                         {kTxtClass2, kClass2},
                         {kTxtClass3, kClass3},
                         {kTxtClass4, kClass4},
                         {kTxtClass5, kClass5}};
// The order matters: FillLists selects by position here, 0 for a single race and 1 for a lap
// knockout.
const Item kRaceTypes[] = {{kTxtSingleRace, kMultiplayGameType_StandardRace},
                           {kTxtLapKnockout, kMultiplayGameType_LapKnockout}};
const Item kDirections[] = {{kTxtForward, kForward},
                            {kTxtBackward, kBackward},
                            {kTxtForwardMir, kForwardMirrored},
                            {kTxtBackwardMir, kBackwardMirrored},
                            {kTxtRandom, kRandomDirection}};
const Item kCollisions[] = {{kTxtOn, ServerSetup::kCollisionsOn}, {kTxtOff, ServerSetup::kCollisionsOff}};

// Upstream kilobits per second below each bound, and the players it carries.
const struct {
    // Bounds must rise from row to row, because MaxPlayersLimit takes the first one above the
    // rate: 59 is not below 38 but is below 60, so it gives 5.
    int32_t below;
    int players;
} kBandwidthPlayers[] = {{38, 4}, {60, 5}, {94, 6}, {175, 7}};

// The class check goes by T::ClassName, so T has to be a GUI class that has one. Callers must
// expect null.
template <class T>
T* Child(GUI* parent, const char* tag) {
    return static_cast<T*>(GUI_DynamicCast(&T::ClassName, parent->FindChild(tag)));
}

template <size_t N>
void AddItems(ToggleButton* list, const Item (&items)[N]) {
    list->ResetContent();
    for (const Item& item : items)
        list->AddItem(GListItem(GUIStr(TextSys_GetNarrowString(item.text).c_str()), uint32_t(item.data)));
}

// Both ends are included and each number is its own data: 2 to 5 makes four entries.
void AddNumbers(ToggleButton* list, int from, int to) {
    list->ResetContent();
    for (int n = from; n <= to; ++n) list->AddItem(GListItem(GUIStr(std::to_string(n).c_str()), uint32_t(n)));
}

// Asks for the server only once there is a system manager; null means there is nothing to host
// with.
Server* HostServer() { return systemManager() ? server() : nullptr; }

bool ServerRunning() {
    Server* host = HostServer();
    return host && host->IsRunning();
}

// At most kTextChars characters into a 24-byte field, always terminated.
void CopyCut(char (&field)[ServerSettings::kTextSize], const std::string& text) {
    // Clearing all 24 bytes first and copying at most 23 leaves the last byte zero as the
    // terminator, and no remains of a longer old text.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), size_t(ServerSetup::kTextChars)));
}

}  // namespace

// These ids close the four groups of three in kTracks.
bool ServerSetup::IsOneLapTrack(int track) { return track == 2 || track == 5 || track == 8 || track == 11; }

int ServerSetup::MaxPlayersLimit() {
    if (!GameSpyBrowser::IsInternetGame()) return kMaxPlayers;
    // An override replaces the measurement even when it is the lower of the two. A rate of zero or
    // less counts as unknown and gets the smallest limit.
    const uint32_t override = NetPrefs::GetBandwidthOverrideUpKbps();
    const int32_t up = override > 0 ? int32_t(override) : BandwidthDetect::GetUsableUpKbps();
    if (up <= 0) return 4;
    for (const auto& step : kBandwidthPlayers)
        if (up < step.below) return step.players;
    return kMaxPlayers;
}

void ServerSetup::OnBegin() {
    GDialog::OnBegin();
    DebugPrintf("ServerSetup::OnBegin\n");
    m_accept = Child<GButton>(this, "<ACCEPT>");
    m_cancel = Child<GButton>(this, "<CANCEL>");
    m_dedicated = Child<GButton>(this, "<DEDICATED>");
    m_track = Child<ToggleButton>(this, "<TRACK>");
    m_direction = Child<ToggleButton>(this, "<DIRECTION>");
    m_raceType = Child<ToggleButton>(this, "<RACETYPE>");
    m_class = Child<ToggleButton>(this, "<CLASS>");
    m_serverName = Child<GEditText>(this, "<SERVERNAME>");
    m_password = Child<GEditText>(this, "<PASSWORD>");
    m_laps = Child<ToggleButton>(this, "<TLAPS>");
    m_maxClients = Child<ToggleButton>(this, "<TMAXCLIENTS>");
    m_collisions = Child<ToggleButton>(this, "<COLLISIONS>");
    // Choices not accepted last time are forgotten: start from what the server saved.
    gGameSpyServer.ImportFromIni();
    // Both fills read the child pointers and the record, so they come after the lookups and the
    // import.
    FillLists();
    FillTexts();
}

void ServerSetup::FillLists() {
    const GameSpyServer& record = gGameSpyServer;
    if (m_track) {
        AddItems(m_track, kTracks);
        m_track->SelectData(record.GetTrackId());
    }
    if (m_class) {
        AddItems(m_class, kClasses);
        m_class->SetSelection(0);
        m_class->SelectData(record.GetClassRestriction());
    }
    if (m_raceType) {
        AddItems(m_raceType, kRaceTypes);
        // A game type other than lap knockout shows as a single race.
        m_raceType->SetSelection(record.GetGameType() == kMultiplayGameType_LapKnockout ? 1 : 0);
    }
    if (m_direction) {
        AddItems(m_direction, kDirections);
        m_direction->SetSelection(0);
        m_direction->SelectData(record.GetDirection());
    }
    if (m_collisions) {
        AddItems(m_collisions, kCollisions);
        Server* host = HostServer();
        // Collisions come from the server's live settings, not from the record; without a server
        // they show as on.
        const bool off = host && host->GetSettings().collisionsOff != 0;
        m_collisions->SelectData(off ? kCollisionsOff : kCollisionsOn);
    }
    if (m_laps) {
        AddNumbers(m_laps, 1, kMaxLaps);
        m_laps->SetSelection(0);
        // Zero means no laps were saved, and the first entry, one lap, stands.
        if (record.GetLaps() != 0) m_laps->SelectData(record.GetLaps());
    }
    if (m_maxClients) {
        const int limit = MaxPlayersLimit();
        AddNumbers(m_maxClients, kMinPlayers, limit);
        // Offers the highest limit allowed now; the record has no say in it.
        m_maxClients->SelectData(limit);
    }
}

void ServerSetup::FillTexts() {
    const GameSpyServer& record = gGameSpyServer;
    if (m_serverName) {
        std::string name = record.GetHostName();
        if (name.empty()) {
            GameRules* rules = systemManager() ? gameRules() : nullptr;
            const PlayerSetup* setup = rules ? rules->GetPlayerSetup(0) : nullptr;
            // The length is bounded by the array, so a name that fills it without a terminator is
            // not read past its end.
            if (setup) name.assign(setup->mDisplayName, strnlen(setup->mDisplayName, sizeof(setup->mDisplayName)));
            name += "'s Game";
        }
        m_serverName->SetText(GUIStr(name.c_str()));
    }
    // Over a stopped server the field starts blank, and Accept takes a blank field as no change.
    if (m_password) m_password->SetText(GUIStr(ServerRunning() ? record.GetPassword() : ""));
    if (m_dedicated) m_dedicated->SetCheck(record.IsDedicated() ? 1 : 0);
    NetGame* net = netgame();
    if (m_accept && ServerRunning() && net && net->GetMode() != NETGAME_STATE_SETUP)
        m_accept->SetText(GUIStr(TextSys_GetNarrowString(kTxtAcceptRestart).c_str()));
}

void ServerSetup::OnIdle(uint32_t ticks) {
    // The rules tie these four lists together, so without one of them none is applied.
    if (m_track && m_laps && m_raceType && m_maxClients) {
        if (IsOneLapTrack(m_track->GetSelectedData())) {
            m_laps->SelectData(1);
            m_laps->Enable(false);
            m_raceType->SelectData(kMultiplayGameType_StandardRace);
            m_raceType->Enable(false);
            // The record takes the single lap too, so a later restore in OnNotify gives 1 until
            // the player picks again.
            gGameSpyServer.SetLaps(1);
        } else {
            m_raceType->Enable(true);
            // A lap knockout runs one lap fewer than the player limit, at least one: 8 players
            // give 7 laps, 2 give 1. That number stays out of the record, so the player's own laps
            // survive.
            if (m_raceType->GetSelectedData() == kMultiplayGameType_StandardRace) {
                m_laps->Enable(true);
            } else {
                // In a lap knockout one player drops out each lap.
                m_laps->SelectData(std::max(1, m_maxClients->GetSelectedData() - 1));
                m_laps->Enable(false);
            }
        }
    }
    GDialog::OnIdle(ticks);
}

void ServerSetup::OnNotify(GUI* child, int id, int p1, int p2) {
    if (child && id == BEVENT_PRESSED) {
        if (child == m_accept) {
            Exit(kExitAccept);
            return;
        }
        if (child == m_cancel) {
            Exit(kExitCancel);
            return;
        }
        // Leaving a lap knockout gives back the laps the player chose.
        if (child == m_raceType && m_laps) m_laps->SelectData(gGameSpyServer.GetLaps());
        if (child == m_laps) gGameSpyServer.SetLaps(m_laps->GetSelectedData());
    }
    GDialog::OnNotify(child, id, p1, p2);
}

bool ServerSetup::OnExit(uint32_t code, GUI* sender) {
    // Runs before the base class handles the exit, while the children still hold the choices.
    if (code == uint32_t(kExitAccept)) Accept();
    return GDialog::OnExit(code, sender);
}

// A missing child leaves its setting as it was. The settings are complete before the server starts
// or moves on to the next race.
void ServerSetup::Accept() {
    Server* host = HostServer();
    if (!host) return;
    ServerSettings& settings = host->GetSettings();
    if (m_raceType) settings.raceType = m_raceType->GetSelectedData();
    if (m_class) settings.classRestriction = m_class->GetSelectedData();
    if (m_direction) settings.direction = m_direction->GetSelectedData();
    if (m_laps) settings.laps = m_laps->GetSelectedData();
    if (m_maxClients) settings.maxPlayers = std::clamp(m_maxClients->GetSelectedData(), int(kMinPlayers), int(kMaxPlayers));
    if (m_collisions) settings.collisionsOff = m_collisions->GetSelectedData();
    if (m_serverName) {
        const std::string name = m_serverName->GetText().ToNarrow();
        CopyCut(settings.hostName, name.empty() ? std::string(Server::DefaultHostName()) : name);
    }
    // Comes after the host name is written, and runs without a name field too, passing on the name
    // already there.
    if (NetGame* net = netgame()) net->SetGameName(settings.hostName);
    if (m_track) {
        gGameSpyServer.SetTrackId(m_track->GetSelectedData());
        settings.track = m_track->GetSelectedData();
    }
    // Wide text and an empty field both leave the old password in place.
    if (m_password && !m_password->GetText().IsWide()) {
        const std::string password = m_password->GetText().ToNarrow();
        if (!password.empty()) CopyCut(settings.password, password);
    }
    // The dedicated choice counts only when the server starts; a running one keeps its mode,
    // announces the change and then moves on.
    if (!host->IsRunning()) {
        host->Start(m_dedicated && m_dedicated->GetCheck() != 0);
    } else {
        host->SendFormatMessage(kTxtServeChangeTrac, Server::kServerSender, nullptr, false, 0, false);
        host->NextRace();
    }
}
