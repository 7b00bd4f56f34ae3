// The options screens' slider (volumes, graphics detail, force-feedback strengths): a slider
// bound to one field of the game set-up. It takes its position from the field when it starts,
// writes every change back, follows changes of the field that the front end announces, steps
// with a few keys and highlights its "<TITLE>" child while the focus is inside it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "source/game_objects/fe/feclass.h"

// The names layouts bind sliders to set-up fields by.
extern const GIONameRow CmnSlider_DataEnumTable[];

class CmnSlider : public GSliderBar {
public:
    FE_DECLARE_CLASS(CmnSlider, GSliderBar)
    explicit CmnSlider(GUI* parent = nullptr) : GSliderBar(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    void DoLayout(GDC* dc) override;

    // The position, clamped to the range, and written into the bound field.
    void SetPos(int32_t position);

    int32_t mDataEnum = 0;  // 0: not bound
    int32_t mDefault = 0;   // kept in the layout only

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    bool IsBound() const;
    void WriteField();
};
