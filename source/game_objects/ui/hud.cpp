/*
 * Holds the HUD's shared music and mirror state and passes the race frame straight on to the
 * renderer.
 */
#include "source/game_objects/ui/hud.h"

#include "source/sim/render/pc/vexlrender.h"

int gMusicHintCounter = 0;
int gMusicVolumeDisplay[3] = {0, 0, 0};
namespace {
bool gMirrorActive = false;
}  // namespace

bool HudView_MirrorActive() { return gMirrorActive; }
void HudView_SetMirrorActive(bool on) { gMirrorActive = on; }

void HudView_RenderRaceFrame() { VexlRender_RenderFrame(); }
