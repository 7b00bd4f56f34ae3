/*
 * Runs the race screen's warning and end-of-race signs through three event handlers that share one
 * pattern. On GEVENT_BEGIN a handler hides its object and hooks itself to GEVENT_IDLE; on later
 * idles it works out from the simulation, rules, race and camera whether the object shows. What
 * must last between idles is kept in the object: user data holds the wrong-way due tick or a
 * message's player, and the overlay's visibility tells whether it has flashed.
 */
#include "source/game_objects/fe/hudhooks.h"

#include <algorithm>
#include <cstring>

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace {

using namespace TextIds;

// Three seconds of the race clock.
constexpr int32_t kWrongWayDelay = 180;

bool NameIs(const GUI* object, const char* name) {
    const char* own = object->GetName().GetAnsi();
    return own && std::strcmp(own, name) == 0;
}

bool NameHas(const GUI* object, const char* part) {
    const char* own = object->GetName().GetAnsi();
    return own && std::strstr(own, part);
}

bool SequencePlaying() {
    CharacterSystem* characters = characterSystem();
    return characters && characters->IsSequencePlaying();
}

int RaceType() {
    GameRules* rules = gameRules();
    return rules ? rules->GetRaceType() : 0;
}

bool IsArrested(int car) {
    Race* race = CurrentRace();
    return race && race->IsArrested(car);
}

// ---- the wrong-way sign -----------------------------------------------------------------------

// Driving backwards is moving against the race direction faster than a metre a second, as the
// streamer takes it: a car standing on the grid, its speed along the road trembling about 0 as
// its springs settle, is not going the wrong way.
constexpr float kBackwardSpeed = -1.0f;

// False before the race has started, and when the car, its AI entity or its vehicle is missing.
// Direction and speed must both agree, so -0.99 along the path is not backward and -1.5 is.
bool GoingBackward(int player) {
    if (!SimClock::Get().IsRaceStarted()) return false;
    Car_tObj* car = getHumanCarObj(player);
    AI::Entity* entity = car ? car->GetAIVehicle() : nullptr;
    AI::Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    return vehicle && vehicle->IsGoingBackward() && vehicle->getSpeedAlongPath() < kBackwardSpeed;
}

bool WrongWayAllowed(int player) {
    // Also guards the index into gCameraDirectors below.
    if (player != 0 && player != 1) return false;
    Car_tObj* car = getHumanCarObj(player);
    if (!car || IsArrested(car->GetCarIndex()) || RaceType() == 6) return false;
    const SSCameraDirector* director = gCameraDirectors[player];
    return !director || director->IsCarCamera();
}

void WrongWayIdle(GUI* object, int player) {
    if (!WrongWayAllowed(player)) {
        object->Show(false);
        return;
    }
    const int32_t now = SimClock::Get().GetRaceTicks();
    // User data holds the tick at which the sign is due, 0 meaning not reversing. The signed cast
    // matters: a car already reversing when the sign starts at tick 10 stores -170, and now - due
    // must still give 180.
    int32_t due = int32_t(object->GetUserData());
    // Set once per stretch of backward driving and then left alone: first seen at tick 1000, it
    // stays 1180 until an idle finds the car no longer reversing and clears it.
    if (!GoingBackward(player))
        due = 0;
    else if (due == 0)
        due = now + kWrongWayDelay;
    object->SetUserData(uint32_t(due));
    if (due == 0 || now < due) {
        object->Show(false);
        return;
    }
    // Full strength when due, fading over 4.5 s to a quarter.
    const float t = float(now - due);
    // At 180 ticks past due the factor is 0.5 and alpha 127; from 270 ticks on the min holds it at
    // 0.25, alpha 63.
    const int alpha = int((1.0f - std::min(t / 360.0f, 0.75f)) * 255.0f);
    object->SetColor(GColor(uint8_t(alpha), 255, 255, 255));
    object->Show(true);
}

// ---- the end-of-race messages -----------------------------------------------------------------

void SetMessage(FlashText* text, bool title, int id) {
    // Read before SetText fills the text. HudView_Message empties it at the start, so a title
    // flashes the first time it gets a message and not again on later idles.
    const bool first = text->GetText().IsEmpty();
    text->SetText(GUIStr(id));
    if (title && first) text->Flash();
}

void MessageIdle(FlashText* text) {
    // Hidden first, so a message goes away by itself once its condition no longer holds; the
    // branches below show it again.
    text->Show(false);
    if (SequencePlaying()) return;
    GameRules* rules = gameRules();
    Race* race = CurrentRace();
    if (!rules || !race) return;
    const int player = int(text->GetUserData());
    const int slot = rules->GetCarSlotValue(player);
    const int mode = rules->GetGameMode();
    const int type = rules->GetRaceType();
    const bool title = !NameHas(text, "TEXT");
    if (mode == 1 && (type == 0 || type == 2)) {
        if (race->IsRaceOver() && slot != -1 && race->IsStillRacing(slot) && NameIs(text, "<TITLE_1>")) {
            text->SetText(GUIStr(int(kTxtTimedout)));
            text->Show(true);
        }
    } else if (mode != 1 && type == 1) {
        const RaceResults* results = slot != -1 ? race->GetRaceResults(slot) : nullptr;
        if (results && results->HasFinished()) {
            if (title)
                SetMessage(text, true, kTxtKOCAPS);
            else
                text->SetText(GUIStr(int(kTxtYouAreDisqual)));
            text->Show(true);
        }
    }
    // A non-title object is shown here with whatever text it already has, which after
    // HudView_Message's start is empty.
    if (type == 10 && slot != -1 && race->IsArrested(slot)) {
        if (title) SetMessage(text, true, kTxtBusted);
        text->Show(true);
    }
}

}  // namespace

uint32_t Hud_WrongWay(GUI* object, int id, int, int) {
    if (!object) return 0;
    const int player = NameIs(object, "<WW1>") ? 0 : 1;
    if (id == GEVENT_BEGIN) {
        object->AddHook(GEVENT_IDLE, Hud_WrongWay);
        object->Show(false);
        // Already reversing at the start: the sign is due at once, half faded.
        if (GoingBackward(player)) object->SetUserData(uint32_t(SimClock::Get().GetRaceTicks() - kWrongWayDelay));
    } else if (id == GEVENT_IDLE) {
        WrongWayIdle(object, player);
    }
    return 0;
}

uint32_t HudView_Message(GUI* object, int id, int, int) {
    auto* text = static_cast<FlashText*>(GUI_DynamicCast(&FlashText::ClassName, object));
    if (!text) return 0;
    if (id == GEVENT_BEGIN) {
        text->Show(false);
        text->SetText(GUIStr());
        text->AddHook(GEVENT_IDLE, HudView_Message);
        // MessageIdle reads this back as the player number when it asks the rules for the car
        // slot.
        text->SetUserData(NameIs(text, "<TEXT_1>") || NameIs(text, "<TITLE_1>") ? 0 : 1);
    } else if (id == GEVENT_IDLE) {
        MessageIdle(text);
    }
    return 0;
}

uint32_t Hud_BustedOverlay(GUI* object, int id, int, int) {
    auto* overlay = static_cast<FlashText*>(GUI_DynamicCast(&FlashText::ClassName, object));
    if (!overlay) return 0;
    if (id == GEVENT_BEGIN) {
        overlay->Show(false);
        overlay->AddHook(GEVENT_IDLE, Hud_BustedOverlay);
    } else if (id == GEVENT_IDLE) {
        // Hiding after the sequence also rearms the overlay, since visibility is the mark that it
        // has already flashed.
        if (!SequencePlaying()) {
            overlay->Show(false);
        } else if (!overlay->IsVisible()) {
            // Once per sequence.
            overlay->Show(true);
            overlay->Flash();
        }
    }
    return 0;
}
