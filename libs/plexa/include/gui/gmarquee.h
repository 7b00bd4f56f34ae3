// Rubber bands and resize borders.
//
// GMarquee: a rectangle dragged open, moved and sized inside a transparent area, by the mouse
// or the arrow keys; each change posts MQEVENT_MOVED or MQEVENT_SIZED and each gesture ends
// with WEVENT_ACCEPT.
// GFrame: eight pieces around its parent's client area by which the user resizes the parent
// within limits; each change sends WEVENT_FRAMERESIZE to the parent.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    MQS_MOVE = 0x1,
    MQS_SIZE = 0x2,
};

// What the pointer holds of a marquee.
enum : int32_t {
    MQZ_INSIDE = 1,
    MQZ_X2 = 2,
    MQZ_Y2 = 4,
    MQZ_X1 = 8,
    MQZ_Y1 = 16,
};

extern const GIONameRow GMarquee_StyleTable[];

class GMarquee : public GWidget {
public:
    GUI_DECLARE_CLASS(GMarquee, GWidget)
    explicit GMarquee(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GMarquee(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool OnSetCursor(GDC* dc) override;
    void OnDraw(GDC* dc) override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnKeyUp(int key, uint32_t modifiers) override;
    bool OnMouseIdle(uint32_t idle, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    // Normalised, in screen coordinates.
    GRect GetRect() const;
    void SetRect(const GRect& r);
    int32_t GetZone() const { return mZone; }
    // The zone the pointer would grab now.
    int32_t HitZone() const;

    uint32_t mMQStyle = MQS_MOVE | MQS_SIZE;
    GColor mHighlightColor = GColor(0xFF00FF3Fu);
    GColor mDisableColor = GColor(0x7F007F00u);

private:
    GPoint mP1;
    GPoint mP2;
    int32_t mZone = 0;
};

enum : uint32_t {
    FS_RESIZEL = 0x1,
    FS_RESIZER = 0x2,
    FS_RESIZEX = 0x3,
    FS_RESIZET = 0x4,
    FS_RESIZEB = 0x8,
    FS_RESIZEY = 0xC,
    FS_RESIZE = 0xF,
    FS_GREYFRAME = 0x10,
};

extern const GIONameRow GFrame_StyleTable[];

class GFrame : public GWidget {
public:
    enum Piece { L, R, T, B, TL, TR, BL, BR, PIECE_COUNT };

    GUI_DECLARE_CLASS(GFrame, GWidget)
    explicit GFrame(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GFrame(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    // Only on the pieces outside the parent.
    bool HitTest() const override;
    GUIStr GetHelp() const override;
    bool OnSetCursor(GDC* dc) override;
    void DoLayout(GDC* dc) override;
    void OnBegin() override;
    bool OnMouseIdle(uint32_t idle, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    GUI* GetPiece(Piece which) const { return FindChildByHandle(mPieces[which]); }
    // 1 left, 2 right, 4 top, 8 bottom; 0 without a resize bit.
    uint32_t HitZone() const;
    uint32_t GetZone() const { return mZone; }

    uint32_t mFrameStyle = 0;
    int32_t mMinHeight = 0;
    int32_t mMinWidth = 0;
    int32_t mMaxHeight = 0;
    int32_t mMaxWidth = 0;

private:
    GRect PieceRect(Piece which) const;

    uint32_t mPieces[PIECE_COUNT] = {};
    uint32_t mZone = 0;
};
