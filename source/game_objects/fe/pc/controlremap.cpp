/*
 * Turns an input on one of the devices into a binding, and edits the dead zones stored for bound
 * axes. The capture dialog records the joysticks when it begins; its idle calls then poll the
 * devices, compare them with that record and arm the dialog once a look finds nothing.
 * ControlRemap_Capture runs it and copies the outcome out before destroying it. The dead-zone
 * dialog works on the caller's binding array: each usable axis gets a slider tagged with its index
 * there, and an accepted run walks the array again to store the positions in the table of player
 * setup 0.
 */
#include "source/game_objects/fe/pc/controlremap.h"

#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gtext.h"
#include "pc/tarn/input.h"
#include "source/game_objects/fe/pc/controllerscreen.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kKeyboard = 3, kJoystick = 4, kLastScanCode = 222, kAxes = 8, kHats = 4, kButtons = 32, kMinAxisSteps = 10 };

// Keys that never become a control: Backspace and the grave key (chat), Scroll Lock, SysRq,
// Pause, the Windows keys and the menu key.
bool IsExcludedKey(int scan) {
    switch (scan) {
        case 14: case 41: case 70: case 183: case 197: case 219: case 220: case 221: return true;
        default: return false;
    }
}

// A joystick's state after its type word.
struct JoystickState {
    // Copied as raw bytes from a device record, so the field order and sizes must stay as they
    // are: 8 * 4 bytes of axes, 4 * 4 of hats and 32 of buttons make the 80 asserted below.
    int32_t axes[kAxes];
    int32_t hats[kHats];
    uint8_t buttons[kButtons];
};
static_assert(sizeof(JoystickState) == 80);

const uint32_t* StateRecord(int device) {
    return reinterpret_cast<const uint32_t*>(INPUT_getstate(device, INPUT_STATE_DATA));
}

// A text for the debug lines.
const char* NarrowText(GUIStr* text) {
    text->MakeNarrow();
    return text->GetAnsi() ? text->GetAnsi() : "";
}

// A centred hat (-1) and the diagonals, such as 4500, fail here, so a push that passes through a
// diagonal is taken only at a main position.
bool IsMainHatDirection(int32_t value) { return value == 0 || value == 9000 || value == 18000 || value == 27000; }

DeadZoneDialog::RunHook gRunHook = nullptr;

}  // namespace

// ---- capture ------------------------------------------------------------------------------------

TZ2ControlRemapDlg::TZ2ControlRemapDlg(GUI* parent) : GMsgBox(parent) {
    SetStyle(8);
    SetLayout(0x10 | 0x20);
}

void TZ2ControlRemapDlg::OnBegin() {
    GMsgBox::OnBegin();
    for (int d = 0; d < kDevices; ++d) {
        // The record taken here stays the reference for the whole capture, so a slow axis movement
        // still adds up to the needed distance. A slot that holds no joystick now keeps its zeros.
        const uint32_t* record = StateRecord(d);
        if (record && (record[0] & 0xFF) == kJoystick) std::memcpy(mSnapshots[d], record, kSnapshotSize);
    }
    if (GUI* text = GUI_DynamicCast(&GText::ClassName, FindChild("<TEXT>"))) text->SetText(GUIStr(""));
    mInput = systemManager() ? inputSystem() : nullptr;
}

bool TZ2ControlRemapDlg::Poll() {
    mBinding = ControlBinding{};
    mValue = 0;
    PCDevice_Poll();
    Controllers::ControllerList* controllers = Controllers::ControllerList::Get();
    // The lowest device index with a usable input wins, and within a joystick buttons come before
    // axes and axes before hats.
    for (int d = 0; d < kDevices; ++d) {
        const uint32_t* record = StateRecord(d);
        if (!record) continue;
        const uint32_t type = record[0] & 0xFF;
        if (type == kKeyboard) {
            const uint8_t* keys = reinterpret_cast<const uint8_t*>(record + 1);
            for (int scan = 0; scan <= kLastScanCode; ++scan) {
                if (!keys[scan] || IsExcludedKey(scan)) continue;
                mBinding.SetKey(uint32_t(scan));
                return true;
            }
            continue;
        }
        if (type != kJoystick) continue;
        const auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(d, INPUT_STATE_ABOUT));
        if (!info) {
            DEBUGPRINTF("Could not retrieve state information about joystick %d\n", d);
            continue;
        }
        JoystickState now;
        std::memcpy(&now, record + 1, sizeof now);
        JoystickState then;
        std::memcpy(&then, mSnapshots[d] + 4, sizeof then);
        for (int b = 0; b < kButtons; ++b) {
            if (!(info->buttons & (1u << b)) || !now.buttons[b]) continue;
            ControlBinding candidate;
            candidate.SetButton(uint32_t(b), uint32_t(d));
            // A button the controller list does not know is passed over and the scan goes on, so
            // it cannot hide a usable input.
            if (controllers && controllers->FindInput(candidate)) {
                DEBUGPRINTF("Button %d, joystick %d hit\n,", b, d);
                mBinding = candidate;
                return true;
            }
            DEBUGPRINTF("Button %d, joystick %d hit, but not a valid button\n", b, d);
        }
        for (int a = 0; a < kAxes; ++a) {
            if (!(info->axes & (1u << a))) continue;
            // Axes are compared in steps of 256 raw units. From 0x8000 (step 128) to 0x7600 (step
            // 118) is 10 steps and counts; 9 steps do not.
            const int32_t start = then.axes[a] >> 8;
            const int32_t current = now.axes[a] >> 8;
            const int32_t moved = current > start ? current - start : start - current;
            // A start in step -1, raw -256 to -1, needs just one step; from step -2 the usual 10
            // apply.
            if (moved < (start == -1 ? 1 : kMinAxisSteps)) continue;
            ControlBinding candidate;
            // 0..255 serves just for the search. The entry found puts its own limits into the
            // binding, so one defined for 0..127 binds that half and not the whole axis.
            candidate.SetAxis(0, 255, uint32_t(a), uint32_t(d));
            Controllers::Input* input = controllers ? controllers->FindInput(candidate, current) : nullptr;
            Controllers::AxisInput* axis = input ? input->AsAxis() : nullptr;
            if (axis) {
                candidate.SetAxis(axis->GetMin(), axis->GetMax(), uint32_t(a), uint32_t(d));
                DEBUGPRINTF("Axis %d joystick %d hit, value %d\n", a, d, int(current));
                mBinding = candidate;
                mValue = current;
                return true;
            }
            DEBUGPRINTF("Axis %d joystick %d hit, value %d, but not a valid axis!\n", a, d, int(current));
        }
        for (int h = 0; h < kHats; ++h) {
            if (!(info->povs & (1u << h)) || !IsMainHatDirection(now.hats[h])) continue;
            ControlBinding candidate;
            candidate.SetHat(uint32_t(now.hats[h]), uint32_t(h), uint32_t(d));
            if (controllers && controllers->FindInput(candidate, now.hats[h])) {
                DEBUGPRINTF("POV %d joystick %d hit, value %d\n", h, d, int(now.hats[h]));
                mBinding = candidate;
                mValue = now.hats[h];
                return true;
            }
            DEBUGPRINTF("POV %d joystick %d hit, value %d, but not a valid pov!\n", h, d, int(now.hats[h]));
        }
    }
    return false;
}

void TZ2ControlRemapDlg::OnIdle(uint32_t elapsed) {
    mElapsed += elapsed;
    // mElapsed is not set back, so this delays only the first look; after that each idle call gets
    // past it.
    if (int32_t(mElapsed) <= GUI_SecondsToTicks(0.1f)) return;
    // An input found while armed ends the dialog one idle call later. Before that, a key held from
    // the start makes each Poll succeed and keeps mArmed at 0; its release gives an empty look,
    // which arms the dialog for the next press.
    if (mBinding.GetKind() != ControlBinding::KIND_NONE && mArmed) {
        Exit(2);
        return;
    }
    if (!Poll()) mArmed = 1;
}

// Needs no arming: the release of any key accepts the binding the last Poll left, which is how a
// key held since the dialog opened can be chosen. With no binding the message box handles the key.
bool TZ2ControlRemapDlg::OnKeyUp(int key, uint32_t modifiers) {
    if (mBinding.GetKind() != ControlBinding::KIND_NONE) {
        Exit(2);
        return true;
    }
    return GMsgBox::OnKeyUp(key, modifiers);
}

ControlCapture ControlRemap_Capture(GUI* parent, const GUIStr& prompt) {
    ControlCapture capture;
    GUI* created = GUI_Create("system\\GDialogs.gui", "TZ2ControlRemap", "TZ2ControlRemapDlg", parent);
    auto* dialog = static_cast<TZ2ControlRemapDlg*>(GUI_DynamicCast(&TZ2ControlRemapDlg::ClassName, created));
    if (!dialog) {
        if (created) GUI_Destroy(created);
        return capture;
    }
    dialog->SetText(prompt);
    dialog->SetTitle(GUIStr(""));
    AudioClc_PlayFESound(32, 127);
    capture.result = dialog->RunModal(nullptr);
    // Copied whatever the result is, so callers must look at the result before using the binding.
    // The copies have to be made before GUI_Destroy.
    capture.binding = dialog->GetBinding();
    capture.value = dialog->GetValue();
    GUI_Destroy(dialog);
    return capture;
}

// ---- dead zones ---------------------------------------------------------------------------------

uint32_t DeadZoneDialog::ToDeadZone(int position) {
    if (position < 0) position = 0;
    if (position > 255) position = 255;
    // The fraction is cut off: 50 gives 127.5, stored as 127. Since a stored 128 shows as 50,
    // accepting an untouched slider can lower the value slightly.
    return uint32_t(double(position) / 100.0 * 255.0);
}

void DeadZoneDialog::SetRunHook(RunHook hook) { gRunHook = hook; }

GSliderBar* DeadZoneDialog::Slider(int index) const {
    char name[24];
    std::snprintf(name, sizeof name, "<AXIS_%d>", index);
    return static_cast<GSliderBar*>(GUI_DynamicCast(&GSliderBar::ClassName, FindChild(name)));
}

void DeadZoneDialog::OnBegin() {
    GDialog::OnBegin();
    for (int i = 0; i < kMaxSliders; ++i) {
        GSliderBar* slider = Slider(i);
        // Sliders must be numbered from AXIS_0 without gaps: the first missing one ends this loop
        // and is where AddAxis stops too.
        if (!slider) break;
        slider->Enable(false);
        slider->SetUserData(0xFFFFFFFFu);
        slider->SetText(GUIStr(int(kTxtNA)));
    }
    mSliders = 0;
}

GSliderBar* DeadZoneDialog::AddAxis(int control, const GUIStr& name, int position) {
    GSliderBar* slider = Slider(mSliders);
    if (!slider) return nullptr;
    ++mSliders;
    // This index is the only link from a slider back to its binding; FindAxis searches for it.
    slider->SetUserData(uint32_t(control));
    slider->EnableAndShow(true);
    slider->SetText(name);
    slider->SetPos(position);
    return slider;
}

GSliderBar* DeadZoneDialog::FindAxis(int control) const {
    for (int i = 0; i < mSliders; ++i)
        if (GSliderBar* slider = Slider(i); slider && slider->GetUserData() == uint32_t(control)) return slider;
    return nullptr;
}

namespace {
// The axis entry a binding stands for, or null.
Controllers::AxisInput* AxisOf(ControlBinding b) {
    if (b.GetKind() != ControlBinding::KIND_AXIS) return nullptr;
    Controllers::ControllerList* controllers = Controllers::ControllerList::Get();
    Controllers::Input* input = controllers ? controllers->FindInput(b) : nullptr;
    return input ? input->AsAxis() : nullptr;
}
}  // namespace

bool DeadZoneDialog::Run(ControlBinding* bindings, int count) {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules || !bindings) return false;
    AxisDeadZoneTable* table = rules->GetPlayerSetup(0)->GetDeadZoneTable();
    // The table key leaves out the joystick number, so the same axis and range on two wheels share
    // one dead zone. For axis 1 with range 0..127 it yields 1, 0 and 127.
    auto key = [](ControlBinding b, uint32_t* axis, uint32_t* lo, uint32_t* hi) {
        *axis = (b.mWord >> 24) & 0xF;
        *lo = (b.mWord >> 16) & 0xFF;
        *hi = (b.mWord >> 8) & 0xFF;
    };
    for (int i = 0; i < count; ++i) {
        Controllers::AxisInput* axis = AxisOf(bindings[i]);
        if (!axis) continue;
        uint32_t a, lo, hi;
        key(bindings[i], &a, &lo, &hi);
        GUIStr name(int(axis->GetTextId()));
        const char* text = NarrowText(&name);
        const AxisDeadZoneTable::Entry* entry = table->Find(a, lo, hi);
        if (entry) DEBUGPRINTF("DeadZone: adding axis %s (%d): found entry with value %d\n", text, i, int(entry->mDeadZone));
        else DEBUGPRINTF("DeadZone: adding axis %s (%d): entry not found.\n", text, i);
        AddAxis(i, GUIStr(int(axis->GetTextId())), entry && entry->mDeadZone ? ToSliderPosition(entry->mDeadZone) : 0);
    }
    const uint32_t result = gRunHook ? gRunHook(this) : RunModal(nullptr);
    if (result != 2) return false;
    // Bindings with the same key are stored in array order, so the slider of the later one
    // decides.
    for (int i = 0; i < count; ++i) {
        Controllers::AxisInput* axis = AxisOf(bindings[i]);
        if (!axis) continue;
        GSliderBar* slider = FindAxis(i);
        if (!slider) continue;
        uint32_t a, lo, hi;
        key(bindings[i], &a, &lo, &hi);
        const uint32_t value = ToDeadZone(slider->GetPos());
        table->Set(a, lo, hi, value);
        GUIStr name(int(axis->GetTextId()));
        DEBUGPRINTF("GDialog::DoModal(): axis %d, [%s] dead zone set to %d (%d)\n", int(a), NarrowText(&name), int(value),
                    int(slider->GetPos()));
    }
    ControllerScreen::SaveControllerProfile();
    return true;
}

bool RunDeadZoneDialog(ControlBinding* bindings, int count) {
    GUI* created = GUI_Create("system\\GDialogs.gui", "Deadzone", "DeadZoneDialog", GUI_GetModal());
    auto* dialog = static_cast<DeadZoneDialog*>(GUI_DynamicCast(&DeadZoneDialog::ClassName, created));
    if (!dialog) {
        if (created) GUI_Destroy(created);
        return false;
    }
    const bool accepted = dialog->Run(bindings, count);
    GUI_Destroy(dialog);
    return accepted;
}
