// The network player's car selection: the cars the server's class restriction allows, the
// paints of the car under the cursor and the transmission. Selecting asks the server for the
// car; Observe makes the player a spectator; Cancel leads to the network options. The dialog
// closes by itself when the network game leaves its set-up.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"
#include "source/sim/race/carslot.h"

class ColorWheel;
class GButton;
class GListBox;
class ToggleButton;

class ClientCarSelect : public GDialog {
public:
    FE_DECLARE_CLASS(ClientCarSelect, GDialog)
    enum { kExitSelect = 2, kExitCancel = 3, kExitSetupLeft = 12, kExitObserve = 15 };
    // The car list's order of vehicle ids.
    enum { kNumListedVehicles = 24 };
    static const int32_t kCarOrder[kNumListedVehicles];
    // The one vehicle that is never offered: the police car.
    enum { kUnlistedVehicle = 7, kNoRestriction = 6 };
    // This dialog's transmission data: 1 automatic, 0 manual.
    enum { kTransmissionAutomatic = 1, kTransmissionManual = 0 };

    explicit ClientCarSelect(GUI* parent = nullptr) : GDialog(parent) {}

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    bool OnExit(uint32_t code, GUI* sender) override;
    // Fills the paint wheel with the vehicle's described paints.
    void ShowPaints(int vehicleId);
    // The request the dialog's choices make; missing children give vehicle 0, paint 0 and an
    // automatic gearbox.
    CarSlot BuildRequest() const;

private:
    void FillCarList();
    int SelectedVehicle() const;
    int SelectedPaint() const;

    GButton* m_select = nullptr;
    GButton* m_cancel = nullptr;
    GButton* m_observe = nullptr;
    ToggleButton* m_tranny = nullptr;
    ColorWheel* m_colour = nullptr;
    GListBox* m_carList = nullptr;
    // The vehicle's paint number of each colour on the wheel: paints without an id are left
    // out, so the wheel's index alone would name the wrong paint.
    std::vector<int32_t> m_paints;
};

// Tests: called once the car selection's modal run has begun.
void ClientCarSelect_SetStartHook(void (*start)(GUI* dialog));
