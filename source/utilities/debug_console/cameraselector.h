// The camera tuning page, opened from the "CameraDebug" page: which camera, the step of a change,
// and fifteen value rows laid out for the camera in use. A change reaches the camera of every
// human player's view at once; the follow, bird and bumper cameras also keep it in the stored
// set of the current player layout, from which the configuration file is written.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/valueitems.h"

class CameraController;

class CameraSelector : public Menu {
public:
    enum { kCameraRow = 0, kIncrementRow = 1, kFirstValueRow = 2, kNumValueRows = 15 };
    enum { kNumCameras = 6, kNumIncrements = 6, kDefaultIncrement = 3 };
    // The camera id of a layout whose director, controller or behaviour is missing.
    enum { kMissingCamera = 13 };
    static const MenuEnumEntry Cameras[kNumCameras];
    static const MenuEnumEntry Increments[kNumIncrements];

    // Selections 0 to 4 are camera ids 0 to 4, 5 is the matrix camera (10).
    static int SelectionToCamera(int selection);
    // The selection of a camera id; any other id keeps the current selection.
    static int CameraToSelection(int cameraId, int current);

    CameraSelector();
    ~CameraSelector() override {}
    void activate(MenuSys* menuSys) override;
    int handleInput() override;
    void itemChanged(cMenuItem* item) override;
    int itemSelected(cMenuItem* item, int value) override;

    void LoadRows();
    // Every human view's director shows the camera.
    static void SetActiveCamera(int cameraId);
    // The row's value one increment on (Left: back), within the range.
    void Step(int row, float minimum, float maximum);
    void ApplyFollow(int row);
    void ApplyBumper(int row);
    void ApplyJump(int row);
    void ApplyMatrix(int row);
    // Cameras 0 to 3 of every human view into the stored set of the current player layout.
    void StoreSettings();

    int GetCameraId() const { return m_cameraId; }
    int GetSelection() const { return m_selection; }
    // Value row 2..16.
    float GetValue(int row) const { return ValidRow(row) ? m_values[row - kFirstValueRow] : 0.0f; }
    const char* GetLabel(int row) const { return ValidRow(row) ? m_layout[row - kFirstValueRow].label : nullptr; }
    cFloatMenuItem* GetValueRow(int row) { return ValidRow(row) ? &m_rows[row - kFirstValueRow] : nullptr; }

    struct RowLayout {
        const char* label;
        float minimum, maximum;
    };

private:
    static bool ValidRow(int row) { return row >= kFirstValueRow && row < kFirstValueRow + kNumValueRows; }
    void SetLayout(const RowLayout* rows, int count);
    void ShowError();
    bool LoadCamera(int cameraId);
    bool LoadJump();
    bool LoadMatrix();
    void ApplyToViews(int row, bool bumper);

    int32_t m_selection = 0;
    int32_t m_increment = kDefaultIncrement;
    cEnumMenuItem m_camera{kCameraRow, &m_selection, "Camera:", kNumCameras, Cameras};
    cEnumMenuItem m_step{kIncrementRow, &m_increment, "Increment:", kNumIncrements, Increments};
    cFloatMenuItem m_rows[kNumValueRows];
    RowLayout m_layout[kNumValueRows];
    float m_values[kNumValueRows] = {};
    float m_snapshot[kNumValueRows] = {};
    int32_t m_cameraId = 0;
    bool m_firstUse = true;
};
