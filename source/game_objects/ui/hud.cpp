#include "source/game_objects/ui/hud.h"

#include "source/utilities/debug/calltrace.h"

namespace {
int gRacePosition = 1;
}

int HUDView::GetLocalRacePosition() { return gRacePosition; }
void HUDView::SetLocalRacePosition(int position) { gRacePosition = position; }

void HUDMap_SetView(float, float, float) { CallTrace_Note("HUDMap_SetView"); }

int gMusicHintCounter = 0;
int gMusicVolumeDisplay[3] = {0, 0, 0};
