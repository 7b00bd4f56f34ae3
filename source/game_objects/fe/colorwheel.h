// The car-colour picker of the car-selection and network screens: up to MAXNUMBARS colours with
// names, three of them shown in the swatches "<c0>" to "<c2>" around the selected one (the one
// before it, the selection, the one after it). The arrow buttons "<bup>" and "<bprev>" step back,
// "<bdn>" and "<bnext>" step on, and so do the Up and Down keys and the game's previous and next
// events; every step is announced by WEVENT_ACCEPT to the wheel itself. Screens fill it, set the
// selection and refresh it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

enum { MAXNUMBARS = 25 };

class ColorWheel : public GWidget {
public:
    FE_DECLARE_CLASS(ColorWheel, GWidget)
    explicit ColorWheel(GUI* parent = nullptr) : GWidget(parent) {}

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;

    // Empties the list and hides the swatches.
    void Clear();
    // False, and nothing stored, once the wheel holds MAXNUMBARS colours.
    bool AddColor(GColor color, const GUIStr& name);
    // The entry at index modulo the count, taken non-negative (-1 is the last); colour 0 and an
    // empty name on an empty wheel.
    GColor GetColorAt(int index) const;
    GUIStr GetNameAt(int index) const;
    void Prev();
    void Next();
    // The swatches show the colours around the selection.
    void Refresh();

    int GetSelected() const { return mSelection; }
    void SetSelected(int index) { mSelection = index; }
    int GetCount() const { return mMaxColors; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    int Wrap(int index) const;
    // Prev or Next, the swatches, then WEVENT_ACCEPT.
    void Step(bool back);

    uint32_t mSwatches[3] = {};
    uint32_t mUp = 0;
    uint32_t mDown = 0;
    uint32_t mPrevButton = 0;
    uint32_t mNextButton = 0;
    int32_t mSelection = 0;
    int32_t mMaxColors = 0;
    GColor mColors[MAXNUMBARS];
    GUIStr mNames[MAXNUMBARS];
};
