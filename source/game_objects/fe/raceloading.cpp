/*
 * Shows the loading screen while a race loads, moves its bar and dot with the progress, and fills
 * in its tip and controller labels. FE::ShowLoadingScreen creates the screen, stores it in
 * mInterface as the root and draws it once. Progress events then arrive at EventProc, which reads
 * the shared load fraction and resizes the bar. FE::HideLoadingScreen destroys the root only if it
 * is this screen.
 */
#include "source/game_objects/fe/raceloading.h"

#include "libs/plexa/include/gui/gdc.h"
#include "port/win/crt.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/controlbinding.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kQuotaChallenge = 10, kFrench = 1 };

// The twenty tips in order, picked by a random number. The first and the last had their ids
// before the others, so the ids do not run on from one another.
const int kTips[] = {kTxtTip1,  kTxtTip2,  kTxtTip3,  kTxtTip4,  kTxtTip5,  kTxtTip6,  kTxtTip7,
                     kTxtTip8,  kTxtTip9,  kTxtTip10, kTxtTip11, kTxtTip12, kTxtTip13, kTxtTip14,
                     kTxtTip15, kTxtTip16, kTxtTip17, kTxtTip18, kTxtTip19, kTxtTip20};
enum { kTipChoices = int(sizeof kTips / sizeof kTips[0]) };
// Stops the build when a tip is added or dropped without this count being changed too.
static_assert(kTipChoices == 20, "twenty tips");

// Ties a label on the screen, by its name, to the axis number held in a controller binding.
struct AxisLabel {
    const char* name;
    uint32_t axis;
};
const AxisLabel kAxisLabels[] = {
    {"<AXIS_0_X>", 2}, {"<AXIS_1_X>", 6}, {"<RIGHT_THUMB_UP>", 4}, {"<RIGHT_THUMB_DOWN>", 5}};

struct ActionName {
    int action;
    int textId;
};
// The end action is one past the last action the label handler looks up, so no lookup can match
// it.
enum { kHornAction = 14, kCallBackupAction = 16, kEndAction = ControllerSettings::kNumControls };
// The order matters: a search stops at the first entry without a text, so an entry turned into an
// end hides those after it.
const ActionName kActionNames[] = {
    {1, kTxtSteering},      {0, kTxtSteering},          {2, kTxtGas},           {3, kTxtGas},
    {4, kTxtBrake},         {5, kTxtBrake},             {6, kTxtHandBrake},     {7, kTxtChangeCamera},
    {8, kTxtShiftup},       {9, kTxtShiftdown},         {10, kTxtCarReset},     {kHornAction, kTxtHorn},
    {11, kTxtLookbehind},   {kCallBackupAction, kTxtCallBackup}, {17, kTxtCallRoadblk}, {18, kTxtCallCopter},
    {kEndAction, 0},
};
enum { kActionNameCount = sizeof kActionNames / sizeof kActionNames[0] };

// The table for this race, made afresh each time so that one race's changes never reach the
// next: the quota challenge's horn is the siren, and only there may the player call for help.
void PrepareActionNames(int raceType, ActionName (&names)[kActionNameCount]) {
    for (int i = 0; i < kActionNameCount; ++i) {
        names[i] = kActionNames[i];
        if (raceType == kQuotaChallenge && names[i].action == kHornAction) names[i].textId = kTxtHornSiren;
        // Ending the table at the backup call also cuts off the roadblock and helicopter calls
        // behind it.
        if (raceType != kQuotaChallenge && names[i].action == kCallBackupAction) names[i] = {kEndAction, 0};
    }
}

// Zero means the action has no text in this race.
int FindActionText(const ActionName (&names)[kActionNameCount], int action) {
    for (const ActionName& entry : names) {
        if (entry.textId == 0) return 0;
        if (entry.action == action) return entry.textId;
    }
    return 0;
}

const AxisLabel* FindAxisLabel(const GUIStr& name) {
    for (const AxisLabel& label : kAxisLabels)
        if (name == GUIStr(label.name)) return &label;
    return nullptr;
}

bool IsAxisBinding(ControlBinding binding, uint32_t axis) {
    // The axis number is in bits 24 to 27 of the word: 0x06000000 is axis 6. The kind is tested
    // first, as those bits are read as an axis for that kind alone.
    return binding.GetKind() == ControlBinding::KIND_AXIS && (binding.mWord >> 24 & 0xF) == axis;
}

}  // namespace

// ---- the screen ------------------------------------------------------------------------------

void QuickRaceLoadingScreen::OnBegin() {
    GWidget::OnBegin();
    mWhiteDot = FindChild("<WHITEDOT>");
    mRedDot = FindChild("<REDDOT>");
    if (mRedDot && !gCabinetInputActive) mRedDot->Show(false);
    mBar = FindChild("<BAR>");
    if (mBar) mBar->Show(false);
    GUI* back = FindChild("<BACK>");
    // The bar's width at full progress. Without a back panel it is zero, and the bar then stays
    // hidden.
    mFullWidth = back ? back->GetBounds().width : 0;
    mShown = 0.0f;
}

int QuickRaceLoadingScreen::EventProc(int id, int p1, int p2) {
    if (id == kLoadProgressEvent) ShowProgress();
    return GWidget::EventProc(id, p1, p2);
}

// Loaders report in any order: the bar follows only the largest fraction seen.
void QuickRaceLoadingScreen::ShowProgress() {
    // The bar's width is cut to whole pixels: a quarter of 400 is 100, while 0.001 of 400 is 0 and
    // shows nothing yet.
    const float progress = LoadProgress_GetFraction();
    if (mBar && progress > mShown) {
        const float p = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
        const GRect& bounds = mBar->GetBounds();
        const int32_t width = int32_t(float(mFullWidth) * p);
        mBar->SetSize(GSize(width, bounds.height));
        // Hidden at begin: a bar without width would still draw its border.
        if (width > 0) mBar->Show(true);
        mShown = p;
    }
    if (mWhiteDot) {
        // The dot takes the latest fraction, not the largest, so it can fade back where the bar
        // holds. Only the top byte changes: 0.5 gives alpha 127 over the same colour.
        const uint32_t alpha = uint32_t(255.0f * progress) & 0xFF;
        mWhiteDot->SetColor(GColor((mWhiteDot->GetColor().mValue & 0xFFFFFFu) | alpha << 24));
    }
}

// ---- the handlers ----------------------------------------------------------------------------

uint32_t Loading_QvTip(GUI* object, int, int, int) {
    if (!object) return 0;
    // The remainder is 0 to 19, always a valid index: 47 gives 7, the eighth tip.
    const int tip = crt_rand() % kTipChoices;
    object->SetText(GUIStr(kTips[tip]));
    // Has to follow SetText, since the fit depends on the new text.
    object->OnLayout(LAYOUT_SHRINKTOFIT);
    return 0;
}

uint32_t Loading_ControllerSetting(GUI* object, int, int, int) {
    if (!object) return 0;
    // Set first, so that each early return below leaves the label reading as not available.
    object->SetText(GUIStr(int(kTxtNA)));
    object->Show(true);
    GameRules* rules = gameRules();
    ActionName names[kActionNameCount];
    // Without game rules the race type counts as 0, which leaves out the calls for help.
    PrepareActionNames(rules ? rules->GetRaceType() : 0, names);
    const AxisLabel* label = FindAxisLabel(object->GetName());
    if (!label) return 0;
    PlayerSetup* player = rules ? rules->GetPlayerSetup(0) : nullptr;
    const ControllerSettings* settings = player ? player->GetControllerSettings() : nullptr;
    if (!settings) return 0;
    // The lowest-numbered action bound to the axis wins. One without a text in this race is passed
    // over and the search goes on.
    for (int action = 0; action < ControllerSettings::kNumControls; ++action) {
        if (!IsAxisBinding(settings->mBindings[action], label->axis)) continue;
        if (const int text = FindActionText(names, action)) {
            object->SetText(GUIStr(text));
            return 0;
        }
    }
    return 0;
}

// ---- the front end's operations ----------------------------------------------------------------

int FE::ShowLoadingScreen() {
    minimc::showMouseCursor(false);
    // A screen already running as the root is kept, though the mouse cursor is hidden by then.
    if (mInterface) return 0;
    if (!GetDrawContext()) UseMenuDrawContext();
    GUI* screen = GUI_Create(GUI_InterfaceFile, "QuickRaceLoad", QuickRaceLoadingScreen::ClassName(), nullptr);
    if (!screen) {
        DEBUGPRINTF("FE::ShowLoadingScreen: no loading screen, the race loads without it\n");
        return 0;
    }
    mInterface = screen;
    GameRules* rules = gameRules();
    const char* panel = rules && rules->GetLanguage() == kFrench ? "RaceLoadingBackgroundF" : "RaceLoadingBackground";
    // The panel is the screen's child and goes behind the rest; if it cannot be made, the screen
    // is shown without it.
    if (GUI* background = GUI_Create(GUI_InterfaceFile, panel, "GWidget", screen)) background->SendToBottom();
    DEBUGPRINTF("FE::ShowLoadingScreen: the race loads under the loading screen\n");
    // Draws the screen here, before the caller goes on.
    GUI_Render(screen);
    return 0;
}

void FE::HideLoadingScreen() {
    minimc::showMouseCursor(true);
    // Only the loading screen: a screen running as the root is its own run's to end.
    if (!mInterface || !mInterface->IsKindOf(QuickRaceLoadingScreen::ClassName())) return;
    GUI_Destroy(mInterface);
    // Cleared so that the next ShowLoadingScreen does not take the destroyed screen for a running
    // root.
    mInterface = nullptr;
}
