// The options screen: a page view ("<VIEW>") shows one settings page at a time, and a ticker
// line ("<FOCUS_STATE>") says what the page is for. The arrow keys reach the credits page's
// scroller through the screen; leaving it after a language change shows the loading text for a
// frame while the new texts are taken up.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/audioscreen.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/graphicsscreen.h"
#include "source/game_objects/fe/pc/controllerscreen.h"

class OptionsScreen : public GInterface {
public:
    FE_DECLARE_CLASS(OptionsScreen, GInterface)
    explicit OptionsScreen(GUI* parent = nullptr);

    void OnBegin() override;
    bool OnExit(uint32_t code, GUI* requester) override;

    // How often the focus ticker repeats its text.
    enum { kTickerRepeats = 4 };
    // The "<FOCUS_STATE>" line shows the text of the id, its ticker restarted with it; nothing
    // without the line.
    void SetFocusText(int textId);
    // The screen is drawn afresh every frame: nothing to recompute yet.
    void Refresh() {}
    int32_t GetLanguage() const { return mLanguage; }

    // Restarts the focus ticker with its current text (GEVENT_FOCUSSET of any widget).
    static uint32_t UpdateDisplayData(GUI* object, int id, int p1, int p2);

    // Shows the loading text for one frame; tests replace it to see when it would show.
    typedef void (*LoadingBox)();
    static void SetLoadingBox(LoadingBox box);

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    int32_t mLanguage = 0;  // the language when the screen was made, or last seen on leaving
};

// Refreshes the options screen that holds the object.
uint32_t OptionsScreen_Refresh(GUI* object, int id, int p1, int p2);
// The credits page's speed from the arrow keys: held down fast forward, held up reverse,
// released normal speed (GEVENT_KEYDOWN and GEVENT_KEYUP of any widget beside "<VIEW>").
uint32_t Options_ScrollCredits(GUI* object, int id, int p1, int p2);
uint32_t Options_RestoreScrollCredits(GUI* object, int id, int p1, int p2);
