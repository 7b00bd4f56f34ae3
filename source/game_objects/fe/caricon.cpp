#include "source/game_objects/fe/caricon.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "port/fs/path.h"

namespace {
const GColor kMissingOutline(0xFFFF0000u);

// Car names come from other machines in a network game: only plain names may become part of a
// shape reference, so none can point at another bank or out of the art folder.
bool IsPlainCarName(const char* car) {
    const size_t length = std::strlen(car);
    if (length == 0 || length > 32) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(car[i]);
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

void NoteMissingIcon(const char* car, int color) {
    FILE* file = Fs_fopen("caricon.txt", "a+");
    if (!file) return;
    std::fprintf(file, "Couldn't load %s\tcolor %d\n", car, color);
    std::fclose(file);
}
}  // namespace

CarIcon::~CarIcon() {
    GDC* dc = GetDC();
    if (mShape && dc) dc->ReleaseShape(mShape);
}

void CarIcon::SetCar(const char* car, int color) {
    if (mShape) return;
    if (!car) car = "";
    GDC* dc = GetDC();
    if (dc && IsPlainCarName(car)) {
        char reference[96];
        std::snprintf(reference, sizeof(reference), color >= 10 ? "[PC:QXM_%s.TGA]co%d" : "[PC:QXM_%s.TGA]col%d", car,
                      color);
        mShape = dc->LoadShape(GUIStr(reference));
    }
    if (!mShape) NoteMissingIcon(IsPlainCarName(car) ? car : "?", color);
}

void CarIcon::OnDraw(GDC* dc) {
    const GRect area = ClientToScreen(GetClientRect());
    if (mShape)
        dc->DrawShape(mShape, area, GetColor(), 0);
    else
        dc->DrawRect(area, kMissingOutline, false);
    if (IsDesignMode()) dc->DrawRect(area, kMissingOutline, false);
}

// The GUI's idle handlers answer nothing, so whether the editor holds the icon is left to
// IsDesignMode at the caller.
void CarIcon::OnIdle(uint32_t ticks) { GUI::OnIdle(ticks); }
