#include "source/utilities/audio/audioamb.h"

#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/system_init/systemmanager.h"

// The zones' wandering ambience is still to come; the sound points play.
void AudioAmb_Start() {
    gMusicTrigger.word = 0;
    gMusicTrigger.trigEvent = -1;
    for (AnimSound& a : gAnimSounds) a.played = 0;
    AudioClc_ReadTrackAudio();
}

void AudioAmb_Update(Car_tObj* car, int view) {
    SystemManager* manager = systemManager();
    GameRules* rules = manager ? manager->GetGameRules() : nullptr;
    if (rules && rules->GetNumHumanPlayers() == 2 && view == 1) return;
    AudioClc_UpdateSoundPoints(car);
}
