/*
 * Edits its own copy of the bindings, taken on construction and written back in OnEnd, so remaps
 * and dead zones reach the profile only when the page closes. The list is drawn from that copy,
 * and RefreshList has to run after a change to it. A remap starts from a list command, goes
 * through the capture dialog and ends in RemapKeyAssignment, which swaps bindings on a conflict.
 * The force feedback volumes are the exception: they live in the game rules, and the page puts
 * them back itself when their dialog is not accepted.
 */
#include "source/game_objects/fe/pc/controllerscreen.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "pc/tarn/input.h"
#include "port/win/keyname.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/controlremap.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/sim/race/driverprofile.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

enum { kEscape = 1, kNumLock = 0x45, kLanguageKorean = 6, kLastSearched = 18, kMaxDevices = 16 };

GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }

PlayerSetup* Profile0() {
    GameRules* rules = Rules();
    return rules ? rules->GetPlayerSetup(0) : nullptr;
}

GUI* LookUp(GUI* screen, const char* tag, GUIClassId kind) {
    return screen ? GUI_DynamicCast(kind, screen->FindChild(tag)) : nullptr;
}

void DescribeBinding(ControlBinding b, int32_t value) {
    // The word packs its fields by kind: the joystick in bits 28 to 31, an axis or hat number in
    // 24 to 27, and below that an axis's min and max bytes or a hat's 16-bit direction. A button's
    // number takes bits 8 to 27, so button 5 on joystick 2 reads 0x200005 above the low byte. A
    // key has its scan code in bits 8 to 15.
    const uint32_t w = b.mWord;
    switch (b.GetKind()) {
        case ControlBinding::KIND_AXIS:
            DEBUGPRINTF("Controller is axis %d, joystick %d, value = %d, min = %d, max = %d\n", int((w >> 24) & 0xF),
                        int(w >> 28), int(value), int((w >> 16) & 0xFF), int((w >> 8) & 0xFF));
            break;
        case ControlBinding::KIND_KEY: DEBUGPRINTF("Controller is key %d\n", int((w >> 8) & 0xFF)); break;
        case ControlBinding::KIND_BUTTON:
            DEBUGPRINTF("Controller is button %d, joystick %d\n", int((w >> 8) & 0xFFFFF), int(w >> 28));
            break;
        case ControlBinding::KIND_POV:
            DEBUGPRINTF("Controller is Pov hat %d %s (%d), joystick %d\n", int((w >> 24) & 0xF),
                        Controllers::PovValueName(int32_t((w >> 8) & 0xFFFF)), int((w >> 8) & 0xFFFF), int(w >> 28));
            break;
        default: break;
    }
}

// A joystick with force feedback among the attached devices.
bool ForceFeedbackAttached() {
    for (int d = 0; d < kMaxDevices; ++d) {
        const auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(d, INPUT_STATE_ABOUT));
        if (!info || !(info->flags & INPUT_INFO_ATTACHED)) continue;
        if ((INPUTdata[d].type & 0xFF) == 4 && (info->flags & INPUT_INFO_FORCEFEEDBACK)) return true;
    }
    return false;
}

// Works only for a button placed directly on the page, since just one parent is looked at.
ControllerScreen* ScreenOf(GUI* sender) {
    return sender ? static_cast<ControllerScreen*>(GUI_DynamicCast(&ControllerScreen::ClassName, sender->GetParent()))
                  : nullptr;
}

}  // namespace

// The first number is the list line, the second the index into mBindings, and they can differ: row
// 3 shows control 4. Rows must stay unique and below kSeparatorRow. Controls 3, 5, 12, 13 and 15
// are not listed, yet the conflict search covers them, so a remap can change a binding that the
// player does not see here.
const ControllerScreen::Row ControllerScreen::kRows[kListedControls] = {
    {0, 0, kTxtSteerRight},   {1, 1, kTxtSteerLeft},    {2, 2, kTxtGas},          {3, 4, kTxtBrakeReverse},
    {4, 6, kTxtHandBrake},    {5, 7, kTxtChangeCamera}, {6, 14, kTxtHornSiren},   {7, 10, kTxtCarReset},
    {8, 8, kTxtShiftup},      {9, 9, kTxtShiftdown},    {10, 11, kTxtLookbehind}, {11, 16, kTxtCallBackup},
    {12, 17, kTxtCallRoadblk}, {13, 18, kTxtCallCopter},
};

// Without a player set-up the copy stays zeroed, RefreshList returns at once and OnEnd writes
// nothing to a profile. Force feedback is looked for only here, so the answer holds as long as the
// page lives.
ControllerScreen::ControllerScreen(GUI* parent) : GWidget(parent) {
    mProfile = Profile0();
    if (mProfile) mSettings = *mProfile->GetControllerSettings();
    mForceFeedback = ForceFeedbackAttached() ? 1 : 0;
}

void ControllerScreen::OnBegin() {
    GWidget::OnBegin();
    RegisterCommandListener(true);
    mList = static_cast<GListBox*>(LookUp(FindChild("<CONTROLS>"), "<LIST>", &GListBox::ClassName));
    if (mList) {
        mList->ResetContent();
        for (const Row& r : kRows) {
            mList->SetItem(GListItem(GUIStr(r.textId), 1), r.row, mNameColumn);
            mList->SetItem(GListItem(GUIStr("")), r.row, mBindingColumn);
        }
        GListItem separator{GUIStr("")};
        separator.mFlags |= GLI_SEPARATOR;
        mList->SetItem(separator, kSeparatorRow, mNameColumn);
        mList->SetItem(GListItem(GUIStr(int(kTxtChat))), kChatRow, mNameColumn);
        mList->SetItem(GListItem(GUIStr(int(kTxtBACKSPACE))), kChatRow, mBindingColumn);
        mList->SetItem(GListItem(GUIStr(int(kTxtPause))), kPauseRow, mNameColumn);
        mList->SetItem(GListItem(GUIStr(int(kTxtESC))), kPauseRow, mBindingColumn);
        mList->SetSel(0, true);
    }
    RefreshList();
}

void ControllerScreen::OnEnd() {
    if (mProfile) *mProfile->GetControllerSettings() = mSettings;
    RegisterCommandListener(false);
    GWidget::OnEnd();
}

// Starts from the input's text id and replaces it for a key that GetKeyNameTextA can name. Korean
// keeps the text id, and so does a key without a name there. Num Lock is answered before the
// lookup, with its own text.
bool ControllerScreen::GetBindingName(Controllers::Input* input, GUIStr* out) {
    if (!input) return false;
    *out = GUIStr(int(input->GetTextId()));
    Controllers::KeyInput* key = input->AsKey();
    if (key && TextSys_GetLanguage() != kLanguageKorean) {
        const uint32_t scan = key->GetNumber();
        if (scan == kNumLock) {
            *out = GUIStr(int(kTxtNumLock));
            return true;
        }
        char name[256] = {};
        if (GetKeyNameTextA(LONG(scan << 16), name, sizeof name) > 0) {
            // Single lower-case letters of the Nordic layouts are shown as capitals.
            if (name[1] == 0) {
                // The unsigned view matters: where plain char is signed, 0xE5 would read as
                // negative and match none of these comparisons.
                unsigned char& c = reinterpret_cast<unsigned char&>(name[0]);
                if (c == 0xE5) c = 0xC5;
                else if (c == 0xE4) c = 0xC4;
                else if (c == 0xF6) c = 0xD6;
            }
            *out = GUIStr(name);
        }
    }
    return true;
}

void ControllerScreen::RefreshList() {
    if (!mProfile || !mList) return;
    bool analog = false;
    Controllers::ControllerList* controllers = Controllers::ControllerList::Get();
    for (const Row& r : kRows) {
        mList->SetItem(GListItem(GUIStr("")), r.row, mBindingColumn);
        if (r.control < 0 || r.control >= ControllerSettings::kNumControls) continue;
        const ControlBinding b = mSettings.mBindings[r.control];
        if (b.GetKind() == ControlBinding::KIND_AXIS || b.GetKind() == ControlBinding::KIND_POV) analog = true;
        GUIStr name;
        if (!GetBindingName(controllers ? controllers->FindInput(b) : nullptr, &name)) name = GUIStr(int(kTxtNA));
        mList->SetItem(GListItem(name), r.row, mBindingColumn);
    }
    if (GUI* ffb = FindChild("<FFB>")) ffb->SendEvent(GEVENT_SETENABLE, mForceFeedback, 0);
    if (GUI* dz = FindChild("<DEADZONE>")) dz->SendEvent(GEVENT_SETENABLE, analog ? 1 : 0, 0);
}

void ControllerScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    if (id == BEVENT_PRESSED && child && GUI_DynamicCast(&GButton::ClassName, child)) {
        if (child->GetName() == "<FFB>") {
            RunForceFeedbackDialog();
        } else if (child->GetName() == "<DEADZONE>") {
            // The dialog is handed the working copy's own bindings, for all controls and not just
            // the listed ones, so OnEnd saves what it changes there.
            if (RunDeadZoneDialog(mSettings.mBindings, ControllerSettings::kNumControls)) RefreshList();
        }
    }
    GWidget::OnNotify(child, id, p1, p2);
}

void ControllerScreen::OnCommand(GUI* sender, uint32_t command) {
    GWidget::OnCommand(sender, command);
    if (mList && command == GNameHash("MODIFYCONTROL")) ModifyControl();
}

void ControllerScreen::ModifyControl() {
    if (!mList) return;
    const int row = mList->GetCurSel();
    if (row < 0) return;
    const GListItem* nameItem = mList->GetItem(row, mNameColumn);
    const Row* entry = nullptr;
    for (const Row& r : kRows)
        if (r.row == row) entry = &r;
    // The separator, row 14, passes the test against kChatRow but has no entry in kRows, so it is
    // refused like the chat and pause rows.
    if (row < kChatRow && nameItem && nameItem->mData != 0 && entry) {
        const GUIStr prompt = FE_FormatText(kTxtAssignNextButton, GUIStr(entry->textId));
        ControlCapture capture = ControlRemap_Capture(this, prompt);
        if (capture.result == 2 && capture.binding.GetKind() != ControlBinding::KIND_NONE) {
            RemapKeyAssignment(entry->control, capture.binding, capture.value);
            RefreshList();
        }
        return;
    }
    Profile_Box(kTxtKeyNotRemapable, nullptr, MSGBOX_OK | MSGBOX_SOUND);
}

bool ControllerScreen::RemapKeyAssignment(int control, ControlBinding binding, int32_t value) {
    if (control < 0 || control >= ControllerSettings::kNumControls) return false;
    if (binding.GetKind() == ControlBinding::KIND_KEY && ((binding.mWord >> 8) & 0xFF) == kEscape) return false;
    if (binding.GetKind() == ControlBinding::KIND_NONE) {
        DEBUGPRINTF("RemapKeyAssignment(): key assignment is a NULL device - discarding!\n");
        return false;
    }
    DescribeBinding(binding, value);
    Controllers::ControllerList* controllers = Controllers::ControllerList::Get();
    Controllers::Input* input = controllers ? controllers->FindInput(binding, value) : nullptr;
    if (!input) {
        DEBUGPRINTF("ControllerScreen::RemapKeyAssignment(): control not found!\n");
        return false;
    }
    // The captured word takes over the range of the axis that was found. The mask clears bits 8 to
    // 23, then min goes into bits 16 to 23 and max into 8 to 15: min 0 and max 127 put 0x007F
    // there.
    if (binding.GetKind() == ControlBinding::KIND_AXIS)
        if (Controllers::AxisInput* axis = input->AsAxis())
            binding.mWord = (binding.mWord & 0xFF0000FFu) | (axis->GetMin() & 0xFF) << 16 | (axis->GetMax() & 0xFF) << 8;

    ControlBinding& target = mSettings.mBindings[control];
    // An empty control is reported but still gets the binding. A prompt hook, when one is set,
    // takes the place of the message box and receives -1, as the message is plain text without a
    // text id.
    if (target.GetKind() == ControlBinding::KIND_NONE) {
        char text[64];
        std::snprintf(text, sizeof text, "Found Null Device %d (1)", control);
        if (Profile_GetPrompts().box) Profile_GetPrompts().box(-1, GUIStr(text), MSGBOX_OK | MSGBOX_SOUND);
        else MsgBox(GUIStr(text), GUIStr("Dev Bug"), MSGBOX_OK | MSGBOX_SOUND).DoModal();
    }
    int conflict = -1;
    // The first match ends the search, and control 18 is still included; a control past it may
    // share the input.
    for (int c = 0; c <= kLastSearched && conflict < 0; ++c)
        if (mSettings.mBindings[c].SameInput(binding)) conflict = c;
    // The old binding has to be kept before target is overwritten. With Right on control 0 and Up
    // on control 2, giving Up to control 0 finds conflict 2, and control 2 ends up with Right. The
    // conflict can also be the control itself, when it already has this binding: then nothing
    // changes and the result is still true.
    const ControlBinding old = target;
    target.CopyFrom(binding);
    if (conflict >= 0) mSettings.mBindings[conflict].CopyFrom(old);
    return conflict >= 0;
}

void ControllerScreen::RunForceFeedbackDialog() {
    GameRules* rules = Rules();
    if (!rules) return;
    // The dialog may change the four consecutive fields from kOptionsFFBStickVolume on while it
    // runs, so they are kept here and put back for every result but 2.
    int kept[4];
    for (int i = 0; i < 4; ++i) kept[i] = rules->GetData(kOptionsFFBStickVolume + i);
    GUI* dialog = GUI_Create("system\\GDialogs.gui", "FFB", "GDialog", GUI_GetModal());
    if (!dialog) return;
    const uint32_t result = dialog->RunModal(nullptr);
    if (result != 2)
        for (int i = 0; i < 4; ++i) rules->SetData(kOptionsFFBStickVolume + i, kept[i]);
    GUI_Destroy(dialog);
}

// Being static, it cannot see an open page's copy: remaps can be saved only once OnEnd has put
// them into the profile.
bool ControllerScreen::SaveControllerProfile() {
    PlayerSetup* profile = Profile0();
    if (!profile) return false;
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "%.*s.sav", int(sizeof profile->mName), profile->mName);
    // The name becomes a file in the save-data folder: one that would leave it is never written.
    if (!Profile_IsUsableName(profile->mName)) return false;
    SaveDataFolder folder;
    if (!folder.Entered()) return false;
    auto record = std::make_unique<DriverProfile>();
    DEBUGPRINTF("ControllerScreen: saving profile %s\n", fileName);
    record->FillFrom(0);
    return record->Save(fileName);
}

// Returns 1 to consume the press once the question has been asked, even if the player declines.
// Returns 0 when the copy still equals the profile, so that the press goes on.
uint32_t ControllerScreen::CancelChanges(GUI* sender, int id, int, int) {
    ControllerScreen* screen = id == BEVENT_PRESSED ? ScreenOf(sender) : nullptr;
    if (!screen || !screen->mProfile) return 0;
    if (std::memcmp(&screen->mSettings, screen->mProfile->GetControllerSettings(), sizeof screen->mSettings) == 0)
        return 0;
    if (Profile_Box(kTxtConfirmCancelChanges, nullptr, MSGBOX_YESNO) == 2) {
        screen->mSettings = *screen->mProfile->GetControllerSettings();
        screen->RefreshList();
    }
    return 1;
}

uint32_t ControllerScreen::ResetToDefaults(GUI* sender, int id, int, int) {
    ControllerScreen* screen = id == BEVENT_PRESSED ? ScreenOf(sender) : nullptr;
    if (!screen) return 0;
    // The copy is read again after initControllers, since OnEnd would otherwise write the old
    // bindings over the profile.
    if (Profile_Box(kTxtConfirmDefaultControls, nullptr, MSGBOX_YESNO) == 2 && screen->mProfile) {
        minimc::initControllers();
        screen->mSettings = *screen->mProfile->GetControllerSettings();
        screen->RefreshList();
    }
    return 1;
}
