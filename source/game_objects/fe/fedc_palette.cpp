/*
 * Keeps FEDC's list of named palettes and moves them to and from Palettes.gdc. Loading and
 * creating both append to mPalettes, which holds the palettes in ascending id and frees them
 * through ReleasePalette. The built-in mDefaultPalette is not in that list; mCurPalette falls back
 * to it whenever an id is not found. Lookup by name serves creation and saving, lookup by id the
 * colour calls.
 */
#include "source/game_objects/fe/fedc_palette.h"

#include <algorithm>

#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "source/game_objects/fe/fedc.h"

namespace {

const char kPaletteFile[] = "system\\Palettes.gdc";
enum { kErrorReadOnly = 14 };

// A new palette's colours, by CLRS_ index.
const uint32_t kDefaultColors[CLRS_COUNT] = {
    0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F, 0xFFFFFFFF, 0xFF000000,
    0xFFECECEC, 0xFF3F3F3F, 0xFF000000, 0xFF000000, 0xFF000000, 0x7F7F7FFF,
};

// The keys in the order the file has them.
const struct {
    // Each key carries its own index because file order is not index order: CLRS_EDGE comes before
    // CLRS_BACKGROUND here but has the higher index.
    const char* key;
    uint32_t index;
} kKeys[CLRS_COUNT] = {
    {"CLRS_NORMAL", CLRS_NORMAL},         {"CLRS_FOCUS", CLRS_FOCUS},           {"CLRS_DISABLED", CLRS_DISABLED},
    {"CLRS_SELECTED", CLRS_SELECTED},     {"CLRS_EDGE", CLRS_EDGE},             {"CLRS_BACKGROUND", CLRS_BACKGROUND},
    {"CLRS_CARET", CLRS_CARET},           {"CLRS_EDGEHILITE", CLRS_EDGEHILITE}, {"CLRS_EDGESHADOW", CLRS_EDGESHADOW},
    {"CLRS_DROPSHADOW", CLRS_DROPSHADOW}, {"CLRS_DIVIDOR", CLRS_DIVIDOR},       {"CLRS_HILITE", CLRS_HILITE},
};

// Raised before use, so the first palette gets 4 and 0 is left to mean "none".
uint32_t gPaletteIds = 0;

void ReleasePalette(void* palette) { delete static_cast<FEPalette*>(palette); }

}  // namespace

FEPalette::FEPalette() : mId(gPaletteIds += 4) {
    for (uint32_t i = 0; i < CLRS_COUNT; ++i) mColors[i] = DefaultColor(i);
}

GColor FEPalette::DefaultColor(uint32_t index) { return GColor(index < CLRS_COUNT ? kDefaultColors[index] : 0u); }

void FEPalette::Read(GResourceFile* file) {
    // The present colour is also the fallback, so a key missing from the section changes nothing.
    for (const auto& k : kKeys) GUI_ReadColor(file, k.key, mColors[k.index], mColors[k.index]);
}

void FEPalette::Write(GResourceFile* file) const {
    for (const auto& k : kKeys) GUI_WriteColor(file, k.key, mColors[k.index], DefaultColor(k.index));
}

// ---- the drawing context's palettes ---------------------------------------------------------

FEPalette* FEDC::FindPaletteByName(const GUIStr& name) const {
    // Unnamed palettes can be reached by id only. Of several with the same name, the first in the
    // list is found.
    if (name.IsEmpty()) return nullptr;
    for (uint32_t i = 0; i < mPalettes.GetCount(); ++i) {
        FEPalette* p = static_cast<FEPalette*>(mPalettes.GetAt(i));
        if (p->mName == name) return p;
    }
    return nullptr;
}

FEPalette* FEDC::FindPaletteById(uint32_t id) const {
    if (id == 0) return nullptr;
    // The list is in ascending id.
    uint32_t lo = 0, hi = mPalettes.GetCount();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        FEPalette* p = static_cast<FEPalette*>(mPalettes.GetAt(mid));
        if (p->mId == id) return p;
        if (p->mId < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

void FEDC::ClearPalettes() {
    mPalettes.RemoveAll();
    // The current palette may be one of those just removed, so the pointer must not outlive them.
    mCurPalette = &mDefaultPalette;
}

void FEDC::LoadPalettes() {
    if (!mRenderContext) return;
    GResourceFile file{GUIStr(kPaletteFile)};
    for (uint32_t i = 0; i < file.GetSectionCount(); ++i) {
        const char* name = file.GetSectionName(i);
        if (!name || !name[0]) continue;
        // Sections are selected by name, not by position, so a repeated name reads the first
        // section's keys again.
        file.SetSection(GUIStr(name));
        FEPalette* palette = new FEPalette;
        if (!palette) break;
        palette->mName = GUIStr(name);
        palette->Read(&file);
        mPalettes.Add(palette, ReleasePalette);
    }
}

void FEDC::EnumPalettes(GDCEnumHandleFunc callback, void* a, void* b) {
    if (!callback) return;
    for (uint32_t i = 0; i < mPalettes.GetCount(); ++i) {
        FEPalette* p = static_cast<FEPalette*>(mPalettes.GetAt(i));
        callback(p->mName, p->mId, a, b);
    }
}

uint32_t FEDC::CreatePalette(const GColor* colors, uint32_t count, const GUIStr& name) {
    // A taken name gives 0; empty names may repeat.
    if (!name.IsEmpty() && FindPaletteByName(name)) return 0;
    FEPalette* palette = new FEPalette;
    if (!palette) return 0;
    palette->mName = name;
    // A palette has twelve colours, whatever the caller counts.
    for (uint32_t i = 0; colors && i < std::min<uint32_t>(count, CLRS_COUNT); ++i) palette->mColors[i] = colors[i];
    mPalettes.Add(palette, ReleasePalette);
    return palette->mId;
}

uint32_t FEDC::FindPalette(const GUIStr& name) {
    FEPalette* p = FindPaletteByName(name);
    return p ? p->mId : 0;
}

GUIStr& FEDC::GetPaletteName(GUIStr& out, uint32_t palette) {
    FEPalette* p = FindPaletteById(palette);
    out = p ? p->mName : GUIStr();
    return out;
}

uint32_t FEDC::SelectPalette(uint32_t palette) {
    const uint32_t previous = mCurPalette->mId;
    if (palette == previous) return previous;
    FEPalette* p = FindPaletteById(palette);
    // The built-in palette's own id is not in the list either, so passing back a saved "previous"
    // id restores it through this fallback.
    mCurPalette = p ? p : &mDefaultPalette;
    return previous;
}

// Colour indices outside the twelve are ignored: nothing is read or written.
void FEDC::SetPaletteColor(uint32_t palette, uint32_t index, GColor color) {
    FEPalette* p = FindPaletteById(palette);
    if (p && index < CLRS_COUNT) p->mColors[index] = color;
}

GColor FEDC::GetPaletteColor(uint32_t palette, uint32_t index) {
    FEPalette* p = FindPaletteById(palette);
    return p && index < CLRS_COUNT ? p->mColors[index] : GColor();
}

GColor& FEDC::GetColor(GColor& out, uint32_t index) {
    // An index out of range leaves the caller's colour as it was, where GetPaletteColor returns a
    // blank one.
    if (index < CLRS_COUNT) out = mCurPalette->mColors[index];
    return out;
}

int FEDC::SavePalette(const GUIStr& name) {
    FEPalette* palette = FindPaletteByName(name);
    if (!palette) return GUI_ERROR(GUI_NOT_FOUND);
    GResourceFile file{GUIStr(kPaletteFile)};
    // Checked before the section is touched, so a refused save writes nothing and takes no id.
    if (file.IsReadOnly()) return kErrorReadOnly;
    file.SetSection(palette->mName);
    // If the last id was 12, this takes 16 and the next palette created gets 20; the list stays in
    // order.
    FEPalette defaults;  // takes an id, as every palette built does
    (void)defaults;
    palette->Write(&file);
    return GUI_OK;
}
