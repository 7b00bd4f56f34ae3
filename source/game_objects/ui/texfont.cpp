/*
 * Loads the game's font faces from the list in fonts.ini and draws text with them, either through
 * the FONT functions or through a patchwork cache. A face loads in two steps, the file into memory
 * and then a handle from it, and Purge undoes both. The manager reads the list once, loads the
 * permanent faces at once, and loads or purges the others as the front end and the levels start
 * and end. Those stages must be closed before SystemDeInit, since a face's destructor asserts that
 * it was purged. A separate test font at the end keeps its own globals.
 */
#include "source/game_objects/ui/texfont.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/ui/patchworkfont.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

enum { kFrontEndFolder = 9, kDefaultFontSize = 20, kFontPathSize = 260, kFileNameValueSize = 260 };

uint32_t FontMemType() { return uint32_t(CLASS_UI) | MEM_CLASSALIGN; }

// The last run of digits in the path: where it starts (null when there is none) and its length.
const char* FindSizeDigits(const char* path, int* count) {
    *count = 0;
    const char* end = path + std::strlen(path);
    while (end > path && !std::isdigit(static_cast<unsigned char>(end[-1]))) --end;
    // The search runs backward from the end of the path. In "korean\arial16bi.ffn" it skips
    // "bi.ffn", stops after the 6 and then steps back to the 1, giving "16" and a count of 2.
    const char* start = end;
    while (start > path && std::isdigit(static_cast<unsigned char>(start[-1]))) --start;
    *count = int(end - start);
    return *count ? start : nullptr;
}

// The file loaded whole, or null; a file whose tables lie outside what was read is refused.
void* LoadCheckedFont(const char* path) {
    int32_t size = 0;
    void* image = FCache_LoadFileSized(path, &size, FontMemType());
    if (!image) return nullptr;
    const FONT* font = static_cast<const FONT*>(image);
    // The order matters: the header must be complete before its size field is read, and that size
    // must lie within the bytes read before FONT_check follows the offsets.
    const char* bad = size < int32_t(sizeof(FONT)) ? "HEADER" : (font->size > uint32_t(size) ? "SIZE" : FONT_check(font));
    if (bad) {
        std::printf("LoadFontFile: %s is not a usable font (%s)\n", path, bad);
        // A refused file is released here, so the caller gets either a usable image that it must
        // free or null with nothing to free.
        FILESYS_freemem(image);
        return nullptr;
    }
    return image;
}

// Whether the card can hold the font's glyph sheet as one texture.
bool FontFitsDevice(const void* image) {
    const FONT* font = static_cast<const FONT*>(image);
    SHAPE sheet;
    // The sheet's header is copied to a local, so reading it does not depend on how the sheet is
    // aligned in the file.
    std::memcpy(&sheet, static_cast<const uint8_t*>(image) + font->imageoffset, sizeof sheet);
    const uint32_t maxWidth = gTextureConversion.mMaxTextureWidth, maxHeight = gTextureConversion.mMaxTextureHeight;
    return uint32_t(sheet.width) <= maxWidth && uint32_t(sheet.height) <= maxHeight;
}

}  // namespace

// ---- loading a font file ------------------------------------------------------------------

void* LoadFontFile(const char* path, uint32_t* wantedSize, uint32_t* loadedSize, bool patchwork) {
    SSASSERT(path, "goalFilepath");
    if (!path) return nullptr;
    int digitCount = 0;
    const char* digits = FindSizeDigits(path, &digitCount);
    uint32_t wanted = 0;
    if (digits) std::sscanf(digits, "%u", &wanted);
    *wantedSize = wanted;
    void* image = LoadCheckedFont(path);
    SSASSERT(image, "font failed to load into RAM");
    if (!image) return nullptr;
    // A patchwork font's sheet never becomes a texture itself, so the card's size limit does not
    // apply to it.
    if (patchwork || FontFitsDevice(image)) {
        // A name without a size counts as 20 on both sides. That gives a ratio of 1 and keeps
        // LoadFont from dividing by zero.
        if (wanted == 0) *wantedSize = wanted = kDefaultFontSize;
        *loadedSize = wanted;
        return image;
    }
    FILESYS_freemem(image);
    // The search below rewrites two digits in place, so other names cannot use it. A wanted size
    // of 0 must stop here too, because subtracting 1 would wrap around.
    if (digitCount != 2 || wanted == 0) return nullptr;
    char smaller[kFontPathSize];
    std::snprintf(smaller, sizeof smaller, "%s", path);
    // The digits pointer refers to the caller's path, so the same offset is applied to the copy.
    char* at = smaller + (digits - path);
    // Two digits name the size, so it is below 100.
    for (uint32_t n = wanted - 1; n >= 2; --n) {
        // Size 16 tries 15, 14 and so on down to 2; sizes below ten are written with a leading
        // zero, as in 09.
        at[0] = char('0' + n / 10 % 10);
        at[1] = char('0' + n % 10);
        if (!FCache_FileExists(smaller)) continue;
        image = LoadCheckedFont(smaller);
        if (!image) continue;
        if (FontFitsDevice(image)) {
            *loadedSize = n;
            return image;
        }
        // A font that is still too large is released before the next smaller one is tried.
        FILESYS_freemem(image);
    }
    return nullptr;
}

// ---- a face ---------------------------------------------------------------------------------

FontFace::~FontFace() {
    // Both assertions report an owner that forgot to purge; Purge then releases whatever is left.
    SSASSERT(!m_pFileBuff, "LoadFont: font was not purged from RAM");
    SSASSERT(!m_hndFont, "LoadFont: font was not purged from VRAM");
    Purge();
}

// A false return leaves the name empty, and an empty name is what LoadFaces and LoadFont check
// before loading.
bool FontFace::SetFileName(const char* fileName) {
    SSASSERT(std::strlen(fileName) < kMaxFontFaceFileNameLen, "font file name too long");
    // A name cut to fit would load another file, or none: the face stays without a name.
    if (std::strlen(fileName) >= kMaxFontFaceFileNameLen) {
        std::printf("FontsManager: font file name %s is too long (at most %d characters); the face is not loaded\n",
                    fileName, kMaxFontFaceFileNameLen - 1);
        m_fileName[0] = 0;
        return false;
    }
    std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName);
    return true;
}

// Each step runs only if its result is missing, so calling this on a loaded face changes nothing,
// and a face whose handle failed can try again without reading the file twice.
void FontFace::LoadFont() {
    SSASSERT(std::strlen(m_fileName), "font file name not valid");
    if (!m_fileName[0]) return;
    MemClass_PushName("LoadFont", CLASS_UI);
    if (!m_pFileBuff) {
        char path[kFontPathSize];
        if (TextSys_GetLanguage() == TEXT_KOREAN) {
            std::snprintf(path, sizeof path, "%s%s%s", GamePath(kFrontEndFolder), "Korean\\", m_fileName);
        } else {
            // The patchwork setting from fonts.ini counts only for Korean; in other languages the
            // face loads as an ordinary font.
            m_patchwork = false;
            std::snprintf(path, sizeof path, "%s%s", GamePath(kFrontEndFolder), m_fileName);
        }
        uint32_t wanted = 0, loaded = 0;
        m_pFileBuff = LoadFontFile(path, &wanted, &loaded, m_patchwork);
        SSASSERT(m_pFileBuff, "font failed to load into RAM");
        // Wanting size 16 and getting 12 gives 0.75, which GetFaceScale hands to callers.
        if (m_pFileBuff) m_sizeRatio = float(loaded) / float(wanted);
    }
    if (m_pFileBuff && !m_hndFont) {
        MemClass_BeginHighAlloc();
        if (m_patchwork) {
            // Here the handle is the file buffer itself, not a separate object, so Purge only
            // clears it and never passes it to FONT_destroy.
            m_hndFont = static_cast<FONT*>(m_pFileBuff);
            // With 16 x 16 cells a 256 x 256 page holds 256 glyphs, so a capacity of 100 needs a
            // single page.
            m_pPatchworkFont = new ("patchworkfont", CLASS_UI) PatchworkFont(m_hndFont, 256, 256, 100);
        } else {
            m_hndFont = FONT_create(m_pFileBuff);
        }
        SSASSERT(m_hndFont, "FontLoad: failed to create font handle");
        MemClass_EndHighAlloc();
    }
    MemClass_PopName();
}

void FontFace::Purge() {
    // The flag is tested along with the cache, so a patchwork face whose cache could not be
    // allocated is still not treated as an ordinary handle.
    if (m_patchwork || m_pPatchworkFont) {
        delete m_pPatchworkFont;
        m_pPatchworkFont = nullptr;
        m_hndFont = nullptr;
    } else if (m_hndFont) {
        FONT_destroy(m_hndFont);
        m_hndFont = nullptr;
    }
    // The buffer goes last, because a patchwork face's handle and slots point into it. The file
    // name stays, so the face can be loaded again.
    FILESYS_freemem(m_pFileBuff);
    m_pFileBuff = nullptr;
}

// Loads on first use, and tries again at each call as long as loading fails.
FONT* FontFace::GetHandle() {
    if (!m_hndFont) LoadFont();
    return m_hndFont;
}

// Drawing never loads: a face without a handle draws nothing. A patchwork face takes its scale and
// colour from the font's own fields and draws into the given view; the FONT functions are not
// passed the view.
void FontFace::DrawText(Vexl::ViewPort* view, float x, float y, const char* text) {
    if (!m_hndFont) return;
    if (m_pPatchworkFont) {
        m_pPatchworkFont->DrawText(m_hndFont, text, view, x, y, m_hndFont->xscale, m_hndFont->yscale,
                                   m_hndFont->driver0);
        return;
    }
    FONT_drawtext(m_hndFont, x, y, text);
}

void FontFace::DrawTextWide(Vexl::ViewPort* view, float x, float y, const char16_t* text) {
    if (!m_hndFont) return;
    if (m_pPatchworkFont) {
        m_pPatchworkFont->DrawTextWide(m_hndFont, text, view, x, y, m_hndFont->xscale, m_hndFont->yscale,
                                       m_hndFont->driver0);
        return;
    }
    FONT_drawtextw(m_hndFont, x, y, text);
}

// ---- the manager ----------------------------------------------------------------------------

FontsManager::~FontsManager() { FreeFaces(); }

void FontsManager::FreeFaces() {
    delete[] m_pFonts;
    m_pFonts = nullptr;
    m_FontCount = 0;
}

void FontsManager::SystemInit() {
    // Without a display there is nothing to create font textures on, and the manager stays empty.
    if (!gVexlDisp) return;
    char path[kFontPathSize];
    std::snprintf(path, sizeof path, "%sfonts.ini", GamePath(kFrontEndFolder));
    IniLoadFile ini(path);
    // The list is read twice, once to size the array and once to fill it.
    m_FontCount = CountFonts(ini);
    SSASSERT(m_FontCount,
             "zero fonts found, make sure fonts and fonts.ini are in frontend folder; also check that "
             "project-settings-working directory is set correctly");
    if (!m_FontCount) return;
    m_pFonts = new ("font faces", CLASS_UI) FontFace[m_FontCount];
    SSASSERT(m_pFonts, "FontsManager::SystemInit new failed");
    if (!m_pFonts) {
        m_FontCount = 0;
        return;
    }
    ReadFonts(ini);
    for (int i = 0; i < m_FontCount; ++i)
        if (m_pFonts[i].m_loadTime == FONT_LOAD_ALWAYS) m_pFonts[i].LoadFont();
}

int FontsManager::CountFonts(const IniLoadFile& ini) {
    int count = 0;
    for (int i = 0; i < kMaxFontFaces; ++i) {
        char section[16], file[kFileNameValueSize] = {};
        std::snprintf(section, sizeof section, "font%d", i);
        // ReadFonts must skip the same sections as this test, or the array would not match the
        // faces found.
        if (ini.GetString(section, "fontfile", file, sizeof file) && file[0]) ++count;
    }
    return count;
}

void FontsManager::ReadFonts(const IniLoadFile& ini) {
    int count = 0;
    for (int i = 0; i < kMaxFontFaces; ++i) {
        // The four extra bytes leave room for the ".ffn" appended below.
        char section[16], file[kFileNameValueSize + 4] = {};
        // These values stand for a section that leaves the keys out: an ordinary font, loaded at
        // start-up.
        int32_t patchwork = 0, when = FONT_LOAD_ALWAYS;
        std::snprintf(section, sizeof section, "font%d", i);
        ini.GetString(section, "fontfile", file, kFileNameValueSize);
        ini.GetInt(section, "patchwork", &patchwork);
        ini.GetInt(section, "when", &when);
        if (!file[0]) continue;
        SSASSERT(count < m_FontCount, "found more fonts than expected");
        if (count >= m_FontCount) break;
        std::strcat(file, ".ffn");
        // Faces are numbered by the sections in use, not by section number: with only font0 and
        // font2 present, font2 becomes face 1. A name that is too long still takes its place, so
        // later faces keep their numbers.
        FontFace& face = m_pFonts[count++];
        face.SetFileName(file);
        face.m_loadTime = when;
        face.m_patchwork = patchwork != 0;
    }
}

// Takes the load time to leave out, so permanent faces that have no handle yet get another try
// here.
void FontsManager::LoadFaces(int skipTime) {
    for (int i = 0; i < m_FontCount; ++i)
        if (m_pFonts[i].m_loadTime != skipTime && m_pFonts[i].m_fileName[0] && !m_pFonts[i].m_hndFont)
            m_pFonts[i].LoadFont();
}

void FontsManager::PurgeFaces(int time) {
    for (int i = 0; i < m_FontCount; ++i)
        if (m_pFonts[i].m_loadTime == time) m_pFonts[i].Purge();
}

void FontsManager::SystemDeInit() {
    // Only the permanent faces are purged here; front-end and race faces belong to FrontEndDeInit
    // and LevelDeInit, which have to run before the array is deleted.
    PurgeFaces(FONT_LOAD_ALWAYS);
    FreeFaces();
}

// Each stage loads everything except the other stage's faces, and on leaving purges only its own.
void FontsManager::FrontEndInit() { LoadFaces(FONT_LOAD_RACE); }
void FontsManager::FrontEndDeInit() { PurgeFaces(FONT_LOAD_FRONTEND); }
void FontsManager::LevelInit() { LoadFaces(FONT_LOAD_FRONTEND); }
void FontsManager::LevelDeInit() { PurgeFaces(FONT_LOAD_RACE); }

// An index out of range asserts and gives null, which the callers turn into null, an empty name, a
// scale of 1 or no drawing.
FontFace* FontsManager::Face(int face) {
    SSASSERT(face >= 0 && face < m_FontCount, "font index out of range");
    return face >= 0 && face < m_FontCount ? &m_pFonts[face] : nullptr;
}

FONT* FontsManager::GetFont(int face) {
    FontFace* f = Face(face);
    return f ? f->GetHandle() : nullptr;
}

const FontFaceInfo* FontsManager::GetFaceInfo(int face) {
    FontFace* f = Face(face);
    return f ? &f->m_info : nullptr;
}

PatchworkFont* FontsManager::GetPatchworkFont(int face) {
    FontFace* f = Face(face);
    return f ? f->m_pPatchworkFont : nullptr;
}

const char* FontsManager::GetFaceName(int face) {
    FontFace* f = Face(face);
    return f ? f->m_fileName : "";
}

float FontsManager::GetFaceScale(int face) {
    FontFace* f = Face(face);
    return f ? f->m_sizeRatio : 1.0f;
}

FONT* FontsManager::ReloadFont(int face) {
    FontFace* f = Face(face);
    if (!f) return nullptr;
    // This does nothing for a face already loaded; to read the file afresh the face must be purged
    // first.
    f->LoadFont();
    return f->m_hndFont;
}

void FontsManager::DrawText(int face, Vexl::ViewPort* view, float x, float y, const char* text) {
    if (FontFace* f = Face(face)) f->DrawText(view, x, y, text);
}

void FontsManager::DrawTextWide(int face, Vexl::ViewPort* view, float x, float y, const char16_t* text) {
    if (FontFace* f = Face(face)) f->DrawTextWide(view, x, y, text);
}

// Tests the file buffer, not the handle, and answers false for an index out of range without
// asserting.
bool FontsManager::IsLoaded(int face) const {
    return face >= 0 && face < m_FontCount && m_pFonts[face].m_pFileBuff;
}

// ---- the Korean test font -------------------------------------------------------------------

namespace {
void* gKoreanTestImage = nullptr;
PatchworkFont* gKoreanTestFont = nullptr;
}  // namespace

void KoreanTestFont_Init() {
    // Releases an earlier test font first, so calling this twice does not leak.
    KoreanTestFont_Free();
    char path[kFontPathSize];
    std::snprintf(path, sizeof path, "%s%s", GamePath(kFrontEndFolder), "korean\\arial16bi.ffn");
    gKoreanTestImage = LoadCheckedFont(path);
    if (!gKoreanTestImage) {
        std::printf("KoreanTestFont_Init: %s did not load; no patchwork font test\n", path);
        return;
    }
    gKoreanTestFont = new ("patchworkfont", CLASS_UI) PatchworkFont(static_cast<FONT*>(gKoreanTestImage), 128, 128, 100);
}

void KoreanTestFont_Draw() {
    FE* fe = systemManager() ? frontEnd() : nullptr;
    FEDC* dc = fe ? fe->GetDrawContext() : nullptr;
    // The view takes the drawn object's clip: it was left at the last object's, a button's.
    if (!gKoreanTestFont || !dc || !dc->ApplyClip()) return;
    const FONT* font = static_cast<const FONT*>(gKoreanTestImage);
    // Page 0 is drawn before the text, so it shows the glyphs cached by earlier calls and is blank
    // on the first. At scale 1 it covers y 140 to 268, clear of the text at 400.
    gKoreanTestFont->DrawPages(dc->GetViewPort(), 0.0f, 140.0f, 1.0f, 0xFFFFFFFFu);
    gKoreanTestFont->DrawText(font,
                              "Hello World\nThis is a test of Patchwork Font\nAre we doing okay?\nJackdaws Love My Big "
                              "Sphinx of Quartz",
                              dc->GetViewPort(), 0.0f, 400.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
}

bool KoreanTestFont_IsLoaded() { return gKoreanTestFont != nullptr; }

void KoreanTestFont_Free() {
    // The cache goes before the image, since its slots refer to the font inside it.
    delete gKoreanTestFont;
    gKoreanTestFont = nullptr;
    FILESYS_freemem(gKoreanTestImage);
    gKoreanTestImage = nullptr;
}
