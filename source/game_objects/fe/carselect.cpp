// Runs the car selection screen for one local player, from filling the car list to handing the
// chosen car and paint to the game rules. A move in the list updates the captions, price and
// buttons at once, while the 3D model waits for a countdown that OnIdle runs down and for the list
// to come to rest. The car id, its base car and the paint are the shared state, and a changed id
// or paint restarts the countdown. Outside the careers a locked car can be selected and bought,
// and leaving with Next is refused until it is available.
#define GUI_SOURCE "source\\game_objects\\fe\\carselect"
#include "source/game_objects/fe/carselect.h"

#include <algorithm>

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/carwidget.h"
#include "source/game_objects/fe/colorwheel.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/imgwheel.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

enum { kKeyMinus = 0x0C, kKeyEquals = 0x0D, kKeyPadMinus = 0x4A, kKeyPadPlus = 0x4E };
enum { kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDelete = 0xD3 };
enum { kExitNext = 4 };
enum { kSoundLocked = 66 };
enum { kCrownVictoria = 7 };
// The gearbox toggle's items: 0 automatic, 1 manual; a car slot says 1 for automatic.
enum { kItemAutomatic = 0, kItemManual = 1, kSlotAutomatic = 1, kSlotManual = 0 };
const uint32_t kCaptionAvailable = 0xFFFFFFFFu;
const uint32_t kCaptionLocked = 0xAFFFFFFFu;
const float kZoomStep = 22.0f;

// Shared by all instances of the screen, so unlocking on one makes the key do nothing on the next
// until ResetUnlockAll clears it.
bool gCarsUnlocked = false;

GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }

VehicleId* Vehicles() {
    VehicleManager* manager = systemManager() ? vehicleManager() : nullptr;
    return manager ? manager->GetVehicleIdTable() : nullptr;
}

// Ids are the table's indices.
VehicleIdRecord* Record(int id) {
    VehicleId* vehicles = Vehicles();
    VehicleIdRecord* record = vehicles ? vehicles->GetRecord(id) : nullptr;
    // A record that does not carry its own index as id counts as missing, so callers must be ready
    // for null even when the id is in range.
    return record && record->mId == id ? record : nullptr;
}

GUI* Find(GUI* screen, const char* tag, GUIClassId kind) { return GUI_DynamicCast(kind, screen->FindChild(tag)); }

void ShowIf(GUI* widget, bool on) {
    if (widget) widget->Show(on);
}

void ShowChild(GUI* screen, const char* tag, bool on) { ShowIf(screen->FindChild(tag), on); }

void AppendSpaces(GUIStr* text, int count) {
    for (int i = 0; i < count; ++i) text->Append(int(kTxtSpace));
}

// Four cars have a caption of two lines of their own.
int TwoLineCaption(int id) {
    // A police id shares the caption of its base car and the KRV edition has its own: 78 is 16 +
    // 62, while 54 is 16 + 38.
    switch (id) {
    case 16:
    case 78: return kTxtMurcielago2Line;
    case 54: return kTxtKRVMurcielago2Line;
    case 8:
    case 70: return kTxtDiablo2Line;
    case 46: return kTxtKRVDiablo2Line;
    default: return 0;
    }
}

// The profile keeps the paint last chosen for each base car, and counts the cars and track
// directions bought with the bank as its rewards unlocked.
int RememberedPaint(const PlayerSetup* profile, int baseCar) {
    return profile && baseCar >= 0 && baseCar < kCarCatalogueBaseCars ? profile->mCarValues16[baseCar] : 0;
}

// A base car outside the table is ignored, which keeps the write inside the profile's array. The
// paint is cut to 16 bits.
void RememberPaint(PlayerSetup* profile, int baseCar, int paint) {
    if (profile && baseCar >= 0 && baseCar < kCarCatalogueBaseCars) profile->mCarValues16[baseCar] = uint16_t(paint);
}

bool IsZoomKey(int key) { return key == kKeyMinus || key == kKeyPadMinus || key == kKeyEquals || key == kKeyPadPlus; }

// Race types 4, 9, 10, 11 and 13 are driven in a police car, race type 6 by the first player.
bool IsCopRace(int raceType, int player) {
    switch (raceType) {
    case 4:
    case 9:
    case 10:
    case 11:
    case 13: return true;
    case 6: return player == 0;
    default: return false;
    }
}

}  // namespace

// One step changes the distance by 22 and the result is held between the widget's two limits, so
// further presses at a limit change nothing.
float CarSelect_ZoomDistance(float current, bool away) {
    return std::clamp(current + (away ? kZoomStep : -kZoomStep), CarWidget::kNearestZoom, CarWidget::kFarthestZoom);
}

CarSelectScreen::CarSelectScreen(GUI* parent) : GInterface(parent) {
    // The table is read again: the career events and purchases change what it says.
    if (VehicleId* vehicles = Vehicles()) vehicles->Init();
    GameRules* rules = Rules();
    // Money and car availability come from player 0's profile even on the second player's screen.
    // Remembered paints go through PlayerProfile instead, which follows mPlayerIndex.
    m_profile = rules ? rules->GetPlayerSetup(0) : nullptr;
}

CarSelectScreen::~CarSelectScreen() = default;

void CarSelectScreen::ResetUnlockAll() { gCarsUnlocked = false; }

int CarSelectScreen::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "CarSelectScreen.mPlayerIndex", mPlayerIndex, 0);
    // A layout names one of the two local players.
    if (mPlayerIndex < 0 || mPlayerIndex >= GameRules::kMaxLocalPlayers) {
        DEBUGPRINTF("CarSelectScreen: player %d of the layout taken as player 0\n", int(mPlayerIndex));
        mPlayerIndex = 0;
    }
    return GInterface::LoadMembers(file);
}

int CarSelectScreen::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "CarSelectScreen.mPlayerIndex", mPlayerIndex, 0);
    return GInterface::SaveMembers(file);
}

PlayerSetup* CarSelectScreen::PlayerProfile() const {
    GameRules* rules = Rules();
    return rules ? rules->GetPlayerSetup(mPlayerIndex) : nullptr;
}

bool CarSelectScreen::IsCareer() const {
    GameRules* rules = Rules();
    return rules && rules->IsCareerMode();
}

GUIStr CarSelectScreen::CarName() const {
    // Names are stored by base car, so a KRV or police form shows the name of the car it is built
    // on. An index outside the table gives an empty name, for which DescribeCar looks up no
    // record.
    return m_baseCar >= 0 && m_baseCar < kNumVehicleNames ? m_carNames[m_baseCar] : GUIStr();
}

// ---- beginning ---------------------------------------------------------------------------------

void CarSelectScreen::OnBegin() {
    GInterface::OnBegin();
    m_vehicleManager = systemManager() ? vehicleManager() : nullptr;
    m_ColorWheel = static_cast<ColorWheel*>(Find(this, "<CAR_COLOR>", &ColorWheel::ClassName));
    SSASSERT_EXPR(m_ColorWheel != nullptr, "m_ColorWheel != NULL", "Failed to load required widget <CAR_COLOR>");
    m_Logo = static_cast<GAnimImage*>(Find(this, "<logotype>", &GAnimImage::ClassName));
    SSASSERT_EXPR(m_Logo != nullptr, "m_Logo != NULL", "Failed to load required widget <logotype>");
    m_t1 = FindChild("<t1>");
    m_Lock = FindChild("<lock>");
    SSASSERT_EXPR(m_Lock != nullptr, "m_Lock != NULL", "Failed to load required widget <lock>");
    m_Cost = static_cast<GText*>(Find(this, "<Cost>", &GText::ClassName));
    SSASSERT_EXPR(m_Cost != nullptr, "m_Cost != NULL", "Failed to load required widget <Cost>");
    m_Bank = static_cast<GText*>(Find(this, "<BNK2>", &GText::ClassName));
    SSASSERT_EXPR(m_Bank != nullptr, "m_Bank != NULL", "Failed to load required widget <BNK2>");
    m_basicColor = FindChild("<DEBUG_BASICCOLOR>");
    m_ImageList = static_cast<ZMImgList*>(Find(this, "<CAR_IL>", &ZMImgList::ClassName));
    SSASSERT_EXPR(m_ImageList != nullptr, "m_ImageList != NULL", "Failed to load required widget <CAR_IL>");
    m_Car = static_cast<CarWidget*>(Find(this, "<CAR>", &CarWidget::ClassName));
    SSASSERT_EXPR(m_Car != nullptr, "m_Car != NULL", "Failed to load required widget <CAR>");
    m_Stats = static_cast<MTicker*>(Find(this, "<STATS>", &MTicker::ClassName));
    SSASSERT_EXPR(m_Stats != nullptr, "m_Stats != NULL", "Failed to load required widget <STATS>");
    m_TRot = FindChild("<TRot>");
    m_Showcase = FindChild("<Showcase>");
    m_Trany = static_cast<ToggleButton*>(Find(this, "<TRANY>", &ToggleButton::ClassName));

    ShowIf(m_Showcase, false);
    ShowIf(m_Stats, false);
    ShowIf(m_TRot, false);
    ShowIf(m_basicColor, false);
    if (IsCareer()) {
        // Cars are not bought in the careers.
        ShowIf(m_Lock, false);
        ShowIf(m_Cost, false);
        // With the pointers dropped, later calls to ShowLockAndCost find nothing to show, so the
        // lock and price stay hidden for the rest of a career visit.
        m_Lock = nullptr;
        m_Cost = nullptr;
    }
    if (m_ColorWheel) {
        m_ColorWheel->BringToTop();
        m_ColorWheel->Clear();
    }
    GameRules* rules = Rules();
    if (rules && rules->IsTwoPlayerGame())
        if (GUI* t0 = FindChild("t0")) t0->SetText(GUIStr(int(mPlayerIndex == 1 ? kTxtPlayer2 : kTxtPlayer1)));

    // Vehicle names up to the first traffic vehicle.
    VehicleId* vehicles = Vehicles();
    for (int id = 0; id < kNumVehicleNames; ++id) {
        m_carNames[id] = GUIStr();
        if (!vehicles || vehicles->IsTraffic(id)) break;
        if (const char* name = vehicles->GetName(id)) m_carNames[id] = GUIStr(name);
    }

    // The order matters: SetupCarSlot decides m_copSelection, which BuildCarList needs to choose
    // the cars, and the list in turn sets m_baseCar, by which the remembered paint is looked up.
    SetupCarSlot();
    BuildCarList();

    m_paint = RememberedPaint(PlayerProfile(), m_baseCar);
    if (m_ColorWheel) m_ColorWheel->SetSelected(m_paint);
    OnCarChanged();

    // OnCarChanged has just shown some of these through RefreshPanel, so hiding them has to come
    // after it. They stay hidden until the countdown ends or another refresh of the panel shows
    // them.
    ShowIf(m_Car, false);
    ShowIf(m_t1, false);
    ShowIf(m_Lock, false);
    ShowIf(m_Cost, false);
    ShowChild(this, "<btna>", false);
    StartRefreshDelay();

    if (m_Trany) {
        m_Trany->ResetContent();
        m_Trany->AddItem(GListItem(GUIStr(int(kTxtAutomatic)), uint32_t(kItemAutomatic)));
        m_Trany->AddItem(GListItem(GUIStr(int(kTxtManual)), uint32_t(kItemManual)));
        CarSlot* slot = rules ? rules->GetCarSlot(rules->GetCarSlotValue(mPlayerIndex)) : nullptr;
        // The two scales run opposite ways: a slot value of 0 means manual and selects item 1.
        // Without a slot the toggle starts on automatic.
        m_Trany->SetSelection(slot && slot->mTransmission == kSlotManual ? kItemManual : kItemAutomatic);
    }
}

void CarSelectScreen::SetupCarSlot() {
    GameRules* rules = Rules();
    CarSlot* carData = rules ? rules->GetCarSlot(rules->GetCarSlotValue(mPlayerIndex)) : nullptr;
    SSASSERT_EXPR(carData, "carData", "missing carData pointer");
    // Set before the early return, so the list still offers the right cars when there is no slot
    // to fill.
    m_copSelection = rules && IsCopRace(rules->GetRaceType(), mPlayerIndex);
    if (!carData) return;
    carData->mHuman = 1;
    carData->mCop = m_copSelection;
}

void CarSelectScreen::OnInitialUpdate() {
    GInterface::OnInitialUpdate();
    // OnIdle leaves the countdown alone until this flag is set, so no model is loaded before the
    // first update.
    m_refreshActive = 1;
    StartRefreshDelay();
}

// ---- the list ----------------------------------------------------------------------------------

bool CarSelectScreen::IsOffered(int id) const {
    const int base = GetBaseCar(id);
    const VehicleIdRecord* record = Record(base);
    if (!record) return false;
    // A police race takes just the police forms: id 70 is offered if the record of base car 8 has
    // a cop skin. In other races 70 is refused, while 8 is offered as it stands and its edition 46
    // needs the title skin.
    if (m_copSelection) return id >= kCarCatalogueCopFirst && record->mHasCopSkin;
    if (id < kCarCatalogueBaseCars) return id != kCrownVictoria;
    return IsKrvEdition(id) && base != kCrownVictoria && record->mHasTitleSkin;
}

// The image is picked by the base car's make code, so the forms of one car share a picture. The id
// travels as the item's data, from which the selection is later read back.
void CarSelectScreen::AddEntry(int id, bool enabled) {
    // A car without its image in the art still takes its place in the list.
    if (!m_ImageList->AddImage(MakeCode(GetBaseCar(id)), uint32_t(id), enabled))
        m_ImageList->AddItem(-1, uint32_t(id), enabled);
}

// The remembered id among the candidates (every entry, or the enabled ones only), else the last
// enabled entry; nothing when there is none.
void CarSelectScreen::SelectStart(int remembered, bool anyEntry) {
    // If the remembered car is no candidate, the last enabled entry wins: with entries 0, 1 and 4
    // enabled, the choice falls on 4. When the remembered id occurs twice, its first entry is
    // taken.
    int found = -1, lastEnabled = -1;
    for (int i = 0; i < m_ImageList->GetCount(); ++i) {
        const uint32_t item = m_ImageList->GetItemId(i);
        const bool enabled = m_ImageList->IsItemEnabled(item);
        if (enabled) lastEnabled = i;
        if ((anyEntry || enabled) && int(m_ImageList->GetItemData(item)) == remembered && found < 0) found = i;
    }
    if (found < 0) found = lastEnabled;
    if (found >= 0) m_ImageList->SetCurSel(found, false);
    // Read back from the list instead of from the found index, so that m_baseCar follows the
    // list's own selection even when nothing was found.
    m_baseCar = GetBaseCar(int(m_ImageList->GetItemData(m_ImageList->GetCurSelId())));
    m_ImageList->JumpToSelection();
    m_ImageList->CountItems();
}

void CarSelectScreen::BuildCarList() {
    if (!m_ImageList) return;
    m_ImageList->RemoveAll();
    GameRules* rules = Rules();
    PlayerSetup* profile = Profile();
    VehicleId* vehicles = Vehicles();
    if (!IsCareer()) {
        // Only the selection rule changes: how the layout draws its images stays.
        m_ImageList->mILStyle |= ILS_SELECTDISABLED;
        // Locked cars are listed too, but disabled. The style set above lets the selection rest on
        // them, which a player must be able to do to buy one.
        for (int id : kCarListOrder)
            if (IsOffered(id)) AddEntry(id, profile && profile->IsCarAvailable(id));
        // The profile keeps separate last choices: 1 for ordinary races, 2 for police races, 3 for
        // the championship challenge and 4 for the other career. OnCarChanged writes with the same
        // numbers, so both places must change together.
        SelectStart(profile ? profile->GetLastChoice(m_copSelection ? 2 : 1) : 0, true);
        return;
    }
    m_ImageList->mILStyle &= ~uint32_t(ILS_SELECTDISABLED);
    // The first block of the order holds the base cars, so a career lists a car in one form at
    // most and has no KRV entries.
    for (int i = 0; i < kCarCatalogueBaseCars; ++i) {
        const int base = kCarListOrder[i];
        const VehicleIdRecord* record = Record(base);
        if (!record) continue;
        int id = base;
        if (m_copSelection) {
            if (!record->mHasCopSkin) continue;
            // In a career police race base car 8 becomes id 70, but the Crown Victoria keeps its
            // base id 7.
            if (base != kCrownVictoria) id = base + kCarCatalogueCopFirst;
        } else if (base == kCrownVictoria) {
            continue;
        }
        AddEntry(id, vehicles && vehicles->GetCareerFlagById(base));
    }
    const int entry = rules && rules->GetGameMode() == kChampionshipChallenge ? 3 : 4;
    // Here a remembered car counts only while its entry is enabled, because a career offers no way
    // to buy a locked one.
    SelectStart(profile ? profile->GetLastChoice(entry) : 0, false);
}

bool CarSelectScreen::IsCarAvailable() const {
    // In a career the list itself holds back locked cars by disabling them, so whatever is
    // selected counts as available.
    if (IsCareer()) return true;
    return m_profile && m_profile->IsCarAvailable(m_carId);
}

int CarSelectScreen::GetCarCost() const {
    const VehicleIdRecord* record = Record(m_baseCar);
    // Both prices sit in the base car's record and the full id decides between them. With prices
    // of 1000 and 3000, id 5 costs 1000 and edition 43 costs 3000. Without a record the cost is 0.
    return record ? CarSelect_GetCarCost(m_carId, record->mPrice, record->mKrvPrice) : 0;
}

// Builds the car's name once and uses it in one of two ways: as the still caption, or, with stats,
// as the head of the ticker line. The two widgets share the spot by turns, so showing one hides
// the other.
void CarSelectScreen::DescribeCar(bool stats) {
    if (stats && !m_Car) return;
    GameRules* rules = Rules();
    VehicleId* vehicles = Vehicles();
    GUIStr text;
    if (IsKrvEdition(m_carId)) text.Append("KRV");
    text.Append(int(kTxtSpace));
    const std::string name = CarName().ToNarrow();
    const VehicleIdRecord* record = nullptr;
    if (vehicles && !name.empty()) {
        // The record is found by name here, not by base id. If the name is unknown, the text keeps
        // just its prefix and the figures are left out.
        const int id = vehicles->GetIdByName(name.c_str());
        record = id >= 0 ? Record(id) : nullptr;
    }
    if (record) {
        // Holden's cars go by their model name alone.
        if (record->mMfrName != kTxtHOLDEN) {
            text.Append(int(record->mMfrName));
            text.Append(int(kTxtSpace));
        }
        text.Append(int(record->mDisplayName));
    }
    auto* caption = static_cast<GText*>(Find(this, "<DESCRIBE_CAR>", &GText::ClassName));
    if (!stats) {
        ShowIf(m_Stats, false);
        if (!caption) return;
        // A two-line caption replaces everything built so far, including the KRV prefix, which is
        // why the editions have texts of their own.
        if (const int twoLines = TwoLineCaption(m_carId)) text = GUIStr(twoLines);
        caption->SetColor(GColor(IsCarAvailable() ? kCaptionAvailable : kCaptionLocked));
        caption->SetText(text);
        caption->SetTextStyle(caption->GetTextStyle() | 0x40);
        caption->Show(true);
        return;
    }
    ShowIf(caption, false);
    ShowIf(m_Stats, true);
    text.Append(int(kTxtColon));
    AppendSpaces(&text, 2);
    // A setting of 0 means miles. Without game rules the figures are shown in kilometres.
    const bool miles = rules && rules->GetData(kOptionsHUDSpeedometer) == 0;
    if (record) {
        const int32_t* s = record->mStats;
        // A figure of zero or less is left out together with its spacing, so a record with gaps
        // gives a shorter line, not one with zeros in it.
        if (s[0] > 0) {
            text.Append(FE_FormatText(miles ? kTxt060mphss : kTxt0100kphss, GUIStr(s[0])));
            AppendSpaces(&text, 2);
        }
        const int topSpeed = miles ? s[1] : s[2];
        if (topSpeed > 0) {
            text.Append(FE_FormatText(miles ? kTxtTopSpeedsmph : kTxtTopSpeedskph, GUIStr(topSpeed)));
            AppendSpaces(&text, 2);
        }
        if (s[3] > 0) text.Append(FE_FormatText(kTxtBHPs, GUIStr(s[3])));
    }
    if (!m_Stats) return;
    m_Stats->Clear();
    for (int i = 0; i < 4; ++i) m_Stats->AddMessage(text, 1, GColor(kCaptionAvailable), 0, 100.0f, false);
}

// ---- the selection -----------------------------------------------------------------------------

void CarSelectScreen::OnCarChanged() {
    if (!m_ImageList) return;
    const int previous = m_carId;
    m_carId = int(m_ImageList->GetItemData(m_ImageList->GetCurSelId()));
    GameRules* rules = Rules();
    const int mode = rules ? rules->GetGameMode() : 0;
    if (mode == kChampionshipChallenge || mode == kZelmoraCareer) {
        // Career choices go to player 0's profile, while other modes store the choice with the
        // player this screen belongs to.
        if (m_profile) m_profile->SetLastChoice(mode == kChampionshipChallenge ? 3 : 4, m_carId);
    } else if (PlayerSetup* player = PlayerProfile()) {
        player->SetLastChoice(m_copSelection ? 2 : 1, m_carId);
    }
    m_baseCar = GetBaseCar(m_carId);
    UpdatePaint();
    // The countdown must start before RefreshPanel, which reads m_refreshTime to decide whether
    // the paint wheel stays hidden.
    if (m_carId != previous) StartRefreshDelay();
    RefreshPanel();
}

void CarSelectScreen::UpdatePaint() {
    // Police cars and KRV editions have one fixed paint each, so the wheel is asked only for plain
    // cars. The countdown restarts when the paint really changes, which spares a reload when the
    // same colour is accepted again.
    const int previous = m_paint;
    if (m_copSelection)
        m_paint = kCopPaint;
    else if (IsKrvEdition(m_carId))
        m_paint = kKrvPaint;
    else if (m_ColorWheel)
        m_paint = m_ColorWheel->GetSelected();
    if (m_paint != previous) StartRefreshDelay();
}

void CarSelectScreen::FillPaints() {
    if (!m_ColorWheel) return;
    m_ColorWheel->Clear();
    if (m_copSelection) {
        m_paint = kCopPaint;
        return;
    }
    if (const VehicleIdRecord* record = Record(m_baseCar)) {
        // The count in the record is capped at the size of the skin array, so the loop cannot read
        // past its end.
        const int count = std::min<int>(record->mSkinCount, VehicleIdRecord::kMaxSkins);
        for (int k = 0; k < count; ++k)
            m_ColorWheel->AddColor(record->mSkins[k].mPaintColor, GUIStr(int(record->mSkins[k].mPaintName)));
    }
    int remembered = RememberedPaint(PlayerProfile(), m_baseCar);
    // A profile read from disk may remember a paint the car does not have.
    if (remembered < 0 || remembered >= m_ColorWheel->GetCount()) remembered = 0;
    // The wheel has to hold its colours before one can be selected. With four colours, a
    // remembered paint of 5 has already become 0 here.
    m_ColorWheel->SetSelected(remembered);
    m_ColorWheel->Refresh();
    m_paint = m_ColorWheel->GetSelected();
}

void CarSelectScreen::StartRefreshDelay() {
    // The wait is a tenth of a second longer than the keyboard's repeat delay, so a held arrow key
    // moves on before the first car's model is loaded.
    m_refreshTime = int32_t(GUI_GetKeyRepeatDelay()) + GUI_SecondsToTicks(0.1f);
}

void CarSelectScreen::RestartRefresh() {
    // Zero means that the car is already up to date, so a key press then must not cause another
    // refresh.
    if (m_refreshTime != 0) StartRefreshDelay();
}

void CarSelectScreen::OnIdle(uint32_t elapsed) {
    // When time runs out while the list is still moving, the counter is set back to 1 instead of
    // 0. The refresh thus stays pending and is tried again at the next idle call.
    if (m_refreshActive && m_refreshTime > 0) {
        m_refreshTime -= int32_t(elapsed);
        if (m_refreshTime <= 0) {
            // The model is loaded only once the list has stopped on the car.
            if (m_listCentred)
                RefreshCar();
            else
                m_refreshTime = 1;
        }
    }
    GInterface::OnIdle(elapsed);
}

void CarSelectScreen::ShowLockAndCost(bool available) {
    ShowIf(m_Lock, !available);
    if (!m_Cost) return;
    GUIStr cost;
    cost.Format(GUIStr(int(kTxtCarCost)), GetCarCost());
    m_Cost->SetText(cost);
    m_Cost->Show(!available);
}

void CarSelectScreen::RefreshCar() {
    // Done: a later key restarts nothing until the selection changes again.
    m_refreshTime = 0;
    if (!m_Car) return;
    // The paints belong to the base car, so going from 8 to its edition 46 does not refill the
    // wheel.
    if (m_baseCar != m_shownBase) {
        m_shownBase = m_baseCar;
        FillPaints();
        UpdatePaint();
        // UpdatePaint may have started the countdown again. It is cleared because the load below
        // already uses the new paint, and a pending refresh would keep the wheel hidden.
        m_refreshTime = 0;
    }
    if (m_carId != m_shownCar || m_paint != m_shownPaint) {
        // Until the first load m_shownCar is -1 and there is no model to free. After that the old
        // model is freed before the next is loaded.
        if (m_shownCar != -1) m_Car->FreeCar();
        m_shownCar = m_carId;
        m_shownPaint = m_paint;
        // Editions and police cars are left out, or their fixed paint would overwrite the colour
        // the player chose for the base car.
        if (m_carId < kCarCatalogueBaseCars) RememberPaint(PlayerProfile(), m_baseCar, m_paint);
        // LoadCar is given just the paint, so the widget must know the car's name beforehand.
        m_Car->SetCarName(CarName());
        m_Car->LoadCar(m_paint);
    }
    const bool available = IsCarAvailable();
    ShowLockAndCost(available);
    if (m_t1) {
        m_t1->SetText(GUIStr(int(available ? kTxtAdvance : kTxtUnlock)));
        m_t1->Show(false);
    }
    ShowIf(m_Showcase, available);
    m_Car->Show(true);
    // The enabled state is also what CanZoom tests, so a locked car is shown but cannot be zoomed.
    m_Car->Enable(available);
    RefreshPanel();
}

void CarSelectScreen::SetNextButton(bool available) {
    GUI* next = FindChild("Next");
    if (!next) return;
    next->SetText(GUIStr(int(available ? kTxtRace : kTxtUnlock)));
    next->mToolTip = available ? GUIStr(int(kTxtBeginRace)) : GUIStr();
}

void CarSelectScreen::RefreshPanel() {
    const bool available = IsCarAvailable();
    // While a refresh is pending the wheel still holds the paints of the car shown before, so it
    // is hidden until RefreshCar has filled it anew.
    const bool pending = m_refreshTime >= 1;
    SetNextButton(available);
    ShowLockAndCost(available);
    ShowIf(m_Trany, available);
    ShowIf(m_t1, false);
    ShowChild(this, "<btna>", true);
    if (!pending) {
        ShowChild(this, "<btny>", available);
        ShowChild(this, "<t3>", available);
    }
    ShowIf(m_Showcase, available);
    if (m_Car && m_Car->GetModel()) m_Car->ResetCamera();
    if (m_ColorWheel)
        m_ColorWheel->Show(m_ColorWheel->GetCount() >= 2 && m_carId < kCarCatalogueKrvFirst && !pending);
    StopDescription();
    if (m_Logo) m_Logo->GetAnim().SetFrameByName(ModelCode(m_baseCar));
    if (m_Bank) {
        GUIStr bank{int(kTxtColon)};
        AppendSpaces(&bank, 2);
        GUIStr number;
        number.Format("%d", m_profile ? m_profile->GetMoney() : 0);
        bank.Append(number);
        m_Bank->SetText(bank);
    }
    if (GUI* ft = FindChild("<ft>")) {
        GameRules* rules = Rules();
        int title = kTxtCarSelect;
        if (rules && rules->IsTwoPlayerGame()) title = mPlayerIndex == 0 ? kTxtPlayer1 : kTxtPlayer2;
        ft->SetText(GUIStr(title));
    }
    // StopDescription ends the speech but leaves the ticker up, so this call is what brings the
    // ordinary caption back.
    DescribeCar(false);
}

// The statistics show while the car's spoken description plays.
void CarSelectScreen::StopDescription() {
    m_showingStats = 0;
    Speech* voices = speech();
    if (voices && voices->IsPlaying()) voices->StopSpeech();
}

// ---- notifications and keys --------------------------------------------------------------------

void CarSelectScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    // The test for a null child keeps a notification without a sender from matching a widget that
    // the layout does not have.
    if (child && child == m_Trany && id == LEVENT_SELCHANGED) {
        GameRules* rules = Rules();
        if (CarSlot* slot = rules ? rules->GetCarSlot(rules->GetCarSlotValue(mPlayerIndex)) : nullptr)
            slot->mTransmission = m_Trany->GetSelectedData() == kItemManual ? kSlotManual : kSlotAutomatic;
    } else if (child && child == m_ColorWheel && id == WEVENT_ACCEPT && m_ColorWheel->IsVisible()) {
        UpdatePaint();
    } else if (child && child == m_ImageList) {
        if (id == LEVENT_SELCHANGED) {
            OnCarChanged();
            // From here until the list reports that the selection is centred, OnIdle holds the
            // model back even if the countdown has run out.
            m_listCentred = 0;
        } else if (id == ILEVENT_SELCENTERED) {
            m_listCentred = 1;
        }
    }
    GInterface::OnNotify(child, id, p1, p2);
}

bool CarSelectScreen::CanZoom() const { return m_Car && m_Car->IsEnabled() && m_Car->GetModel(); }

bool CarSelectScreen::OnKeyDown(int key, uint32_t modifiers) {
    if (key == kKeyDelete && !IsCareer()) {
        UnlockAll();
    } else if (IsZoomKey(key)) {
        if (CanZoom()) {
            // Zooming counts as activity: a pending load is put off again, so it does not cut into
            // the movement.
            RestartRefresh();
            const bool away = key == kKeyMinus || key == kKeyPadMinus;
            m_Car->SetZoomed(CarSelect_ZoomDistance(m_Car->GetZoomTarget()[2], away));
        }
    } else if (key == kKeyLeft || key == kKeyRight) {
        RestartRefresh();
        if (m_ImageList) {
            m_ImageList->SendEvent(key == kKeyLeft ? GAMEEVENT_PREV : GAMEEVENT_NEXT, 0, 0);
            // The list has dealt with the arrow, so the key is not passed on to the base class.
            // Zoom keys and Delete do go on to it.
            return true;
        }
    }
    return GInterface::OnKeyDown(key, modifiers);
}

bool CarSelectScreen::OnKeyUp(int key, uint32_t modifiers) {
    // The zoom lasts as long as the key is held. Releasing it sends the camera back to the
    // distance of its home position.
    if (IsZoomKey(key) && CanZoom()) m_Car->SetZoomed(m_Car->GetHomeCameraPosition().z);
    return GInterface::OnKeyUp(key, modifiers);
}

void CarSelectScreen::EnableListEntry(int id) {
    if (!m_ImageList) return;
    for (int i = 0; i < m_ImageList->GetCount(); ++i) {
        const uint32_t item = m_ImageList->GetItemId(i);
        if (int(m_ImageList->GetItemData(item)) == id) m_ImageList->SetItemEnabled(item, true);
    }
    m_ImageList->CountItems();
}

void CarSelectScreen::UnlockAll() {
    if (gCarsUnlocked) return;
    gCarsUnlocked = true;
    // Every catalogue id is marked in the profile, including forms that this race does not list.
    // For those, EnableListEntry simply finds no entry.
    for (int id = 0; id < kCarCatalogueIds; ++id) {
        if (m_profile) m_profile->SetCarAvailable(id, true);
        EnableListEntry(id);
    }
    ShowIf(m_Lock, false);
    ShowIf(m_Cost, false);
    // Dropping the pointers keeps the RefreshPanel call below from touching the lock and price
    // again.
    m_Lock = nullptr;
    m_Cost = nullptr;
    RefreshPanel();
}

// ---- buying and leaving ------------------------------------------------------------------------

bool CarSelectScreen::CanProceed(bool ask) {
    // Answers whether the screen may be left with the selected car. With ask false it has no side
    // effects. With ask true a locked car leads to a message or to the offer to buy it, and the
    // answer is false even after a purchase, so the player has to press Next once more.
    if (IsCareer() || (m_profile && m_profile->IsCarAvailable(m_carId))) return true;
    const int cost = GetCarCost();
    const int bank = m_profile ? m_profile->GetMoney() : 0;
    if (!ask) return false;
    // A bank that exactly matches the price is enough: at a cost of 3000, a bank of 3000 leads to
    // the offer and 2999 to the refusal.
    if (cost > bank) {
        AudioClc_PlayFESound(kSoundLocked, 63);
        Profile_BoxText(kTxtCantUnlokCar, GUIStr(int(kTxtCantUnlokCar)), MSGBOX_OK | MSGBOX_SOUND);
    } else {
        BuyCar();
    }
    return false;
}

void CarSelectScreen::BuyCar() {
    const int cost = GetCarCost();
    const int bank = m_profile ? m_profile->GetMoney() : 0;
    GUIStr text;
    text.Format(GUIStr(int(kTxtUnlockCar)), cost, bank);
    // Nothing is changed before the answer. Any result other than 2 leaves the bank and the car as
    // they were.
    if (Profile_BoxText(kTxtUnlockCar, text, MSGBOX_OKCANCEL) != 2 || !m_profile) return;
    m_profile->mRaceTotals[2] -= cost;
    m_profile->SetCarAvailable(m_carId, true);
    ++m_profile->mValue7328;  // the purchase count
    if (m_Car) m_Car->Enable(true);
    // The panel reads the car's availability, so it must be refreshed after the profile is marked.
    // The list entry was added as disabled and is enabled separately.
    RefreshPanel();
    EnableListEntry(m_carId);
    ShowIf(m_Lock, false);
    ShowIf(m_Cost, false);
    if (m_t1) m_t1->SetText(GUIStr(int(kTxtAdvance)));
}

bool CarSelectScreen::OnExit(uint32_t code, GUI* sender) {
    if (code == kExitNext) {
        // A refusal returns before the base class hears of the exit, so the screen stays open and
        // no car choice is stored.
        if (!CanProceed(true)) return false;
        GameRules* rules = Rules();
        // The rules receive the base car, not the selected id, so the form of the car is carried
        // by its paint: an edition passes kKrvPaint and a police car kCopPaint.
        if (rules) rules->SetLocalCarChoice(mPlayerIndex, m_baseCar, m_paint, 0);
        FE* fe = frontEnd();
        // In a two-player game the first player's Next opens the second player's screen. In the
        // other cases the selection is complete and the screen history is cleared.
        if (rules && rules->IsTwoPlayerGame() && mPlayerIndex == 0) {
            if (fe) fe->PushScreen(GUIStr("CarSelectP2"), GUIStr("CarSelectScreen"));
        } else if (fe) {
            fe->ClearHistory();
        }
    }
    StopDescription();
    return GInterface::OnExit(code, sender);
}

uint32_t CarSelectScreen::OnNextPress(GUI* sender, int, int, int) {
    if (GUI* root = sender ? sender->GetRoot() : nullptr) root->Exit(kExitNext);
    return 0;
}

uint32_t CarSelectScreen::ToggleShowcase(GUI* sender, int, int, int p2) {
    if ((p2 & 0xFF) != 0 || !sender) return 0;
    // The handler is static in style and finds its screen through the sender's root, so it does
    // nothing when the button sits in another kind of screen.
    auto* screen = static_cast<CarSelectScreen*>(GUI_DynamicCast(&CarSelectScreen::ClassName, sender->GetRoot()));
    if (!screen || !screen->IsCarAvailable()) return 0;
    // A pending refresh is carried out now. Left to OnIdle, it would end in RefreshPanel, which
    // stops the speech about to start and takes the statistics down.
    if (screen->m_refreshTime > 0) {
        if (!screen->m_listCentred && screen->m_ImageList) screen->m_ImageList->JumpToSelection();
        screen->RefreshCar();
    }
    // The speech itself says whether the description still plays: one that ended by itself is
    // started again, with the statistics still up.
    Speech* voices = speech();
    if (voices && voices->IsPlaying()) {
        screen->StopDescription();
        screen->DescribeCar(false);
    } else {
        screen->DescribeCar(true);
        screen->m_showingStats = 1;
        if (voices) voices->SayCar(screen->m_carId);
    }
    return 0;
}
