/*
 * Runs the audio options page: it previews the music volume, switches playlists and restarts the
 * audio output when the mode changes. OnBegin records the current mode and playlist, and each idle
 * pass compares them with the live values, so work is done only on a change. The focus handlers
 * set a file-wide flag that picks which music volume is heard.
 */
#include "source/game_objects/fe/audioscreen.h"

#include <cstdio>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

// Kept outside the page object because the focus handlers are free functions and the choice has to
// survive the page being closed.
bool gRaceMusicFocused = false;

enum { kMenuMusicGroup = 4, kRaceMusicGroup = 5, kNameSize = 260 };
// The text tables have no name of their own for the game's music: the entry reads "on".
const int kOwnMusicText = kTxtOn;

// Runs parallel to kVolumeFields: entry i of both belongs to the same slider, so the two must be
// reordered together.
const char* const kSliderTags[AudioScreen::kVolumeSliders] = {
    "<MENU_MUSIC_VOLUME>", "<RACE_MUSIC_VOLUME>", "<ENGINE_VOLUME>", "<VOICE_VOLUME>", "<SFX_VOLUME>"};
const int kVolumeFields[AudioScreen::kVolumeSliders] = {
    kOptionsAudioMenuMusicVolume, kOptionsAudioRaceMusicVolume, kOptionsAudioEngineVolume,
    kOptionsAudioVoiceVolume, kOptionsAudioSfxVolume};

int ReadField(int field) {
    GameRules* rules = gameRules();
    // Reads as 0 while there are no game rules.
    return rules ? rules->GetData(field) : 0;
}

void PreviewMusic(int rampMs) {
    Audio_SetMusicLevel(gRaceMusicFocused ? kRaceMusicGroup : kMenuMusicGroup, rampMs);
}

// The name of the player's playlist i, from the playlist file of the save-data folder.
GUIStr PlaylistName(int i) {
    char path[kNameSize + 32];
    // The folder and the file name are joined without a separator, so the save-data path has to
    // end in one.
    std::snprintf(path, sizeof path, "%splaylist.ini", GetSaveDataPath());
    char section[24];
    std::snprintf(section, sizeof section, "playlist%d", i);
    char name[kNameSize] = "";
    IniLoadFile(path).GetString(section, "name", name, sizeof name);
    return GUIStr(name);
}

}  // namespace

bool AudioScreen::IsRaceMusicFocused() { return gRaceMusicFocused; }
void AudioScreen::SetRaceMusicFocused(bool on) { gRaceMusicFocused = on; }

void AudioScreen::OnBegin() {
    GWidget::OnBegin();
    for (int i = 0; i < kVolumeSliders; ++i) {
        mSliders[i] = static_cast<GSliderBar*>(GUI_DynamicCast(&GSliderBar::ClassName, FindChild(kSliderTags[i])));
        mVolumes[i] = ReadField(kVolumeFields[i]);
    }
    mAudioMode = FindChildHandle("<AUDIO_MODE>");
    mMusicType = static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, FindChild("<MUSIC_TYPE>")));
    // Taken before the first idle pass. Otherwise opening the page could look like a mode change
    // and restart the output.
    mMode = ReadField(kAudioMode);
    if (mMusicType) FillMusicToggle();
}

// Entry 0 is the game's own music and entry i + 1 the player's playlist i, as the audio
// system numbers its playlists.
void AudioScreen::FillMusicToggle() {
    if (gAudioNumPlaylists < 1) {
        mMusicType->Show(false);
        return;
    }
    mMusicType->SetText(GUIStr(kTxtPlaylist));
    mMusicType->ResetContent();
    mMusicType->AddItem(GListItem(GUIStr(kOwnMusicText), 0));
    for (int i = 0; i < gAudioNumPlaylists; ++i) mMusicType->AddItem(GListItem(PlaylistName(i), uint32_t(i + 1)));
    // Matches the remembered entry to the one being played before it is selected, so the first
    // idle pass finds no new choice and does not restart the music.
    mPlaylist = gAudioPlaylist;
    mMusicType->SetSel(mPlaylist, true);
}

void AudioScreen::OnIdle(uint32_t ticks) {
    // Repeated on each idle pass without a ramp, so a moving slider is heard at once.
    if (gAudioActive) PreviewMusic(0);
    FollowMusicChoice();
    FollowAudioMode();
    GWidget::OnIdle(ticks);
}

void AudioScreen::FollowMusicChoice() {
    if (!mMusicType || gAudioNumPlaylists < 1) return;
    const int chosen = mMusicType->GetCurSel();
    // The own music takes entry 0, so the count itself is a valid choice: with 3 playlists the
    // entries are 0 to 3.
    if (chosen < 0 || chosen == mPlaylist || chosen > gAudioNumPlaylists) return;
    mPlaylist = chosen;
    mMusicType->SetSel(chosen, true);
    Audio* a = audio();
    if (!a || !gAudioActive) return;
    // The old music is stopped before the playlist number changes and the new tunes are loaded,
    // and playback starts last.
    a->StopMusic(kRampMs);
    gAudioPlaylist = chosen;
    a->LoadTunes(chosen);
    a->PlayMusicTrack(-1);
}

// Two changes between idle passes count as one.
void AudioScreen::FollowAudioMode() {
    const int32_t mode = ReadField(kAudioMode);
    if (mode == mMode) return;
    mMode = mode;
    Audio* a = audio();
    if (a && gAudioActive) a->RestartOutput();
}

void AudioScreen::OnEnd() {
    // Returns to the menu level even if the race slider had the focus. The flag itself is left
    // alone for the next visit.
    if (gAudioActive) Audio_SetMusicLevel(kMenuMusicGroup, kRampMs);
    GWidget::OnEnd();
}

uint32_t AudioScreen_SetFocusRace(GUI*, int, int, int) {
    gRaceMusicFocused = true;
    return 0;
}

uint32_t AudioScreen_SetFocusMenu(GUI*, int, int, int) {
    gRaceMusicFocused = false;
    return 0;
}
