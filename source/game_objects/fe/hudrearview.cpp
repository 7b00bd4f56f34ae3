#include "source/game_objects/fe/hudrearview.h"

#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/hudview.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

uint32_t gMirrorHandle = 0;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const GColor kFrame(0xFF000000u);
const GColor kEdge(0xFF606060u);
constexpr int kEdgeWidth = 4;

bool SequencePlaying() {
    CharacterSystem* characters = characterSystem();
    return characters && characters->IsSequencePlaying();
}

bool IsReplay() {
    GameRules* rules = gameRules();
    return rules && rules->IsReplay();
}

// The picture behind the car, or null while the reflection system renders none.
Vexl::TAR* RearViewTexture() {
    EnviroReflection* reflection = enviroReflection();
    return reflection ? reflection->GetRearViewTexture() : nullptr;
}

}  // namespace

// u runs from 1 on the left to 0 on the right (the mirror flip); only the middle half of the
// rendered height is shown.
const RenderObjectVertex HudRearView::kMirrorQuad[4] = {
    {-1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.25f},
    {1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.25f},
    {1.0f, -1.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.75f},
    {-1.0f, -1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.75f},
};

HudRearView::HudRearView(GUI* parent) : GImage(parent) { gMirrorHandle = GetHandle(); }

HudRearView::~HudRearView() {
    if (gMirrorHandle == GetHandle()) gMirrorHandle = 0;
    HudView_SetMirrorActive(false);
}

uint32_t HudRearView::GetMirrorHandle() { return gMirrorHandle; }

bool HudRearView::IsMirrorAllowed() {
    if (HudElement::GetRule(kQxmTournament) != 0) return false;
    if (IsSplitTimesSetup()) return false;
    EnviroReflection* reflection = enviroReflection();
    if (!reflection || !reflection->IsRearViewOn()) return false;
    if (SequencePlaying() || SimClock::Get().IsPaused() || IsReplay()) return false;
    if (ArgManager::IsSet(ARG_HUDOFF)) return false;
    const SSCameraDirector* director = gCameraDirectors[0];
    return director && director->ShowHUD() && director->GetActiveCameraID() != kCamBird;
}

// Hidden objects get no drawing pass, so the mirror decides in the idle pass, every frame.
void HudRearView::OnIdle(uint32_t ticks) {
    GImage::OnIdle(ticks);
    if (IsDesignMode()) return;
    // The HUD page's "Mirror" toggle is the rear view's switch, at once in a race too.
    if (EnviroReflection* reflection = enviroReflection())
        reflection->SetRearViewOn(HudElement::GetRule(kOptionsHUDRearViewMirror) != 0);
    const bool shown = IsMirrorAllowed();
    Show(shown);
    HudView_SetMirrorActive(shown);
}

void HudRearView::OnDraw(GDC* dc) {
    GImage::OnDraw(dc);
    if (IsDesignMode() || !IsMirrorAllowed()) return;
    if (Vexl::TAR* texture = RearViewTexture()) DrawMirror(dc, texture);
}

void HudRearView::DrawMirror(GDC* dc, Vexl::TAR* texture) {
    const GRect view = dc->GetViewRect();
    dc->DrawRect(view, kFrame, true);
    dc->DrawRect(GRect(view.x + view.width - 1, view.y, kEdgeWidth, view.height), kEdge, true);
    dc->PushClip(view);
    // The picture goes straight to the renderer, over the clip's viewport.
    if (auto* fedc = dynamic_cast<FEDC*>(dc)) fedc->ApplyClip();
    RenderObject_SetMatrix(kIdentity);
    RenderObject_SetTexture(texture);
    RenderObject_DrawQuad(kMirrorQuad[0], kMirrorQuad[1], kMirrorQuad[2], kMirrorQuad[3]);
    RenderObject_SetTexture(nullptr);
    dc->PopClip();
}
