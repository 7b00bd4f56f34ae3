// Shows a text beside the pointer once it has rested on an object that has a tip. Each idle pass
// looks up the object under the pointer and moves a small state machine from waiting to showing
// and on to expired or dismissed. The tip stays hidden as a widget; DrawCurrent shows it just for
// the length of one render. A static handle names the tip that is current, and a tip serves only
// objects whose tool tip handle is its own.
#define GUI_SOURCE "libs\\plexa\\source\\gtooltip"
#include "libs/plexa/include/gui/gtooltip.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtext.h"

namespace {
const uint32_t kMouseButtons = GMOD_BUTTON0 | GMOD_BUTTON1 | GMOD_BUTTON2;

// The object under the pointer whose tip shows, searched front to back; a modal object stops
// the search and yields itself.
GUI* SearchTarget(GUI* object) {
    // A hidden object, or one the pointer is outside of, ends the search for its whole subtree.
    if (!object || !object->IsVisible() || !object->mExtentRect.Contains(GUI_GetMousePos())) return nullptr;
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        if (GUI* found = SearchTarget(object->GetChild(int(i), GUI_ORDER_Z))) return found;
    // Yielded even without a tip text; OnIdle then finds the text empty and goes idle.
    if (object->IsModal()) return object;
    if (!object->mToolTip.IsEmpty()) return object->HitTest() ? object : nullptr;
    // A popup without a tip still covers what lies behind it, so nothing there may show.
    if (object->IsPopup() && object->HitTest()) return object;
    return nullptr;
}
}  // namespace

// A tip takes no input, starts hidden, sits in screen coordinates inside its parent and
// shrinks around its text.
GToolTip::GToolTip(GUI* parent) : GWidget(parent) {
    ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_ABSOLUTE);
    ModifyLayout(0, LAYOUT_LIMITTOPARENT | LAYOUT_SHRINKTOFIT);
}

GToolTip::~GToolTip() {
    // Leaves no handle to a destroyed tip as the current one.
    if (IsCurrent()) sCurrent = 0;
}

int GToolTip::LoadMembers(GResourceFile* file) {
    GUI_ReadFloat(file, "GToolTip.mDelayTime", mDelayTime, 0.0f);
    GUI_ReadFloat(file, "GToolTip.mShowTime", mShowTime, 0.0f);
    return GWidget::LoadMembers(file);
}

int GToolTip::SaveMembers(GResourceFile* file) {
    GUI_WriteFloat(file, "GToolTip.mDelayTime", mDelayTime, 2, 0.0f);
    GUI_WriteFloat(file, "GToolTip.mShowTime", mShowTime, 2, 0.0f);
    return GWidget::SaveMembers(file);
}

GUIStr GToolTip::GetHelp() const {
    GUIStr help(
        "-----------GToolTip-------------\nbase tool tip object\n     Must be a child of GUI who is to gain tool "
        "tip\n     If a GUI does not have a GToolTip it will inherit\n     the usage of its parents\n     "
        "Children:\n          <TEXT>\n               shows text upon item change\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

void GToolTip::OnBegin() {
    // Registers this tip with its parent; OnIdle later compares the target's handle with its own.
    if (GUI* parent = GetParent()) parent->SetToolTipHandle(GetHandle());
    Show(false);
    mWidgetStyle &= ~uint32_t(WS_STDTOOLTIP);  // a tool tip gets no tool tip
    GUI* text = FindChild("<TEXT>");
    GDC* dc = GetDC();
    if (!text && dc) {
        dc->SelectPalette(GetPalette());
        if (auto* made = static_cast<GText*>(GUI_CreateByName("GText", this))) {
            made->mMargin = 5;
            made->mTextStyle = TS_OUTLINE | TS_BACKGROUND;
            GColor background;
            dc->GetColor(background, CLRS_BACKGROUND);
            // Inverts the background colour and forces full alpha: 0xFF102030 becomes 0xFFEFDFCF.
            made->SetColor(GColor(~background.mValue | 0xFF000000u));
            made->ModifyLayout(0, LAYOUT_SHRINKTOFIT);
            made->Begin();
            text = made;
        }
    }
    mTextChild = text ? text->GetHandle() : 0;
    SendEventToChild(mTextChild, GEVENT_SETTEXT, 0, 0);
    GWidget::OnBegin();
}

int GToolTip::EventProc(int id, int p1, int p2) {
    switch (id) {
        case TTEVENT_UPDATE:
            if (IsCurrent() && uint32_t(p1) == mTarget) Update();
            break;
        case TTEVENT_POP:
            mTipState = DISMISSED;
            break;
        case TTEVENT_RESET:
            mTipState = IDLE;
            break;
        default:
            break;
    }
    return GWidget::EventProc(id, p1, p2);
}

// Places the tip one cursor height below the pointer, so the cursor does not cover it: pointer
// (20, 15) with a cursor 16 high gives (20, 31). A target that is gone or has no text leaves the
// old text standing.
void GToolTip::Update() {
    GDC* dc = GetDC();
    if (!dc || !IsCurrent()) return;
    GSize cursor;
    dc->GetCursorSize(cursor, dc->GetCursor());
    const GPoint pointer = GUI_GetMousePos();
    SetPosition(GPoint(pointer.x, pointer.y + cursor.cy));
    GUI* target = GUI_FromHandle(mTarget);
    GUI* text = FindChildByHandle(mTextChild);
    if (target && text && !target->mToolTip.IsEmpty()) text->SetText(target->mToolTip);
}

// An object that has captured the mouse wins wherever the pointer is; otherwise the search is
// limited to the modal object's tree.
GUI* GToolTip::FindTarget() {
    if (GUI* captured = GUI_FromHandle(GUI_GetCapture())) return captured;
    return SearchTarget(GUI_GetModal());
}

void GToolTip::OnIdle(uint32_t elapsed) {
    GWidget::OnIdle(elapsed);
    GUI* target = FindTarget();
    if (!target || target->GetToolTipHandle() != GetHandle() || target->mToolTip.IsEmpty()) {
        mTipState = IDLE;
        return;
    }
    sCurrent = GetHandle();
    // A new target restarts the wait in this same pass, whatever state the last one ended in.
    if (target->GetHandle() != mTarget) mTipState = IDLE;
    switch (mTipState) {
        case IDLE:
            mTipState = WAITING;
            mShownTime = 0;
            mTarget = target->GetHandle();
            return;
        case WAITING: {
            mShownTime = 0;
            // No input yet reads as idle time 0: just now.
            const uint32_t delay = uint32_t(GUI_SecondsToTicks(mDelayTime));
            // Both the mouse and all other input must have rested for the delay, so typing holds
            // the tip back too.
            if (GUI_GetMouseIdleTime() < delay || GUI_GetInputIdleTime() < delay) return;
            mTipState = SHOWING;
            Update();
            // The first shown pass also counts its time and checks the buttons.
            [[fallthrough]];
        }
        case SHOWING:
            mShownTime += elapsed;
            if (GUI_GetModifiers() & kMouseButtons) {
                mTipState = DISMISSED;
                return;
            }
            // A show time of 0 means no time limit.
            if (mShowTime == 0.0f) return;
            if (mShownTime > uint32_t(GUI_SecondsToTicks(mShowTime))) mTipState = EXPIRED;
            return;
        // Dismissed and expired last until the target changes or is lost, so the tip does not
        // return while the pointer stays on the same object.
        default:
            return;
    }
}

void GToolTip::DrawCurrent(GDC* dc) {
    // A handle that no longer leads to a tool tip gives null, and nothing is drawn.
    auto* tip = static_cast<GToolTip*>(GUI_DynamicCast(&GToolTip::ClassName, GUI_FromHandle(sCurrent)));
    if (!dc || !tip || !tip->mTarget || tip->mTipState != SHOWING) return;
    tip->Show(true);
    tip->Render(dc, GUI_RENDER_LAYOUT);
    tip->Show(false);
}
