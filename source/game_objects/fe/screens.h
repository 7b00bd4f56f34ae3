// The screens the menus and the race are built from, as far as the game has them: the title
// dialog, the main menu and the race interface, each made by class name from its layout.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gui.h"

// The dialog shown while the systems finish starting.
class TitleScreen : public GDialog {
public:
    GUI_DECLARE_CLASS(TitleScreen, GDialog)
    explicit TitleScreen(GUI* parent = nullptr) : GDialog(parent) {}
    static GUI* Create(GUI* parent) { return new TitleScreen(parent); }
};

// The title's start routine: one frame of the dialog, then the systems' after-start work
// (which needs the graphics device). Null draws nothing.
void TitleScreen_Start(GUI* dialog);

// The main menu. Nobody is at the menus yet: left alone, it ends the menus after a moment,
// first into the attract movie, afterwards into the race from the options.
class MainMenu : public GInterface {
public:
    GUI_DECLARE_CLASS(MainMenu, GInterface)
    enum { kAttract = 8, kRace = 1 };
    explicit MainMenu(GUI* parent = nullptr) : GInterface(parent) {}
    static GUI* Create(GUI* parent) { return new MainMenu(parent); }
    void OnIdle(uint32_t ticks) override;
    // How long the menu waits before it moves on by itself.
    static constexpr float kIdleSeconds = 0.01f;

private:
    float mElapsed = 0.0f;
};

// The race interface; the race loop drives it.
class SimGUIInterface : public GInterface {
public:
    GUI_DECLARE_CLASS(SimGUIInterface, GInterface)
    explicit SimGUIInterface(GUI* parent = nullptr) : GInterface(parent) {}
    static GUI* Create(GUI* parent) { return new SimGUIInterface(parent); }
};

// The pause menu over the race: a dialog, so Esc resumes.
class TZ2Pause : public GDialog {
public:
    GUI_DECLARE_CLASS(TZ2Pause, GDialog)
    explicit TZ2Pause(GUI* parent = nullptr) : GDialog(parent) {}
    static GUI* Create(GUI* parent) { return new TZ2Pause(parent); }
};

// The race interface's overlays; they show nothing of their own yet.
#define FE_OVERLAY_CLASS(Name)                                          \
    class Name : public GWidget {                                       \
    public:                                                             \
        GUI_DECLARE_CLASS(Name, GWidget)                                \
        explicit Name(GUI* parent = nullptr) : GWidget(parent) {}       \
        static GUI* Create(GUI* parent) { return new Name(parent); }    \
    };
FE_OVERLAY_CLASS(TZ2CountDown)
FE_OVERLAY_CLASS(TZ2LetterBox)
FE_OVERLAY_CLASS(ChyronCtl)
FE_OVERLAY_CLASS(TZ2DebugHud)
#undef FE_OVERLAY_CLASS

// Makes the classes above known to the GUI's class registry; more calls change nothing.
void FEScreens_Register();
