#include "source/game_objects/fe/tz2credits.h"

#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

namespace {
// Mouse flag of the first button held.
constexpr uint32_t kFirstButtonHeld = 0x400000;
// In seconds; each drag event starts it afresh.
constexpr float kDragPause = 1.0f;
}  // namespace

TZ2Credits::TZ2Credits(GUI* parent) : GWidget(parent) {}

TZ2Credits::~TZ2Credits() {
    if (mTimer) GUI_KillTimer(mTimer);
}

int TZ2Credits::LoadMembers(GResourceFile* file) {
    GUI_ReadFloat(file, "TZ2Credits.mInitialDelay", mInitialDelay, 0.0f);
    GUI_ReadFloat(file, "TZ2Credits.mDelta", mDelta, 0.0f);
    GUI_ReadFloat(file, "TZ2Credits.mFFwd", mFFwd, 0.0f);
    GUI_ReadFloat(file, "TZ2Credits.mRev", mRev, 0.0f);
    GUI_ReadColor(file, "TZ2Credits.mTitleColor", mTitleColor, GColor(0u));
    GUI_ReadFont(file, "TZ2Credits.mTitleFont", mTitleFont);
    GUIStr name;
    GUI_ReadString(file, "TZ2Credits.mLastCreditID", name, GUIStr(""));
    name.MakeNarrow();
    mLastCredit = LastCreditFromName(name.GetAnsi());
    return GWidget::LoadMembers(file);
}

// The id starts at -1, so a lookup that sets nothing counts as unknown. The 0 returned then lies
// below the first credit, which makes LineTextId give 0 for every line, and nothing is drawn.
int TZ2Credits::LastCreditFromName(const char* name) {
    int id = -1;
    TextSys_IdFromName(name ? name : "", &id);
    if (id >= 0) return id;
    std::printf("Warning:  find mLastCreditID failed; < 0\n");
    return 0;
}

int TZ2Credits::SaveMembers(GResourceFile* file) {
    GUI_WriteFloat(file, "TZ2Credits.mInitialDelay", mInitialDelay, 2, 0.0f);
    GUI_WriteFloat(file, "TZ2Credits.mDelta", mDelta, 2, 0.0f);
    GUI_WriteFloat(file, "TZ2Credits.mFFwd", mFFwd, 2, 0.0f);
    GUI_WriteFloat(file, "TZ2Credits.mRev", mRev, 2, 0.0f);
    GUI_WriteColor(file, "TZ2Credits.mTitleColor", mTitleColor, GColor(0u));
    GUI_WriteFont(file, "TZ2Credits.mTitleFont", mTitleFont);
    GUI_WriteInt(file, "TZ2Credits.mLastCredit", mLastCredit, 0);
    return GWidget::SaveMembers(file);
}

void TZ2Credits::OnBegin() {
    GWidget::OnBegin();
    // Begin can run more than once, and a second timer would double the scrolling speed.
    if (!mTimer) mTimer = GUI_SetTimer(GetHandle(), kTickSeconds);
    if (GDC* dc = GetDC()) {
        const uint32_t old = dc->SelectFont(GetFont());
        // The spacing is the height and a third of it, rounded down: a height of 16 gives 16 + 5 =
        // 21.
        mFontHeight = dc->GetFontHeight();
        dc->SelectFont(old);
    }
    // A font of no height would leave no spacing to divide by.
    mLineSpacing = mFontHeight + mFontHeight / 3;
    if (mLineSpacing < 1) mLineSpacing = 1;
    mPause = mInitialDelay;
}

void TZ2Credits::OnTimer(uint32_t id) {
    if (id == mTimer) Step();
    GWidget::OnTimer(id);
}

void TZ2Credits::Step() {
    // A step pauses or moves, never both: a delay of 0.5 s uses up 15 steps before the first
    // pixel.
    if (mPause > 0.0f) {
        // A rounding crumb left of the delay would cost a whole extra step.
        mPause -= kTickSeconds;
        if (mPause < kTickSeconds * 0.01f) mPause = 0.0f;
        return;
    }
    // Speeds below a pixel a tick still move: the fraction is carried to the next tick.
    const float moved = mSpeed + mScrollRest;
    // The cast cuts towards zero, so the carry works in both directions: at speed 0.4 the sums are
    // 0.4, 0.8, 1.2, and the third tick moves one pixel and keeps 0.2.
    const int32_t whole = int32_t(moved);
    mScrollRest = moved - float(whole);
    mScroll += whole;
    // Only reversing stops at 0. Forward scrolling has to pass through negative offsets after a
    // wrap, when the first line rises from below the bottom.
    if (mSpeed < 0.0f && mScroll < 0) {
        mScroll = 0;
        mScrollRest = 0.0f;
    }
}

// The extra line covers one that is partly in view: height 100 at spacing 16 gives 6 + 1 = 7.
int TZ2Credits::VisibleLines() const { return GetBounds().height / mLineSpacing + 1; }

void TZ2Credits::OnIdle(uint32_t ticks) {
    // Checked here rather than in Step, so an offset moved by a drag or the wheel wraps too.
    Wrap();
    GWidget::OnIdle(ticks);
}

void TZ2Credits::Wrap() {
    const int visible = VisibleLines();
    const int first = mScroll / mLineSpacing;
    // True once first exceeds the line count. With 20 lines at spacing 16, offset 320 stays and
    // 336 wraps; with 7 visible lines it becomes -112.
    if (first + visible > GetLineCount() + visible) mScroll = -(visible * mLineSpacing);
}

int TZ2Credits::LineTextId(int line) const {
    const int id = kFirstCredit + line;
    // The last credit's id is itself excluded, and the second bound keeps the id inside the name
    // table that IsTitleLine indexes.
    return line >= 0 && id < mLastCredit && id < TextIds::kTextStringCount ? id : 0;
}

bool TZ2Credits::IsTitleLine(int line) const {
    const int id = LineTextId(line);
    return id && std::strstr(kTextIdNames[id], "kTxttit") != nullptr;
}

void TZ2Credits::OnDraw(GDC* dc) {
    if (dc) {
        const GRect area = ClientToScreen(GetClientRect());
        const int first = mScroll / mLineSpacing;
        // After a wrap first is negative, and lines before 0 do not exist. The loop goes one line
        // further than the visible count, and the test on y drops what falls outside.
        for (int line = first < 0 ? 0 : first; line <= first + VisibleLines(); ++line) {
            const int id = LineTextId(line);
            if (!id) continue;
            const GUIStr text(id);
            if (text.IsEmpty()) continue;
            const bool title = IsTitleLine(line);
            const uint32_t old = dc->SelectFont(title ? mTitleFont.GetHandle() : GetFont());
            GRect extent;
            // If the text can't be measured, the width of 0 makes it start at the centre.
            const int width = dc->GetTextExtent(text, extent) ? extent.width : 0;
            const int y = line * mLineSpacing - mScroll;
            // A line that is partly inside the area is still drawn; only those wholly above or
            // below are skipped.
            if (y + mLineSpacing > 0 && y < area.height)
                dc->DrawText(text, area.x + (area.width - width) / 2, area.y + y, title ? mTitleColor : GetColor(), 0);
            dc->SelectFont(old);
        }
    }
    GWidget::OnDraw(dc);
}

bool TZ2Credits::OnMouseIdle(uint32_t button, uint32_t modifiers) {
    if (modifiers & kFirstButtonHeld) {
        // Renewed on every idle with the button held, so the credits don't creep while the mouse
        // is still.
        PauseFor(kDragPause);
        SetCapture();
    }
    return GWidget::OnMouseIdle(button, modifiers);
}

bool TZ2Credits::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (HasCapture()) {
        PauseFor(kDragPause);
        // The move is a distance, not a position, so it adds to the offset.
        mScroll += move.y;
        if (mScroll < 0) mScroll = 0;
    }
    return GWidget::OnMouseMove(move, modifiers);
}

bool TZ2Credits::OnMouseUp(int button, uint32_t modifiers) {
    if (HasCapture()) {
        ReleaseCapture();
        // Without this the rest of the drag's second would still have to run out.
        mPause = 0.0f;
    }
    return GWidget::OnMouseUp(button, modifiers);
}

void TZ2Credits::OnMouseWheel(int direction) {
    if (direction > 0) {
        mScroll -= mLineSpacing;
        if (mScroll < 0) mScroll = 0;
    } else if (direction < 0) {
        // No upper limit is needed, because the next idle wraps an offset past the end.
        mScroll += mLineSpacing;
    }
}

void TZ2Credits::Reverse() {
    // Zero, the value when a layout gives none, fails this check as well.
    SSASSERT_EXPR(mRev < 0, "mRev < 0", "Reverse speed is not -ve");
    mSpeed = mRev;
}
