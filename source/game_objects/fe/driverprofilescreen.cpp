/*
 * Runs the driver profile page: it creates, saves, loads and deletes ".sav" files and lists the
 * statistics of the current player. The live data is player setup 0 of the game rules; saving
 * fills a record from it and loading applies a record to it, so the setup must be in place before
 * a file is written. OnNotify sends each button to its action, which talks to the player through
 * message boxes and, when carried through, rebuilds the statistics. The text of the "<CURRP>"
 * label decides whether a profile counts as current. File names are relative, so file work happens
 * while a SaveDataFolder is in scope.
 */
#include "source/game_objects/fe/driverprofilescreen.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/win/file.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/driverprofile.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kAttrNormal = 0x80, kAttrArchive = 0x20, kMaxNameLength = 12, kCarsListed = 38 };
enum { kMedalBronze = 3, kMedalSilver = 4, kMedalGold = 5 };

// Null when the game's systems are not up; callers test for that before touching a setup.
GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }

// Either bit is enough. An entry with neither, such as a plain directory, is passed over.
bool IsProfileEntry(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & (kAttrArchive | kAttrNormal)) != 0;
}

// Walks the ".sav" files of the current folder.
template <class Visit>
void EachSavFile(Visit visit) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*.sav", &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    // The opening call has already delivered the first entry, so the visit comes before the search
    // moves on.
    do {
        if (IsProfileEntry(entry)) visit(entry);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

int MedalCount(const CareerEvent* events, int state) {
    int count = 0;
    for (int i = 0; i < PlayerSetup::kCareerEvents; ++i) count += events[i].mStatus == state;
    return count;
}

// Callers take an answer of 2 as yes and anything else as no.
int Ask(int textId, const char* name, uint32_t style) { return Profile_Box(textId, name, style); }

// The class check belongs here because callers follow it with a static_cast, which checks nothing
// itself.
GUI* LookUp(GUI* screen, const char* tag, GUIClassId kind) { return GUI_DynamicCast(kind, screen->FindChild(tag)); }

}  // namespace

// ---- files --------------------------------------------------------------------------------

bool DriverProfileScreen::SaveProfileFile(const char* fileName) {
    SaveDataFolder folder;
    if (!folder.Entered()) return false;
    auto record = std::make_unique<DriverProfile>();
    // The data comes from setup 0 and not from the caller, which is why NewProfile installs the
    // new setup before it saves.
    record->FillFrom(0);
    return record->Save(fileName);
}

// Compares whole names without regard to case, so "Bob.sav" finds "BOB.SAV". A folder that can't
// be entered also gives 0.
int DriverProfileScreen::CountProfileFiles(const char* fileName) {
    SaveDataFolder folder;
    int count = 0;
    if (folder.Entered())
        EachSavFile([&](const WIN32_FIND_DATAA& e) { count += strcasecmp(e.cFileName, fileName) == 0; });
    return count;
}

int DriverProfileScreen::DeleteProfileFile(const char* fileName) {
    SaveDataFolder folder;
    if (!folder.Entered()) return 0;
    // Names are gathered first and deleted once the search is closed, so the folder doesn't change
    // under a running search.
    std::vector<std::string> doomed;
    EachSavFile([&](const WIN32_FIND_DATAA& e) {
        if (strcasecmp(e.cFileName, fileName) == 0) doomed.push_back(e.cFileName);
    });
    int deleted = 0;
    // Counts only the deletions that succeeded.
    for (const std::string& name : doomed) deleted += DeleteFileA(name.c_str()) != 0;
    return deleted;
}

// Two results that can differ: found counts every ".sav" entry, while the list holds only those
// whose size is exactly that of a profile image. With three files, one of them cut short, found is
// 3 and two names come back. This lets callers tell an empty folder from one without a loadable
// file.
std::vector<std::string> DriverProfileScreen::ListProfileFiles(int* found) {
    std::vector<std::string> names;
    int seen = 0;
    SaveDataFolder folder;
    if (folder.Entered()) {
        EachSavFile([&](const WIN32_FIND_DATAA& e) {
            ++seen;
            const size_t length = std::strlen(e.cFileName);
            // Four characters are the extension, so a file called just ".sav" has no name left and
            // is not listed.
            if (e.nFileSizeHigh == 0 && e.nFileSizeLow == DWORD(DriverProfile::kImageSize) && length > 4)
                names.emplace_back(e.cFileName, length - 4);
        });
    }
    if (found) *found = seen;
    return names;
}

// ---- the page -----------------------------------------------------------------------------

void DriverProfileScreen::OnBegin() {
    GWidget::OnBegin();
    mNew = static_cast<GButton*>(LookUp(this, "<NEW>", &GButton::ClassName));
    mDelete = static_cast<GButton*>(LookUp(this, "<DELETE>", &GButton::ClassName));
    mLoad = static_cast<GButton*>(LookUp(this, "<LOAD>", &GButton::ClassName));
    mSave = static_cast<GButton*>(LookUp(this, "<SAVE>", &GButton::ClassName));
    mPages = static_cast<ToggleButton*>(LookUp(this, "<DPL>", &ToggleButton::ClassName));
    mStats = static_cast<GListBox*>(LookUp(this, "<DSTATS>", &GListBox::ClassName));
    mCurrent = static_cast<GText*>(LookUp(this, "<CURRP>", &GText::ClassName));
    GameRules* rules = Rules();
    mProfile = rules ? rules->GetPlayerSetup(0) : nullptr;
    if (mPages) mPages->SetSelection(0);
    if (mCurrent && mProfile) ShowCurrent(mProfile->mName);
    RefreshStats();
}

void DriverProfileScreen::OnInitialUpdate() {
    // An empty label means that no profile was taken over from the game rules, so the player is
    // asked for a name straight away.
    if (!HasCurrent()) NewProfile();
    RefreshStats();
}

void DriverProfileScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    if (id == BEVENT_PRESSED || id == CEVENT_ITEMSELECTED) {
        // Testing child first keeps a null sender from matching a control that the layout lacks,
        // whose pointer is null too.
        if (child && child == static_cast<GUI*>(mPages)) {
            RefreshStats();
        } else if (child && child->IsKindOfClass(&GButton::ClassName)) {
            if (child == mNew) NewProfile();
            else if (child == mDelete) DeleteProfile();
            else if (child == mLoad) LoadProfile();
            else if (child == mSave) SaveProfile();
        }
    }
    GWidget::OnNotify(child, id, p1, p2);
}

bool DriverProfileScreen::HasCurrent() const { return mCurrent && !mCurrent->GetText().IsEmpty(); }

// A null or empty name clears the label, and HasCurrent then answers false; NewProfile relies on
// this after a failed save.
void DriverProfileScreen::ShowCurrent(const char* name) {
    if (!mCurrent) return;
    if (name && *name) mCurrent->SetText(GUIStr(name));
    else mCurrent->SetText(GUIStr());
}

void DriverProfileScreen::RefreshStats() {
    GameRules* rules = Rules();
    // Fetched anew on each refresh, so the page doesn't depend on the pointer OnBegin stored.
    mProfile = rules ? rules->GetPlayerSetup(0) : nullptr;
    const int page = mPages ? mPages->GetSelectedData() : 0;
    if (mStats && mProfile) {
        mStats->ResetContent();
        const PlayerSetup& p = *mProfile;
        const bool metric = rules->GetData(kOptionsHUDSpeedometer) != 0;
        // The factors turn metres per second into km/h or mph. The product is cut to a whole
        // number: a speed of 50 shows as 111 mph, from 111.85.
        const float factor = metric ? 3.6f : 2.23699f;
        const int unit = metric ? kTxtKPH : kTxtMPH;
        auto add = [&](const GUIStr& line) { mStats->AddItem(GListItem(line)); };
        // Lines with a single figure pass 0 for the second value.
        auto counted = [&](int textId, int a, int b) {
            GUIStr line;
            line.Format(GUIStr(textId), a, b);
            add(line);
        };
        // Builds the line from a name, a colon, the number and the unit, whereas speedCol expects
        // a text that already has a place for the number.
        auto speedLine = [&](int nameId, float speed) {
            GUIStr line(nameId);
            line.Append(int(kTxtColon));
            GUIStr number;
            number.Format("  %d ", int(speed * factor));
            line.Append(number);
            line.Append(unit);
            add(line);
        };
        auto speedCol = [&](int textId, float speed) {
            GUIStr line;
            line.Format(GUIStr(textId), int(speed * factor));
            line.Append(" ");
            line.Append(unit);
            add(line);
        };
        VehicleId* vehicles = systemManager() ? vehicleManager()->GetVehicleIdTable() : nullptr;
        TrackManager* tracks = systemManager() ? trackManager() : nullptr;
        auto carName = [&](int i) {
            // The list of cars has a fixed length, so an index past the vehicle table, or a
            // missing table, gives text id 0 instead of a read out of range.
            const VehicleIdRecord* r = vehicles && i < vehicles->GetCount() ? vehicles->GetRecord(i) : nullptr;
            return r ? int(r->mDisplayName) : 0;
        };
        // Bounded by both the tracks present and the size of the per-track arrays. It is 0 without
        // a track manager, which keeps trackName from being called with a null one.
        const int trackCount = tracks ? std::min(tracks->GetTrackCount(), int(PlayerSetup::kNumTracks)) : 0;
        auto trackName = [&](int i) { return int(tracks->GetTrackEntry(i)->displayName); };
        switch (page) {
            case 0: {
                counted(kTxtSingleRacesWonDisplayString, p.mTypeStats[0][0], p.mRacesPerType[0]);
                // Tournaments use index 2 and knockouts index 1, so the order of the lines is not
                // the order of the arrays.
                counted(kTxtTournamentsWon, p.mTypeStats[2][0], p.mRacesPerType[2]);
                counted(kTxtLapKnockoutsWonDisplayString, p.mTypeStats[1][0], p.mRacesPerType[1]);
                counted(kTxtRewardsUnlocked, p.mValue7328, 0);
                counted(kTxtZelmorasWonDisplayString, MedalCount(p.mZelmoraCareer, kMedalGold), 0);
                counted(kTxtChampionshipsWonDisplayString, MedalCount(p.mChampionshipCareer, kMedalGold), 0);
                counted(kTxtGetawayNum, p.mEludedWithReward, 0);
                counted(kTxtTicketsReceivedDisplayString, p.mBustedTotal, 0);
                counted(kTxtTicketsWrittenDisplayString, p.mTotals[0], 0);
                speedCol(kTxtTopSpeedCol, p.mTopSpeed);
                // Distance over whole seconds of driving: no average before the first second.
                const int seconds = p.mTotals[2] / 60;
                // The whole-number division by 60 drops the rest: 119 counts as 1 second, 59 as 0,
                // and then the average is shown as 0.
                speedCol(kTxtAverageSpeed, seconds > 0 ? p.mDistance / float(seconds) : 0.0f);
                break;
            }
            case 1:
            case 2:
                for (int i = 0; i < kCarsListed; ++i) {
                    const float speed = page == 1 ? p.mTopSpeedPerCar[i] : p.mFinishSpeedPerCar[i];
                    // A speed of 0 means there is nothing to show for that car, so the list holds
                    // only cars with a figure.
                    if (speed > 0.0f) speedLine(carName(i), speed);
                }
                break;
            case 3:
            case 4:
                for (int i = 0; i < trackCount; ++i) {
                    const float speed = page == 3 ? p.mTopSpeedPerTrack[i] : p.mFinishSpeedPerTrack[i];
                    if (speed > 0.0f) speedLine(trackName(i), speed);
                }
                break;
            case 5:
            case 6: {
                // Both career pages share this code; the career, the heading and the index into
                // mRacesPerMode (2 or 4) all hang on the page and must change together.
                const CareerEvent* career = page == 5 ? p.mZelmoraCareer : p.mChampionshipCareer;
                counted(page == 5 ? kTxtZMRaces : kTxtChampionshipRaces, p.mRacesPerMode[page == 5 ? 2 : 4], 0);
                counted(kTxtGoldMedNum, MedalCount(career, kMedalGold), 0);
                counted(kTxtSilvMedNum, MedalCount(career, kMedalSilver), 0);
                counted(kTxtBronzeMedNum, MedalCount(career, kMedalBronze), 0);
                break;
            }
            case 7:
                counted(kTxtBeginnerNum, p.mWinsPerSkill[0], p.mRacesPerSkill[0]);
                counted(kTxtIntermedNum, p.mWinsPerSkill[1], p.mRacesPerSkill[1]);
                counted(kTxtAdvancedNum, p.mWinsPerSkill[2], p.mRacesPerSkill[2]);
                break;
            default:
                break;
        }
        // Reached with an empty list when no car or track has a speed yet, or when the page number
        // matches no case.
        if (mStats->GetCount() == 0) add(GUIStr(int(kTxtNone)));
    }
    // The menu music comes back to its level after the boxes.
    Audio_UpdateMusicVolume();
}

void DriverProfileScreen::NewProfile() {
    GameRules* rules = Rules();
    if (!rules) return;
    std::string name;
    // Repeats until a usable name is given. A refused name or a declined overwrite asks again,
    // while any answer other than 2 leaves with nothing changed.
    for (;;) {
        GUIStr typed;
        int answer;
        // A set enterName prompt takes the place of the input box and must answer in the same way,
        // with 2 for accepted.
        if (Profile_GetPrompts().enterName) {
            answer = Profile_GetPrompts().enterName(&typed);
        } else {
            answer = MsgBox_InputText(GetRoot(), GUIStr(int(kTxtEnterNameForNewDriverProfile)), GUIStr("New Profile"),
                                      &typed, GUIStr(int(kTxtDefaultPlayerName)), kMaxNameLength, "CreateProfile", 0,
                                      nullptr, 0.0f, 0);
        }
        if (answer != 2) return;
        GUIStr narrow(typed);
        // A name that can't be made narrow ends the whole action; an empty one goes on and is
        // refused below with a message.
        if (!typed.IsEmpty() && (!narrow.MakeNarrow() || !narrow.GetAnsi())) return;
        name = typed.IsEmpty() ? std::string() : std::string(narrow.GetAnsi());
        // Cut before the file name is built, so the checks that follow see the name that will
        // really be used.
        if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
        const std::string fileName = name + ".sav";
        if (name.empty() || strcasecmp(fileName.c_str(), "*.sav") == 0) {
            Ask(kTxtNameNotValid, name.c_str(), MSGBOX_OK | MSGBOX_SOUND);
            continue;
        }
        // The name becomes a file name: it must stay in the save-data folder and name one file.
        if (!Profile_IsUsableName(name.c_str())) {
            Ask(kTxtInvalidCharacters, name.c_str(), MSGBOX_OK | MSGBOX_SOUND);
            continue;
        }
        if (CountProfileFiles(fileName.c_str()) > 0) {
            if (Ask(kTxtDrivProfExist, name.c_str(), MSGBOX_YESNO) != 2) continue;
            DeleteProfileFile(fileName.c_str());
        }
        break;
    }
    const std::string fileName = name + ".sav";
    PlayerSetup* current = rules->GetPlayerSetup(0);
    // Kept so that a failed save can put the former player's data back.
    auto backup = std::make_unique<PlayerSetup>(*current);
    auto fresh = std::make_unique<PlayerSetup>();
    std::snprintf(fresh->mName, sizeof fresh->mName, "%s", name.c_str());
    std::snprintf(fresh->mDisplayName, sizeof fresh->mDisplayName, "%s", name.c_str());
    // The bindings carry over from the current player; everything else but the two names starts
    // from the defaults of a new PlayerSetup.
    fresh->mControllerSettings = current->mControllerSettings;
    *current = *fresh;

    Ask(kTxtProfCreat, name.c_str(), MSGBOX_OK);
    // The new setup stays only if the file was written. Otherwise the backup returns and the label
    // is cleared, so a later SaveProfile reports that no profile is selected.
    if (SaveProfileFile(fileName.c_str())) {
        Ask(kTxtProfSaved, name.c_str(), MSGBOX_OK);
        ShowCurrent(name.c_str());
        *rules->GetPlayerSetup(0) = *fresh;
        WriteLastProfile(GUIStr(name.c_str()));
    } else {
        Ask(kTxtUnabSavProf, name.c_str(), MSGBOX_OK | MSGBOX_SOUND);
        ShowCurrent(nullptr);
        *rules->GetPlayerSetup(0) = *backup;
    }
    RefreshStats();
}

void DriverProfileScreen::SaveProfile() {
    if (!mCurrent) return;
    if (!HasCurrent()) {
        Ask(kTxtNoProfSel, nullptr, MSGBOX_OK | MSGBOX_SOUND);
        return;
    }
    GameRules* rules = Rules();
    if (!rules) return;
    // The label only decides whether saving is allowed; the file is named after the live setup.
    const std::string name = rules->GetPlayerSetup(0)->mName;
    const std::string fileName = name + ".sav";
    // The name is checked first, so an unusable one never reaches the file code and is reported
    // like a failed write.
    if (Profile_IsUsableName(name.c_str()) && SaveProfileFile(fileName.c_str())) {
        Ask(kTxtProfSaved, name.c_str(), MSGBOX_OK);
        WriteLastProfile(GUIStr(name.c_str()));
    } else {
        Ask(kTxtUnabSavProf, name.c_str(), MSGBOX_OK | MSGBOX_SOUND);
    }
    RefreshStats();
}

// Returns 2 for accepted and 3 for cancelled or a dialog that could not be built. The name is
// filled in even after a cancel, so callers have to look at the result too. With no listed file
// the result is still 2 and the name is empty.
int DriverProfileScreen::ChooseProfile(std::string* chosen, int* found) {
    const std::vector<std::string> names = ListProfileFiles(found);
    chosen->clear();
    int index = 0;
    int result = 2;
    // One listed file needs no question: index 0 and result 2 stand as set, and the dialog is
    // skipped.
    if (names.size() > 1) {
        if (Profile_GetPrompts().choose) {
            result = Profile_GetPrompts().choose(names, &index);
        } else {
            GUI* dialog = GUI_Create("system\\GDialogs.gui", "LoadProfile", "GMsgBox", GetRoot());
            if (!dialog) return 3;
            if (GUI* text = dialog->FindChild("<TEXT>")) text->SetText(GUIStr("Load Profile"));
            if (GUI* title = dialog->FindChild("<TITLE>")) title->SetText(GUIStr());
            auto* chooser = static_cast<ToggleButton*>(LookUp(dialog, "<PROFILES>", &ToggleButton::ClassName));
            if (!chooser) {
                GUI_Destroy(dialog);
                return 3;
            }
            chooser->ResetContent();
            for (size_t i = 0; i < names.size(); ++i) chooser->AddItem(GListItem(names[i].c_str(), uint32_t(i)));
            chooser->SetSelection(0);
            // OK and Cancel end the run with their results.
            const struct {
                const char* tag;
                uint32_t result;
            } buttons[] = {{"<B1>", 2}, {"<B3>", 3}};
            for (const auto& b : buttons) {
                GUI* button = dialog->FindChild(b.tag);
                if (!button) continue;
                button->SetUserData(b.result);
                // The layout may already have hooked the button; a second hook is not added.
                if (!button->HasHook(BEVENT_PRESSED, MsgBox_OnButton)) button->AddHook(BEVENT_PRESSED, MsgBox_OnButton);
            }
            result = int(dialog->RunModal(nullptr));
            // Read before the dialog is destroyed, as the chooser is one of its children.
            index = chooser->GetCurSel();
            GUI_Destroy(dialog);
        }
    }
    // Also covers an empty list and a chooser with nothing selected, both of which leave the name
    // empty.
    if (index >= 0 && size_t(index) < names.size()) *chosen = names[size_t(index)];
    return result;
}

void DriverProfileScreen::DeleteProfile() {
    std::string name;
    int found = 0;
    const int result = ChooseProfile(&name, &found);
    // Comes before the result is looked at, because an empty folder also gives result 2.
    if (found == 0) {
        Ask(kTxtNoProfilesFound, nullptr, MSGBOX_OK);
        return;
    }
    if (result != 2) return;
    // Files were found, but none had the size of a profile.
    if (name.empty()) {
        Ask(kTxtNoProfSel, nullptr, MSGBOX_OK | MSGBOX_SOUND);
        return;
    }
    if (Ask(kTxtSurDeleteProfile, name.c_str(), MSGBOX_YESNO | MSGBOX_SECONDFIRST) == 2) {
        // Only the file goes; the live setup and the label stay as they are.
        DeleteProfileFile((name + ".sav").c_str());
        Ask(kTxtProfDel, name.c_str(), MSGBOX_OK);
    }
    RefreshStats();
}

void DriverProfileScreen::LoadProfile() {
    if (!mCurrent) return;
    GameRules* rules = Rules();
    if (!rules) return;
    std::string name;
    int found = 0;
    const int result = ChooseProfile(&name, &found);
    // With no file at all the player is offered a new profile instead of a choice.
    if (found == 0) {
        if (Ask(kTxtNoDrivProfFound, nullptr, MSGBOX_YESNO) == 2) NewProfile();
        RefreshStats();
        return;
    }
    if (result != 2) return;
    bool loaded = false;
    // An empty name skips the loading and ends in the same question as a file that could not be
    // loaded.
    if (!name.empty()) {
        char fileName[64];
        std::snprintf(fileName, sizeof fileName, "%s.sav", name.c_str());
        // Declared before the record, so the folder is entered before the file is named to it. The
        // block ends before NewProfile can run, which enters the folder by itself.
        SaveDataFolder folder;
        auto record = std::make_unique<DriverProfile>(fileName);
        // The order matters: Apply runs only for a valid record, so a bad file leaves the current
        // setup alone.
        loaded = folder.Entered() && record->IsValid() && record->Apply(0);
    }
    if (!loaded) {
        if (Ask(kTxtUnableToLoadProfile, nullptr, MSGBOX_YESNO) == 2) NewProfile();
    } else {
        Ask(kTxtProfLoad, name.c_str(), MSGBOX_OK);
        PlayerSetup* setup = rules->GetPlayerSetup(0);
        // The name of the file replaces whatever name the record held, so a renamed file loads
        // under its new name and SaveProfile writes back to that same file.
        std::snprintf(setup->mName, sizeof setup->mName, "%s", name.c_str());
        std::snprintf(setup->mDisplayName, sizeof setup->mDisplayName, "%s", name.c_str());
        ShowCurrent(name.c_str());
        WriteLastProfile(GUIStr(name.c_str()));
    }
    RefreshStats();
}
