/*
 * Runs the network player's car choice as a modal dialog and turns the outcome into a request to
 * the server. Client::RunCarSelect guards the run with two overlay flags, creates the dialog and
 * waits in RunModal. The dialog looks up its children in OnBegin, reacts to them in OnNotify and
 * sends the request from OnExit, so the select button and accepting a list row share one path.
 * List rows carry vehicle ids and m_paints maps wheel positions to skin numbers; BuildRequest
 * reads the choice through both.
 */
#include "source/sim/network/clientcarselect.h"

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/colorwheel.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netdialogs.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

// A permutation of the ids 0 to 23, so the fill loop visits each vehicle once. Id 7 has its place
// here too and is skipped there.
const int32_t ClientCarSelect::kCarOrder[kNumListedVehicles] = {7,  9, 21, 17, 18, 3,  22, 14, 23, 13, 5,  6,
                                                                20, 15, 0, 19, 1,  8, 2,  16, 4,  12, 10, 11};

namespace {

enum : uint32_t { kBroadcastPost = 2 };
// The bound GetVehicleName checks against. A shorter list of initialisers would still compile, but
// leave null pointers inside the accepted range.
enum { kNumVehicleNames = 24 };

// Windows-1252 text: two names carry the letter 0xE9.
const char* const kVehicleNames[kNumVehicleNames] = {
    "Porsche 911 Turbo",     "Ferrari 550 Barchetta",   "Porsche Carrera GT", "Mercedes CL55 AMG",
    "Mercedes CLK GTR",      "SVT Mustang Cobra R",     "Chevrolet Corvette Z06", "Crown Victoria",
    "Lamborghini Diablo",    "Lotus Elise",             "McLaren F1",         "McLaren F1 LM",
    "Ferrari F50",           "HSV Coup\xE9 GTS",        "BMW M5",             "Ferrari 360 Spider",
    "Lamborghini Murci\xE9lago", "Opel Speedster",      "Ford TS50",          "V12 Vanquish",
    "Dodge Viper GTS",       "Vauxhall VX220",          "Jaguar XKR",         "BMW Z8",
};

template <class T>
T* Child(GUI* parent, const char* tag) {
    // A tag without a child leaves the caller's pointer null, which is why the dialog's methods
    // test a child before calling into it.
    return static_cast<T*>(GUI_DynamicCast(&T::ClassName, parent->FindChild(tag)));
}

void PostToRoot(FE* fe, int event) {
    if (GUI* root = fe ? fe->GetRootGUI() : nullptr) root->BroadcastEvent(event, 0, 0, kBroadcastPost);
}

// Stays set for every later run until it is replaced; null means no hook.
void (*gCarSelectStartHook)(GUI*) = nullptr;

}  // namespace

const char* Client::GetVehicleName(int id) {
    return id >= 0 && id < kNumVehicleNames ? kVehicleNames[id] : "Unknown Vehicle";
}

void ClientCarSelect_SetStartHook(void (*start)(GUI* dialog)) { gCarSelectStartHook = start; }

void Client::RunCarSelect() {
    CallTrace_Note("Client::RunCarSelect");
    // With a car on the command line the choice is made: the request goes out at once.
    if (ArgManager::IsSet(ARG_CAR)) {
        SendCarRequest();
        return;
    }
    FE* fe = systemManager() ? frontEnd() : nullptr;
    NetGame* net = netgame();
    // The running flag turns away a second request that arrives while the dialog below is still in
    // its modal run.
    if (!fe || !net || net->GetOverlayFlag(NetGame::kOverlayCarSelectRunning)) return;
    GUI* modal = GUI_GetModal();
    // This case has to come before the test for an open network dialog, which would drop the
    // request instead of repeating it.
    if (modal && modal->IsKindOfClass(&NetOptions::ClassName)) {
        // Ask again once the options have closed.
        modal->Exit(2);
        PostToRoot(fe, kNetEventCarSelect);
        return;
    }
    if (modal && net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen)) return;
    minimc::showMouseCursor(true);
    // Both flags must come down again on every path from here, including a failed creation. A
    // return in between would leave the running flag up and block each later car selection.
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, true);
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, true);
    uint32_t result = 0;
    GUI* dialog = GUI_Create(kFEDialogsFile, "<CARSEL>", "ClientCarSelect", fe->GetRootGUI());
    // Without a usable dialog the result stays 0, which is none of the exit codes, so nothing is
    // posted afterwards.
    if (dialog && dialog->IsKindOfClass(&GDialog::ClassName)) result = dialog->RunModal(gCarSelectStartHook);
    if (dialog) GUI_Destroy(dialog);
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, false);
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
    // Posted after the dialog is destroyed and the flags are down, so that a handler opening the
    // next dialog is not held back by them.
    if (result == uint32_t(ClientCarSelect::kExitCancel)) PostToRoot(fe, kNetEventDialogClosed);
}

// ---- the dialog ---------------------------------------------------------------------------------

void ClientCarSelect::OnBegin() {
    GDialog::OnBegin();
    DebugPrintf("ClientCarSelect::OnBegin\n");
    m_select = Child<GButton>(this, "<SELECT>");
    m_cancel = Child<GButton>(this, "<CANCEL>");
    m_observe = Child<GButton>(this, "<OBSERVE>");
    m_tranny = Child<ToggleButton>(this, "<TRANNY>");
    m_carList = Child<GListBox>(this, "<CARLIST>");
    m_colour = Child<ColorWheel>(this, "<COLOUR>");
    FillCarList();
    if (m_colour) {
        m_colour->BringToTop();
        m_colour->EnableAndShow(true);
        // ShowPaints empties the wheel before filling it, so a run already caused by the list's
        // selection event leaves no duplicates.
        if (m_carList && m_carList->GetCurSel() >= 0) ShowPaints(SelectedVehicle());
    }
    if (m_tranny) {
        m_tranny->ResetContent();
        // The item data, not the row, carries the meaning: row 0 holds 1 for automatic, row 1
        // holds 0 for manual.
        m_tranny->AddItem(GListItem(GUIStr(TextSys_GetNarrowString(kTxtAutomatic).c_str()), kTransmissionAutomatic));
        m_tranny->AddItem(GListItem(GUIStr(TextSys_GetNarrowString(kTxtManual).c_str()), kTransmissionManual));
        m_tranny->SetSelection(0);
    }
}

// The cars of the server's class, in the list's order; the police car never.
void ClientCarSelect::FillCarList() {
    if (!m_carList) return;
    m_carList->ResetContent();
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    const int restriction = rules ? rules->GetData(kOppCarClass) : kNoRestriction;
    VehicleId* vehicles = VehicleIds();
    for (int32_t id : kCarOrder) {
        if (id == kUnlistedVehicle) continue;
        // With a restriction but no vehicle table no class can be compared, and the list stays
        // empty.
        const bool allowed = restriction == kNoRestriction || (vehicles && vehicles->GetClass(id) == restriction);
        // The id travels as item data because rows and ids differ: without a restriction row 0 is
        // vehicle 9, since 7 is skipped.
        if (allowed) m_carList->AddItem(GListItem(GUIStr(Client::GetVehicleName(id)), uint32_t(id)));
    }
    m_carList->SetSel(0, true);
    m_carList->SendEvent(LEVENT_SELCHANGED, 0, 0);
}

// Gives 0 without a list, but -1 for a list with no selected row.
int ClientCarSelect::SelectedVehicle() const {
    if (!m_carList) return 0;
    const int row = m_carList->GetCurSel();
    return row >= 0 ? int(m_carList->GetItemData(row, 0)) : -1;
}

void ClientCarSelect::ShowPaints(int vehicleId) {
    if (!m_colour) return;
    m_colour->Clear();
    m_paints.clear();
    VehicleId* vehicles = VehicleIds();
    const int index = vehicles ? vehicles->GetIndexById(vehicleId) : -1;
    const VehicleIdRecord* record = vehicles ? vehicles->GetRecord(index) : nullptr;
    if (!record || record->mId != vehicleId) return;  // the index look-up falls back to record 0
    for (int skin = 0; skin < record->mSkinCount; ++skin) {
        const VehicleSkin* paint = vehicles->GetPaint(vehicleId, skin);
        if (!paint || paint->mColorId == -1) continue;
        std::string name = TextSys_GetNarrowString(paint->mPaintName);
        if (name.empty()) name = "Not Described";
        // A skin is recorded only if the wheel took its colour, which keeps both in step. Skins 0,
        // 1 and 2 with no id on 1 give m_paints {0, 2}.
        if (m_colour->AddColor(paint->mPaintColor, GUIStr(name.c_str()))) m_paints.push_back(skin);
    }
}

void ClientCarSelect::OnIdle(uint32_t ticks) {
    NetGame* net = netgame();
    // An exit code already set is kept, so a choice just made is not replaced by kExitSetupLeft.
    if ((!net || net->GetMode() != NETGAME_STATE_SETUP) && !GetExitCode()) Exit(kExitSetupLeft);
    GDialog::OnIdle(ticks);
}

void ClientCarSelect::OnNotify(GUI* child, int id, int p1, int p2) {
    if (child && child == m_carList) {
        if (id == WEVENT_ACCEPT && m_carList->GetCurSel() >= 0) {
            Exit(kExitSelect);
        } else if (id == LEVENT_SELCHANGED && m_carList->GetCurSel() >= 0) {
            ShowPaints(SelectedVehicle());
        }
    } else if (child && id == BEVENT_PRESSED) {
        if (child == m_select) {
            Exit(kExitSelect);
            return;
        }
        if (child == m_observe) {
            // Observing is asked for here because OnExit sends something for kExitSelect alone.
            if (Client* own = systemManager() ? client() : nullptr) own->Observe();
            Exit(kExitObserve);
            return;
        }
        if (child == m_cancel) {
            Exit(kExitCancel);
            return;
        }
    }
    GDialog::OnNotify(child, id, p1, p2);
}

int ClientCarSelect::SelectedPaint() const {
    if (!m_colour) return 0;
    const int selected = m_colour->GetSelected();
    // A position outside m_paints, such as a negative one for no selection, is passed on
    // unchanged.
    return selected >= 0 && size_t(selected) < m_paints.size() ? m_paints[size_t(selected)] : selected;
}

CarSlot ClientCarSelect::BuildRequest() const {
    CarSlot request = CarSlot::Zeroed();
    request.mHuman = 1;
    request.mVehicleId = SelectedVehicle();
    request.mSkin = SelectedPaint();
    request.mTransmission = m_tranny ? m_tranny->GetSelectedData() == kTransmissionAutomatic : 1;
    return request;
}

bool ClientCarSelect::OnExit(uint32_t code, GUI* sender) {
    if (code == uint32_t(kExitSelect)) {
        Client* own = systemManager() ? client() : nullptr;
        // A refusal changes only the message: the dialog still closes with kExitSelect.
        const bool accepted = own && own->RequestCar(BuildRequest());
        if (NetGame* net = netgame())
            net->AddMessageText(TextSys_GetNarrowString(accepted ? kTxtReqCarServ : kTxtReqRejected).c_str(), -1, false);
    }
    return GDialog::OnExit(code, sender);
}
