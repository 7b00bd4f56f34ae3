// Lets the user edit one packed colour in a modal dialog and keeps sixteen swatches in an ini file
// between runs. GEdit_EditColor registers the dialog class, opens the box, stores the starting
// colour in it and runs it. OnInitDialog finds the controls, hooks them and loads the swatches.
// Slider moves and swatch clicks then both end in SetColor, which brings the controls and the
// checked swatch into line with the new colour. The colour itself lives in the GUI base, as alpha,
// red, green and blue bytes from the top down. OnDeinitDialog writes the swatches back.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditcolor.cpp"
// The colour dialog with its swatches.
#include <cstdio>
#include <string>

#include "cmn/tarn/file.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/ini.h"
#include "pc/tarn/filesys.h"

namespace {

const char* const kSwatchFile = "GEDIT.ini";
const char* const kSwatchSection = "SWATCHES";

// The swatch file as it is now; empty when there is none.
void ReadSwatchFile(INIFile& file) {
    // The loaded block is owned here and released after the parse. With no path or no file the
    // INIFile stays as it was constructed, and the callers then find no swatch section.
    const std::string full = file.GetFullPath();
    if (full.empty()) return;
    int32_t size = 0;
    void* block = FILE_loadsize(full.c_str(), &size, 0);
    if (!block) return;
    file.Parse(static_cast<const char*>(block), uint32_t(size), 0, INI_REPLACE);
    FILESYS_freemem(block);
}

const char* SavePath() { return GIO_GetSavePath() ? GIO_GetSavePath() : ""; }

// One hook serves all four sliders and tells them apart by comparing pointers with the dialog's
// fields. It looks for the dialog as the slider's direct parent, so a slider moved into a
// sub-panel would be ignored.
uint32_t GEdit_SLIDERCHANGED_Channel(GUI* object, int, int, int) {
    auto* slider = static_cast<GSliderBar*>(GUI_DynamicCast(&GSliderBar::ClassName, object));
    auto* dialog = slider ? static_cast<_GEditorCD*>(GUI_DynamicCast(&_GEditorCD::ClassName, slider->GetParent())) : nullptr;
    if (!dialog) return 0;
    // The low byte is kept, so a position of 256 would wrap to 0 rather than stop at 255.
    const uint8_t value = uint8_t(slider->GetPos() & 0xFF);
    if (slider == dialog->mAlphaSlider)
        dialog->SetAlpha(value);
    else if (slider == dialog->mRedSlider)
        dialog->SetRed(value);
    else if (slider == dialog->mGreenSlider)
        dialog->SetGreen(value);
    else if (slider == dialog->mBlueSlider)
        dialog->SetBlue(value);
    return 0;
}

uint32_t GEdit_CHECKED_Swatch(GUI* button, int state, int, int) {
    // Unchecking arrives here with state 0 and leaves the colour alone.
    if (!state || !button) return 0;
    GUI* swatch = button->FindChild("SWATCH");
    // The button sits under the swatch panel, not directly under the dialog, so the dialog is
    // reached through the handle that OnInitDialog put in the user data.
    auto* dialog = static_cast<_GEditorCD*>(GUI_DynamicCast(&_GEditorCD::ClassName, GUI_FromHandle(button->GetUserData())));
    if (swatch && dialog) dialog->SetColor(swatch->GetColor());
    return 0;
}

void SetChannelText(GText* text, const char* format, uint32_t value) {
    if (!text) return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, int(value));
    text->SetText(GUIStr(buffer));
}

}  // namespace

// A control missing from the layout leaves its pointer null, and the later code tests each pointer
// before use. The hooks and fields must be set before the closing SetColor, which relies on them.
void _GEditorCD::OnInitDialog() {
    mAlphaSlider = GEdit_ChildAs<GSliderBar>(this, "ALPHA");
    mRedSlider = GEdit_ChildAs<GSliderBar>(this, "RED");
    mGreenSlider = GEdit_ChildAs<GSliderBar>(this, "GREEN");
    mBlueSlider = GEdit_ChildAs<GSliderBar>(this, "BLUE");
    for (GSliderBar* slider : {mAlphaSlider, mRedSlider, mGreenSlider, mBlueSlider})
        if (slider) slider->AddHook(SLEVENT_SLIDERCHANGED, &GEdit_SLIDERCHANGED_Channel);
    mAlphaText = GEdit_ChildAs<GText>(this, "AV");
    mRedText = GEdit_ChildAs<GText>(this, "RV");
    mGreenText = GEdit_ChildAs<GText>(this, "GV");
    mBlueText = GEdit_ChildAs<GText>(this, "BV");
    mColorBox = GEdit_ChildAs<GImageBox>(this, "COLOR");

    INIFile file(SavePath(), kSwatchFile);
    ReadSwatchFile(file);
    const INISection* section = file.FindSection(kSwatchSection);
    mSwatchPanel = GEdit_ChildAs<GWidget>(this, "SWATCHES");
    for (int i = 0; mSwatchPanel && i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%d", i);
        GButton* button = GEdit_ChildAs<GButton>(mSwatchPanel, name);
        mSwatchButtons[i] = button;
        if (!button) continue;
        button->SetUserData(GetHandle());
        button->AddHook(BEVENT_CHECKED, &GEdit_CHECKED_Swatch);
        mSwatchBoxes[i] = GEdit_ChildAs<GImageBox>(button, "SWATCH");
        const INIKey* key = section ? section->FindKey(name) : nullptr;
        if (key && mSwatchBoxes[i]) {
            int32_t value = 0;
            // Values are signed decimals: -16777216 becomes 0xFF000000. When the text is no
            // number, sscanf stores nothing and the colour is 0.
            std::sscanf(key->GetValue(), "%d", &value);
            mSwatchBoxes[i]->SetColor(GColor(uint32_t(value)));
        }
    }
    // Pushes the colour already held by the base out to the sliders, texts and box, which were not
    // known until now.
    SetColor(GetColor());
    GMsgBox::OnInitDialog();
}

// The exit code is not looked at, so the swatches are stored after a cancel too. The file is read
// again first so that its other sections and keys survive the save.
void _GEditorCD::OnDeinitDialog() {
    INIFile file(SavePath(), kSwatchFile);
    ReadSwatchFile(file);
    INISection* section = file.FindSection(kSwatchSection);
    if (!section) section = file.AddSection(kSwatchSection, 0);
    for (int i = 0; section && i < 16; ++i) {
        // A swatch without its button or box is skipped, so a key it already has in the file stays
        // as it is.
        if (!mSwatchButtons[i] || !mSwatchBoxes[i]) continue;
        char name[16], value[16];
        std::snprintf(name, sizeof name, "B%d", i);
        // Written signed to match the %d on loading: 0x80FF8000 goes out as -2130739200. The
        // longest value takes 11 characters and the terminator, which fits in 16.
        std::snprintf(value, sizeof value, "%d", int32_t(mSwatchBoxes[i]->GetColor().mValue));
        section->SetKey(name, value, INI_REPLACE);
    }
    file.Save();
    file.SetModified(false);
    GMsgBox::OnDeinitDialog();
}

void _GEditorCD::SetColor(GColor c) {
    GUI::SetColor(c);
    const uint32_t v = c.mValue;
    if (mAlphaSlider) mAlphaSlider->SetPos(int32_t(v >> 24));
    if (mRedSlider) mRedSlider->SetPos(int32_t((v >> 16) & 0xFF));
    if (mGreenSlider) mGreenSlider->SetPos(int32_t((v >> 8) & 0xFF));
    if (mBlueSlider) mBlueSlider->SetPos(int32_t(v & 0xFF));
    if (mColorBox) mColorBox->SetColor(c);
    SetChannelText(mAlphaText, "A: %d", v >> 24);
    SetChannelText(mRedText, "R: %d", (v >> 16) & 0xFF);
    SetChannelText(mGreenText, "G: %d", (v >> 8) & 0xFF);
    SetChannelText(mBlueText, "B: %d", v & 0xFF);
    // The search stops at the first checked swatch, so one swatch at most takes the colour.
    for (int i = 0; i < 16; ++i) {
        if (mSwatchButtons[i] && mSwatchButtons[i]->GetCheck()) {
            if (mSwatchBoxes[i]) mSwatchBoxes[i]->SetColor(c);
            break;
        }
    }
}

// Each channel setter clears its own byte, puts the new one in and goes through SetColor. Alpha
// 128 on 0xFF0000FF gives 0x800000FF.
void _GEditorCD::SetAlpha(uint8_t v) { SetColor(GColor((GetColor().mValue & 0x00FFFFFFu) | uint32_t(v) << 24)); }
void _GEditorCD::SetRed(uint8_t v) { SetColor(GColor((GetColor().mValue & 0xFF00FFFFu) | uint32_t(v) << 16)); }
void _GEditorCD::SetGreen(uint8_t v) { SetColor(GColor((GetColor().mValue & 0xFFFF00FFu) | uint32_t(v) << 8)); }
void _GEditorCD::SetBlue(uint8_t v) { SetColor(GColor((GetColor().mValue & 0xFFFFFF00u) | v)); }

bool GEdit_EditColor(const GUIStr& prompt, GColor in, GColor& out) {
    // Declared before the box is opened, so the class stays registered until after the dialog is
    // destroyed on each way out.
    GEditScopedClass registration("_GEditorCD", &_GEditorCD::Create, "GMsgBox");
    GMsgBox* box = GEdit_OpenDialog("KeyEdit_COLOR", "_GEditorCD", prompt);
    auto* dialog = static_cast<_GEditorCD*>(GUI_DynamicCast(&_GEditorCD::ClassName, box));
    if (!dialog) {
        // A box that opened but is not a _GEditorCD still has to be destroyed here.
        if (box) GUI_Destroy(box);
        return false;
    }
    // From here on a cancel leaves the starting colour in out. If the dialog could not be opened,
    // out keeps what the caller had in it.
    out = in;
    // The base version is called by name to store the colour without going through the controls;
    // OnInitDialog reads it back with GetColor.
    dialog->GUI::SetColor(in);
    const bool accepted = dialog->RunModal(nullptr) == GDIALOG_EXIT_OK;
    if (accepted) out = dialog->GetColor();
    GUI_Destroy(dialog);
    return accepted;
}
