#define GUI_SOURCE "libs\\plexa\\gedit\\geditpalette.cpp"
// The palette editor: chooses a palette of the drawing context, creates palettes and edits
// their slot colours on the way.
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

const char* const kSlotNames[12] = {"CLRS_NORMAL",     "CLRS_FOCUS",      "CLRS_DISABLED",   "CLRS_SELECTED",
                                    "CLRS_BACKGROUND", "CLRS_EDGE",       "CLRS_EDGEHILITE", "CLRS_EDGESHADOW",
                                    "CLRS_DROPSHADOW", "CLRS_CARET",      "CLRS_DIVIDOR",    "CLRS_HILITE"};

GListBox* SiblingList(GUI* object, const char* name) {
    return object && object->GetParent() ? GEdit_ListOf(object->GetParent()->FindChild(name)) : nullptr;
}

void GEdit_PaletteVisit(const GUIStr& name, uint32_t handle, void* list, void*) {
    auto* rows = static_cast<GListBox*>(list);
    rows->SetItem(GListItem(name, handle), rows->GetCount(), 0);
}

void GEdit_FillPaletteSlots(uint32_t palette, GListBox* slots) {
    if (!slots) return;
    slots->ResetContent();
    GDC* dc = GUI::GetDC();
    if (!dc || !palette) return;
    dc->SelectPalette(palette);
    for (uint32_t slot = 0; slot < 12; ++slot)
        slots->SetItem(GListItem(kSlotNames[slot], dc->GetPaletteColor(palette, slot).mValue), int(slot), 0);
}

uint32_t GEdit_SELCHANGED_PaletteList(GUI* object, int, int, int) {
    GListBox* list = GEdit_ListOf(object);
    GListBox* slots = SiblingList(object, "<PAL>");
    if (!list || !slots) return 0;
    slots->ResetContent();
    const int row = list->GetCurSel();
    if (row >= 0) GEdit_FillPaletteSlots(list->GetItemData(row, 0), slots);
    return 0;
}

// Every slot is drawn in its colour at full alpha.
uint32_t GEdit_ITEMCOLOR_PaletteSlot(GUI* object, int, int, int p2) {
    GListBox* slots = GEdit_ListOf(object);
    const GListItem* item = slots ? slots->GetItem(p2 & 0xFFFF, (p2 >> 16) & 0xFFFF) : nullptr;
    return item ? item->mData | 0xFF000000u : 0;
}

uint32_t GEdit_ACCEPT_PaletteSlot(GUI* object, int, int, int) {
    GListBox* slots = GEdit_ListOf(object);
    GListBox* list = SiblingList(object, "<LIST>");
    GDC* dc = GUI::GetDC();
    if (!slots || !list || !dc) return 0;
    const int row = list->GetCurSel();
    const uint32_t palette = row < 0 ? 0 : list->GetItemData(row, 0);
    const int slot = slots->GetCurSel();
    if (!palette || slot < 0) return 0;
    dc->SelectPalette(palette);
    GColor color = dc->GetPaletteColor(palette, uint32_t(slot));
    if (GEdit_EditColor(slots->GetItemText(slot, 0), color, color)) {
        dc->SetPaletteColor(palette, uint32_t(slot), color);
        GUIStr name;
        dc->GetPaletteName(name, palette);
        if (dc->SavePalette(name) != GUI_OK) GEdit_Message(GUIStr("ERROR: could not save palette"));
        GEdit_FillPaletteSlots(palette, slots);
    }
    return 0;
}

uint32_t GEdit_PRESSED_NewPalette(GUI* button, int, int, int) {
    GDC* dc = GUI::GetDC();
    GListBox* list = SiblingList(button, "<LIST>");
    GListBox* slots = SiblingList(button, "<PAL>");
    if (!dc || !list || !slots) return 0;
    GUIStr name;
    if (!GEdit_EditString(GUIStr("Create Palette"), name, FILTER_FORFILEPATH) || name.IsEmpty()) return 0;
    const uint32_t palette = dc->CreatePalette(nullptr, 0, name);
    if (!palette) {
        GEdit_Message(GUIStr("ERROR: could not create palette"));
        return 0;
    }
    const int row = list->GetCount();
    list->SetItem(GListItem(name, palette), row, 0);
    list->DeselectAll();
    list->SetSel(row, true);
    GEdit_FillPaletteSlots(palette, slots);
    return 0;
}

}  // namespace

bool GEdit_EditPalette(GUIStr& value, const GUIStr& prompt) {
    GDC* dc = GUI::GetDC();
    if (!dc) return false;
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_PAL", "GMsgBox", prompt);
    if (!box) return false;
    GListBox* list = GEdit_ListOf(box->FindChild("<LIST>"));
    GListBox* slots = GEdit_ListOf(box->FindChild("<PAL>"));
    GUI* create = GUI_DynamicCast(&GButton::ClassName, box->FindChild("<NEW>"));
    if (!list || !slots || !create) {
        GUI_Destroy(box);
        return false;
    }
    list->ResetContent();
    list->SetItem(GListItem("<none>", 0), 0, 0);
    dc->EnumPalettes(&GEdit_PaletteVisit, list, nullptr);
    list->SetSel(0, true);
    slots->ResetContent();
    list->AddHook(LEVENT_SELCHANGED, &GEdit_SELCHANGED_PaletteList);
    slots->AddHook(LEVENT_ITEMCOLOR, &GEdit_ITEMCOLOR_PaletteSlot);
    slots->AddHook(WEVENT_ACCEPT, &GEdit_ACCEPT_PaletteSlot);
    create->AddHook(BEVENT_PRESSED, &GEdit_PRESSED_NewPalette);
    slots->mListStyle |= LS_OWNERDRAW;
    return GEdit_RunNamedChoice(box, list, value);
}
