// Shows one career event in a dialog and, once it is accepted, turns the event into the setup of
// the next race. Run stores the event, fills the texts and waits. Closing with code 2 goes through
// OnExit, which refuses a locked event, has SetupRace write the event into the rules, the
// tournament, the vehicle table and the opponent list, and then pushes the next screen. A false
// return from OnExit keeps the dialog open, so Run reports true only for an accepted event.
#define GUI_SOURCE "source\\game_objects\\fe\\treeeventdlg"
#include "source/game_objects/fe/treescreen.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/tournament.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kTournament = 2, kTimeTrial = 3, kPointToPoint = 7 };
enum { kBackups = 3, kHelicopters = 7, kRoadblocks = 8 };
enum { kSoundLocked = 66, kRestart = 17 };
enum { kLanguageKorean = 6 };

// Indexed by race type, so the order must not change. Quota stands at both 4 and 10.
const int kRaceTypeNames[] = {kTxtSingleRace,  kTxtLapKnockout,       kTxtTournament,        kTxtTIMETRIAL,
                              kTxtQuota,       kTxtFreeRun,           kTxtCopVSPerp,         kTxtPoint2Point,
                              kTxtEndurance,   kTxtPursuitAndCapture, kTxtQuota,             kTxtAdvancedPursuitandCapture,
                              kTxtFox,         kTxtHound};

int RaceTypeName(int type) {
    // Types outside 0 to 13, such as 14 or -1, read as a single race instead of reaching past the
    // table.
    return type >= 0 && type < int(sizeof(kRaceTypeNames) / sizeof(kRaceTypeNames[0])) ? kRaceTypeNames[type]
                                                                                        : kTxtSingleRace;
}

int StatusText(int state) {
    // States 1 and 2 look the same to the player, and 0 or an unknown value reads as locked.
    switch (state) {
    case 1:
    case 2: return kTxtUnlocked;
    case TreeNodeInfo::kBronze: return kTxtBronze;
    case TreeNodeInfo::kSilver: return kTxtSilver;
    case TreeNodeInfo::kGold: return kTxtGold;
    default: return kTxtLocked;
    }
}

Tournament* EventTournament() {
    GameRules* rules = gameRules();
    return rules ? rules->GetEventTournament() : nullptr;
}

void SetChildText(GUI* dialog, const char* tag, const GUIStr& text) {
    // A layout without the tag is skipped, so a dialog may leave a field out.
    if (GUI* widget = dialog->FindChild(tag)) widget->SetText(text);
}

// The thresholds of one kind as minutes and seconds, bronze to gold, into the objective.
GUIStr FormatObjective(const TreeNodeInfo& event, int (TreeNodeInfo::*threshold)(int) const) {
    int t[TreeNodeInfo::kNumMedals];
    for (int k = 0; k < TreeNodeInfo::kNumMedals; ++k) t[k] = (event.*threshold)(k);
    GUIStr text;
    // The objective text is itself the format and receives six integers in pairs: thresholds of
    // 125, 105 and 85 seconds pass 2, 5, 1, 45, 1, 25. A text used here has to take integers in
    // that order.
    text.Format(GUIStr(event.GetObjective()), t[0] / 60, t[0] % 60, t[1] / 60, t[1] % 60, t[2] / 60, t[2] % 60);
    return text;
}

GUIStr RewardLines(const TreeNodeInfo& event) {
    // The order has to match the medal index that GetReward takes.
    static const int kMedals[TreeNodeInfo::kNumMedals] = {kTxtBronze, kTxtSilver, kTxtGold};
    GUIStr text;
    for (int k = 0; k < TreeNodeInfo::kNumMedals; ++k) {
        // The break goes before every line but the first, so the text does not end in an empty
        // line.
        if (k) text.Append("\n");
        text.Append(kMedals[k]);
        text.Append(kTxtColon);
        text.Append(kTxtSpace);
        text.Append(kTxtSpace);
        // Sixteen bytes hold the longest int, eleven characters with its sign, plus the space and
        // the terminator.
        char points[16];
        std::snprintf(points, sizeof points, "%d ", event.GetReward(k));
        text.Append(points);
        text.Append(kTxtPoints);
    }
    return text;
}

// Korean text needs the body font and room between its lines.
void UseKoreanLayout(GUI* widget) {
    auto* text = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, widget));
    GDC* dc = GUI::GetDC();
    if (!text || !dc) return;
    // If the font is not found the widget keeps its own, and the spacing below is measured from
    // that one.
    if (const uint32_t font = dc->FindFont(GUIStr("Xbodycopy"))) text->SetFont(font);
    text->SetPalette(text->GetPalette());
    // The height comes from the font selected in the device context, so the widget's font is
    // selected just for the measurement and the previous one is put back.
    const uint32_t old = dc->SelectFont(text->GetFont());
    text->SetLineSpacing(dc->GetFontHeight() / 2);
    dc->SelectFont(old);
}

VehicleId* Vehicles() {
    VehicleManager* manager = vehicleManager();
    return manager ? manager->GetVehicleIdTable() : nullptr;
}

// Continue keeps the tournament, Restart starts it anew once confirmed; anything else stays.
bool ConfirmTournament(Tournament* tournament) {
    // Only a tournament under way needs the question; a missing, unstarted or finished one passes
    // at once.
    if (!tournament || !tournament->IsRunning() || tournament->IsComplete()) return true;
    MsgBox question(GUIStr(kTxtTournInProgress), 3);
    question.SetButton(0, GUIStr(kTxtContinue), 2);
    // The buttons close the box with their own codes: 2 continues, kRestart leads to the second
    // question, and 3 or any other result counts as a refusal.
    question.SetButton(1, GUIStr(kTxtRestartTourn), kRestart);
    question.SetButton(2, GUIStr(kTxtCancel), 3);
    const int answer = question.DoModal();
    if (answer == 2) return true;
    if (answer != kRestart) return false;
    MsgBox warning(GUIStr(kTxtCreatTourWarn), GUIStr(kTxtAreYouSur), MSGBOX_YESNO);
    if (warning.DoModal() != 2) return false;
    tournament->Reset();
    return true;
}

}  // namespace

bool TreeEventDlg::Run(TreeNodeInfo* event, int index) {
    SetEvent(event, index);
    FillTexts();
    return RunModal(nullptr) == 2;
}

void TreeEventDlg::FillTexts() {
    if (!m_event) return;
    const int type = m_event->GetRaceType();
    SetChildText(this, "<EVENT_ID>", GUIStr(RaceTypeName(type)));
    Tournament* tournament = EventTournament();
    // Progress outranks the medal: a running tournament in the silver state reads as in progress,
    // while another race type in that state still reads silver.
    const bool inProgress = type == kTournament && tournament && tournament->IsRunning();
    SetChildText(this, "<EVENT_STATUS>", GUIStr(inProgress ? int(kTxtInProgress) : StatusText(m_event->GetState())));
    // Time trials show lap thresholds and point to point events race thresholds. Other objectives
    // skip the formatting, so percent signs in them stay as they are.
    if (type == kTimeTrial)
        SetChildText(this, "<EVENT_OBJECTIVE>", FormatObjective(*m_event, &TreeNodeInfo::GetLapTime));
    else if (type == kPointToPoint)
        SetChildText(this, "<EVENT_OBJECTIVE>", FormatObjective(*m_event, &TreeNodeInfo::GetRaceTime));
    else
        SetChildText(this, "<EVENT_OBJECTIVE>", GUIStr(m_event->GetObjective()));
    GameRules* rules = gameRules();
    if (rules && rules->GetLanguage() == kLanguageKorean) UseKoreanLayout(FindChild("<EVENT_OBJECTIVE>"));
    SetChildText(this, "<REWARD>", RewardLines(*m_event));
}

void TreeEventDlg::SetupRace() {
    GameRules* rules = gameRules();
    if (!m_event || !rules) return;
    const TreeNodeInfo& event = *m_event;
    rules->SetTreeEvent(m_index);
    rules->SetData(kRaceType, event.GetRaceType());
    rules->SetData(kNumOpps, event.GetNumOpps());
    rules->SetData(kOppCarClass, event.GetOppCarClass() + 37);
    rules->SetData(kOppSkill, event.GetOppSkill());
    // The event holds its limit in seconds, the rules in simulation ticks.
    rules->SetData(kRaceTime, Sim_SecondsToTicks(float(event.GetTimeLimit())));
    rules->SetData(kCops, event.GetCops() ? 1 : 0);
    // Race 0 is read whatever the race count, so a single race event also has to keep its laps
    // there.
    rules->SetData(kNumLaps, event.GetRace(0)->mLaps);
    rules->SetData(kTraffic, event.GetTraffic() ? 2 : 0);

    Race::SetPresetEventLimit(kRoadblocks, event.GetNumRoadBlock());
    Race::SetPresetEventLimit(kHelicopters, event.GetNumCopter());
    Race::SetPresetEventLimit(kBackups, event.GetNumBackUp());

    const bool tournamentEvent = event.GetRaceType() == kTournament;
    Tournament* tournament = rules->GetEventTournament();
    // A finished tournament starts over. A running one keeps its progress, which ConfirmTournament
    // asks about afterwards.
    if (tournamentEvent && tournament && tournament->IsComplete()) tournament->Reset();
    for (int r = 0; r < event.GetNumRaces(); ++r) {
        const TourneyRaceInfo& race = *event.GetRace(r);
        // The first race is the next to be driven for any event type, so it goes into the rules.
        // The whole list goes to the tournament only for a tournament event.
        if (r == 0) {
            if (TrackManager* tracks = trackManager()) tracks->SetCurrentTrack(race.mTrack);
            rules->SetData(kTrack, race.mTrack);
            rules->ApplyRaceInfo(race);
        }
        if (tournamentEvent && tournament) {
            tournament->SetRaceInfo(r, race);
            tournament->SetTraffic(event.GetTraffic() ? 2 : 0);
        }
    }
    // The race record carries a cops word of its own; the event decides, so a Championship race
    // runs without cops whatever its races say.
    rules->SetData(kCops, event.GetCops() ? 1 : 0);

    if (event.GetNumAvailableCars() > 0) rules->SetLocalCarChoice(0, event.GetAvailableCar(0), 0, 0);
    if (VehicleId* vehicles = Vehicles()) {
        // The flags are cleared first, or cars allowed by the event set up before would stay
        // allowed.
        for (int i = 0; i < vehicles->GetCount(); ++i) vehicles->SetCareerFlag(i, false);
        for (int k = 0; k < event.GetNumAvailableCars(); ++k) vehicles->SetCareerFlagById(event.GetAvailableCar(k), true);
    }

    gCareerOppCarList.count = event.GetNumOppCarList();
    // Slots past the count become 0, so no opponent of an earlier event is left in the list.
    for (int k = 0; k < TreeNodeInfo::kMaxCars; ++k) gCareerOppCarList.ids[k] = k < gCareerOppCarList.count ? event.GetOppCar(k) : 0;

    rules->SetEventRules(event.GetObjectives(), event.GetRewards());
}

bool TreeEventDlg::OnExit(uint32_t code, GUI* requester) {
    if (code != 2) return GDialog::OnExit(code, requester);
    if (!m_event) return false;
    if (m_event->IsLocked() && !ArgManager::IsSet(ARG_OPENTREE)) {
        AudioClc_PlayFESound(kSoundLocked, 63);
        MsgBox locked(GUIStr(kTxtEventLocked), MSGBOX_OK);
        locked.DoModal();
        // Returning before SetupRace means a locked event changes nothing in the rules.
        return false;
    }
    // The setup runs before the tournament question, so after Cancel the dialog stays open with
    // the rules already holding this event.
    SetupRace();
    FE* fe = frontEnd();
    if (m_event->GetRaceType() != kTournament) {
        if (fe) fe->PushScreen(GUIStr("CarSelect"), GUIStr("CarSelectScreen"));
    } else {
        // Asked before the push, so a refusal leaves no extra screen in the front end's history.
        if (!ConfirmTournament(EventTournament())) return false;
        if (fe) fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
    }
    return GDialog::OnExit(2, requester);
}
