/*
 * Plays songs to the caption by writing the now-playing globals and sending its timer event by
 * hand, then counts idle ticks until it hides. Build makes the tree, NewSong fills the record and
 * raises the flag, Poll delivers the timer event, and TicksShown runs the clock, so no test waits
 * for real time. The music volume and text source are globals that the fixture saves and puts
 * back.
 */
#include "source/game_objects/fe/chyronctl.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libs/plexa/include/gui/gio.h"

#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/audio/pc/audio.h"

namespace chyronctl_test {

// The game's texts as far as the caption needs them: the brand line.
class BrandText : public GTextSource {
public:
    // Answers for the one id the caption asks for; the length reported below, 12, matches the
    // characters of this string.
    const void* GetText(uint32_t id) override { return id == 1539 ? "On the radio" : nullptr; }
    bool IsTextWide(uint32_t) override { return false; }
    uint32_t FindTextId(const char*) override { return 0; }
    uint32_t GetTextLength(uint32_t id) override { return id == 1539 ? 12 : 0; }
    const char* GetTextName(uint32_t) override { return nullptr; }
    int EnumTexts(GTextEnumFunc, void*) override { return 0; }
};

// A screen with a sibling widget and a caption holding the four texts; the music player's
// now-playing record says a song has started.
class ChyronCtlTest : public FEWidgetTest {
protected:
    void SetUp() override {
        FEWidgetTest::SetUp();
        savedVolume = gAudioVolumes[kVolumeMusic];
        // A nonzero volume and unheld audio are what Show requires before it raises the caption,
        // so tests start from a state where a song is visible.
        gAudioVolumes[kVolumeMusic] = 80;
        gAudioPaused = false;
        savedSource = GIO_GetTextSource();
        GIO_SetTextSource(&brand);
    }
    void TearDown() override {
        // The tree goes while the fixture's text source is still installed, and the caption's
        // destructor kills its timer here.
        delete screen;
        gAudioVolumes[kVolumeMusic] = savedVolume;
        gAudioAnnounce = false;
        GIO_SetTextSource(savedSource);
        FEWidgetTest::TearDown();
    }
    // The texts are named before Begin, because the caption looks them up once, in OnBegin. The
    // sibling is added after the caption, to give it something to rise above.
    void Build(bool withTitle = true) {
        screen = new GWidget;
        caption = new ChyronCtl(screen);
        for (const char* name : {"<TITLE>", "<ARTIST>", "<BRAND>", "<ALBUM>"}) {
            if (!withTitle && std::strcmp(name, "<TITLE>") == 0) continue;
            (new GText(caption))->SetName(name);
        }
        sibling = new GWidget(screen);
        screen->Begin();
    }
    void NewSong(const char* title) {
        std::strcpy(gAudioNowName, title);
        std::strcpy(gAudioNowArtist, "The Band");
        std::strcpy(gAudioNowAlbum, "The Album");
        // Raised last, as the caption takes the names when it sees the flag.
        gAudioAnnounce = true;
    }
    // The event carries the caption's own timer id, since EventProc ignores other timers.
    void Poll() { caption->SendEvent(GEVENT_TIMER, int(caption->GetTimer()), 0); }
    GUI* Child(const char* name) { return caption->FindChild(name); }
    // Idle passes of 2 ticks until the caption hides; the ticks it stayed up.
    int TicksShown(int limit = 2000) {
        // The limit ends the loop for a caption that would not hide; a result equal to the limit
        // means it was still up.
        int ticks = 0;
        while (caption->IsVisible() && ticks < limit) {
            caption->OnIdle(2);
            ticks += 2;
        }
        return ticks;
    }

    int savedVolume = 0;
    BrandText brand;
    GTextSource* savedSource = nullptr;
    GWidget* screen = nullptr;
    ChyronCtl* caption = nullptr;
    GWidget* sibling = nullptr;
};

TEST_F(ChyronCtlTest, ANewSongFillsTheTextsAndTheCaptionHidesAfterFourSeconds) {
    Build();
    EXPECT_FALSE(caption->IsVisible());
    EXPECT_FALSE(Child("<ARTIST>")->IsVisible());
    Poll();
    // A poll with the flag down must leave the caption alone.
    EXPECT_FALSE(caption->IsVisible()) << "no new song";
    NewSong("Song");
    Poll();
    EXPECT_FALSE(gAudioAnnounce) << "the flag is consumed";
    ASSERT_TRUE(caption->IsVisible());
    EXPECT_TRUE(Child("<TITLE>")->GetText().Equals("\"Song\""));
    EXPECT_TRUE(Child("<ARTIST>")->GetText().Equals("The Band"));
    EXPECT_TRUE(Child("<ALBUM>")->GetText().Equals("The Album"));
    EXPECT_TRUE(Child("<BRAND>")->GetText().Equals("On the radio"));
    for (const char* name : {"<TITLE>", "<ARTIST>", "<BRAND>", "<ALBUM>"}) EXPECT_TRUE(Child(name)->IsVisible()) << name;
    EXPECT_EQ(caption->m_DisplayTime, 4);

    caption->OnIdle(2);
    // The first child is the topmost one, so this shows that the idle pass raised the caption.
    EXPECT_EQ(screen->GetFirstChild(), caption) << "kept above its siblings";
    // One pass of 2 ticks has already run, so the total is the limit plus 2: the pass that reaches
    // the limit exactly does not hide the caption, the one after it does.
    EXPECT_EQ(TicksShown() + 2, GUI_SecondsToTicks(4.0f) + 2);
    for (const char* name : {"<TITLE>", "<ARTIST>", "<BRAND>", "<ALBUM>"}) EXPECT_FALSE(Child(name)->IsVisible()) << name;
}

TEST_F(ChyronCtlTest, SilentOrHeldMusicRaisesNoCaptionButConsumesTheFlag) {
    Build();
    for (int held = 0; held < 2; ++held) {
        // The first round has silent music that is not held, the second audible music that is
        // held, so each condition is tested by itself.
        gAudioVolumes[kVolumeMusic] = held ? 80 : 0;
        gAudioPaused = held != 0;
        NewSong("Quiet");
        Poll();
        EXPECT_FALSE(gAudioAnnounce) << held;
        EXPECT_FALSE(caption->IsVisible()) << held;
    }
}

TEST_F(ChyronCtlTest, ANewSongWhileShownRefreshesTheTextsAndRestartsTheCount) {
    Build();
    NewSong("First");
    Poll();
    // Uses up 400 ticks of the first song's time. Had the count gone on from there, the caption
    // would hide 400 ticks sooner than the check below expects.
    for (int pass = 0; pass < 200; ++pass) caption->OnIdle(2);
    NewSong("Second");
    Poll();
    EXPECT_TRUE(Child("<TITLE>")->GetText().Equals("\"Second\""));
    EXPECT_EQ(TicksShown(), GUI_SecondsToTicks(4.0f) + 2);
}

TEST_F(ChyronCtlTest, WithoutATitleTheCaptionNeverHidesByTime) {
    Build(false);
    NewSong("Untitled");
    Poll();
    ASSERT_TRUE(caption->IsVisible());
    // Reaching the limit of 1200 means the loop gave up, not the caption: the idle pass returns
    // early when there is no title to time.
    EXPECT_EQ(TicksShown(1200), 1200);
}

TEST_F(ChyronCtlTest, TheLayoutEditorSeesTheCaptionAsDesigned) {
    screen = new GWidget;
    // Edit mode is set on screen and caption before Begin, because OnBegin decides there whether
    // to hide things.
    screen->SetEditMode(true);
    caption = new ChyronCtl(screen);
    caption->SetEditMode(true);
    (new GText(caption))->SetName("<TITLE>");
    screen->Begin();
    EXPECT_TRUE(caption->IsVisible());
    EXPECT_TRUE(Child("<TITLE>")->IsVisible());

    MapFile file;
    // The file is still empty, so both members take their default of 0.
    caption->LoadMembers(&file);
    EXPECT_EQ(caption->m_DisplayTime, 0);
    file.values = {{"ChyronCtl.m_DisplayTime", "6"}, {"ChyronCtl.m_FadeRate", "3"}};
    caption->LoadMembers(&file);
    EXPECT_EQ(caption->m_DisplayTime, 6);
    EXPECT_EQ(caption->m_FadeRate, 3);
}

}  // namespace chyronctl_test
