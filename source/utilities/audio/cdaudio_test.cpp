/*
 * Drives the CD music against a scripted drive and made-up mixers, so no hardware is needed. The
 * script logs each MCI command and answers from ready, tracks and mode, which a test changes
 * midway to swap or stop the disc. AnswerBox closes the disc dialogs with the replies queued in
 * gAnswers, and the clock is moved by hand to get past the interval between drive checks.
 */
#include "source/utilities/audio/cdaudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/mci.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/audio/speech.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/guimsgbox.h"

namespace cdaudio_test {

// The boxes that ask (the "Please Wait" boxes end themselves) are noted and answered in turn,
// as a player would, when their modal run begins.
std::vector<std::string> gAsked;
// Used from the front, one for each asking box. When the list is empty AnswerBox replies 3, which
// declines and so ends the asking.
std::vector<int> gAnswers;
uint32_t AnswerBox(GUI* object, int, int, int) {
    // The hook is global and sees other dialogs too, which it leaves alone.
    if (!object->IsKindOfClass(&GMsgBox::ClassName)) return 0;
    GUIStr said = object->FindChild("<TEXT>") ? object->FindChild("<TEXT>")->GetText() : GUIStr();
    said.MakeNarrow();
    const std::string text = said.IsEmpty() ? "" : said.GetAnsi();
    if (text == "Please Wait") return 0;
    gAsked.push_back(text);
    const int answer = gAnswers.empty() ? 3 : gAnswers.front();
    if (!gAnswers.empty()) gAnswers.erase(gAnswers.begin());
    object->Exit(uint32_t(answer));
    return 0;
}

// A drive the script plays: a disc of `tracks` tracks, ready or not, and the commands it got.
class CDAudioTest : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The lambda holds the fixture's address, so TearDown has to take the script away again.
        Mci_SetScript([this](const std::string& command) -> std::string {
            sent.push_back(command);
            if (command == "status cdaudio ready") return ready ? "true" : "false";
            if (command == "status cdaudio number of tracks") return std::to_string(tracks);
            if (command == "status cdaudio mode") return mode;
            // The remaining commands get an empty reply. For the current track that reads as 0, so
            // CDAudio_Stop would keep its own track number.
            return "";
        });
        // The list is handed over by address while still empty, so a test can add devices later
        // with resize.
        Mixer_SetTestDevices(&mixers);
        gAudioMusicPlaying = false;
        gAudioMusicDucked = false;
        gMusicSource = 0;
        std::vector<datakit::BigEntry> files;
        std::string error;
        // The message boxes are built from layout files, so these are written out before a dialog
        // can open.
        ASSERT_TRUE(datakit::GuiLayoutFiles("system\\GDialogs.gui", datakit::GuiMessageBoxes(), &files, &error));
        for (const datakit::BigEntry& f : files) {
            const std::string path = Fs_MapPath((".\\FRONTEND\\GUI\\" + f.name).c_str());
            Fs_MakeDirs(path.substr(0, path.rfind('/')));
            WriteWholeFile(path, std::string(f.data.begin(), f.data.end()));
            layouts.push_back(path);
        }
        gAsked.clear();
        gAnswers.clear();
        GUI_AddGlobalHook(GEVENT_INITIALUPDATE, AnswerBox);
    }
    void TearDown() override {
        GUI_AddGlobalHook(GEVENT_INITIALUPDATE, nullptr);
        for (const std::string& path : layouts) std::remove(path.c_str());
        GUI_RemoveTask(Audio_MusicTask);
        // The music is stopped while the script is still in place, so commands sent by the stop
        // reach it and not a real drive.
        audio()->StopMusicNow();
        Mci_SetScript(nullptr);
        Mixer_SetTestDevices(nullptr);
        gCDAudioDialog = false;
        gAudioMusicMode = -1;
        gMusicSource = 0;
        AudioTest::TearDown();
    }
    // Counts whole commands only, so "play cdaudio from 1" does not match "play cdaudio from 10".
    int Count(const std::string& command) const {
        int n = 0;
        for (const std::string& s : sent) n += s == command;
        return n;
    }
    std::vector<std::string> sent;
    std::vector<std::string> layouts;  // the message boxes' files, gone after the test
    std::vector<MixerTestDevice> mixers;
    bool ready = true;
    int tracks = 5;
    std::string mode = "playing";
};

TEST_F(CDAudioTest, AOneTrackDiscIsUnusableAndTheDialogComesAgain) {
    tracks = 1;
    EXPECT_EQ(-1, CDAudio_Check());
    tracks = 2;
    EXPECT_EQ(-3, CDAudio_Check());
    ready = false;
    sent.clear();
    EXPECT_FALSE(CDAudio_WaitReady());
    // Attempts 0 to 500, both included.
    EXPECT_EQ(501, Count("status cdaudio ready"));

    // Insert a one-track disc, then decline: file music in the front end's mode.
    tracks = 1;
    ready = true;
    // Answer 2 closes the door and tries the disc, whose single track fails the check, so the
    // question returns. Answer 3 closes the door again and gives up. That makes two openings and
    // two closings.
    gAnswers = {2, 3};
    sent.clear();
    CDAudio_AskForDisc(nullptr);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"Insert an Audio CD", "Insert an Audio CD"}));
    EXPECT_EQ(2, Count("set cdaudio door open"));
    EXPECT_EQ(2, Count("set cdaudio door closed"));
    EXPECT_EQ(0, Count("play cdaudio from 1"));
    EXPECT_EQ(-4, gMusicSource);
    EXPECT_EQ(-1, gAudioMusicMode);
    EXPECT_FALSE(gCDAudioDialog);
}

TEST_F(CDAudioTest, AGoodDiscPlaysFromTrackOneAndRotates) {
    gAnswers = {2};
    CDAudio_AskForDisc(nullptr);
    EXPECT_EQ(-3, gAudioMusicMode);
    EXPECT_EQ(kMusicFromCD, gMusicSource);
    EXPECT_TRUE(gAudioMusicPlaying);
    EXPECT_EQ(1, Count("play cdaudio from 1"));
    EXPECT_TRUE(GUI_HasTask(Audio_MusicTask));

    // 2..5, back to 1; a changed disc starts at 1.
    std::vector<int> order;
    // Track 1 of 5 is playing, so the first step gives 2 and the fifth wraps round to 1.
    for (int i = 0; i < 5; ++i) order.push_back(CDAudio_NextTrack());
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 1}));
    // Moves on to track 2, so that the 1 expected after the disc change cannot be mistaken for an
    // ordinary step, which would give 3.
    CDAudio_NextTrack();
    tracks = 9;
    EXPECT_EQ(1, CDAudio_NextTrack());

    // While a track plays another play does nothing; the task moves on only when stopped.
    sent.clear();
    CDAudio_Play(4);
    EXPECT_EQ(0, Count("play cdaudio from 4"));
    // Three seconds are 180 ticks, more than the 128 that must pass between checks.
    Clock::AdvanceNs(uint64_t(3) * 1000000000);
    Audio_MusicTask(0);
    EXPECT_EQ(1, Count("status cdaudio mode"));
    EXPECT_EQ(0, Count("play cdaudio from 2"));
    mode = "stopped";
    Audio_MusicTask(0);  // checked again only after 128 ticks
    EXPECT_EQ(1, Count("status cdaudio mode"));
    Clock::AdvanceNs(uint64_t(3) * 1000000000);
    Audio_MusicTask(0);
    // The disc change left the track at 1 and the count is still 9, so the next one is 2.
    EXPECT_EQ(1, Count("play cdaudio from 2"));
}

TEST_F(CDAudioTest, TheMixerVolumeAndTheDuckUnderSpeech) {
    // Three mixers: a plain one, one without a CD line that must be skipped, and one whose control
    // has two values, of which the first carries the volume.
    mixers.resize(3);
    mixers[1].cdLine = false;
    mixers[2].items = 2;
    CDAudio_SetVolume(127);
    EXPECT_EQ(mixers[0].values, (std::vector<DWORD>{65535}));
    EXPECT_TRUE(mixers[1].values.empty());
    EXPECT_EQ(65535u, mixers[2].values[0]);
    CDAudio_SetVolume(64);
    // 64 * 65535 / 127 is 33025.5, cut to 33025, and reading it back still gives 64.
    EXPECT_EQ(mixers[0].values, (std::vector<DWORD>{33025}));
    EXPECT_EQ(64, CDAudio_GetVolume());

    // This mode lets Audio_MusicTask reach the CD's update, which does the ducking.
    gAudioMusicMode = -3;
    gCDAudioDialog = true;  // no disc checks
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 4, 127);
    vehicleManager()->SetSimpleModelMode(false);  // a race
    gSpeechPlaying = 1;
    Audio_MusicTask(0);
    EXPECT_FALSE(gAudioMusicDucked);  // only in the simple-model mode
    vehicleManager()->SetSimpleModelMode(true);
    Audio_MusicTask(0);
    EXPECT_TRUE(gAudioMusicDucked);
    // The quarter is taken in whole numbers before scaling to the mixer's range, so the test
    // divides in the same order.
    EXPECT_EQ(mixers[0].values[0], DWORD(v / 4 * 65535 / 127));
    gSpeechPlaying = 0;
    Audio_MusicTask(0);
    EXPECT_FALSE(gAudioMusicDucked);
    EXPECT_EQ(mixers[0].values[0], DWORD(v * 65535 / 127));
    // Puts the mode back, as the vehicle manager is reached through a global accessor and not
    // owned by this test.
    vehicleManager()->SetSimpleModelMode(false);
}

}  // namespace cdaudio_test
