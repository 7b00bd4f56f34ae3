// The drawing context's named palettes: twelve colours by role (CLRS_ index) each, read from
// "system\Palettes.gdc" and written back by the layout editor.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdc.h"

class GResourceFile;

class FEPalette : public GObject {
public:
    // The default colours, an empty name and the next id (4, 8, 12, ...) of one counter that
    // every palette built takes from.
    FEPalette();
    ~FEPalette() override {}

    void Read(GResourceFile* file);
    void Write(GResourceFile* file) const;

    static GColor DefaultColor(uint32_t index);

    GColor mColors[CLRS_COUNT];
    GUIStr mName;
    uint32_t mId;
};
