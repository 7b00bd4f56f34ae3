// The "CameraDebug" page: the optional behaviours of view 0's race cameras, the director's debug
// overlay, the camera configuration file, a launch of the debug car and the tuning page. While
// the page or its tuning page is open the HUD is off and the rows have no boxes, so the race
// view stays visible; both come back when the page is left.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/cameraselector.h"
#include "source/utilities/debug_console/commanditems.h"

class SSCameraDirector;

class CameraDebug : public Menu {
public:
    enum {
        kJumpCamera = 1,
        kAccelerationEnhancement = 2,
        kSpeedEnhancement = 3,
        kMatrixOnLookLeft = 4,
        kLookBackTarget = 5,
        kShakeOnLookRight = 6,
        kCollisionEffectType = 7,
        kCameraDebugMode = 8,
        kWriteConfiguration = 9,
        kLaunchVehicle = 10,
    };

    CameraDebug();
    ~CameraDebug() override {}
    // Every status text from the cameras of view 0.
    void Refresh();
    void RefreshDebugMode();
    // Entered with Enter: the HUD switches and the boxes are saved; every activation hides them.
    void activate(MenuSys* menuSys) override;
    // Left for the parent (not for the tuning page): they come back.
    void deactivate(MenuSys* menuSys) override;
    int itemSelected(cMenuItem* item, int value) override;

    // "Cameras.new" beside "Cameras.ini": the three stored sets of view 0's high, low, bumper
    // and bird cameras, the jump values and the matrix camera. An existing file keeps its other
    // sections and gets the new values in place; without view 0's director nothing is written.
    static void WriteConfiguration();
    // View 0's cameras back on the stored set of the current player layout.
    static void RestoreActiveSettings();
    // The AI debug car thrown 8 above its height value, tumbling.
    static void LaunchVehicle();

    struct HudFields {
        int32_t hudVisible = 1;  // field 47
        int32_t hudMap = 1;      // field 45
        int32_t hudMirror = 1;   // field 46
        bool drawBackground = true;
    };
    const HudFields& GetSavedHudFields() const { return SavedHudFields; }

private:
    void SelectDirectorItem(int id, SSCameraDirector* director);
    void NextJumpCamera(SSCameraDirector* director);
    void ToggleAccelerationEffect();
    void ToggleSpeedEffect();
    void ToggleLookBackTarget(SSCameraDirector* director);
    void FlipCollisionEffectType();
    void NextDebugMode(SSCameraDirector* director);

    cLabelMenuItem m_title{"* * *  CameraDebug  * * *"};
    cSpacerMenuItem m_spacer{40};
    CameraSelector m_selector;
    cSubMenuItem m_tuning{&m_selector, "Goto CameraSelector Menu"};
    cActionMenuItem m_jump{kJumpCamera, "Jump Camera:", 0};
    cActionMenuItem m_acceleration{kAccelerationEnhancement, "Acceleration Enhancement:", 0};
    cActionMenuItem m_speed{kSpeedEnhancement, "Speed Enhancement:", 0};
    cActionMenuItem m_lookBack{kLookBackTarget, "Look Back Target:", 0};
    cActionMenuItem m_matrix{kMatrixOnLookLeft, "Matrix Camera on Look Left:", 0};
    cActionMenuItem m_shake{kShakeOnLookRight, "Collision Effect on Look Right:", 0};
    cActionMenuItem m_collisionType{kCollisionEffectType, "Collision Effect Type:", 0};
    cActionMenuItem m_debugMode{kCameraDebugMode, "Camera Debug:", 0};
    cActionMenuItem m_write{kWriteConfiguration, "Write Configuration File (Camera.new)", 0};
    cActionMenuItem m_launch{kLaunchVehicle, "Launch Vehicle", 0};
    HudFields SavedHudFields;
};
