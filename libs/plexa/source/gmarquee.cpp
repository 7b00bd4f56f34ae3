// Implements two widgets for dragging rectangles: a rubber band held as two corner points in
// screen coordinates, and a border that resizes its parent. Both remember in mZone which part the
// pointer is over, keep that zone fixed during a drag, and hold the mouse capture from press to
// release. The band changes its own corners and posts moved, sized and accept events. The border
// changes its parent's bounds, tells the parent by how much it grew, and wraps itself around the
// parent again at the next layout.
#define GUI_SOURCE "libs\\plexa\\source\\gmarquee"
#include "libs/plexa/include/gui/gmarquee.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

// Pairs each flag with the name used for it in layout files, for reading and writing alike; the
// row of nulls ends the table.
const GIONameRow GMarquee_StyleTable[] = {
    {"MQS_MOVE", "allows moving of marquee", MQS_MOVE},
    {"MQS_SIZE", "allows sizing of marquee", MQS_SIZE},
    {nullptr, nullptr, 0},
};

// FS_RESIZE switches resizing on as a whole, FS_RESIZEX and FS_RESIZEY switch on an axis, and the
// last four pick sides. A side can be dragged just when all three levels are set.
const GIONameRow GFrame_StyleTable[] = {
    {"FS_GREYFRAME", "creates frame children", FS_GREYFRAME},
    {"FS_RESIZE", "resizeable frame", FS_RESIZE},
    {"FS_RESIZEX", "resizeable frame", FS_RESIZEX},
    {"FS_RESIZEY", "resizeable frame", FS_RESIZEY},
    {"FS_RESIZEL", "resizeable frame", FS_RESIZEL},
    {"FS_RESIZER", "resizeable frame", FS_RESIZER},
    {"FS_RESIZET", "resizeable frame", FS_RESIZET},
    {"FS_RESIZEB", "resizeable frame", FS_RESIZEB},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208 };
const uint32_t kMouseButtons = GMOD_BUTTON0 | GMOD_BUTTON1 | GMOD_BUTTON2;

bool IsArrow(int key) { return key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_DOWN; }
bool IsRepeat(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) != 0; }
// Grab distance around the band's edges, scaled with the view's width so that it feels the same at
// each resolution.
int32_t HandleSize() { return GUI_PerMilleOfViewWidth(5); }
}  // namespace

// ---- marquee -------------------------------------------------------------------------------

GMarquee::GMarquee(GUI* parent) : GWidget(parent) {
    SetStyle(GS_ABSOLUTE | GS_OVERLAP);
    SetColor(GColor(0xFF00FF00u));
}

// Own members are read first, then those of the base class; each missing value falls back to the
// default given here. SaveMembers uses the same keys and defaults, so the two must be changed
// together.
int GMarquee::LoadMembers(GResourceFile* file) {
    GUI_ReadColor(file, "GMarquee.mHighlightColor", mHighlightColor, GColor(0u));
    GUI_ReadColor(file, "GMarquee.mDisableColor", mDisableColor, GColor(0u));
    GUI_ReadFlags(file, "GMarquee.mMQStyle", mMQStyle, GMarquee_StyleTable, 0);
    return GWidget::LoadMembers(file);
}

int GMarquee::SaveMembers(GResourceFile* file) {
    GUI_WriteColor(file, "GMarquee.mHighlightColor", mHighlightColor, GColor(0u));
    GUI_WriteColor(file, "GMarquee.mDisableColor", mDisableColor, GColor(0u));
    GUI_WriteFlags(file, "GMarquee.mMQStyle", mMQStyle, GMarquee_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

// The corners may lie in any order, since a drag can pull mP2 past mP1. With mP1 (200,150) and mP2
// (100,100) the result is x 100, y 100, 100 wide and 50 high.
GRect GMarquee::GetRect() const {
    const int32_t x = std::min(mP1.x, mP2.x), y = std::min(mP1.y, mP2.y);
    return GRect(x, y, std::max(mP1.x, mP2.x) - x, std::max(mP1.y, mP2.y) - y);
}

void GMarquee::SetRect(const GRect& r) {
    mP1 = GPoint(r.x, r.y);
    mP2 = GPoint(r.Right(), r.Bottom());
}

// Sorts the pointer into inside, edge, corner or nothing. The zone bits name the point they belong
// to, not a side of the screen, so a drag goes on with the same point after the corners cross.
// Example with m = 5 and a band from (100,100) to (200,150): at (198,120) the pointer is 2 from
// mP2.x and far from both y values, which gives MQZ_X2; at (198,148) MQZ_Y2 is added, a corner.
int32_t GMarquee::HitZone() const {
    const int32_t m = HandleSize();
    const GPoint p = GUI_GetMousePos();
    GRect inner = GetRect(), outer = GetRect();
    inner.Inflate(-m);
    outer.Inflate(m);
    if (inner.Contains(p)) return (mMQStyle & MQS_MOVE) ? MQZ_INSIDE : 0;
    if (!outer.Contains(p)) return 0;
    // A band that can be moved but not sized has no separate edges, so the border drags it as the
    // inside does.
    if (!(mMQStyle & MQS_SIZE)) return MQZ_INSIDE;
    // Each bit is added at most once, so adding works like combining flags. A very narrow band can
    // set both bits of an axis.
    int32_t zone = 0;
    if (std::abs(p.x - mP2.x) < m) zone += MQZ_X2;
    if (std::abs(p.x - mP1.x) < m) zone += MQZ_X1;
    if (std::abs(p.y - mP2.y) < m) zone += MQZ_Y2;
    if (std::abs(p.y - mP1.y) < m) zone += MQZ_Y1;
    return zone;
}

bool GMarquee::OnSetCursor(GDC* dc) {
    if (!(mMQStyle & (MQS_MOVE | MQS_SIZE)) || !mZone) return GWidget::OnSetCursor(dc);
    // Up and down is the starting value, because a zone with a Y bit alone matches none of the
    // branches below.
    uint32_t id = GUI_CURSOR_SIZENS;
    if (mZone == MQZ_INSIDE)
        id = GUI_CURSOR_MOVE;
    else if (mZone & MQZ_X1)
        id = (mZone & MQZ_Y1) ? GUI_CURSOR_SIZENWSE : (mZone & MQZ_Y2) ? GUI_CURSOR_SIZENESW : GUI_CURSOR_SIZEWE;
    else if (mZone & MQZ_X2)
        id = (mZone & MQZ_Y1) ? GUI_CURSOR_SIZENESW : (mZone & MQZ_Y2) ? GUI_CURSOR_SIZENWSE : GUI_CURSOR_SIZEWE;
    dc->SetCursor(id);
    return true;
}

void GMarquee::OnDraw(GDC* dc) {
    if (!IsEnabled()) {
        dc->DrawRect(GetRect(), mDisableColor, false);
    } else {
        // Draws one side, highlighted if the zone includes its bit, so a corner lights up two
        // sides.
        auto edge = [&](const GPoint& a, const GPoint& b, int32_t bit) {
            const GColor c = (mZone & bit) ? mHighlightColor : GetColor();
            dc->DrawLine(a, b, c, c);
        };
        // The four points run around the band from mP1, with p2 and p4 built from the mixed
        // coordinates. They use the raw points, not GetRect(), so each side keeps its zone bit
        // when the corners have crossed.
        const GPoint p1 = mP1, p2(mP2.x, mP1.y), p3 = mP2, p4(mP1.x, mP2.y);
        edge(p1, p2, MQZ_Y1);
        edge(p2, p3, MQZ_X2);
        edge(p3, p4, MQZ_Y2);
        edge(p4, p1, MQZ_X1);
    }
    GWidget::OnDraw(dc);
}

void GMarquee::OnFocusLost(GUI* newFocus) {
    // Ends a drag without an accept event; a later button release then finds no capture and goes
    // to the base class.
    ReleaseCapture();
    GWidget::OnFocusLost(newFocus);
}

bool GMarquee::OnKeyDown(int key, uint32_t modifiers) {
    if (!(mMQStyle & (MQS_MOVE | MQS_SIZE)) || !IsArrow(key)) return GWidget::OnKeyDown(key, modifiers);
    // One pixel per key press, and one more for each repeat while the key is held, since repeats
    // are not filtered out. Over an edge the arrow is still used up but moves nothing.
    if (mZone == MQZ_INSIDE) {
        const GPoint d(key == KEY_LEFT ? -1 : key == KEY_RIGHT ? 1 : 0, key == KEY_UP ? -1 : key == KEY_DOWN ? 1 : 0);
        mP1 = GPoint(mP1.x + d.x, mP1.y + d.y);
        mP2 = GPoint(mP2.x + d.x, mP2.y + d.y);
        PostEvent(MQEVENT_MOVED, 0, 0);
    }
    return true;
}

// Finishes a move made with the arrows as a mouse release does: the moves are posted one by one
// and the accept once, when the key comes up.
bool GMarquee::OnKeyUp(int key, uint32_t modifiers) {
    if (!(mMQStyle & (MQS_MOVE | MQS_SIZE)) || !mZone || !IsArrow(key)) return GWidget::OnKeyUp(key, modifiers);
    ReleaseCapture();
    PostEvent(WEVENT_ACCEPT, 0, 0);
    return true;
}

bool GMarquee::OnMouseIdle(uint32_t idle, uint32_t modifiers) {
    // The zone is left alone while a button is down, so a drag keeps the part it started with.
    if (!(modifiers & kMouseButtons)) mZone = HitZone();
    return GWidget::OnMouseIdle(idle, modifiers);
}

bool GMarquee::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (!HasCapture()) {
        if (modifiers & kMouseButtons) return GWidget::OnMouseMove(move, modifiers);
        mZone = HitZone();
        return true;
    }
    // Moving adds the distance travelled to both points, which keeps the size and the spot where
    // the band was gripped. Sizing below uses the pointer's position itself, so the edge jumps to
    // the pointer.
    if (mZone == MQZ_INSIDE) {
        mP1 = GPoint(mP1.x + move.x, mP1.y + move.y);
        mP2 = GPoint(mP2.x + move.x, mP2.y + move.y);
        PostEvent(MQEVENT_MOVED, 0, 0);
        return true;
    }
    const GPoint p = GUI_GetMousePos();
    if (mZone & MQZ_X2) mP2.x = p.x;
    if (mZone & MQZ_Y2) mP2.y = p.y;
    if (mZone & MQZ_X1) mP1.x = p.x;
    if (mZone & MQZ_Y1) mP1.y = p.y;
    if (mZone) PostEvent(MQEVENT_SIZED, 0, 0);
    return true;
}

bool GMarquee::OnMouseDown(int button, uint32_t modifiers) {
    // Repeats of a held press are passed on, or each would start the drag anew.
    if (button != 0 || IsRepeat(modifiers)) return GWidget::OnMouseDown(button, modifiers);
    const GPoint p = GUI_GetMousePos();
    GRect grab = GetRect();
    grab.Inflate(HandleSize());
    if (grab.Contains(p)) {
        mZone = HitZone();
    } else if (ClientToScreen(GetClientRect()).Contains(p)) {
        // A press away from the band starts a new one at the pointer.
        const bool move = mMQStyle & MQS_MOVE, size = mMQStyle & MQS_SIZE;
        if (move && !size) {
            // mP2 must be worked out before mP1 changes, as it uses the old mP1. From
            // (10,10)-(30,20) with a press at (50,50), mP2 becomes (70,60) and mP1 (50,50), still
            // 20 by 10.
            mP2 = GPoint(mP2.x + p.x - mP1.x, mP2.y + p.y - mP1.y);
            mP1 = p;
            mZone = MQZ_INSIDE;
            PostEvent(MQEVENT_MOVED, 0, 0);
        } else if (size && !move) {
            // mP1 stays where it was; the band now stretches from there to the pointer, and the
            // drag goes on with the mP2 corner.
            mP2 = p;
            mZone = MQZ_X2 | MQZ_Y2;
            PostEvent(MQEVENT_SIZED, 0, 0);
        } else if (size && move) {
            // The band shrinks to a point and the drag pulls mP2 out of it. Both events are
            // posted, since position and size have changed.
            mP1 = mP2 = p;
            mZone = MQZ_X2 | MQZ_Y2;
            PostEvent(MQEVENT_MOVED, 0, 0);
            PostEvent(MQEVENT_SIZED, 0, 0);
        }
    }
    SetCapture();
    return true;
}

bool GMarquee::OnMouseUp(int button, uint32_t modifiers) {
    // Without capture there was no drag here, so no accept is posted for a stray release.
    if (button != 0 || !HasCapture()) return GWidget::OnMouseUp(button, modifiers);
    ReleaseCapture();
    PostEvent(WEVENT_ACCEPT, 0, 0);
    return true;
}

// ---- frame ---------------------------------------------------------------------------------

namespace {
// The index is the Piece value used for mPieces, so the order must match that enumeration.
const char* const kPieceNames[GFrame::PIECE_COUNT] = {"<L>", "<R>", "<T>", "<B>", "<TL>", "<TR>", "<BL>", "<BR>"};
}  // namespace

GFrame::GFrame(GUI* parent) : GWidget(parent) {
    ModifyStyle(GS_TAB, GS_NOFOCUS | GS_OVERLAP);
    ModifyLayout(0, LAYOUT_SHRINKTOFIT);
}

int GFrame::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GFrame.mFrameStyle", mFrameStyle, GFrame_StyleTable, 0);
    GUI_ReadInt(file, "GFrame.mMinHeight", mMinHeight, 0);
    GUI_ReadInt(file, "GFrame.mMinWidth", mMinWidth, 0);
    GUI_ReadInt(file, "GFrame.mMaxHeight", mMaxHeight, 0);
    GUI_ReadInt(file, "GFrame.mMaxWidth", mMaxWidth, 0);
    // A negative minimum would let a drag pull an edge past the opposite one. The maximums are not
    // raised in this way; 0 there means no limit.
    mMinHeight = std::max(mMinHeight, 0);
    mMinWidth = std::max(mMinWidth, 0);
    return GWidget::LoadMembers(file);
}

int GFrame::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GFrame.mFrameStyle", mFrameStyle, GFrame_StyleTable, 0);
    GUI_WriteInt(file, "GFrame.mMinHeight", mMinHeight, 0);
    GUI_WriteInt(file, "GFrame.mMinWidth", mMinWidth, 0);
    GUI_WriteInt(file, "GFrame.mMaxHeight", mMaxHeight, 0);
    GUI_WriteInt(file, "GFrame.mMaxWidth", mMaxWidth, 0);
    return GWidget::SaveMembers(file);
}

GUIStr GFrame::GetHelp() const {
    GUIStr help(
        "-----------GFrame-------------\nallows for sizing of parent object\n     Children:\n          <T> top "
        "edge\n          <B> bottom edge\n          <L> left edge\n          <R> right edge\n               edges "
        "stretch to corners\n          <TR> top right corner\n          <TL> top left corner\n          <BR> "
        "bottom right corner\n          <BL> bottom left corner\n               corners maitain original size\n  "
        "   All children: GS_DISABLED GImages\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

bool GFrame::HitTest() const {
    // The border answers just for points its parent does not claim, so it takes no clicks from the
    // parent's own content.
    return GWidget::HitTest() && (!GetParent() || !GetParent()->HitTest());
}

// Gets the eight pieces either by making plain boxes or by looking up children with the same
// names. Handles are kept instead of pointers, and each later use goes through GetPiece() and
// copes with a missing piece.
void GFrame::OnBegin() {
    if (mFrameStyle & FS_GREYFRAME) {
        float sx = 1.0f, sy = 1.0f;
        GUI_GetViewScale(&sx, &sy);
        // Six units in each direction, scaled to the view: at a scale of 2 each box is 12 by 12.
        const GRect size(0, 0, int32_t(std::lround(6.0f * sx)), int32_t(std::lround(6.0f * sy)));
        for (int i = 0; i < PIECE_COUNT; ++i) {
            auto* box = new ("GImageBox") GImageBox(this);
            // A box that could not be allocated is skipped, and the border works with the others.
            if (!box) continue;
            box->SetName(kPieceNames[i]);
            box->mBoxStyle = IBS_BUTTON;
            box->SetBounds(size);
            box->SetColor(GetColor());
            box->Begin();
            mPieces[i] = box->GetHandle();
        }
    } else {
        for (int i = 0; i < PIECE_COUNT; ++i) mPieces[i] = FindChildHandle(kPieceNames[i]);
    }
    GWidget::OnBegin();
}

GRect GFrame::PieceRect(Piece which) const {
    GUI* piece = GetPiece(which);
    // A missing piece counts as an empty rectangle, so layout and hit testing need no special case
    // for it.
    return piece ? piece->GetBounds() : GRect(0, 0, 0, 0);
}

void GFrame::DoLayout(GDC* dc) {
    GUI* parent = GetParent();
    if (parent && IsVisibleInTree()) {
        const GRect p = parent->GetClientRect();
        mBounds = p;
        auto place = [&](Piece which, int32_t x, int32_t y, int32_t w, int32_t h) {
            if (GUI* piece = GetPiece(which)) piece->SetBounds(GRect(x, y, w, h));
        };
        // Corners keep their size; the edges stretch between them.
        GRect tl = PieceRect(TL), tr = PieceRect(TR), bl = PieceRect(BL), br = PieceRect(BR);
        // The pieces lie outside the parent's client area. For a client of (0,0,200,100) and 6 by
        // 6 corners, TL goes to (-6,-6), TR to (200,-6), BL to (-6,100) and BR to (200,100).
        place(TL, p.x - tl.width, p.y - tl.height, tl.width, tl.height);
        place(TR, p.Right(), p.y - tr.height, tr.width, tr.height);
        place(BL, p.x - bl.width, p.Bottom(), bl.width, bl.height);
        place(BR, p.Right(), p.Bottom(), br.width, br.height);
        // Read again because the corners have just moved, and the edges are measured from their
        // new places. In the example above the top edge starts at tl.Right() = 0 and is 200 - 0
        // wide.
        tl = PieceRect(TL), tr = PieceRect(TR), bl = PieceRect(BL), br = PieceRect(BR);
        const GRect t = PieceRect(T), b = PieceRect(B), l = PieceRect(L), r = PieceRect(R);
        place(T, tl.Right(), p.y - t.height, tr.x - tl.Right(), t.height);
        place(B, bl.Right(), p.Bottom(), br.x - bl.Right(), b.height);
        place(L, p.x - l.width, tl.Bottom(), l.width, bl.y - tl.Bottom());
        place(R, p.Right(), tr.Bottom(), r.width, br.y - tr.Bottom());
    }
    GWidget::DoLayout(dc);
}

uint32_t GFrame::HitZone() const {
    if (!(mFrameStyle & FS_RESIZE)) return 0;
    const GPoint p = ScreenToClient(GUI_GetMousePos());
    // An edge is tested together with its two corners, so a corner belongs to two groups and can
    // resize both ways: over TL, with all sides allowed, the zone is FS_RESIZEL | FS_RESIZET.
    auto group = [&](Piece a, Piece b, Piece c) { return (PieceRect(a) | PieceRect(b) | PieceRect(c)).Contains(p); };
    uint32_t zone = 0;
    if (mFrameStyle & FS_RESIZEX) {
        if ((mFrameStyle & FS_RESIZEL) && group(L, TL, BL))
            zone = FS_RESIZEL;
        else if ((mFrameStyle & FS_RESIZER) && group(R, BR, TR))
            zone = FS_RESIZER;
    }
    if (mFrameStyle & FS_RESIZEY) {
        if ((mFrameStyle & FS_RESIZET) && group(T, TL, TR))
            zone |= FS_RESIZET;
        else if ((mFrameStyle & FS_RESIZEB) && group(B, BL, BR))
            zone |= FS_RESIZEB;
    }
    return zone;
}

bool GFrame::OnSetCursor(GDC* dc) {
    // The one place where the border looks up its zone; the mouse handlers rely on the value found
    // here. It is not refreshed during a drag, or the zone would be lost when the pointer outruns
    // the edge.
    if (!HasCapture()) mZone = HitZone();
    if (!mZone) return GWidget::OnSetCursor(dc);
    uint32_t id = GUI_CURSOR_SIZENS;
    if (mZone & FS_RESIZEL)
        id = (mZone & FS_RESIZET) ? GUI_CURSOR_SIZENWSE : (mZone & FS_RESIZEB) ? GUI_CURSOR_SIZENESW : GUI_CURSOR_SIZEWE;
    else if (mZone & FS_RESIZER)
        id = (mZone & FS_RESIZET) ? GUI_CURSOR_SIZENESW : (mZone & FS_RESIZEB) ? GUI_CURSOR_SIZENWSE : GUI_CURSOR_SIZEWE;
    dc->SetCursor(id);
    return true;
}

bool GFrame::OnMouseIdle(uint32_t idle, uint32_t modifiers) {
    // Over a draggable part the event is used up here, as in the press, release and move handlers,
    // so the base class does not act on it too.
    return mZone ? true : GWidget::OnMouseIdle(idle, modifiers);
}

bool GFrame::OnMouseDown(int button, uint32_t modifiers) {
    if (button == 0 && (mFrameStyle & FS_RESIZE) && !HasCapture() && mZone) {
        SetCapture();
        return true;
    }
    return mZone ? true : GWidget::OnMouseDown(button, modifiers);
}

bool GFrame::OnMouseUp(int button, uint32_t modifiers) {
    if (button == 0 && HasCapture()) {
        ReleaseCapture();
        // Cleared so that the next cursor update finds the zone afresh at the place where the drag
        // ended.
        mZone = 0;
        return true;
    }
    return mZone ? true : GWidget::OnMouseUp(button, modifiers);
}

bool GFrame::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    GUI* parent = GetParent();
    if (!HasCapture() || !parent || !mZone) return mZone ? true : GWidget::OnMouseMove(move, modifiers);
    // The pointer is limited first, in the parent's client coordinates, and the difference to the
    // old edge is then applied to the parent's bounds. Just differences carry over, so the two
    // rectangles need not share an origin.
    GPoint p = parent->ScreenToClient(GUI_GetMousePos());
    const GRect c = parent->GetClientRect();
    GRect n = parent->GetBounds();
    int32_t dx = 0, dy = 0;
    if (mZone & FS_RESIZET) {
        // Dragging the top moves y and takes the same amount off the height, so the bottom stays
        // put. With a client from 0 to 100 and a minimum of 40, a pointer at 80 is held at 60: y
        // grows by 60, the height becomes 40 and dy is -60. A positive dy means growth.
        p.y = std::min(p.y, c.Bottom() - mMinHeight);
        if (mMaxHeight) p.y = std::max(p.y, c.Bottom() - mMaxHeight);
        n.y += p.y - c.y;
        n.height -= p.y - c.y;
        dy = -(p.y - c.y);
    } else if (mZone & FS_RESIZEB) {
        p.y = std::max(p.y, c.y + mMinHeight);
        if (mMaxHeight) p.y = std::min(p.y, c.y + mMaxHeight);
        n.height += p.y - c.Bottom();
        dy = p.y - c.Bottom();
    }
    if (mZone & FS_RESIZEL) {
        p.x = std::min(p.x, c.Right() - mMinWidth);
        if (mMaxWidth) p.x = std::max(p.x, c.Right() - mMaxWidth);
        // With a minimum of 0 the limited pointer can reach the right edge itself; the width then
        // stays as it was.
        if (p.x < c.Right()) {
            n.x += p.x - c.x;
            n.width -= p.x - c.x;
            dx = -(p.x - c.x);
        }
    } else if (mZone & FS_RESIZER) {
        p.x = std::max(p.x, c.x + mMinWidth);
        if (mMaxWidth) p.x = std::min(p.x, c.x + mMaxWidth);
        n.width += p.x - c.Right();
        dx = p.x - c.Right();
    }
    if (n.width < 1) n.width = 0;
    if (n.height < 1) n.height = 0;
    // The new bounds are set before the event goes out, so the parent's handler already sees its
    // new size. The event carries the growth in each direction and is not sent when neither
    // changed.
    parent->SetBounds(n);
    if (dx || dy) parent->SendEvent(WEVENT_FRAMERESIZE, dx, dy);
    return true;
}
