// Wraps one font handle, mHandle, and forwards the work to the current draw context from
// GUI_GetDC, which holds the fonts. Load and Create fill the handle, and the other methods need
// it. Without a context nothing is done: the calls return an error, false, zero or an empty name,
// or leave the output as it was.
#define GUI_SOURCE "libs\\plexa\\source\\gfont"
#include "libs/plexa/include/gui/gfont.h"

#include "libs/plexa/include/gui/gdc.h"

int GFont::Load(const GUIStr& name) {
    // The old handle is dropped before the context is checked, so a failed load leaves the object
    // without a font.
    mHandle = 0;
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    mHandle = dc->FindFont(name);
    return mHandle ? GUI_OK : GUI_ERROR(GUI_INVALID_NAME);
}

int GFont::Create(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
                  const GUIStr& face, const GUIStr& name, bool reuse) {
    mHandle = 0;
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    mHandle = dc->CreateFont(size, bold, italic, underline, dropShadow, strikeOut, face, name, reuse);
    return mHandle ? GUI_OK : GUI_ERROR(GUI_INVALID_NAME);
}

// The attributes are read into locals before Create clears mHandle, so a font can serve as its own
// source.
int GFont::CreateFrom(const GFont& source, const GUIStr& name) {
    if (!GUI_GetDC()) return GUI_ERROR(GUI_NODRAWCONTEXT);
    int32_t size = 0;
    bool bold = false, italic = false, underline = false, dropShadow = false, strikeOut = false;
    GUIStr face;
    if (!source.GetInfo(&size, &bold, &italic, &underline, &dropShadow, &strikeOut, &face, nullptr, nullptr))
        return GUI_ERROR(GUI_INVALID_HANDLE);
    return Create(size, bold, italic, underline, dropShadow, strikeOut, face, name, false);
}

bool GFont::GetInfo(int32_t* size, bool* bold, bool* italic, bool* underline, bool* dropShadow, bool* strikeOut,
                    GUIStr* face, int32_t* pixelHeight, float* scale) const {
    GDC* dc = GUI_GetDC();
    if (!dc) return false;
    return dc->GetFontInfo(mHandle, size, bold, italic, underline, dropShadow, strikeOut, face, pixelHeight, scale);
}

bool GFont::SetInfo(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
                    const GUIStr& face) {
    GDC* dc = GUI_GetDC();
    if (!dc) return false;
    return dc->SetFontInfo(mHandle, size, bold, italic, underline, dropShadow, strikeOut, face);
}

void GFont::GetName(GUIStr& out) const {
    GDC* dc = GUI_GetDC();
    if (mHandle && dc)
        dc->GetFontName(out, mHandle);
    else
        out = GUIStr_Empty;
}

void GFont::GetTextExtent(const GUIStr& text, GRect& out) const {
    GDC* dc = GUI_GetDC();
    // Without a font or a context, out keeps what the caller put there.
    if (!mHandle || !dc) return;
    // The selected font belongs to the context, which others draw with, so the previous one goes
    // back after measuring.
    const uint32_t previous = dc->SelectFont(mHandle);
    dc->GetTextExtent(text, out);
    dc->SelectFont(previous);
}

int32_t GFont::GetHeight() const {
    GDC* dc = GUI_GetDC();
    if (!mHandle || !dc) return 0;
    const uint32_t previous = dc->SelectFont(mHandle);
    const int32_t height = dc->GetFontHeight();
    dc->SelectFont(previous);
    return height;
}
