// Image widgets. GImage is their base: images take no input and no tab focus.
//  - GImageBox: a filled and framed box drawn from the palette;
//  - GStaticImage: one shape, scaled, tiled, flipped or rotated;
//  - GAnimImage: a GStaticImage that plays an animation on a GUI timer;
//  - GImageBar: lays out a head, a stretched middle and a tail child;
//  - GGripper: an animated grip that drags its parent;
//  - GSimpleImage: a bare shape on a plain GUI object.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t { IS_INHERITCOLOR = 0x1 };

enum : uint32_t {
    IBS_FILL = 0x1,
    IBS_SHADOW = 0x2,
    IBS_ETCHED = 0x4,
    IBS_BUTTON = 0x8,
    IBS_GOURAUD = 0x10,
    IBS_X = 0x20,
    IBS_THINFRAME = 0x40,
    IBS_THICKFRAME = 0x80,
};

enum : uint32_t {
    SIS_SHAPE_OFFSET = 0x1,
    SIS_PRESERVE_YASPECT = 0x2,
    SIS_PRESERVE_XASPECT = 0x4,
    SIS_FLIPV = 0x8,
    SIS_FLIPH = 0x10,
    SIS_ROTATE90 = 0x20,
    SIS_ROTATE180 = 0x40,
    SIS_ROTATE270 = 0x80,
    SIS_BLEND_ADD = 0x100,
    SIS_BLEND_ATTENUTATE = 0x200,
    SIS_BLEND_MODUALTE = 0x400,
    SIS_NOXSCALE = 0x800,
    SIS_NOYSCALE = 0x1000,
    SIS_TILE = 0x2000,
};

enum : uint32_t { AIS_NOLOOP = 0x1 };
enum : uint32_t { IBRS_VERTICAL = 0x1 };
enum : uint32_t { GRS_BRINGTOTOP = 0x1 };

extern const GIONameRow GImage_StyleTable[];
extern const GIONameRow GImageBox_StyleTable[];
extern const GIONameRow GStaticImage_StyleTable[];
extern const GIONameRow GAnimImage_StyleTable[];
extern const GIONameRow GImageBar_StyleTable[];
extern const GIONameRow GGripper_StyleTable[];

class GImage : public GWidget {
public:
    // Answers "GImage" to the name test but is never made by name.
    static const char* ClassName() { return "GImage"; }
    const char* GetClassName() const override = 0;
    bool IsKindOfClass(GUIClassId id) const override {
        return id == &GImage::ClassName || GWidget::IsKindOfClass(id);
    }
    bool IsKindOf(const char* name) const override {
        return (name && GUI_NamesEqual(name, "GImage")) || GWidget::IsKindOf(name);
    }
    explicit GImage(GUI* parent = nullptr);

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    // With IS_INHERITCOLOR the image takes its parent's colour every frame.
    void BeginDraw(GDC* dc) override;

    uint32_t mImageStyle = 0;
};

class GImageBox : public GImage {
public:
    GUI_DECLARE_CLASS(GImageBox, GImage)
    explicit GImageBox(GUI* parent = nullptr) : GImage(parent) {}
    static GUI* Create(GUI* parent) { return new GImageBox(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;

    uint32_t mBoxStyle = 0;
    GColor mColorUL, mColorUR, mColorBL, mColorBR;
};

class GStaticImage : public GImage {
public:
    GUI_DECLARE_CLASS(GStaticImage, GImage)
    explicit GStaticImage(GUI* parent = nullptr) : GImage(parent) {}
    static GUI* Create(GUI* parent) { return new GStaticImage(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnLayout(uint32_t flags) override;
    void OnDraw(GDC* dc) override;
    // The shape drawn: the image's own, or an animation's current frame.
    virtual GBitmap& GetBitmap() { return mShape; }

    uint32_t mSIStyle = 0;
    GBitmap mShape;
    float mRotation = 0.0f;  // degrees, clockwise
    float mTileX = 1.0f;
    float mTileY = 1.0f;

protected:
    int EventProc(int id, int p1, int p2) override;
};

class GAnimImage : public GStaticImage {
public:
    enum : uint32_t { PLAY_PAUSED = 0x1, PLAY_REVERSE = 0x2 };

    GUI_DECLARE_CLASS(GAnimImage, GStaticImage)
    explicit GAnimImage(GUI* parent = nullptr);
    ~GAnimImage() override;
    static GUI* Create(GUI* parent) { return new GAnimImage(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnTimer(uint32_t id) override;
    GBitmap& GetBitmap() override { return mAnim.GetFrameBitmap(); }
    virtual GAnim& GetAnim() { return mAnim; }

    // A negative rate is ignored; 0 stops the timer.
    void SetFPS(float rate);
    float GetFPS() const { return mFPS; }
    void NextFrame(bool wrap, int32_t step);
    void PrevFrame(bool wrap, int32_t step);
    void Pause(bool on);
    void SetReverse(bool on);
    uint32_t GetTimerId() const { return mTimerId; }

    float mFPS = 0.0f;
    GAnim mAnim;
    uint32_t mPlayState = 0;
    int32_t mDefaultFrame = 0;
    uint32_t mAnimStyle = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    uint32_t mTimerId = 0;
};

class GImageBar : public GImage {
public:
    GUI_DECLARE_CLASS(GImageBar, GImage)
    explicit GImageBar(GUI* parent = nullptr) : GImage(parent) {}
    static GUI* Create(GUI* parent) { return new GImageBar(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void DoLayout(GDC* dc) override;
    void OnBegin() override;

    uint32_t mIBarStyle = 0;
    uint32_t mHead = 0, mMiddle = 0, mTail = 0;
};

class GGripper : public GAnimImage {
public:
    GUI_DECLARE_CLASS(GGripper, GAnimImage)
    explicit GGripper(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GGripper(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool OnSetCursor(GDC* dc) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    uint32_t mGripperStyle = 0;
};

class GSimpleImage : public GUI {
public:
    GUI_DECLARE_CLASS(GSimpleImage, GUI)
    explicit GSimpleImage(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GSimpleImage(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnLayout(uint32_t flags) override;
    void OnDraw(GDC* dc) override;

    GBitmap mShape;

protected:
    int EventProc(int id, int p1, int p2) override;
};
