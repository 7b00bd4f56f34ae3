// The two dialogs of the controls page: the capture dialog that waits for the player to press
// a key or a controller button, move an axis or push a hat and hands that input back as a
// binding, and the dead-zone dialog with one slider per control bound to an axis.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"
#include "source/utilities/input/controlbinding.h"

class GSliderBar;

class TZ2ControlRemapDlg : public GMsgBox {
public:
    FE_DECLARE_CLASS(TZ2ControlRemapDlg, GMsgBox)
    enum { kDevices = 16, kSnapshotSize = 260 };
    explicit TZ2ControlRemapDlg(GUI* parent = nullptr);

    void OnBegin() override;
    void OnIdle(uint32_t elapsed) override;
    bool OnKeyUp(int key, uint32_t modifiers) override;

    ControlBinding GetBinding() const { return mBinding; }
    int32_t GetValue() const { return mValue; }
    bool IsArmed() const { return mArmed != 0; }
    // One look at every device; true when it found an input (then held as the binding).
    bool Poll();

private:
    uint8_t mArmed = 0;
    uint8_t mSpare = 0;
    uint32_t mElapsed = 0;
    void* mInput = nullptr;
    uint8_t mSnapshots[kDevices][kSnapshotSize] = {};
    ControlBinding mBinding;
    int32_t mValue = 0;
};

class DeadZoneDialog : public GDialog {
public:
    FE_DECLARE_CLASS(DeadZoneDialog, GDialog)
    enum { kMaxSliders = 27 };
    explicit DeadZoneDialog(GUI* parent = nullptr) : GDialog(parent) {}

    void OnBegin() override;
    GSliderBar* AddAxis(int control, const GUIStr& name, int position);
    GSliderBar* FindAxis(int control) const;
    // Fills the sliders from the profile's table, runs the dialog and, when accepted, stores
    // the chosen dead zones and saves the profile.
    bool Run(ControlBinding* bindings, int count);
    // The steps between the table's 0..255 and the slider's percent.
    static int ToSliderPosition(uint32_t deadZone) { return int(double(deadZone) / 255.0 * 100.0); }
    static uint32_t ToDeadZone(int position);
    int GetSliderCount() const { return mSliders; }

    // Test seam: replaces the modal run; the slider positions may be changed in it.
    typedef uint32_t (*RunHook)(DeadZoneDialog* dialog);
    static void SetRunHook(RunHook hook);

private:
    GSliderBar* Slider(int index) const;
    int mSliders = 0;
};

// What a capture ended with: the dialog's result, the binding and its value.
struct ControlCapture {
    uint32_t result = 0;
    ControlBinding binding;
    int32_t value = 0;
};
// Creates the capture dialog with the prompt, runs it and destroys it; result 0 when it could
// not be created.
ControlCapture ControlRemap_Capture(GUI* parent, const GUIStr& prompt);
