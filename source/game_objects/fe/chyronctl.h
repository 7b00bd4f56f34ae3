// The song caption: for a few seconds after a new music track starts, its title, artist, album and
// a brand line, shown like a television caption. It polls the music player's new-song flag once a
// second.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class ChyronCtl : public GWidget {
public:
    FE_DECLARE_CLASS(ChyronCtl, GWidget)
    explicit ChyronCtl(GUI* parent = nullptr);
    ~ChyronCtl() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnIdle(uint32_t elapsed) override;

    using GUI::Show;
    // Fills the texts and raises the caption for m_DisplayTime seconds.
    void Show(const GUIStr& title, const GUIStr& artist, const GUIStr& album, const GUIStr& brand);

    uint32_t GetTimer() const { return mTimer; }

    int32_t m_DisplayTime = 0;
    int32_t m_FadeRate = 0;  // kept with the layout; the caption does not fade

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GText* Text(const char* name) const;
    void ShowTexts(bool show);

    GText* mTitle = nullptr;
    GText* mArtist = nullptr;
    GText* mBrand = nullptr;
    GText* mAlbum = nullptr;
    int32_t mElapsed = 0;
    uint32_t mTimer = 0;
};
