/*
 * Polls the music player's announce flag on a one-second timer, fills the caption's four texts
 * when a song has started, and takes the caption down again after a few seconds of idle time.
 * OnBegin must have found the text children before Show can fill them. The flag and the song's
 * names are globals shared with the audio code, and the flag is cleared here once it is seen.
 */
#include "source/game_objects/fe/chyronctl.h"

#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/utilities/audio/pc/audio.h"

namespace {
constexpr float kPollPeriod = 1.0f;
constexpr int32_t kShowSeconds = 4;
constexpr int kBrandTextId = 1539;

// A layout may leave out any of the four texts, so a null one is skipped.
void SetAndShow(GText* text, const GUIStr& value) {
    if (!text) return;
    text->SetText(value);
    text->Show(true);
}
}  // namespace

ChyronCtl::ChyronCtl(GUI* parent) : GWidget(parent) { mTimer = GUI_SetTimer(GetHandle(), kPollPeriod); }

ChyronCtl::~ChyronCtl() {
    if (mTimer) GUI_KillTimer(mTimer);
}

// The display time read here lasts until the first song, when Show replaces it with kShowSeconds.
int ChyronCtl::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "ChyronCtl.m_DisplayTime", m_DisplayTime, 0);
    GUI_ReadInt(file, "ChyronCtl.m_FadeRate", m_FadeRate, 0);
    return GWidget::LoadMembers(file);
}

int ChyronCtl::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "ChyronCtl.m_DisplayTime", m_DisplayTime, 0);
    GUI_WriteInt(file, "ChyronCtl.m_FadeRate", m_FadeRate, 0);
    return GWidget::SaveMembers(file);
}

GText* ChyronCtl::Text(const char* name) const {
    return static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, FindChild(name)));
}

void ChyronCtl::ShowTexts(bool show) {
    for (GText* text : {mTitle, mArtist, mBrand, mAlbum})
        if (text) text->Show(show);
}

// In the layout editor the caption stays as designed, children and all.
void ChyronCtl::OnBegin() {
    GWidget::OnBegin();
    // Returning here leaves the four pointers null in the editor, so a song announced there finds
    // no text to fill and does not raise the caption.
    if (IsDesignMode()) return;
    Show(false);
    mTitle = Text("<TITLE>");
    mArtist = Text("<ARTIST>");
    mBrand = Text("<BRAND>");
    mAlbum = Text("<ALBUM>");
    ShowTexts(false);
}

int ChyronCtl::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_TIMER && uint32_t(p1) == mTimer && gAudioAnnounce) {
        // Cleared before the caption is filled and whether or not it is raised, so one song is
        // announced once.
        gAudioAnnounce = false;
        Show(GUIStr(gAudioNowName), GUIStr(gAudioNowArtist), GUIStr(gAudioNowAlbum), GUIStr(kBrandTextId));
    }
    return GWidget::EventProc(id, p1, p2);
}

void ChyronCtl::Show(const GUIStr& title, const GUIStr& artist, const GUIStr& album, const GUIStr& brand) {
    GUIStr quoted("\"");
    quoted.Append(title);
    quoted.Append('"');
    SetAndShow(mTitle, quoted);
    SetAndShow(mArtist, artist);
    SetAndShow(mBrand, brand);
    SetAndShow(mAlbum, album);
    const bool anyText = mTitle || mArtist || mBrand || mAlbum;
    // Silent music or held audio: the texts are ready but the caption stays down.
    if (anyText && gAudioVolumes[kVolumeMusic] != 0 && !gAudioPaused) Show(true);
    // Restarting the count gives a song that arrives while the caption is up its full time.
    mElapsed = 0;
    m_DisplayTime = kShowSeconds;
}

// Without a title the caption has no clock and stays until something hides it.
void ChyronCtl::OnIdle(uint32_t elapsed) {
    GWidget::OnIdle(elapsed);
    if (!mTitle || !mTitle->IsVisible()) return;
    // Repeated each pass, so a sibling raised meanwhile does not stay above the caption.
    BringToTop();
    mElapsed += int32_t(elapsed);
    // The comparison is strict: at exactly the limit the caption is still up, and it goes on the
    // next pass. Hiding the title with the other texts also stops the count, through the check
    // above.
    if (mElapsed > GUI_SecondsToTicks(float(m_DisplayTime))) {
        ShowTexts(false);
        Show(false);
    }
}
