#include "source/utilities/input/carinput.h"

#include <cstring>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimengine.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Built before main, as every car shares it.
CarInputEventHandler gCarInputEventHandler;

const float kManualResetSpeed = 15.64605f;  // 35 miles per hour
const float kMetresPerSecondPerMph = 0.44703f;

// Volume levels 2 to 7 of the game options. Every input message of every car comes here while
// the music plays at full volume, so the words are written directly, not through the options'
// indexed accessor.
void SetVolumeLevels(int level) {
    GameRules* rules = gameRules();
    if (!rules) return;
    GameOptions* options = rules->GetDetailSettings();
    options->mSfxVolume = level;
    options->mFurtherVolumes[0] = level;
    options->mFurtherVolumes[1] = level;
    options->mFurtherVolumes[2] = level;
    options->mEngineVolume = level;
    options->mVoiceVolume = level;
}

void SetVolumeDisplay(int full, int off, int half) {
    gMusicVolumeDisplay[kMusicDisplayFull] = full;
    gMusicVolumeDisplay[kMusicDisplayOff] = off;
    gMusicVolumeDisplay[kMusicDisplayHalf] = half;
}

}  // namespace

CarInputEventHandler* carInputEventHandler() { return &gCarInputEventHandler; }

InputEventData InputEventData::From(const EventData& event) {
    const int32_t* w = event.GetPayload();
    InputEventData d;
    d.code = uint32_t(w[0]);
    d.value = w[1];
    d.analog = uint8_t(w[2]);
    return d;
}

void InputEventData::To(EventData* event) const {
    const int32_t words[kEventPayloadWords] = {int32_t(code), value, analog, 0, 0};
    event->SetPayload(words);
}

void CarInputEventHandler::RegisterForInput() {
    // The handler outlives the event manager: a run that ended without its level end may have
    // left a registration count behind.
    CEventObject::Reset();
    if (CEventManager* events = eventManager()) events->RegisterForEvent(EVENT_CARINPUT, this);
}

void CarInputEventHandler::UnregisterForInput() {
    if (CEventManager* events = eventManager()) events->DeRegisterForAllEvents(this);
}

void CarInputEventHandler::SetCar(Car_tObj* car) {
    m_car = car;
    if (car) m_automatic = car->IsAutomatic() ? 1 : 0;
}

void CarInputEventHandler::ApplyInput(AI::CarBase* driver, const DriverInput& input) {
    SetCar(driver ? driver->getCar() : nullptr);
    // While this handler alone hears the input events and holds none of them, the events go to
    // it straight, in the order and with the values the ring would hand it.
    CEventManager* events = eventManager();
    if (events && m_inboxCount == 0 && events->GetRegistrationCount(EVENT_CARINPUT) == 1 &&
        events->GetRegistration(EVENT_CARINPUT, 0) == this) {
        InputEventData list[kNumControlCodes];
        CInputMediator::GetDriverInputEvents(input, list);
        // The music button's handler is the only one that changes the music volume or the sound
        // levels, so the check before each event can act only before the first and after that one.
        for (int i = 0; i < kNumControlCodes; ++i) {
            if (i == 0 || list[i - 1].code == uint32_t(kControlMusic)) CheckMusicVolume();
            Apply(list[i]);
        }
    } else {
        CInputMediator::PostDriverInput(input);
        ProcessInbox();
    }
    m_car = nullptr;
}

// The director of a local car's player, or the first director for the network car it follows.
SSCameraDirector* CarInputEventHandler::DirectorOf(Car_tObj* car, bool* local) const {
    const int player = car->GetHumanIndex();
    *local = player == 0 || player == 1;
    if (*local) return gCameraDirectors[player];
    NetGame* net = netgame();
    SSCameraDirector* first = gCameraDirectors[0];
    if (net && net->IsActive() && net->IsRaceStarted() && first && first->GetCar() == car) return first;
    return nullptr;
}

void CarInputEventHandler::CheckMusicVolume() {
    Audio* sound = audio();
    if (sound && sound->GetMusicVolume() == sound->GetMaxMusicVolume()) SetVolumeLevels(50);
}

void CarInputEventHandler::HandleMessage(EventMessage* message) {
    CheckMusicVolume();
    if (message->GetType() != EVENT_CARINPUT) return;
    Apply(InputEventData::From(*message));
}

void CarInputEventHandler::Apply(const InputEventData& data) {
    if (!m_car || data.code >= kNumControlCodes) return;
    Car_tObj* car = m_car;
    CarControl& control = car->GetControl();
    // Only the camera, look, horn and music codes ask whose view the car is in.
    const bool viewCode =
        data.code == kControlCamera || (data.code >= kControlLookBehind && data.code <= kControlMusic);
    bool local = false;
    SSCameraDirector* director = viewCode ? DirectorOf(car, &local) : nullptr;
    const int value = data.value;
    switch (data.code) {
    case kControlGas: control.SetGasInput(uint8_t(value), data.analog); break;
    case kControlBrake: control.SetBrakeInput(uint8_t(value), data.analog); break;
    case kControlSteer: control.SetSteering(float(value) / 127.0f, data.analog); break;
    case kControlCamera:
        if (!director) break;
        if (value == 1 && !m_cameraLatch) {
            m_cameraLatch = 1;
            director->ToggleCamera();
        } else if (value == 0) {
            m_cameraLatch = 0;
        }
        break;
    case kControlHandBrake: control.SetHandBrake(uint8_t(value)); break;
    case kControlReset:
        if (value == 1) Reset(value);
        break;
    case kControlShiftUp:
        if (value == 1) control.SetGear(uint8_t(PSimEngine_ShiftUp(car)));
        break;
    case kControlShiftDown:
        if (value == 1) control.SetGear(uint8_t(PSimEngine_ShiftDown(car)));
        break;
    case kControlLookBehind:
        if (director) director->SetLookingBack(value != 0);
        break;
    case kControlLookLeft:
    case kControlLookRight:
        if (!local || !director || car->IsCop()) break;
        if (data.code == kControlLookLeft) director->SetLookingLeft(value != 0);
        else director->SetLookingRight(value != 0);
        break;
    case kControlHorn:
        if (local) Horn(value);
        break;
    case kControlMusic:
        if (local) Music(value);
        break;
    case kControlCallBackUp:
    case kControlCallRoadBlock:
    case kControlCallCopter: break;
    default:
        if (value == 1 && !m_automatic) control.SetGear(uint8_t(PSimEngine_SelectGear(car, int(data.code) - kControlGear0)));
        break;
    }
}

void CarInputEventHandler::Reset(int) {
    Car_tObj* car = m_car;
    AI::Entity* entity = car->GetAIVehicle();
    AI::Chaser* chaser = entity ? entity->asChaser() : nullptr;
    if (!chaser) {
        car->ManualReset(kManualResetSpeed);
    } else if (!chaser->AIHumanRacer_MayReset()) {
        car->m_resetPending = 1;
    } else {
        const float mph = AI::RaceTuneValue(AI::kTunePlayerResetSpeedMPH);
        car->ManualReset(mph * kMetresPerSecondPerMph);
    }
}

void CarInputEventHandler::Horn(int value) {
    Vehicle* vehicle = m_car->GetVehicle();
    const int kind = vehicle ? vehicle->GetKind() : 0;
    if (kind != Vehicle::kKindSiren) m_car->GetControl().SetHorn(uint8_t(value));
    if (value == 1 && !m_hornLatch) {
        m_hornLatch = 1;
        if (kind == Vehicle::kKindSiren) vehicle->SetSiren(!m_car->GetControl().IsSirenOn());
    } else if (value == 0) {
        m_hornLatch = 0;
    }
}

void CarInputEventHandler::Music(int value) {
    Audio* sound = audio();
    if (value == 0 && m_musicState == 2) {
        m_musicState = 0;
        m_musicHoldCount = 0;
    }
    if (value == 1 && m_musicState == 0) {
        m_musicState = 1;
        m_musicHoldCount = 0;
        return;
    }
    if (value == 0 && m_musicState != 0 && m_musicHoldCount < kMusicLongPress) {
        // A short press: the next track.
        if (sound) sound->StopMusic();
        gMusicHintCounter = kMusicCounterTicks;
        if (sound && sound->GetMusicVolume() == 0) {
            sound->SetMusicVolume(sound->GetMaxMusicVolume());
            SetVolumeDisplay(kMusicCounterTicks, 0, 0);
            SetVolumeLevels(50);
        }
        if (sound) sound->PlayMusicTrack(-2);
        m_musicState = 0;
    } else if (m_musicState < 2 && m_musicHoldCount > kMusicLongPress) {
        // A long press, acted on while still held: the volume steps round.
        gMusicHintCounter = 0;
        if (sound) {
            const int volume = sound->GetMusicVolume(), maximum = sound->GetMaxMusicVolume();
            if (volume == 0) {
                sound->SetMusicVolume(maximum / 2);
                SetVolumeDisplay(0, 0, kMusicCounterTicks);
                SetVolumeLevels(50);
            } else if (volume == maximum) {
                sound->SetMusicVolume(0);
                SetVolumeDisplay(0, kMusicCounterTicks, 0);
                SetVolumeLevels(75);
            } else {
                sound->SetMusicVolume(maximum);
                SetVolumeDisplay(kMusicCounterTicks, 0, 0);
                SetVolumeLevels(50);
            }
        }
        Audio_UpdateMusicVolume();
        m_musicState = 2;
    } else if (value == 1 && m_musicState < 2) {
        ++m_musicHoldCount;
    }
}
