/*
 * Keeps a list of colours with names and paints up to three of them around a selected index.
 * Screens fill the list through AddColor, while buttons, keys and game events end in Step, which
 * moves the selection, repaints and then announces the change. Swatches and buttons are reached
 * through handles that OnBegin looks up, so painting has its targets only once that has run.
 */
#include "source/game_objects/fe/colorwheel.h"

#include <cstdio>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/typewriter.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { KEY_UP = 0xC8, KEY_DOWN = 0xD0 };

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }

void PaintSwatch(uint32_t swatch, GColor color, bool shown) {
    GUI_SendEvent(swatch, GEVENT_SETCOLOR, int(color.mValue), 0);
    GUI_SendEvent(swatch, GEVENT_SETVISIBLE, shown, 0);
}
}  // namespace

void ColorWheel::OnBegin() {
    GWidget::OnBegin();
    mUp = FindChildHandle("<bup>");
    mDown = FindChildHandle("<bdn>");
    mPrevButton = FindChildHandle("<bprev>");
    mNextButton = FindChildHandle("<bnext>");
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "<c%d>", i);
        mSwatches[i] = FindChildHandle(name);
        PaintSwatch(mSwatches[i], GColor(0u), false);
    }
    // Without the game's systems (the layout editor) there is no network game.
    NetGame* net = systemManager() ? netgame() : nullptr;
    // Outside a network game, colours added before this point stay hidden until something calls
    // Refresh.
    if (net && net->IsActive()) Refresh();
}

void ColorWheel::Clear() {
    for (int i = 0; i < MAXNUMBARS; ++i) {
        mColors[i] = GColor(0u);
        mNames[i] = GUIStr();
    }
    // Refresh paints but never hides, so emptying the list has to hide the swatches here.
    for (uint32_t swatch : mSwatches) PaintSwatch(swatch, GColor(0u), false);
    mMaxColors = 0;
    mSelection = 0;
}

bool ColorWheel::AddColor(GColor color, const GUIStr& name) {
    if (mMaxColors >= MAXNUMBARS) return false;
    mColors[mMaxColors] = color;
    mNames[mMaxColors] = name;
    ++mMaxColors;
    Refresh();
    return true;
}

// Needs at least one entry, as the remainder divides by the count; both getters test for that
// first. A C++ remainder takes the sign of the dividend: with 3 colours, -5 leaves -2, which
// becomes 1.
int ColorWheel::Wrap(int index) const {
    const int wrapped = index % mMaxColors;
    return wrapped < 0 ? wrapped + mMaxColors : wrapped;
}

GColor ColorWheel::GetColorAt(int index) const { return mMaxColors ? mColors[Wrap(index)] : GColor(0u); }

GUIStr ColorWheel::GetNameAt(int index) const { return mMaxColors ? mNames[Wrap(index)] : GUIStr(); }

void ColorWheel::Prev() {
    if (--mSelection < 0) mSelection = mMaxColors - 1;
}

void ColorWheel::Next() {
    if (++mSelection >= mMaxColors) mSelection = 0;
}

void ColorWheel::Refresh() {
    // A lone colour goes in the middle, whatever the selection; the loop below would put it in
    // swatch 0.
    if (mMaxColors == 1) {
        PaintSwatch(mSwatches[1], GetColorAt(0), true);
        return;
    }
    const int shown = mMaxColors < 3 ? mMaxColors : 3;
    // With two colours and selection 0, swatch 0 gets index -1, wrapped to 1, and swatch 1 gets
    // index 0.
    for (int j = 0; j < shown; ++j) PaintSwatch(mSwatches[j], GetColorAt(mSelection + j - 1), true);
}

void ColorWheel::Step(bool back) {
    if (back)
        Prev();
    else
        Next();
    Refresh();
    SendEvent(WEVENT_ACCEPT, 0, 0);
}

int ColorWheel::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GAMEEVENT_PREV:
            Step(true);
            TZ2SpinButton::HiLiteButton(mUp);
            return 1;
        case GAMEEVENT_NEXT:
            Step(false);
            TZ2SpinButton::HiLiteButton(mDown);
            return 1;
        default:
            return GWidget::EventProc(id, p1, p2);
    }
}

void ColorWheel::OnNotify(GUI* child, int id, int p1, int p2) {
    if (child && id == BEVENT_PRESSED) {
        const uint32_t from = child->GetHandle();
        // Handle 0 is ruled out because it is also the value of a button handle not yet looked up.
        if (from && (from == mUp || from == mPrevButton)) {
            Step(true);
            TZ2SpinButton::HiLiteButton(mUp);
        } else if (from && (from == mDown || from == mNextButton)) {
            Step(false);
            TZ2SpinButton::HiLiteButton(mDown);
        }
    }
    GWidget::OnNotify(child, id, p1, p2);
}

bool ColorWheel::OnKeyDown(int key, uint32_t modifiers) {
    // Repeats go on to the base class, so holding a key moves the selection one step.
    if (FirstPress(modifiers) && (key == KEY_UP || key == KEY_DOWN)) {
        Step(key == KEY_UP);
        return true;
    }
    return GWidget::OnKeyDown(key, modifiers);
}
