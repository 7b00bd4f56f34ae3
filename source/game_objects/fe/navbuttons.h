// Buttons that move between screens and pause menus by name, so that a layout needs no code of
// its own: CmnScreenNav names the next menu screen (its layout and class), CmnPauseNav the next
// pause menu.
#pragma once

#include "libs/plexa/include/gui/gbutton.h"
#include "source/game_objects/fe/feclass.h"

class CmnScreenNav : public GButton {
public:
    FE_DECLARE_CLASS(CmnScreenNav, GButton)
    explicit CmnScreenNav(GUI* parent = nullptr) : GButton(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    // Pushes the next screen and ends the running screen with 4; a plain button without one.
    // A next screen that the interface file has no layout for is logged and not entered.
    void OnPressed() override;
    static bool HasLayout(const GUIStr& layout, const GUIStr& className);

    GUIStr mNextScreen;
    GUIStr mNextScreenClass;
};

class CmnPauseNav : public GButton {
public:
    FE_DECLARE_CLASS(CmnPauseNav, GButton)
    explicit CmnPauseNav(GUI* parent = nullptr) : GButton(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    // Names the next pause menu and ends its own menu with 4; a plain button without a name.
    void OnPressed() override;

    GUIStr mNextPauseMenu;
};
