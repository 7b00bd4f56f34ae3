// The audio page of the options screen: volume sliders and the audio-mode toggle, bound by the
// layout to the game options; the page makes the front end's music follow the music sliders as
// they move, lets the player pick one of the own playlists and restarts the audio output when
// the audio mode changes.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class GSliderBar;
class ToggleButton;

class AudioScreen : public GWidget {
public:
    FE_DECLARE_CLASS(AudioScreen, GWidget)
    explicit AudioScreen(GUI* parent = nullptr) : GWidget(parent) {}

    enum { kVolumeSliders = 5, kRampMs = 500 };

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnEnd() override;

    // Which music volume the page lets the player hear: the race music's while the race-music
    // slider has the focus. Kept between visits.
    static bool IsRaceMusicFocused();
    static void SetRaceMusicFocused(bool on);
    // The playlist entry the music toggle showed last (0 the game's own music, i + 1 playlist i).
    int GetShownPlaylist() const { return mPlaylist; }

private:
    void FillMusicToggle();
    void FollowMusicChoice();
    void FollowAudioMode();

    GSliderBar* mSliders[kVolumeSliders] = {};
    uint32_t mAudioMode = 0;  // the handle of "<AUDIO_MODE>"
    ToggleButton* mMusicType = nullptr;
    int32_t mVolumes[kVolumeSliders] = {};
    int32_t mMode = 0;
    int32_t mPlaylist = 0;
};

// GEVENT_FOCUSSET of the race-music slider and of the page's other controls.
uint32_t AudioScreen_SetFocusRace(GUI* object, int id, int p1, int p2);
uint32_t AudioScreen_SetFocusMenu(GUI* object, int id, int p1, int p2);
