/*
 * Fills the settings pages found among the given layouts, appends the screen that hosts them, and
 * separately builds the dialogs opened from the controls page. Small helpers turn a row number
 * into a position and a tab order at once, so a page is a stack of rows 34 pixels apart with the
 * label on the left and the control on the right. A page builder collects its widgets and hands
 * them to Fill, which replaces the page's children and names their file. Pages are changed in
 * place, and the options screen is added only after that pass.
 */
#include "tools/datakit/lib/guioptions.h"

#include <cstdio>
#include <string>

#include "tools/datakit/lib/guiflow.h"
#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

const char* const kNotifyStyle = "GS_TAB|GS_NOTIFY";

GuiObject Label(const std::string& tag, int x, int y, int w, const std::string& text) {
    GuiObject label = GuiWidget(tag, "GText", x, y, w, 22);
    label.members.push_back({"GUI.mText", text});
    return label;
}

// The row number sets both the place and the tab order: row 2 stands at y 78 with tab order 2. An
// empty list or field leaves its member out altogether instead of writing an empty value, and fill
// writes a member only when it is false.
GuiObject Toggle(const std::string& tag, const std::string& field, const std::string& list, int row, bool fill = true) {
    GuiObject toggle = GuiToggle(tag, 240, 10 + row * 34, 300, 26, row);
    if (!list.empty()) toggle.members.push_back({"ToggleButton.mListName", list});
    if (!fill) toggle.members.push_back({"ToggleButton.mbPopulateFromList", "0"});
    if (!field.empty()) toggle.members.push_back({"ToggleButton.mDataEnum", field});
    return toggle;
}

// A slider bound to a set-up field when field is given, else a plain one the page reads itself.
GuiObject Slider(const std::string& tag, const std::string& field, int row, int lo, int hi) {
    // The class and the mDataEnum member depend on the same test of field, so a GSliderBar never
    // carries a CmnSlider member. Here too the row number doubles as the tab order.
    GuiObject slider = GuiWidget(tag, field.empty() ? "GSliderBar" : "CmnSlider", 240, 14 + row * 34, 300, 20);
    slider.members.push_back({"GUI.mStyle", kNotifyStyle});
    slider.members.push_back({"GUI.mTabOrder", std::to_string(row)});
    slider.members.push_back({"GSliderBar.mMin", std::to_string(lo)});
    slider.members.push_back({"GSliderBar.mMax", std::to_string(hi)});
    slider.members.push_back({"GSliderBar.mStep", "1"});
    // No slider art in the demo set: the library's grey track, thumb and arrows.
    slider.members.push_back({"GSliderBar.mSliderStyle", "SBS_GREYBAR"});
    if (!field.empty()) slider.members.push_back({"CmnSlider.mDataEnum", field});
    return slider;
}

// The tag comes from the row number, so a page must not use one row for two labels. Labels start
// at 12 + row * 34, two pixels below a toggle and two above a slider of the same row.
GuiObject RowLabel(const std::string& text, int row) {
    return Label("<L" + std::to_string(row) + ">", 20, 12 + row * 34, 210, text);
}

// Whatever children the page had are dropped, so a page is filled once with its complete list. For
// the instance "Audio" the file becomes "OptionsAudioKids.gui".
void Fill(GuiObject* page, std::vector<GuiObject> children) {
    // "Options" keeps the names apart from the HUD's and the dialogs' (file names match without case).
    page->childrenFile = "Options" + page->instance + "Kids.gui";
    page->children = std::move(children);
}

void ControlsPage(GuiObject* page) {
    // Each action's name and the key or button it is bound to.
    GuiObject controls = GuiWidget("<CONTROLS>", "GWidget", 10, 10, 380, 280);
    // The list sits inside a plain widget that has a children file of its own, so its columns are
    // a third level with yet another file name. The column widths 220 and 160 add up to the full
    // 380.
    controls.childrenFile = "ControlsListKids.gui";
    controls.children = {GuiList("<LIST>", 0, 0, 380, 280, 16, {220, 160}, "ControlsListColumns.gui", 0)};
    GuiObject modify = GuiButton("<MODIFY>", 410, 10, 140, 26, "Change", 1);
    // This button sends a command, while the two below name a handler function; the entries go
    // into different lists of the object and are not interchangeable.
    modify.commands = {{"BEVENT_PRESSED", "MODIFYCONTROL"}};
    GuiObject cancel = GuiButton("<CANCEL>", 410, 150, 140, 26, "Undo changes", 4);
    cancel.handlers = {{"BEVENT_PRESSED", "ControllerScreen::CancelChanges"}};
    GuiObject defaults = GuiButton("<DEFAULTS>", 410, 186, 140, 26, "Defaults", 5);
    defaults.handlers = {{"BEVENT_PRESSED", "ControllerScreen::ResetToDefaults"}};
    Fill(page, {controls, modify, GuiButton("<DEADZONE>", 410, 50, 140, 26, "Dead zones", 2),
                GuiButton("<FFB>", 410, 86, 140, 26, "Force feedback", 3), cancel, defaults});
}

// The race-music slider tells the page to let the race music be heard; the others the menu's.
void AudioPage(GuiObject* page) {
    const char* const sliders[][3] = {
        {"<MENU_MUSIC_VOLUME>", "kOptionsAudioMenuMusicVolume", "Menu music"},
        {"<RACE_MUSIC_VOLUME>", "kOptionsAudioRaceMusicVolume", "Race music"},
        {"<ENGINE_VOLUME>", "kOptionsAudioEngineVolume", "Engines"},
        {"<VOICE_VOLUME>", "kOptionsAudioVoiceVolume", "Voices"},
        {"<SFX_VOLUME>", "kOptionsAudioSfxVolume", "Effects"},
    };
    std::vector<GuiObject> kids;
    // The count must match the table above, and the index is row, tab order and table position in
    // one. Moving the race-music entry also means changing the test for 1 below, which picks the
    // focus handler.
    for (int i = 0; i < 5; ++i) {
        GuiObject slider = Slider(sliders[i][0], sliders[i][1], i, 0, 100);
        slider.handlers = {{"GEVENT_FOCUSSET", i == 1 ? "AudioScreen_SetFocusRace" : "AudioScreen_SetFocusMenu"}};
        kids.push_back(RowLabel(sliders[i][2], i));
        kids.push_back(slider);
    }
    GuiObject mode = Toggle("<AUDIO_MODE>", "kAudioMode", "", 5);
    mode.handlers = {{"GEVENT_FOCUSSET", "AudioScreen_SetFocusMenu"}};
    // With no field and no list, and filling switched off, this toggle gets neither a binding nor
    // entries from the layout.
    GuiObject music = Toggle("<MUSIC_TYPE>", "", "", 6, false);
    music.handlers = {{"GEVENT_FOCUSSET", "AudioScreen_SetFocusMenu"}};
    kids.push_back(RowLabel("Sound", 5));
    kids.push_back(mode);
    kids.push_back(RowLabel("Music", 6));
    kids.push_back(music);
    Fill(page, kids);
}

// The mode lists are filled by the page from what the card offers.
void GraphicsPage(GuiObject* page) {
    // Labels and controls alternate, and both take the same row number, which has to be kept in
    // step by hand. Brightness has no field, so it becomes a plain GSliderBar from 50 to 200; the
    // detail sliders are bound and start at 0.
    Fill(page, {RowLabel("Resolution", 0), Toggle("<SCREEN_RES>", "kOptionsGraphicsScreenRes", "", 0, false),
                RowLabel("Colours", 1), Toggle("<COLOR_DEPTH>", "kOptionsGraphicsColorDepth", "", 1, false),
                RowLabel("Car detail", 2), Slider("<CAR_DETAIL>", "kOptionsGraphicsCarDetail", 2, 0, 4),
                RowLabel("Track detail", 3), Slider("<TRACK_DETAIL>", "kOptionsGraphicsTrackDetail", 3, 0, 3),
                RowLabel("Effects", 4), Slider("<SPECIAL_FX>", "kOptionsGraphicsSpecialEffects", 4, 0, 4),
                RowLabel("Brightness", 5), Slider("<BRITE>", "", 5, 50, 200)});
}

// A row holds four strings in the order label, tag, field and list. They are indexed without a
// check, so a shorter row would read past its end; the row lambda in GuiOptionsLayouts supplies
// the four.
void TogglePage(GuiObject* page, const std::vector<std::vector<std::string>>& rows) {
    std::vector<GuiObject> kids;
    for (size_t i = 0; i < rows.size(); ++i) {
        kids.push_back(RowLabel(rows[i][0], int(i)));
        kids.push_back(Toggle(rows[i][1], rows[i][2], rows[i][3], int(i)));
    }
    Fill(page, kids);
}

void ForceFeedbackPage(GuiObject* page) {
    const char* const rows[][2] = {{"Stick", "kOptionsFFBStickVolume"}, {"Road", "kOptionsFFBRoadEffects"},
                                   {"Collisions", "kOptionsFFBCollision"}, {"Engine", "kOptionsFFBEngine"},
                                   {"Grip", "kOptionsFFBRoadGrip"}};
    std::vector<GuiObject> kids;
    // The tags run from "<FFB_0>" to "<FFB_4>" in table order, so reordering the table changes
    // which field a tag stands for. The first four rows have the same tags and fields as the
    // sliders of ForceFeedbackDialog.
    for (int i = 0; i < 5; ++i) {
        kids.push_back(RowLabel(rows[i][0], i));
        kids.push_back(Slider("<FFB_" + std::to_string(i) + ">", rows[i][1], i, 0, 100));
    }
    Fill(page, kids);
}

GuiObject OptionsScreen() {
    GuiObject selector = GuiWidget("<OPTTAB>", "TypeSpinCtl", 140, 20, 360, 28);
    selector.members.push_back({"GUI.mStyle", kNotifyStyle});
    selector.members.push_back({"GUI.mTabOrder", "0"});
    selector.members.push_back({"TypeSpinCtl.m_DataEnum", "kOptionsView"});
    selector.members.push_back({"TypeSpinCtl.m_listtype", "<OPTPAGES>"});
    // The parts are given the same 360 x 28 as the selector itself, so a change of its size has to
    // be made in both calls.
    GuiAddSpinParts(&selector, 360, 28);
    // The arrow keys on the selector reach the credits while their page is up.
    selector.handlers = {{"GEVENT_KEYDOWN", "Options_ScrollCredits"}, {"GEVENT_KEYUP", "Options_RestoreScrollCredits"},
                         {"GEVENT_FOCUSSET", "OptionsScreen::UpdateDisplayData"}};
    GuiObject view = GuiWidget("<VIEW>", "TZ2OptionsView", 40, 60, 560, 300);
    view.members.push_back({"GUI.mStyle", "GS_TAB"});
    view.members.push_back({"GUI.mTabOrder", "1"});
    // The build line starts hidden and without text; FE_SetBuildInfo is attached to its initial
    // update.
    GuiObject build = Label("<build>", 500, 410, 130, "");
    build.members.push_back({"GUI.mStyle", "GS_HIDE"});
    build.handlers = {{"GEVENT_INITIALUPDATE", "FE_SetBuildInfo"}};
    return GuiScreen("Options", "OptionsScreen",
                     {selector, view, GuiTicker("<FOCUS_STATE>", 0, 440, 640, 24), build,
                      GuiButton("<BACK>", 20, 400, 120, 30, "Back", 2, "FE_PreviousScreen")});
}

// The capture box: a title and the prompt; the dialog ends itself once an input is taken.
GuiObject RemapDialog() {
    // Made with GuiWidget and not GuiDialog, so no panel and no palette member are added here, and
    // assigning children below loses nothing.
    GuiObject box = GuiWidget("TZ2ControlRemap", "TZ2ControlRemapDlg", 160, 180, 320, 90);
    box.members.push_back({"GUI.mFont", "Message"});
    box.childrenFile = "TZ2ControlRemapKids.gui";
    GuiObject title = Label("<TITLE>", 0, 8, 320, "");
    GuiObject text = Label("<TEXT>", 0, 36, 320, "");
    text.members.push_back({"GText.mTextStyle", "TS_WORDWRAP|TS_CENTER"});
    box.children = {title, text};
    return box;
}

// Works on its own copy of the dialog and returns it, so callers must use the result. Tab orders
// 90 and 91 put the buttons after the sliders, whose numbers reach 26 at most in the dialogs that
// use this.
GuiObject OkCancel(GuiObject dialog, int y) {
    dialog.children.push_back(GuiButton("<OK>", 60, y, 100, 26, "OK", 90));
    dialog.children.push_back(GuiButton("<CANCEL>", 180, y, 100, 26, "Cancel", 91));
    return dialog;
}

// Two columns of the 27 axis sliders, each with its name written over it by the dialog.
GuiObject DeadZoneDialog() {
    GuiObject dialog = GuiWidget("Deadzone", "DeadZoneDialog", 20, 20, 600, 440);
    dialog.childrenFile = "DeadzoneDialogKids.gui";
    for (int i = 0; i < 27; ++i) {
        char tag[24];
        std::snprintf(tag, sizeof tag, "<AXIS_%d>", i);
        // Fourteen sliders fill the left column and the other thirteen the right. Number 13 stands
        // at x 20, y 374 and ends at 394, just above the buttons at 404; number 14 starts the
        // second column at x 310, y 10.
        GuiObject slider = GuiWidget(tag, "GSliderBar", 20 + (i / 14) * 290, 10 + (i % 14) * 28, 270, 20);
        slider.members.push_back({"GUI.mStyle", kNotifyStyle});
        slider.members.push_back({"GUI.mTabOrder", std::to_string(i)});
        slider.members.push_back({"GSliderBar.mMin", "0"});
        slider.members.push_back({"GSliderBar.mMax", "100"});
        slider.members.push_back({"GSliderBar.mStep", "1"});
        slider.members.push_back({"GSliderBar.mSliderStyle", "SBS_GREYBAR"});
        dialog.children.push_back(slider);
    }
    return OkCancel(dialog, 404);
}

GuiObject ForceFeedbackDialog() {
    GuiObject dialog = GuiWidget("FFB", "GDialog", 140, 120, 360, 220);
    dialog.childrenFile = "FFBKids.gui";
    const char* const fields[] = {"kOptionsFFBStickVolume", "kOptionsFFBRoadEffects", "kOptionsFFBCollision",
                                  "kOptionsFFBEngine"};
    const char* const names[] = {"Stick", "Road", "Collisions", "Engine"};
    for (int i = 0; i < 4; ++i) {
        GuiObject slider = Slider("<FFB_" + std::to_string(i) + ">", fields[i], i, 0, 100);
        // Slider places itself for a full page, from x 240 and 300 wide, which would run past this
        // dialog's 360. The new bounds end at 340. This counts on the bounds being the first
        // member of the widget, so members must not be put in front of them.
        slider.members[0].second = GuiRect(120, 14 + i * 34, 220, 20);
        dialog.children.push_back(Label("<L" + std::to_string(i) + ">", 10, 12 + i * 34, 100, names[i]));
        dialog.children.push_back(slider);
    }
    return OkCancel(dialog, 180);
}

}  // namespace

// Takes a non-null vector. Pages are recognised by instance name, three of them by class as well,
// and a layout that matches nothing stays as it is. A page missing from the vector is not created.
void GuiOptionsLayouts(std::vector<GuiObject>* layouts) {
    auto row = [](const char* label, const char* tag, const char* field, const char* list) {
        return std::vector<std::string>{label, tag, field, list};
    };
    for (GuiObject& page : *layouts) {
        if (page.instance == "Controls" && page.className == "ControllerScreen") ControlsPage(&page);
        if (page.instance == "Audio" && page.className == "AudioScreen") AudioPage(&page);
        if (page.instance == "Graphics" && page.className == "GraphicsScreen") GraphicsPage(&page);
        if (page.instance == "ForceFeedback") ForceFeedbackPage(&page);
        if (page.instance == "HUD")
            TogglePage(&page, {row("Speed in", "<SPEEDO>", "kOptionsHUDSpeedometer", "<SPEEDO>"),
                               row("Map", "<MAP>", "kOptionsHUDMap", "<ON_OFF>"),
                               row("Mirror", "<MIRROR>", "kOptionsHUDRearViewMirror", "<ON_OFF>"),
                               row("Display", "<HUD>", "kOptionsHUDVisible", "<ON_OFF>")});
        if (page.instance == "GameOpts")
            TogglePage(&page, {row("Auto-save", "<AUTOSAVE>", "kOptionsAutoSave", "<ON_OFF>"),
                               row("Jump camera", "<JUMPCAM>", "kOptionsJumpCam", "<ON_OFF>"),
                               row("Crash camera", "<360CAM>", "kOptions360Cam", "<ON_OFF>"),
                               row("Vibration", "<P1VIB>", "kOptionsP1Vib", "<ON_OFF>")});
        if (page.instance == "DeadZone")
            Fill(&page, {Label("<INFO>", 20, 20, 520, "Dead zones are set from the controls page.")});
    }
    // Appended after the loop because push_back may reallocate the vector, which would leave the
    // loop's iterators and its page reference dangling.
    layouts->push_back(OptionsScreen());
}

std::vector<GuiObject> GuiOptionsDialogs() { return {RemapDialog(), DeadZoneDialog(), ForceFeedbackDialog()}; }

}  // namespace datakit
