/*
 * Keeps a slider and one field of the game set-up in step, in both directions. SetPos and the
 * slider-changed event lead to WriteField, which stores the position; OnBegin and an announced
 * field change come the other way and go through SetPos. IsBound guards the writes, so an unbound
 * slider or one in the layout editor leaves the set-up alone.
 */
#include "source/game_objects/fe/cmnslider.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/setupfields.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

const GIONameRow CmnSlider_DataEnumTable[] = {
    SETUP_FIELD_ROW(kOptionsAudioMenuMusicVolume), SETUP_FIELD_ROW(kOptionsAudioRaceMusicVolume),
    SETUP_FIELD_ROW(kOptionsAudioEngineVolume),    SETUP_FIELD_ROW(kOptionsAudioVoiceVolume),
    SETUP_FIELD_ROW(kOptionsAudioSfxVolume),       SETUP_FIELD_ROW(kOptionsGraphicsReflection),
    SETUP_FIELD_ROW(kOptionsGraphicsScreenRes),    SETUP_FIELD_ROW(kOptionsGraphicsTrackDetail),
    SETUP_FIELD_ROW(kOptionsGraphicsCarDetail),    SETUP_FIELD_ROW(kOptionsGraphicsSpecialEffects),
    SETUP_FIELD_ROW(kOptionsGraphicsViewAngle),    SETUP_FIELD_ROW(kOptionsGraphicsHorizon),
    SETUP_FIELD_ROW(kOptionsGraphicsGamma),        SETUP_FIELD_ROW(kOptionsFFBStickVolume),
    SETUP_FIELD_ROW(kOptionsFFBRoadEffects),       SETUP_FIELD_ROW(kOptionsFFBCollision),
    SETUP_FIELD_ROW(kOptionsFFBEngine),            SETUP_FIELD_ROW(kOptionsFFBRoadGrip),
    {nullptr, nullptr, 0},
};
// The table holds 18 fields and the null row that ends it. A field added to the table needs this
// number raised too.
static_assert(sizeof(CmnSlider_DataEnumTable) / sizeof(CmnSlider_DataEnumTable[0]) == 19, "18 fields");

namespace {
enum {
    KEY_MINUS = 12,
    KEY_EQUALS = 13,
    KEY_PAD_MINUS = 74,
    KEY_PAD_PLUS = 78,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

}  // namespace

int CmnSlider::LoadMembers(GResourceFile* file) {
    // The enum reader fills an unsigned variable while the member is signed, hence the detour. A
    // layout without the entry gives 0, an unbound slider.
    uint32_t field = 0;
    GUI_ReadEnum(file, "CmnSlider.mDataEnum", field, CmnSlider_DataEnumTable, 0);
    mDataEnum = int32_t(field);
    GUI_ReadInt(file, "CmnSlider.mDefault", mDefault, 0);
    return GSliderBar::LoadMembers(file);
}

int CmnSlider::SaveMembers(GResourceFile* file) {
    GUI_WriteEnum(file, "CmnSlider.mDataEnum", uint32_t(mDataEnum), CmnSlider_DataEnumTable, 0);
    GUI_WriteInt(file, "CmnSlider.mDefault", mDefault, 0);
    return GSliderBar::SaveMembers(file);
}

// The layout editor never touches the game set-up.
bool CmnSlider::IsBound() const { return mDataEnum != 0 && !IsDesignMode(); }

void CmnSlider::WriteField() {
    if (!IsBound()) return;
    // GetPos is read after the base class has clamped, so the field receives the clamped value:
    // 150 on a 0 to 100 slider is stored as 100.
    if (GameRules* rules = gameRules()) rules->SetDataNotify(mDataEnum, GetPos());
}

void CmnSlider::SetPos(int32_t position) {
    GSliderBar::SetPos(position);
    WriteField();
}

void CmnSlider::OnBegin() {
    GSliderBar::OnBegin();
    if (!IsBound()) return;
    // Going through SetPos also writes the value back, so a field outside the slider's range is
    // brought into it as the screen starts. Without game rules the slider keeps its position.
    if (GameRules* rules = gameRules()) SetPos(rules->GetData(mDataEnum));
}

int CmnSlider::EventProc(int id, int p1, int p2) {
    // Moves made by the base class alone do not pass through this class's SetPos; this event is
    // where they reach the field.
    if (id == SLEVENT_SLIDERCHANGED) {
        WriteField();
    } else if (id == GAMEEVENT_VALUE && mDataEnum != 0 && p1 == mDataEnum) {
        SetPos(p2);
    }
    return GSliderBar::EventProc(id, p1, p2);
}

bool CmnSlider::OnKeyDown(int key, uint32_t modifiers) {
    int32_t direction = 0;
    if (key == KEY_MINUS || key == KEY_PAD_MINUS || key == KEY_LEFT) direction = -1;
    if (key == KEY_EQUALS || key == KEY_PAD_PLUS || key == KEY_RIGHT) direction = 1;
    // Other keys go to GWidget, past GSliderBar, so key handling in the slider base is bypassed.
    if (!direction) return GWidget::OnKeyDown(key, modifiers);
    // At either end the clamped position does not change, but SetPos still writes it to the field.
    SetPos(GetPos() + direction * GetStep());
    PostEvent(SLEVENT_SLIDERCHANGED, 0, 0);
    return true;
}

// The title shows the focus colour while the focus is anywhere inside the slider, its buttons
// included.
void CmnSlider::DoLayout(GDC* dc) {
    // The base pass has to come first: it colours the title by the slider's state, and that colour
    // stands when the focus is elsewhere and the function returns early.
    GSliderBar::DoLayout(dc);
    GUI* title = FindChild("<TITLE>");
    if (!title || !dc) return;
    // The focus colour is looked up in the selected palette, so the title's own is selected before
    // GetColor.
    dc->SelectPalette(title->GetPalette());
    const uint32_t focus = GUI_GetFocus();
    if (!focus || (focus != GetHandle() && !IsDescendant(focus))) return;
    GColor color;
    title->SetColor(dc->GetColor(color, CLRS_FOCUS));
}
