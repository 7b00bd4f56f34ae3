// The options screen: a page view ("<VIEW>") shows one settings page at a time, and a ticker
// line ("<FOCUS_STATE>") says what the page is for. The pages with classes of their own are
// declared here too; they hold nothing of their own yet.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/graphicsscreen.h"
#include "source/game_objects/fe/pc/controllerscreen.h"

class OptionsScreen : public GInterface {
public:
    FE_DECLARE_CLASS(OptionsScreen, GInterface)
    explicit OptionsScreen(GUI* parent = nullptr) : GInterface(parent) {}

    // The "<FOCUS_STATE>" line shows the text of the id; nothing without the line.
    void SetFocusText(int textId);
    // The screen is drawn afresh every frame: nothing to recompute yet.
    void Refresh() {}
};

// Refreshes the options screen that holds the object.
uint32_t OptionsScreen_Refresh(GUI* object, int id, int p1, int p2);

#define FE_OPTIONS_PAGE_CLASS(Name)                                     \
    class Name : public GWidget {                                       \
    public:                                                             \
        FE_DECLARE_CLASS(Name, GWidget)                                 \
        explicit Name(GUI* parent = nullptr) : GWidget(parent) {}       \
    };
FE_OPTIONS_PAGE_CLASS(AudioScreen)
#undef FE_OPTIONS_PAGE_CLASS
