// The controls page of the options screen: lists the game's controls with the key, button, axis
// or hat each is bound to, remaps one through the capture dialog, sets dead zones and force
// feedback, takes back unsaved changes or returns to the default controls. It works on a copy
// of local player 0's controller settings and writes the copy back when it ends.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/sim/race/playersetup.h"

class GListBox;
namespace Controllers { class Input; }

class ControllerScreen : public GWidget {
public:
    FE_DECLARE_CLASS(ControllerScreen, GWidget)
    explicit ControllerScreen(GUI* parent = nullptr);

    // The listed controls: list row, control number and name text.
    struct Row {
        int row;
        int control;
        int textId;
    };
    enum { kListedControls = 14, kSeparatorRow = 14, kChatRow = 15, kPauseRow = 16 };
    static const Row kRows[kListedControls];

    void OnBegin() override;
    void OnEnd() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnCommand(GUI* sender, uint32_t command) override;

    void RefreshList();
    // The name the binding cell shows for an input; false without one.
    static bool GetBindingName(Controllers::Input* input, GUIStr* out);
    // The player activated the list's selected row.
    void ModifyControl();
    // Gives the control the binding and the control that had it (0..18) the control's old one;
    // true when such a swap happened. Escape and empty bindings are refused.
    bool RemapKeyAssignment(int control, ControlBinding binding, int32_t value);
    void RunForceFeedbackDialog();
    // Writes local player 0's profile under its name in the save-data folder.
    static bool SaveControllerProfile();

    static uint32_t CancelChanges(GUI* sender, int id, int p1, int p2);
    static uint32_t ResetToDefaults(GUI* sender, int id, int p1, int p2);

    const ControllerSettings& GetWorkingCopy() const { return mSettings; }
    ControllerSettings& WorkingCopy() { return mSettings; }
    bool HasForceFeedback() const { return mForceFeedback != 0; }

private:
    PlayerSetup* mProfile = nullptr;
    int mNameColumn = 0;
    int mBindingColumn = 1;
    GListBox* mList = nullptr;
    ControllerSettings mSettings = {};
    uint8_t mForceFeedback = 0;
};

// Runs the dead-zone dialog over the bindings; true when the player accepted it.
bool RunDeadZoneDialog(ControlBinding* bindings, int count);
