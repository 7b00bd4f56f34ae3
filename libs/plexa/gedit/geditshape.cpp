#define GUI_SOURCE "libs\\plexa\\gedit\\geditshape.cpp"
// The shape and animation pickers: a SHAPE value is "[file] shape", chosen in two steps (the
// shape file, then one of its shapes with a preview); an ANIM value is a whole shape file.
#include <cstdio>
#include <string>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gui.h"

char gShapeFileName[260] = "";

namespace {

void AddNamedRow(const GUIStr& name, void* target, void*) {
    auto* list = static_cast<GListBox*>(target);
    if (list && !name.IsEmpty()) list->SetItem(GListItem(name), list->GetCount(), 0);
}

void SortAndShowFirst(GListBox* list) {
    list->Sort(0, &GList::CompareNoCase, nullptr);
    if (list->GetCount() > 0) list->EnsureVisible(0);
}

GUIStr ShapeValue(const GUIStr& file, const GUIStr& shape) {
    std::string text = "[";
    text += file.GetAnsi() ? file.GetAnsi() : "";
    text += "] ";
    text += shape.GetAnsi() ? shape.GetAnsi() : "";
    return GUIStr(text.c_str());
}

uint32_t GEdit_SELCHANGED_ShapeList(GUI* object, int, int, int) {
    GListBox* list = GEdit_ListOf(object);
    GUI* parent = object ? object->GetParent() : nullptr;
    auto* image = static_cast<GStaticImage*>(
        GUI_DynamicCast(&GStaticImage::ClassName, parent ? parent->FindChild("<IMAGE>") : nullptr));
    if (!GUI::GetDC() || !list || !image) return 0;
    const int row = list->GetCurSel();
    if (row >= 0) image->GetBitmap().Load(ShapeValue(GUIStr(gShapeFileName), list->GetItemText(row, 0)));
    return 0;
}

// Opens the picker with the shape files listed; null when there is no dialog or list.
GMsgBox* OpenFilePicker(GDC* dc, const GUIStr& prompt, GListBox*& list) {
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_SHAPE", "GMsgBox", prompt);
    if (!box) return nullptr;
    list = GEdit_ListOf(box->FindChild("<LIST>"));
    if (!list) {
        GUI_Destroy(box);
        return nullptr;
    }
    list->ResetContent();
    dc->EnumShapeFiles(&AddNamedRow, list, nullptr);
    SortAndShowFirst(list);
    return box;
}

// Runs the picker once; the selected row's text, empty when cancelled or none is selected.
GUIStr RunForRow(GMsgBox* box, GListBox* list) {
    if (box->RunModal(nullptr) != GDIALOG_EXIT_OK) return GUIStr();
    const int row = list->GetCurSel();
    return row < 0 ? GUIStr() : list->GetItemText(row, 0);
}

}  // namespace

bool GEdit_EditShape(GUIStr& value, const GUIStr& prompt) {
    GDC* dc = GUI::GetDC();
    if (!dc) return false;
    GListBox* list = nullptr;
    GMsgBox* box = OpenFilePicker(dc, prompt, list);
    if (!box) return false;
    bool chosen = false;
    const GUIStr file = RunForRow(box, list);
    if (!file.IsEmpty()) {
        list->ResetContent();
        dc->EnumShapes(file, &AddNamedRow, list, nullptr);
        SortAndShowFirst(list);
        std::snprintf(gShapeFileName, sizeof gShapeFileName, "%s", file.GetAnsi() ? file.GetAnsi() : "");
        list->AddHook(LEVENT_SELCHANGED, &GEdit_SELCHANGED_ShapeList);
        const GUIStr shape = RunForRow(box, list);
        if (!shape.IsEmpty()) {
            value = ShapeValue(file, shape);
            chosen = true;
        }
    }
    GUI_Destroy(box);
    return chosen;
}

bool GEdit_EditAnim(GUIStr& value, const GUIStr& prompt) {
    GDC* dc = GUI::GetDC();
    if (!dc) return false;
    GListBox* list = nullptr;
    GMsgBox* box = OpenFilePicker(dc, prompt, list);
    if (!box) return false;
    const GUIStr file = RunForRow(box, list);
    if (!file.IsEmpty()) value = file;
    GUI_Destroy(box);
    return !file.IsEmpty();
}
