// The fonts manager: the game's font faces, listed in "fonts.ini" of the front-end folder.
// Each face is a font file loaded whole and handed to the platform's font driver, or for
// Korean kept as a patchwork font. Faces load at their phase (always, front end, race) or on
// first use, and a face whose glyph sheet is too large for the card falls back to a smaller
// size of the same name ("arial16" to "arial15", ...).
#pragma once

#include <cstdint>

#include "cmn/tarn/font.h"
#include "source/utilities/system_init/gamesystem.h"

class IniLoadFile;
class PatchworkFont;
namespace Vexl {
class ViewPort;
}

enum {
    kMaxFontFaceFileNameLen = 32,  // with ".ffn" and the terminator
    kMaxFontFaces = 10,            // sections font0 to font9
};

// When a face is in memory.
enum { FONT_LOAD_ALWAYS = 0, FONT_LOAD_FRONTEND = 1, FONT_LOAD_RACE = 2 };

// What the drawing context may do with a face; the values never change.
struct FontFaceInfo {
    int32_t first = 0;
    int32_t fixedSize = 0;
    int32_t boldAllowed = 1;
    int32_t italicAllowed = 1;
    int32_t fixedSizeFlag = 0;
};
static_assert(sizeof(FontFaceInfo) == 20);

class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // False (with the reason printed) for a name that does not fit; the face keeps no name then.
    bool SetFileName(const char* fileName);
    void LoadFont();
    void Purge();
    FONT* GetHandle();
    void DrawText(Vexl::ViewPort* view, float x, float y, const char* text);
    void DrawTextWide(Vexl::ViewPort* view, float x, float y, const char16_t* text);

    char m_fileName[kMaxFontFaceFileNameLen] = {};
    void* m_pFileBuff = nullptr;
    FONT* m_hndFont = nullptr;  // a patchwork face: the file image itself
    PatchworkFont* m_pPatchworkFont = nullptr;
    FontFaceInfo m_info;
    int32_t m_loadTime = FONT_LOAD_ALWAYS;
    float m_sizeRatio = 1.0f;  // loaded size / wanted size
    bool m_patchwork = false;
};

class FontsManager : public GameSystem {
public:
    ~FontsManager() override;
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}
    void FrontEndInit() override;
    void FrontEndDeInit() override;

    // The face's font, loaded first when it is not; null for a face out of range or one that
    // cannot load.
    FONT* GetFont(int face);
    const FontFaceInfo* GetFaceInfo(int face);
    PatchworkFont* GetPatchworkFont(int face);
    const char* GetFaceName(int face);
    float GetFaceScale(int face);
    int GetFaceCount() const { return m_FontCount; }
    FONT* ReloadFont(int face);
    void DrawText(int face, Vexl::ViewPort* view, float x, float y, const char* text);
    void DrawTextWide(int face, Vexl::ViewPort* view, float x, float y, const char16_t* text);

    // Whether the face's image is in memory (for tests and the memory readouts).
    bool IsLoaded(int face) const;

private:
    FontFace* Face(int face);
    int CountFonts(const IniLoadFile& ini);
    void ReadFonts(const IniLoadFile& ini);
    void LoadFaces(int skipTime);
    void PurgeFaces(int time);
    void FreeFaces();

    FontFace* m_pFonts = nullptr;
    int32_t m_FontCount = 0;
};

// Loads a font file whole into the UI memory class. The wanted size comes from the last run of
// digits in the path (0 without digits). A face that is not patchwork must fit the card's
// largest texture; when it does not and the path has exactly two size digits, sizes below it
// are tried down to 2. Null when nothing loads; a wanted size of 0 counts as 20.
void* LoadFontFile(const char* path, uint32_t* wantedSize, uint32_t* loadedSize, bool patchwork);

// The Korean test font of the lobby screens and the debug HUD: a patchwork font of 128 x 128
// pages.
void KoreanTestFont_Init();
void KoreanTestFont_Draw();
void KoreanTestFont_Free();
bool KoreanTestFont_IsLoaded();
