/*
 * Offers the card's display modes in two toggle lists and turns the player's picks into stored
 * render settings. OnBegin finds the widgets, OnInitialUpdate fills them, and OnNotify sends a
 * mode pick to ChooseMode, a detail slider to LimitDetail and the brightness slider straight to
 * the gamma. The toggles and ChooseMode meet in the global words for mode and depth, while the
 * outcome lives in the race block of gRenderCaps. ChooseMode refills both lists after a pick, so a
 * flag keeps the selections made by filling from counting as new picks.
 */
#include "source/game_objects/fe/graphicsscreen.h"

#include <cstdio>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "pc/tarn/devinfo.h"
#include "source/game_objects/fe/cmnslider.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "libs/plexa/include/gui/gdc.h"
#include "vexl/rendercontext.h"

using namespace TextIds;

int32_t gGraphicsScreenRes = -1;
int32_t gGraphicsColorDepth = -1;
int32_t gGraphicsGamma = 0;

namespace {

// A plain flag, not a counter: each fill sets it after its early return and clears it at its end,
// so the two fills must run one after the other and never nested.
bool gFilling = false;

struct Desktop {
    int width = 0, height = 0, bitsPerPixel = 0;
};

Desktop ReadDesktop() {
    Desktop d;
    VexlInit_GetDesktopMode(&d.width, &d.height, &d.bitsPerPixel);
    return d;
}

// The player's mode is the race's; the front end keeps its own size.
RenderModeBlock& Chosen() { return gRenderCaps.Block(false); }

int32_t ModeDepth(const DEVINFO_MODE& mode) {
    return int32_t(Vexl::GetFormatBitsPerPixel(D3DFORMAT(mode.format)));
}

bool IsCurrentSize(const DEVINFO_MODE& mode) {
    return int32_t(mode.width) == Chosen().Width && int32_t(mode.height) == Chosen().Height;
}

// Modes below 640 by 480 are kept out unless the player already runs one.
bool BigEnough(const DEVINFO_MODE& mode) {
    return IsCurrentSize(mode) || (mode.width >= GraphicsScreen::kMinWidth && mode.height >= GraphicsScreen::kMinHeight);
}

// With the limit flag off every size passes. With it on, 1280 x 1024 passes and 1600 x 1200 does
// not, and an old Nvidia adapter stops at 1024 x 768.
bool WithinCardLimits(const DEVINFO_MODE& mode) {
    if (!gRenderCaps.mLimitResolution) return true;
    if (IsOldNvidiaAdapter() && (mode.width > 1024 || mode.height > 768)) return false;
    return mode.width <= 1280 && mode.height <= 1024;
}

bool Offered(const DEVINFO_MODE& mode, const Desktop& desktop) {
    if (!mode.used || !BigEnough(mode) || !WithinCardLimits(mode)) return false;
    // A window must be smaller than the desktop in both directions. On a 1280 x 1024 desktop 1024
    // x 768 is offered, but 1280 x 720 is not, because its width equals the desktop's.
    if (!gRenderCaps.IsFullscreen() && (int(mode.width) >= desktop.width || int(mode.height) >= desktop.height))
        return false;
    // Only sizes at the chosen depth are listed, so a change of BDepth makes the resolution list
    // stale until it is filled again.
    return ModeDepth(mode) == Chosen().BDepth;
}

GUIStr DepthText(int bitsPerPixel) {
    char text[64];
    GUIStr format(kTxtColorDepthVari);
    format.MakeNarrow();
    // The text resource serves as the printf format with one int argument, so it may hold only one
    // integer conversion. Without a narrow text the bare number is printed.
    std::snprintf(text, sizeof text, format.GetAnsi() ? format.GetAnsi() : "%d", bitsPerPixel);
    return GUIStr(text);
}

// The cast is checked against the class name, so the result can be null; the callers test each
// widget before they use it.
template <class T>
T* Child(GUI* page, const char* tag) {
    return static_cast<T*>(GUI_DynamicCast(&T::ClassName, page->FindChild(tag)));
}

void SetSliderPos(GSliderBar* slider, int32_t position) {
    if (auto* bound = static_cast<CmnSlider*>(GUI_DynamicCast(&CmnSlider::ClassName, slider)))
        bound->SetPos(position);
    else
        slider->SetPos(position);
}

// The front end draws and takes the mouse over the whole of the new display.
void FollowDisplaySize() {
    if (auto* dc = dynamic_cast<FEDC*>(GUI_GetDC())) dc->ResizeScreenSpace();
}

void ReloadLevelOfDetail() {
    if (SystemManager* m = systemManager())
        if (LOD* lod = m->GetLOD()) lod->LoadLevelSettings();
}

}  // namespace

// Seeds both words from the stored mode. OnNotify ignores list picks while either word is
// negative.
GraphicsScreen::GraphicsScreen(GUI* parent) : GWidget(parent) {
    gGraphicsScreenRes = Chosen().ScreenModeIndex;
    gGraphicsColorDepth = Chosen().BDepth;
}

bool GraphicsScreen::IsFilling() { return gFilling; }

void GraphicsScreen::OnBegin() {
    GWidget::OnBegin();
    mScreenRes = Child<ToggleButton>(this, "<SCREEN_RES>");
    mColorDepth = Child<ToggleButton>(this, "<COLOR_DEPTH>");
    mCarDetail = Child<GSliderBar>(this, "<CAR_DETAIL>");
    mTrackDetail = Child<GSliderBar>(this, "<TRACK_DETAIL>");
    mSpecialFx = Child<GSliderBar>(this, "<SPECIAL_FX>");
    mBrite = Child<GSliderBar>(this, "<BRITE>");
    // The gamma ramp belongs to the display only when the game has it to itself.
    if (mBrite) mBrite->Enable(gRenderCaps.IsFullscreen());
    // Both ends count: five steps for the car and the effects, four for the track. LimitDetail may
    // still pull a slider below its top step.
    if (mCarDetail) mCarDetail->SetRange(0, 4);
    if (mTrackDetail) mTrackDetail->SetRange(0, 3);
    if (mSpecialFx) mSpecialFx->SetRange(0, 4);
}

void GraphicsScreen::OnInitialUpdate() {
    FillResolutionList();
    FillColorDepthList();
    // The slider holds hundredths of the gamma scale: a scale of 1.25 puts it at 125, and OnNotify
    // divides by 100 on the way back.
    if (mBrite) mBrite->SetPos(int32_t(gRenderCaps.mGammaScale * 100.0f));
}

void GraphicsScreen::FillResolutionList() {
    if (!mScreenRes) return;
    const Desktop desktop = ReadDesktop();
    gFilling = true;
    mScreenRes->ResetContent();
    if (const DEVINFO* table = RenderCapabilities::ModeTable()) {
        for (int32_t i = 0; i < DEVINFO_MAXMODES; ++i) {
            const DEVINFO_MODE& mode = table->modes[i];
            if (!Offered(mode, desktop)) continue;
            char text[32];
            std::snprintf(text, sizeof text, "%d x %d", int(mode.width), int(mode.height));
            // The item's data is the index in the mode table, not the row, because skipped modes
            // make the two differ. SelectData below looks the player's mode up by that index.
            mScreenRes->AddItem(GListItem(text, uint32_t(i)));
        }
    }
    mScreenRes->SelectData(Chosen().ScreenModeIndex);
    gFilling = false;
}

void GraphicsScreen::FillColorDepthList() {
    if (!mColorDepth) return;
    gFilling = true;
    mColorDepth->ResetContent();
    if (gRenderCaps.IsFullscreen()) {
        int32_t first16 = 0, firstOther = 0;
        if (const DEVINFO* table = RenderCapabilities::ModeTable()) {
            // Lists at most two depths: the first 16-bit one and the first of another depth, in
            // table order. A table with 32, 16 and 24 bits gives 32 and 16, and the loop ends
            // before it reaches 24. A slot of 0 means that kind has not been found yet.
            for (int32_t i = 0; i < DEVINFO_MAXMODES && !(first16 && firstOther); ++i) {
                const DEVINFO_MODE& mode = table->modes[i];
                if (!mode.used || !BigEnough(mode)) continue;
                const int32_t depth = ModeDepth(mode);
                int32_t& slot = depth == 16 ? first16 : firstOther;
                if (slot) continue;
                slot = depth;
                mColorDepth->AddItem(GListItem(DepthText(depth), uint32_t(depth)));
            }
        }
        mColorDepth->SelectData(Chosen().BDepth);
        mColorDepth->Enable(mColorDepth->GetCount() >= 2);
    } else {
        const Desktop desktop = ReadDesktop();
        mColorDepth->AddItem(GListItem(DepthText(desktop.bitsPerPixel), uint32_t(desktop.bitsPerPixel)));
        // In a window the depth is the desktop's, so filling this list also changes the player's
        // block, and Offered compares modes with the new depth from then on.
        Chosen().BDepth = desktop.bitsPerPixel;
        mColorDepth->SelectData(desktop.bitsPerPixel);
        mColorDepth->Enable(false);
    }
    gFilling = false;
}

void GraphicsScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    GWidget::OnNotify(child, id, p1, p2);
    if (id == GEVENT_MOUSEIDLE || (p2 & 0xFF)) return;
    if ((id == LEVENT_SELCHANGED || id == CEVENT_ITEMSELECTED) && child &&
        (child == static_cast<GUI*>(mScreenRes) || child == static_cast<GUI*>(mColorDepth))) {
        // ChooseMode refills both lists, and the selections made there would lead back into it
        // without the gFilling test. The sign tests also keep a negative index away from the mode
        // table.
        if (!gFilling && gGraphicsScreenRes >= 0 && gGraphicsColorDepth >= 0) ChooseMode();
        return;
    }
    if (id != SLEVENT_SLIDERCHANGED || !child) return;
    if (child == static_cast<GUI*>(mBrite)) {
        // The new gamma shows at once but is only marked as unsaved, so dragging the slider does
        // not save at each step.
        gRenderCaps.mGammaScale = float(mBrite->GetPos()) / 100.0f;
        VexlInit_ApplyGamma(&gRenderCaps.mGammaScale);
        mGammaUnsaved = true;
    } else if (child == static_cast<GUI*>(mCarDetail)) {
        LimitDetail(mCarDetail, 0, kOptionsGraphicsCarDetail);
    } else if (child == static_cast<GUI*>(mTrackDetail)) {
        LimitDetail(mTrackDetail, 1, kOptionsGraphicsTrackDetail);
    } else if (child == static_cast<GUI*>(mSpecialFx)) {
        LimitDetail(mSpecialFx, 2, kOptionsGraphicsSpecialEffects);
    }
}

// The toggles have written fields 29 and 30 already: the mode's depth first, then the depth
// list's choice over it.
void GraphicsScreen::ChooseMode() {
    RenderModeBlock& chosen = Chosen();
    // Read before SetFrontEndDepth can change it. A pick that alters only the size finds the depth
    // equal to this one and leaves the running display alone.
    const int32_t applied = gRenderCaps.Block(true).BDepth;
    chosen.ScreenModeIndex = gGraphicsScreenRes;
    chosen.BDepth = RenderCapabilities::ModeDepth(gGraphicsScreenRes);
    chosen.BDepth = gGraphicsColorDepth;
    if (const DEVINFO* table = RenderCapabilities::ModeTable(); table && gGraphicsScreenRes < DEVINFO_MAXMODES) {
        chosen.Width = int32_t(table->modes[gGraphicsScreenRes].width);
        chosen.Height = int32_t(table->modes[gGraphicsScreenRes].height);
    }
    // A new depth keeps the size: the index moves to that size's mode at the depth, or the
    // stored mode would no longer match its own depth and be thrown away at the next start.
    if (RenderCapabilities::ModeDepth(chosen.ScreenModeIndex) != chosen.BDepth) {
        // With 1024 x 768 at 32 bits and a pick of 16, the index still names the 32-bit entry; the
        // search finds 1024 x 768 at 16 bits, and both the block and the global word move to it.
        const int32_t same = RenderCapabilities::FindModeIndex(chosen.Width, chosen.Height, chosen.BDepth);
        if (same >= 0) chosen.ScreenModeIndex = gGraphicsScreenRes = same;
    }
    if (chosen.BDepth != applied && gRenderCaps.SetFrontEndDepth(chosen.BDepth)) {
        // The screen space follows only when the mode change returns 0; otherwise the front end
        // keeps the size it had.
        if (VexlInit_ChangeDisplayMode(true) == 0) FollowDisplaySize();
    }
    // Index and depth must be final here, since the fills filter by the depth and select the
    // stored index.
    FillResolutionList();
    FillColorDepthList();
    SaveSettings();
    ReloadLevelOfDetail();
}

// Holds a slider to the level the rules allow for its kind. With a limit of 2 and the slider at 4,
// it plays the refusal sound, moves the slider to 2, stores 2 in the rules field and shows a
// message. At or below the limit nothing happens.
void GraphicsScreen::LimitDetail(GSliderBar* slider, int kind, int field) {
    GameRules* rules = gameRules();
    if (!rules) return;
    const int limit = rules->GetMaxDetailLevel(kind);
    if (slider->GetPos() <= limit) return;
    AudioClc_PlayFESound(kNoHardwareSound, kNoHardwareVolume);
    // Should this move raise another change event, the position already equals the limit and the
    // early return above ends it.
    SetSliderPos(slider, limit);
    rules->SetDataNotify(field, limit);
    Profile_BoxText(kTxtNoVideoHWSupport, GUIStr(kTxtNoVideoHWSupport), MSGBOX_OK);
}

void GraphicsScreen::SaveSettings() {
    gRenderCaps.Save();
    // Cleared so that OnEnd does not save a second time after an exit that has already saved.
    mGammaUnsaved = false;
}

bool GraphicsScreen::OnExit(uint32_t code, GUI* requester) {
    SaveSettings();
    ReloadLevelOfDetail();
    return GWidget::OnExit(code, requester);
}

// Another page replacing this one ends it without an exit: keep the brightness anyway.
void GraphicsScreen::OnEnd() {
    if (mGammaUnsaved) SaveSettings();
    GWidget::OnEnd();
}
