// A font of the current drawing context. Fonts are not reference counted: a copy shares the
// handle and releasing only forgets it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

class GFont : public GObject {
public:
    GFont() {}
    explicit GFont(uint32_t handle) : mHandle(handle) {}

    void Release() { mHandle = 0; }
    int Load(const GUIStr& name);
    int Create(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
               const GUIStr& face, const GUIStr& name, bool reuse);
    // A new font with the source's size, styles and face under another name.
    int CreateFrom(const GFont& source, const GUIStr& name);
    bool GetInfo(int32_t* size, bool* bold, bool* italic, bool* underline, bool* dropShadow, bool* strikeOut,
                 GUIStr* face, int32_t* pixelHeight, float* scale) const;
    bool SetInfo(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
                 const GUIStr& face);
    void GetName(GUIStr& out) const;
    // Both select this font for the question and the previous one again afterwards.
    void GetTextExtent(const GUIStr& text, GRect& out) const;
    int32_t GetHeight() const;

    uint32_t GetHandle() const { return mHandle; }

private:
    uint32_t mHandle = 0;
};
