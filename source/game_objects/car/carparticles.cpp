#include "source/game_objects/car/carparticles.h"

#include "source/utilities/debug/calltrace.h"

void CarParticles_Update() { CallTrace_Note("CarParticles_Update"); }

void CarParticles_Draw(int view) { CallTrace_Note("CarParticles_Draw", view); }
void CarParticles_DrawOverlays(int view) { CallTrace_Note("CarParticles_DrawOverlays", view); }
void CarParticles_OnCameraChanged(int view) { CallTrace_Note("CarParticles_OnCameraChanged", view); }
void CarParticles_LevelInit() { CallTrace_Note("CarParticles_LevelInit"); }
void CarParticles_LevelReset() { CallTrace_Note("CarParticles_LevelReset"); }
void CarParticles_LevelDeInit() { CallTrace_Note("CarParticles_LevelDeInit"); }
