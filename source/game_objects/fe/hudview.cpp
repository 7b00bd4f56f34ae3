/*
 * Keeps the race HUD up to date and decides whether it is on screen. The view's timer broadcasts
 * GEVENT_HUDREFRESH to its subtree; an element that handles it uses HudElement to find its view,
 * and from the view's player number the car and camera. Visibility is decided apart from that, in
 * OnIdle, and OnTimer does not look at it. OnBegin hides the boxes this race does not use, fills
 * the ticker and posts a first refresh. The free functions tell race set-ups apart from the cars
 * on the grid and the rules.
 */
#include "source/game_objects/fe/hudview.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/hudmap.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/game_objects/fe/mticker.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// 1/15 s, as the single-precision value the refresh has always used.
constexpr float kRefreshPeriod = 0.0666666701f;

struct TickerSample {
    const char* text;
    uint32_t style;
    uint32_t colour;
};

// The ticker's styles, one sample each; the last is a timed priority message.
const TickerSample kTickerSamples[] = {
    {"Color cycle", 5, 0xFF00FF7F},       {"(Normal Text)", 1, 0xFF7F7F7F},   {"(Fade out text)", 41, 0xFF3F7FFF},
    {"(Stalling text)", 9, 0xFFFFFF00},   {"(Drop out text)", 25, 0xFFFFFF00}, {"(Flashing text)", 3, 0xFFFF0000},
    {"(Drop in text)", 153, 0xFFFFFF00},  {"(Fade in text)", 73, 0xFFFFFF00}, {"TIMED PRIORITY MESSAGE", 0, 0xFFFF0000},
};


// TZ2_HUD_LOG=1: once a second of the race clock, every view writes the text fields it shows to
// the debug log, for unattended runs that cannot look at the screen.
bool HudLogOn() {
    // Read once, on the first call, so changing the variable later has no effect. Unset, empty and
    // exactly "0" mean off; any other value, even "00", means on.
    static const bool on = [] {
        const char* e = std::getenv("TZ2_HUD_LOG");
        return e && *e && std::strcmp(e, "0") != 0;
    }();
    return on;
}

// A field's text for the log; wide characters outside ASCII become '?'.
std::string LogText(const GUIStr& text) {
    if (const char* ansi = text.GetAnsi()) return ansi;
    std::string out;
    for (const char16_t* c = text.GetWide(); c && *c; ++c) out += *c < 0x80 ? char(*c) : '?';
    return out;
}

void LogShownFields(const GUI* parent, int player, int second) {
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
        const GUI* child = parent->GetChild(int(i), GUI_ORDER_Z);
        // Skips the whole subtree too: the children of a hidden box may still be marked visible
        // themselves, but they are not on screen.
        if (!child || !child->IsVisible()) continue;
        if (const auto* field = static_cast<const HudText*>(GUI_DynamicCast(&HudText::ClassName, const_cast<GUI*>(child)))) {
            const std::string text = LogText(field->GetText());
            if (!text.empty()) {
                // Where the field lies on the layout's screen and its colour, for checks that find
                // the text in dumped frames.
                const GUIStr type = GIO_EnumToText(HudText_TypeTable, field->mDisplayType);
                const GRect at = field->ClientToScreen(field->GetClientRect());
                DEBUGPRINTF("HudView %d second %d: %s \"%s\" at %d %d %d %d colour %08X\n", player, second,
                            type.GetAnsi() ? type.GetAnsi() : "?", text.c_str(), int(at.x), int(at.y), int(at.width),
                            int(at.height), unsigned(field->GetColor().mValue));
            }
        }
        // The signs and messages over the view (the wrong-way sign, the end-of-race messages).
        const bool field = GUI_DynamicCast(&HudText::ClassName, const_cast<GUI*>(child)) != nullptr;
        // HudText derives from FlashText, so this cast would match the text fields as well. They
        // are ruled out first, or they would be logged twice.
        if (const auto* sign = field ? nullptr : static_cast<const FlashText*>(GUI_DynamicCast(&FlashText::ClassName, const_cast<GUI*>(child)))) {
            const std::string text = LogText(sign->GetText());
            const char* name = sign->GetName().GetAnsi();
            if (!text.empty()) DEBUGPRINTF("HudView %d second %d: %s \"%s\"\n", player, second, name ? name : "?", text.c_str());
        }
        // The map: its strip's vertices and the car's place on it (inside -1..1 when the track's
        // box holds the car).
        if (const auto* map = static_cast<const HudMap*>(GUI_DynamicCast(&HudMap::ClassName, const_cast<GUI*>(child))))
            DEBUGPRINTF("HudView %d second %d: HudMap \"%d %.2f %.2f\"\n", player, second, int(map->GetVertexCount()),
                        double(-map->GetPan()[0]), double(-map->GetPan()[1]));
        LogShownFields(child, player, second);
    }
}

bool IsDedicatedServer() {
    Server* host = server();
    return host && host->IsRunning() && host->IsDedicated();
}

}  // namespace

// ---- the element's binding ------------------------------------------------------------------

HudView* HudElement::GetHudView() const {
    if (!mOwner) return nullptr;
    GUI* found = mOwner->FindObject(nullptr, "HudView", 0);
    // The lookup goes by name, so the class is checked as well: an object named "HudView" of
    // another class gives null instead of a bad pointer.
    return static_cast<HudView*>(GUI_DynamicCast(&HudView::ClassName, found));
}

Car_tObj* HudElement::GetCar() const {
    HudView* view = GetHudView();
    if (!view || view->IsDesignMode()) return nullptr;
    return getHumanCarObj(view->GetPlayer());
}

// Returns the address of the slot, not the director in it, so the caller sees a director that is
// set later. The slot itself may hold null.
SSCameraDirector** HudElement::GetPlayerView() const {
    HudView* view = GetHudView();
    return view ? &gCameraDirectors[view->GetPlayer()] : nullptr;
}

// Without rules each field reads as 0, the same as an option that is off. IsHudHidden therefore
// hides the HUD when there are no rules.
int HudElement::GetRule(int field) {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(field) : 0;
}

// ---- the race set-ups the HUD tells apart ---------------------------------------------------

int RivalsOnGrid() {
    CarManager* cars = carManager();
    const int local = getFirstLocalHumanCarIndex();
    int rivals = 0;
    // No car manager gives 0 rivals, because the loop is never entered. Leaving out the local
    // index covers one car only.
    for (int c = 0; cars && c < CarManager::kMaxCarObjs; ++c) {
        const Car_tObj* car = cars->GetCar(c);
        if (car && c != local && car->GetAIVehicle() && !car->IsTraffic() && !car->IsCop()) ++rivals;
    }
    return rivals;
}

bool IsSplitTimesSetup() {
    return HudElement::GetRule(kCheckPointControl) != 0 && RivalsOnGrid() == 0 && AI::countHumanCars() == 1 &&
           !InNetworkGame();
}

// Unlike IsSplitTimesSetup, this asks for neither checkpoint control nor the absence of a network
// game. With one human and one rival, the split set-up is false, while this one is true when the
// global flag is set.
bool IsTimeTrialSetup() {
    return AI::countHumanCars() == 1 && (RivalsOnGrid() == 0 || GameRules_GetGlobalFlag() != 0);
}

// ---- the view -------------------------------------------------------------------------------

HudView::HudView(GUI* parent) : GWidget(parent) {
    ModifyStyle(GS_TAB, GS_DISABLE);
    // The id is kept because OnTimer compares against it to tell the refresh from other timers,
    // and the destructor needs it to stop the timer.
    mRefreshTimer = GUI_SetTimer(GetHandle(), kRefreshPeriod);
}

HudView::~HudView() {
    if (mRefreshTimer) GUI_KillTimer(mRefreshTimer);
}

int HudView::LoadMembers(GResourceFile* file) {
    // An entry that is 0 means player one. LoadMembers and SaveMembers must keep the same key,
    // default and order, with the view's own member ahead of the base's.
    GUI_ReadInt(file, "HudView.mbIsPlayer2", mbIsPlayer2, 0);
    return GWidget::LoadMembers(file);
}

int HudView::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "HudView.mbIsPlayer2", mbIsPlayer2, 0);
    return GWidget::SaveMembers(file);
}

void HudView::OnDraw(GDC* dc) {
    dc->SelectFont(GetFont());
    GWidget::OnDraw(dc);
}

void HudView::OnTimer(uint32_t id) {
    // While the clock is paused no refresh goes out, so the fields keep what they last showed.
    // Other timers skip this block and go on to the base class.
    if (!IsDesignMode() && id == mRefreshTimer && !SimClock::Get().IsPaused()) {
        BroadcastEvent(GEVENT_HUDREFRESH, 0, 0, 0);
        if (HudLogOn()) LogFields();
    }
    GWidget::OnTimer(id);
}

void HudView::OnIdle(uint32_t ticks) {
    GWidget::OnIdle(ticks);
    if (IsDesignMode()) return;
    // Set again on each idle call, so a Show made on the view from elsewhere lasts only until the
    // next one. In edit mode the view is left alone.
    Show(!IsHudHidden());
}

// A missing car hides the HUD, but a missing director or race does not: those two can only add a
// reason to hide. The car is tested before its index is used for the arrest check.
bool HudView::IsHudHidden() const {
    if (HudElement::GetRule(kOptionsHUDVisible) == 0) return true;
    if (IsDedicatedServer()) return true;
    Car_tObj* car = getHumanCarObj(GetPlayer());
    if (!car) return true;
    const SSCameraDirector* director = gCameraDirectors[GetPlayer()];
    if (director && !director->ShowHUD()) return true;
    Race* race = CurrentRace();
    return race && race->IsArrested(car->GetCarIndex());
}

void HudView::LogFields() {
    // Ticks 60 to 119 all give second 1, so of the refreshes in that second only the first writes.
    // The stored value starts at -1 so that second 0 is logged too.
    const int second = SimClock::Get().GetTicks() / 60;
    if (second == mLoggedSecond) return;
    mLoggedSecond = second;
    if (!IsVisible()) {
        DEBUGPRINTF("HudView %d second %d: hidden\n", GetPlayer(), second);
        return;
    }
    LogShownFields(this, GetPlayer(), second);
}

// A child that is not there is reported only when the layout is required to have it; either way
// the call returns without touching it.
void HudView::HideChild(const char* name, bool required) {
    GUI* child = FindChild(name);
    if (!child) {
        if (required) SSASSERT(child, "Not found!");
        return;
    }
    child->Show(false);
}

void HudView::OnBegin() {
    GWidget::OnBegin();
    if (IsDesignMode()) return;
    const bool ticker = ArgManager::IsSet(ARG_TICKER) != 0;
    if (!ticker) {
        HideChild("TickerBackground", true);
        HideChild("<TICKER>", true);
        HideChild("LapsTimeBox", false);
        HideChild("SplitsTimeBox", false);
    }
    // Repeats the hiding for SplitsTimeBox because the block above is skipped when the ticker is
    // on. Here the box is required, so a layout without it is reported when the race has no split
    // times.
    if (!IsSplitTimesSetup()) HideChild("SplitsTimeBox", true);
    // The guard keeps a second Begin from adding the sample messages again. If no ticker was found
    // the first time, the search is repeated.
    if (!m_pTicker) StartTicker();
    // Posted, so that every element fills itself before the first tick.
    BroadcastEvent(GEVENT_HUDREFRESH, 0, 0, 2);
}

void HudView::StartTicker() {
    GUI* child = FindChild("<TICKER>");
    m_pTicker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, child));
    if (!m_pTicker) {
        // A layout without the child passes quietly here; a child of another class is reported. In
        // both cases the view goes on without a ticker.
        if (child) SSASSERT(m_pTicker, "Failed to load required widget <TICKER>");
        return;
    }
    // Without the option the ticker is still set up and filled below, but it stays hidden as
    // OnBegin left it.
    if (ArgManager::IsSet(ARG_TICKER)) m_pTicker->EnableAndShow(true);
    m_pTicker->InitLEDSign();
    const int count = int(sizeof(kTickerSamples) / sizeof(kTickerSamples[0]));
    for (int i = 0; i < count; ++i) {
        // The final table entry is sent differently, with 30 instead of 500 and the last argument
        // true, so a new ordinary sample has to go in before it.
        const bool last = i == count - 1;
        m_pTicker->AddMessage(GUIStr(kTickerSamples[i].text), kTickerSamples[i].style, GColor(kTickerSamples[i].colour),
                              0, last ? 30.0f : 500.0f, last);
    }
}
