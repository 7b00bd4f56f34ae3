// The title: the dialog that stands while the systems finish starting, and, shown again later,
// a page that a key or a click leaves.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

class TitleScreen : public GDialog {
public:
    FE_DECLARE_CLASS(TitleScreen, GDialog)
    explicit TitleScreen(GUI* parent = nullptr) : GDialog(parent) {}

    // Exit code when the player leaves the title.
    enum { kLeft = 3 };
    // A key leaves the title only after it has been up this long (a click at once).
    static constexpr float kKeyDelay = 0.25f;

    bool OnSysKeyDown(int key, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
};

// The start callback of the title's run at start-up: one update, the title drawn into both
// buffers without clearing, then the systems' after-start work (which needs the graphics
// device), and the clear switched on again. Null draws nothing.
void TitleScreen_FirstFrames(GUI* dialog);
