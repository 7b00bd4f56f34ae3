// The driver profile page of the options screen: create, save, load and delete profile files in
// the save-data folder, and read the statistics of the current profile (local player 0's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class GButton;
class GListBox;
class GText;
class ToggleButton;
class PlayerSetup;

class DriverProfileScreen : public GWidget {
public:
    FE_DECLARE_CLASS(DriverProfileScreen, GWidget)
    explicit DriverProfileScreen(GUI* parent = nullptr) : GWidget(parent) {}

    void OnBegin() override;
    void OnInitialUpdate() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;

    // The statistics page chosen by "<DPL>" into "<DSTATS>"; then the menu music ramps back.
    void RefreshStats();
    void NewProfile();
    void SaveProfile();
    void DeleteProfile();
    void LoadProfile();

    // The file operations, each inside the save-data folder.
    static bool SaveProfileFile(const char* fileName);
    // Files of exactly that name (never a pattern).
    static int CountProfileFiles(const char* fileName);
    static int DeleteProfileFile(const char* fileName);
    // The names (without ".sav") of the profile files of the right size, in directory order;
    // `found` counts every ".sav" file seen.
    static std::vector<std::string> ListProfileFiles(int* found);

private:
    // Runs the chooser: the result and the chosen name; `found` as ListProfileFiles.
    int ChooseProfile(std::string* chosen, int* found);
    void ShowCurrent(const char* name);
    bool HasCurrent() const;

    GButton* mNew = nullptr;
    GButton* mDelete = nullptr;
    GButton* mLoad = nullptr;
    GButton* mSave = nullptr;
    GText* mCurrent = nullptr;
    GListBox* mStats = nullptr;
    ToggleButton* mPages = nullptr;
    PlayerSetup* mProfile = nullptr;
};
