/*
 * Creates and drives two race overlays: a banner with the local player's result and a standings
 * panel with a row for each listed car. NetGame's two show methods create them; from then on their
 * OnIdle methods do the work, waiting until SimClock has a mark before anything is laid out. The
 * banner then registers itself and places its text, while the panel picks its cars, sizes itself
 * and re-ranks at a fixed interval. Two file-level pointers name the overlays now shown, and
 * through them the banner finds the panel and sits just above it. Places and ranking keys come
 * from HudLeaderboard.
 */
#include "source/sim/network/netoverlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/caricon.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/hudview.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

enum { kRecordPatch = 9, kRecordPitch = 127, kRecordVolume = 127, kRecordPan = 64 };
// ShowRow uses kNameChars as the precision of "%.*s", so a longer driver name is cut at 20
// characters and fits its 64-byte buffer.
enum { kNameChars = 20, kRaceTimeFormat = 3 };
constexpr float kRaceTimeLimit = 6000.0f;
// A car without a place stands an hour behind.
constexpr float kNoPlaceGap = 3599.0f;

// Set by the first banner to idle once the clock has a mark, not on creation. It does not own the
// banner; the destructor clears it only when it points to the banner being destroyed, so the end
// of another banner leaves it alone.
Banner* gShownBanner = nullptr;
// Set by NetStats::Layout and cleared by OnEnd or the destructor. It stays null between the
// panel's creation and its layout, so the banner does not align itself to a panel that has no
// final size yet.
NetStats* gShownStats = nullptr;

const char* PlaceSuffix(int place) {
    switch (place) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

// The overlays stand on the chat overlay in a network race, else on the race screen itself.
GUI* OverlayParent(NetgameFE* overlay) {
    // A null result means there is neither a chat overlay nor a race screen; both show methods
    // test for it.
    if (overlay) return overlay;
    FE* fe = frontEnd();
    return fe ? fe->GetRootGUI() : nullptr;
}

// Having no current race counts as not over, so this test alone does not stop an overlay from
// being created.
bool RaceIsOver() {
    Race* race = CurrentRace();
    return race && race->IsRaceOver();
}

// The "recordtime" option names a record in milliseconds; the finish must beat it.
bool BeatsRecordOption(float finishTicks) {
    // An option of 90000 means 90 seconds, so the limit is 90 times kSimTicksPerSecond. A missing
    // value gives a limit of 0, which no finish can beat. A negative finish time is refused, and
    // equalling the record is not enough.
    const char* value = ArgManager::GetValue(ARG_RECORDTIME);
    const float recordTicks = float(value ? std::atof(value) : 0.0) / 1000.0f * float(kSimTicksPerSecond);
    return finishTicks >= 0.0f && finishTicks < recordTicks;
}

// When the option is set it replaces the verdict of CheckPointLogic altogether; the two are not
// combined.
bool IsNewRecord() {
    if (!ArgManager::IsSet(ARG_RECORDTIME)) return CheckPointLogic::IsNewRecord();
    Race* race = CurrentRace();
    return race && BeatsRecordOption(race->GetFinishTime(getFirstLocalHumanCarIndex()));
}

// Zero hits count only while split times are set up and the boost object exists; otherwise the
// drive is not reported as clean.
bool DroveClean() {
    const CleanDrivingBoost* clean = CleanDrivingBoost_Get();
    return IsSplitTimesSetup() && clean && clean->m_hits == 0;
}

void PlayRecordSound() {
    CallTrace_Note("AudioClc_PlayBankPatch", kRecordPatch);
    AudioClc_PlayBankPatch(gAudioBanks[kBankGen].handle, kRecordPatch, kRecordPan, kRecordVolume, kRecordPitch);
}

// Shows an overlay made for this race and keeps it from taking input.
void Present(GUI* overlay) {
    overlay->Show(true);
    overlay->Enable(false);
}

// Ignores a null widget, so callers can pass the result of a child lookup straight in.
void ShowText(GUI* widget, const char* text) {
    if (widget) widget->SetText(GUIStr(text));
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

void NetGame::ShowBanner() {
    // These early returns leave m_bannerShown unset, so a call made before the front end exists
    // can be repeated later with success.
    if (m_bannerShown || RaceIsOver() || !frontEnd()) return;
    GUI* parent = OverlayParent(m_netgameFE);
    if (!parent) {
        // Without the race screen there is nothing to stand on, and an overlay of its own would
        // outlive the race.
        DEBUGPRINTF("NetGame::ShowBanner: no race screen, no banner\n");
        // Setting the flag here, though nothing was created, makes later calls return at the top
        // and keeps the message from repeating.
        m_bannerShown = 1;
        return;
    }
    GUI* banner = GUI_Create(kFEDialogsFile, "<BANNER>", "Banner", parent);
    SSASSERT(banner != nullptr, "Banner GUI Create failed.");
    // Set before the null test, so a failed creation is not tried again.
    m_bannerShown = 1;
    if (!banner) return;
    Present(banner);
    // Reached only once the banner exists and has been presented; a call that creates no banner
    // announces nothing.
    if (Race* race = CurrentRace()) race->AnnounceFinish();
}

void NetGame::ShowNetStats() {
    if (m_netStatsShown || RaceIsOver() || !frontEnd()) return;
    GUI* parent = OverlayParent(m_netgameFE);
    // Asking for the panel brings up the banner too. ShowBanner checks its own flag, so this does
    // nothing when the banner has already been made.
    ShowBanner();
    if (!parent) {
        DEBUGPRINTF("NetGame::ShowNetStats: no race screen, no standings panel\n");
        m_netStatsShown = 1;
        return;
    }
    GUI* panel = GUI_Create(kFEDialogsFile, "<STATS>", "NetStats", parent);
    SSASSERT(panel != nullptr, "NetStats GUI Create failed.");
    m_netStatsShown = 1;
    if (panel) Present(panel);
}

// ---- the banner ---------------------------------------------------------------------------------

Banner::~Banner() {
    if (gShownBanner == this) gShownBanner = nullptr;
}

Banner* Banner::GetShown() { return gShownBanner; }

// Place 2 gives "2nd PLACE". A place outside 1 to 8 gives an empty string, and a zero-sized buffer
// is not written to in that case.
void Banner::FormatPlace(int place, char* out, size_t size) {
    if (place >= 1 && place <= 8)
        std::snprintf(out, size, "%d%s PLACE", place, PlaceSuffix(place));
    else if (size > 0)
        out[0] = '\0';
}

// The indexed keys, such as "Banner.mBitmaps[0]", must match those in SaveMembers, or saved art
// will not be found on loading. The banner's own members are read before the base class's.
int Banner::LoadMembers(GResourceFile* file) {
    char key[40];
    for (int i = 0; i < kBitmaps; ++i) {
        std::snprintf(key, sizeof key, "Banner.mBitmaps[%d]", i);
        GUI_ReadBitmap(file, key, mBitmaps[i]);
        std::snprintf(key, sizeof key, "Banner.mBitmapRects[%d]", i);
        GUI_ReadRect(file, key, mBitmapRects[i], GRect());
    }
    return GWidget::LoadMembers(file);
}

int Banner::SaveMembers(GResourceFile* file) {
    char key[40];
    for (int i = 0; i < kBitmaps; ++i) {
        std::snprintf(key, sizeof key, "Banner.mBitmaps[%d]", i);
        GUI_WriteBitmap(file, key, mBitmaps[i]);
        std::snprintf(key, sizeof key, "Banner.mBitmapRects[%d]", i);
        GUI_WriteRect(file, key, mBitmapRects[i], GRect());
    }
    return GWidget::SaveMembers(file);
}

// The text is looked up by tag on every call, not cached, and callers must allow for null.
GText* Banner::FindPlace() { return static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, FindChild("<PLACE>"))); }

void Banner::OnIdle(uint32_t ticks) {
    GText* place = FindPlace();
    // The home position has to be taken before PlaceText first moves the text, since OnDraw
    // measures the shift of the art from it. It pairs the left edge with the vertical centre, so a
    // change in the text's height alone does not count as a move.
    if (place && !mHomeKnown) {
        const GRect home = place->GetBounds();
        mPlaceHome = GPoint(home.x, home.Center().y);
        mHomeKnown = true;
    }
    // One banner at a time may claim the pointer; a second one waits until it is cleared.
    if (!gShownBanner && SimClock::Get().HasMark()) {
        gShownBanner = this;
        if (place) PlaceText(place);
    } else if (gShownBanner == this && place && mShownPlace != 0 && HudLeaderboard::GetLocalPlace() != mShownPlace) {
        // The standing can still change after the text is up. If 3 was printed and the HUD now
        // gives 2, the text is chosen and placed afresh.
        PlaceText(place);
    }
    // The panel stands in the middle of the screen; the text stays just above it.
    NetStats* panel = NetStats::GetShown();
    // Repeated on each idle because the panel may be laid out after the banner, and PlaceText
    // centres the text on the screen again. A panel top of 120 and a text height of 20 put the
    // text at y 100, its lower edge touching the panel.
    if (gShownBanner == this && place && panel && panel->IsVisible()) {
        GRect bounds = place->GetBounds();
        place->SetPosition(GPoint(bounds.x, panel->GetTop() - bounds.height));
    }
    GWidget::OnIdle(ticks);
}

void Banner::OnDraw(GDC* dc) {
    GWidget::OnDraw(dc);
    // The art frames this race's text: a banner that placed none draws none.
    if (gShownBanner != this) return;
    const GRect& view = dc->GetViewRect();
    GPoint origin(view.x, view.y);
    if (GText* place = FindPlace(); place && mHomeKnown) {
        // The art follows the text. If the text's centre was at y 100 at home and is now at 180,
        // the bitmaps are drawn 80 lower.
        const GRect now = place->GetBounds();
        origin = origin + GPoint(now.x - mPlaceHome.x, now.Center().y - mPlaceHome.y);
    }
    for (int i = 0; i < kBitmaps; ++i) {
        const GBitmap& shape = mBitmaps[i];
        if (!shape.GetHandle()) continue;
        GRect dest = mBitmapRects[i];
        // A rectangle without a usable size keeps its position and takes the bitmap's own width
        // and height.
        if (dest.width <= 0 || dest.height <= 0) {
            dest.width = shape.GetRect().width;
            dest.height = shape.GetRect().height;
        }
        dc->DrawShape(shape.GetHandle(), dest + origin, GetColor(), 0);
    }
}

// Chooses the message by priority: a new record first, then a clean drive, then the finishing
// place. A clean record has its own wording, so neither fact hides the other.
void Banner::PlaceText(GText* place) {
    char text[32] = {};
    if (IsNewRecord()) {
        std::snprintf(text, sizeof text, "%s", DroveClean() ? "New Clean Record !" : "New Record !!!");
        PlayRecordSound();
    } else if (DroveClean()) {
        std::snprintf(text, sizeof text, "Clean Driving !!!");
    } else {
        const int won = HudLeaderboard::GetLocalPlace();
        FormatPlace(won, text, sizeof text);
        if (won == 1) HudLeaderboard::MarkWinner();
        // OnIdle compares this with the HUD's place to decide whether the text is out of date.
        mShownPlace = won;
    }
    place->SetText(GUIStr(text));
    place->Show(true);
    DEBUGPRINTF("Banner: \"%s\"\n", text);
    GRect extent;
    GRect bounds = place->GetBounds();
    // The box is fitted to the text before centring, so the centre is that of the words. If the
    // text cannot be measured, the old size stays. For example, a height of 20 on a screen 480
    // high gives y 230.
    if (place->GetTextExtent(GUIStr(text), extent)) {
        bounds.width = extent.width;
        bounds.height = extent.height;
    }
    bounds.y = (NetStats::kScreenHeight - bounds.height) / 2;
    place->SetBounds(bounds);
}

// ---- the standings panel ------------------------------------------------------------------------

namespace {

// Layout checks each listed row for these parts. ShowRow and Layout's icon lookup repeat the tags
// as literals, so a renamed tag must be changed there as well.
const char* const kRowParts[] = {"<BACKBAR>", "<NUMBOXBCK>", "<NUMBOXTXT>", "<SKILL>",
                                 "<NAMETXT>", "<CARICON>",   "<RACETIME>", "<DELTATIME>"};

AI::RacerBase* RacerOf(int car) { return AI::System::findCarBase(aiSystem(), car); }

// The racers the HUD ranks: no traffic and no police; in a network game only the cars of players
// with a difficulty and the host's computer racers take part, and a player who left the race is
// no longer in it.
bool IsListed(Car_tObj* car) {
    if (!car || car->IsTraffic() || car->IsCop()) return false;
    if (!InNetworkGame()) return true;
    Race* race = CurrentRace();
    const int index = car->GetCarIndex();
    return IsNetRaceEntrant(index) && !(race && race->IsDisconnected(index));
}

// A car without an AI racer record counts as not finished.
bool HasFinished(int car) {
    const AI::RacerBase* racer = RacerOf(car);
    return racer && racer->hasFinished();
}

// The time a finished car shows: the record run's for its car, else the race's.
float FinishTicks(Race* race, int car) {
    enum { kRecordRunCar = 1 };
    if (car == kRecordRunCar && GameRules_GetGlobalFlag()) return CarRecordTracking_Record()->GetRunTime();
    const RaceResults* results = race->GetRaceResults(car);
    // Zero stands for no result; ShowRow shows a time only when it is above zero.
    return results ? results->GetFinishTime() : 0.0f;
}

std::string RaceTime(float ticks) {
    GUIStr text;
    FE_FormatRaceTime(&text, ticks, kRaceTimeLimit, kRaceTimeFormat);
    // GetAnsi may return null, from which a std::string must not be built. The returned string is
    // a copy, so it outlives the local GUIStr.
    return text.GetAnsi() ? text.GetAnsi() : "";
}

}  // namespace

NetStats::~NetStats() {
    if (gShownStats == this) gShownStats = nullptr;
}

NetStats* NetStats::GetShown() { return gShownStats; }

void NetStats::OnEnd() {
    if (NetGame* net = netgame()) net->SetOverlayFlag(NetGame::kOverlayDedicatedResults, false);
    // Cleared here as well as in the destructor, so an ended panel no longer guides the banner
    // even while the object still exists.
    if (gShownStats == this) gShownStats = nullptr;
    GWidget::OnEnd();
}

void NetStats::OnIdle(uint32_t ticks) {
    // Layout sets m_nextUpdate to the present tick, so the first Update follows within this same
    // call and the rows are not left unfilled.
    if (!m_laidOut && SimClock::Get().HasMark()) Layout();
    if (m_laidOut && SimClock::Get().GetTicks() >= m_nextUpdate) {
        Update();
        // Counted from the present tick, not from the missed deadline, so a long pause leads to
        // one update and not a burst of them.
        m_nextUpdate = SimClock::Get().GetTicks() + kUpdateTicks;
    }
    GWidget::OnIdle(ticks);
}

// Fixes which cars the panel lists. Update reorders these cars but does not choose them again, so
// a player who leaves afterwards keeps a row.
void NetStats::Layout() {
    m_laidOut = true;
    gShownStats = this;
    for (int i = 0; i < kMaxRows; ++i) {
        char tag[24];
        std::snprintf(tag, sizeof tag, "<ROW%d>", i);
        m_rows[i] = FindChild(tag);
        SSASSERT_EXPR(m_rows[i] != nullptr, "((m_apRow[i]) != NULL)", "Not found!");
    }
    m_listed = 0;
    m_nonTraffic = 0;
    CarManager* cars = carManager();
    for (int c = 0; cars && c < cars->GetNumCars(); ++c) {
        Car_tObj* car = cars->GetCar(c);
        // Counted before the listing test, so a car that gets no row can still be included here.
        if (car && !car->IsTraffic()) ++m_nonTraffic;
        // The row limit also protects m_cars and the other arrays indexed by list position; cars
        // beyond it are left out.
        if (!IsListed(car) || m_listed >= kMaxRows) continue;
        m_cars[m_listed++] = c;
    }
    for (int i = m_listed; i < kMaxRows; ++i)
        if (m_rows[i]) m_rows[i]->Show(false);
    // A listed row without one of its parts is reported once; the rest of it still shows.
    for (int i = 0; i < m_listed; ++i)
        for (const char* tag : kRowParts)
            if (m_rows[i]) SSASSERT_EXPR(RowChild(i, tag) != nullptr, "((pChild) != NULL)", "Not found!");
    // Icons are stored by list position, not by row: m_icons[i] belongs to m_cars[i]. They must be
    // fetched now, while each still sits in its first row, because ShowIcon later moves them
    // about.
    for (int i = 0; i < m_listed; ++i)
        m_icons[i] = static_cast<CarIcon*>(GUI_DynamicCast(&CarIcon::ClassName, RowChild(i, "<CARICON>")));
    const AI::RacerBase* me = RacerOf(getFirstLocalHumanCarIndex());
    // Without a racer the length is -1, which makes SetGaps skip its lap test and measure in time.
    m_routeLength = me ? me->getRouteLength() : -1.0f;
    m_nextUpdate = SimClock::Get().GetTicks();

    GUI* bottom = FindChild("<TITLEBOTTOM>");
    const int32_t rowTop = m_rows[0] ? m_rows[0]->GetBounds().y : 0;
    const int32_t bottomHeight = bottom ? bottom->GetBounds().height : 0;
    GRect bounds = GetBounds();
    // The panel shrinks to its listed rows. With the first row at 40, six rows of 20 and a bottom
    // strip of 30, the height is 190, and on a screen 480 high the top is at 145.
    bounds.height = rowTop + kRowHeight * m_listed + bottomHeight;
    bounds.y = (kScreenHeight - bounds.height) / 2;
    bounds.width = kWidth;
    SetBounds(bounds);
    if (bottom) {
        // The strip is placed within the panel, directly below the last listed row: at 160 in a
        // panel 190 high with a strip of 30.
        bottom->SetPosition(GPoint(bottom->GetBounds().x, bounds.height - bottomHeight));
        if (GUI* overall = FindChild("<POVERALL>")) {
            // Reads the strip's position after its move, so this must come second. The text stays
            // blank until ShowOverallPlace fills it, which happens only in a network game.
            overall->SetPosition(GPoint(overall->GetBounds().x, bottom->GetBounds().y));
            overall->SetText(GUIStr(""));
        }
    }
    if (GameRules* rules = gameRules())
        ShowText(FindChild("<RTRACK>"), TextSys_GetNarrowString(NetGame::GetTrackTextId(rules->GetData(kTrack))).c_str());
    SSCameraDirector_SetFinalResultsCameraAll(true);
}

// The standing records ranked as the HUD ranks them; false without the local car.
bool NetStats::Rank() {
    Race* race = CurrentRace();
    CarManager* cars = carManager();
    if (!race || !cars) return false;
    const int laps = gameRules() ? gameRules()->GetNumLaps() : 0;
    const int own = getFirstLocalHumanCarIndex();
    bool found = false;
    for (int i = 0; i < m_listed; ++i) {
        RacerPosInfo& s = m_standings[i];
        // Starts from a fresh record, because a lap flag or gap left from the previous update
        // would otherwise carry over into this one.
        s = RacerPosInfo();
        s.car = cars->GetCar(m_cars[i]);
        if (!s.car) continue;
        if (m_cars[i] == own) {
            s.flags |= RacerPosInfo::kLocal;
            found = true;
        }
        // The sort below compares iPosition, so the keys must be set before it runs.
        HudLeaderboard::SetKey(s, race, laps, kNoPlaceGap);
        m_sorted[i] = &s;
    }
    SSASSERT(found, "Didn't find my car in the array!");
    // Sorts pointers only, so m_standings keeps the order of m_cars. The sort is not stable:
    // records with equal positions may come out in either order.
    std::sort(m_sorted, m_sorted + m_listed,
              [](const RacerPosInfo* a, const RacerPosInfo* b) { return a->iPosition < b->iPosition; });
    return found;
}

// Every car still racing with a place gets its own distance to the local car: in whole laps
// once it is a lap or more away, else in seconds at the trailing car's speed. Cars behind
// the local car get it negative.
void NetStats::SetGaps(int local) {
    const Car_tObj* me = m_sorted[local]->car;
    const float mine = HudLeaderboard::RaceDistance(me);
    for (int i = 0; i < m_listed; ++i) {
        RacerPosInfo& s = *m_sorted[i];
        // Skipped records keep the gap they had after Rank.
        if (i == local || (s.flags & (RacerPosInfo::kFinished | RacerPosInfo::kNoPlace))) continue;
        const float d = HudLeaderboard::RaceDistance(s.car) - mine;
        // On a route of 2000, a distance of -4500 is 2.25 laps and is floored to 2. Testing for a
        // positive length first keeps the division away from zero and from the -1 set by Layout.
        if (m_routeLength > 0.0f && std::fabs(d) / m_routeLength >= 1.0f) {
            s.gap = std::floor(std::fabs(d) / m_routeLength);
            s.flags |= RacerPosInfo::kLaps;
        } else {
            // A negative distance means the other car trails, so its speed is used; otherwise the
            // local car trails. If GapSpeed returns 30, a distance of 60 gives 2 seconds.
            const float v = HudLeaderboard::GapSpeed(d < 0.0f ? s.car->m_signedSpeed : me->m_signedSpeed);
            s.gap = std::fabs(d / v);
        }
        // The sign follows the rank order, not the measured distance, so it agrees with the rows
        // as shown.
        if (i > local) s.gap = -s.gap;
    }
}

void NetStats::Update() {
    // When ranking fails, the rows keep their previous contents.
    if (m_listed == 0 || !Rank()) return;
    int local = 0;
    while (local < m_listed && !(m_sorted[local]->flags & RacerPosInfo::kLocal)) ++local;
    SSASSERT_EXPR(local < m_listed, "(uMyCarIndex < m_uRacerCount)", "Dude! where's my car?");
    // Keeps SetGaps from reading past the sorted entries if execution goes on after the assertion.
    if (local >= m_listed) return;
    SetGaps(local);
    for (int row = 0; row < m_listed; ++row) ShowRow(row, *m_sorted[row]);
    // The log keeps each new order of the rows (number, name, time) for those who read it later.
    std::string rows;
    for (int row = 0; row < m_listed; ++row)
        for (const char* tag : {"<NUMBOXTXT>", "<NAMETXT>", "<RACETIME>"}) {
            const GUI* part = RowChild(row, tag);
            const char* text = part ? part->GetText().GetAnsi() : nullptr;
            // The second letter after the bracket tells the number tag from the name tag. A number
            // starts a new row with " | ", other parts follow a space, and the first part has no
            // separator, giving "1 name time | 2 name time".
            rows += (rows.empty() ? "" : tag[1] == 'N' && tag[2] == 'U' ? " | " : " ") + std::string(text ? text : "");
        }
    if (rows != m_loggedRows) {
        m_loggedRows = rows;
        DEBUGPRINTF("NetStats: %s\n", rows.c_str());
    }
}

// Null when either the row or the part is absent, so one test by the caller covers both.
GUI* NetStats::RowChild(int row, const char* tag) { return m_rows[row] ? m_rows[row]->FindChild(tag) : nullptr; }

void NetStats::ShowRow(int row, const RacerPosInfo& standing) {
    Race* race = CurrentRace();
    if (!m_rows[row]) return;  // reported when the panel was laid out
    const int car = standing.car->GetCarIndex();
    const bool own = (standing.flags & RacerPosInfo::kLocal) != 0;
    const bool finished = HasFinished(car);
    const GColor colour(own ? kOwnRowColour : kRowColour);
    for (const char* tag : {"<BACKBAR>", "<NUMBOXBCK>"})
        if (GUI* box = RowChild(row, tag)) box->SetColor(colour);

    char text[64];
    std::snprintf(text, sizeof text, "%d", row + 1);
    ShowText(RowChild(row, "<NUMBOXTXT>"), text);
    const int skill = GetPlayerDifficulty(car);
    ShowText(RowChild(row, "<SKILL>"), skill == 1 ? "+" : skill == 2 ? "!" : " ");
    // The race's name of the driver: a local player's is the profile's.
    const AI::RacerBase* racer = RacerOf(car);
    const char* name = race ? race->GetDriverName(car) : "";
    // An empty name from the race falls back to the racer's own, when there is one.
    if (!name[0] && racer && racer->getName()) name = racer->getName();
    std::snprintf(text, sizeof text, "%.*s", int(kNameChars), name);
    ShowText(RowChild(row, "<NAMETXT>"), text);
    ShowIcon(row, car);

    // The race's end finishes every car; one that never crossed the line has no time to show.
    const float time = FinishTicks(race, car);
    const bool timed = finished && time > 0.0f;
    // The temporary string lives until ShowText returns, which is why its c_str can be passed
    // directly.
    ShowText(RowChild(row, "<RACETIME>"), timed ? RaceTime(time).c_str() : kNoTime);
    std::string delta = kNoTime;
    // The leader's row shows no difference. A gap of -2 laps prints "-Laps 2" and one of 1 prints
    // "+Laps 1"; a row with neither a lap gap nor a time keeps kNoTime.
    if (row != 0 && (standing.flags & RacerPosInfo::kLaps)) {
        std::snprintf(text, sizeof text, "%cLaps %d", standing.gap < 0.0f ? '-' : '+', int(std::fabs(standing.gap)));
        delta = text;
    } else if (row != 0 && timed) {
        // The first sorted record is the leader, so a finished car is measured against the leader
        // and not against the local car, as lap gaps are. A time later than the leader's gets a
        // plus.
        const float lead = FinishTicks(race, m_sorted[0]->car->GetCarIndex());
        delta = (time < lead ? "-" : "+") + RaceTime(std::fabs(time - lead));
    }
    ShowText(RowChild(row, "<DELTATIME>"), delta.c_str());
    if (own && InNetworkGame()) ShowOverallPlace(m_listed);
}

// Finds the car's list position to get its own icon, then moves that icon to the row the car now
// holds. A car listed fourth that takes the lead brings m_icons[3] to row 0. ShowRow has already
// checked that the row exists.
void NetStats::ShowIcon(int row, int car) {
    int listed = 0;
    while (listed < m_listed && m_cars[listed] != car) ++listed;
    CarIcon* icon = listed < m_listed ? m_icons[listed] : nullptr;
    if (!icon) return;
    Race* race = CurrentRace();
    const CarSlot* slot = gameRules() ? gameRules()->GetCarSlot(car) : nullptr;
    icon->SetCar(race ? race->GetCarName(car) : nullptr, slot ? slot->mSkin : 0);
    // The rows are laid out alike, so the icon keeps its place within its new row.
    if (icon->GetParent() != m_rows[row]) m_rows[row]->AddChild(icon);
}

void NetStats::ShowOverallPlace(int listed) {
    Race* race = CurrentRace();
    const RaceResults* results = race ? race->GetRaceResults(getFirstLocalHumanCarIndex()) : nullptr;
    if (!results) return;
    // Lap positions count from zero, hence the added one. Position 2 among 6 listed cars prints
    // "3/6 3rd Place Overall".
    const int place = 1 + results->GetLapPosition(results->GetLap());
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d %d%s Place Overall", place, listed, place, PlaceSuffix(place));
    ShowText(FindChild("<POVERALL>"), text);
}
