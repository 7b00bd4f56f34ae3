// Shapes and animations held by widgets: a handle issued by the current drawing context with
// the few facts the widgets read (size, hot spot, current frame). Each copy holds its own
// reference; every operation asks GUI_GetDC when it runs and keeps no context.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

class GBitmap : public GObject {
public:
    GBitmap() {}
    GBitmap(const GBitmap& other) : GObject(other) { *this = other; }
    GBitmap& operator=(const GBitmap& other);
    ~GBitmap() override { Release(); }

    // A failed load leaves the bitmap empty, except failed metrics: the handle stays.
    int Load(const GUIStr& name);
    int FromAnimFrame(uint32_t anim, int32_t frame);
    int Create(uint32_t a, uint32_t b);
    void GetName(GUIStr& out) const;
    void Release();
    // Reads the size and hot spot again from the context.
    bool UpdateMetrics();

    uint32_t GetHandle() const { return mHandle; }
    const GRect& GetRect() const { return mRect; }
    const GPoint& GetOffset() const { return mOffset; }

private:
    int TakeShape(uint32_t handle);

    uint32_t mHandle = 0;
    GRect mRect;
    GPoint mOffset;
};

class GAnim : public GObject {
public:
    GAnim() {}
    GAnim(const GAnim& other) : GObject(other) { *this = other; }
    GAnim& operator=(const GAnim& other);
    ~GAnim() override { Release(); }

    // An unknown name is not an error: the animation stays empty.
    int Load(const GUIStr& name, int32_t frame);
    int Create(uint32_t a, uint32_t b, int32_t frame, uint32_t c);
    // False (and the frame kept) outside [0, frame count).
    bool SetFrame(int32_t index);
    bool SetFrameByName(const GUIStr& name);
    float GetFrameRate(int32_t frame) const;
    void GetName(GUIStr& out) const;
    // A frame bitmap set from elsewhere (not one of the animation's shapes) stays.
    void Release();

    uint32_t GetHandle() const { return mHandle; }
    int32_t GetCurrentFrame() const { return mCurrentFrame; }
    int32_t GetFrameCount() const { return mFrameCount; }
    GBitmap& GetFrameBitmap() { return mFrame; }
    const GBitmap& GetFrameBitmap() const { return mFrame; }

private:
    uint32_t mHandle = 0;
    int32_t mCurrentFrame = -1;
    int32_t mFrameCount = 0;
    GBitmap mFrame;
};
