// The main menu, where the player picks the kind of game, and its buttons' handlers.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/feclass.h"

class MainMenu : public GInterface {
public:
    FE_DECLARE_CLASS(MainMenu, GInterface)
    explicit MainMenu(GUI* parent = nullptr);

    // Exit codes of the menu.
    enum { kStartNow = 2, kQuit = 6, kAttract = 8 };
    // Left alone this long the menu gives way to the attract movie.
    static constexpr float kIdleSeconds = 60.0f;

    bool DoModal() override;
    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    bool OnExit(uint32_t code, GUI* sender) override;

    bool IsQuitPending() const { return mQuitPending; }
    // The child that held the focus when the menu was last left; it gets the focus back. Kept
    // off the GUI's heap: it outlives the GUI between runs.
    static const std::string& GetRememberedFocus();
    static void SetRememberedFocus(const char* name);

private:
    bool mQuitPending = false;
};

uint32_t MainMenu_QuickRace(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_SingleChallenge(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_Zelmora(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_TopCop(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_Championship(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_Multiplayer(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_SetTitleText(GUI* object, int id, int p1, int p2);
uint32_t MainMenu_SetFocus(GUI* object, int id, int p1, int p2);
