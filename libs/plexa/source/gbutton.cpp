// A push button that also serves as check box or radio button, driven by events it sends to
// itself. Mouse, Enter and pad input end in BEVENT_PRESSED; EventProc turns that into OnPressed,
// which updates the check through SetCheck and sends WEVENT_ACCEPT. The look runs apart from this:
// an idle event calls UpdateState, which compares GetState with mLastState and, on a change, shows
// one image child and recolours text and icon. OnBegin fills mChildren with handles, by building
// the grey set or by looking up fixed names, and the later methods reach the children through
// those handles.
#define GUI_SOURCE "libs\\plexa\\source\\gbutton"
#include "libs/plexa/include/gui/gbutton.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtext.h"

const GIONameRow GButton_StyleTable[] = {
    {"BS_GREYBUTTON", "auto creates button children", BS_GREYBUTTON},
    {"BS_CHECK", "check box control", BS_CHECK},
    {"BS_RADIO", "radio box control (against siblings)", BS_RADIO},
    {"BS_REPEAT", "holding button down causes pressed message", BS_REPEAT},
    {"BS_DEFAULTCHECK", "starts checked", BS_DEFAULTCHECK},
    {"BS_INHERITSTATE", "Button gains hilite and disable state from parent, used primarily for GComboBox controls",
     BS_INHERITSTATE},
    {"BS_AUTOBUTTON", "Button changes state when selected", BS_AUTOBUTTON},
    {nullptr, nullptr, 0},
};

namespace {
enum { KEY_ENTER = 28, PAD_ENTER = 7 };

// Indexed by the GButton child constants, so the order here must match theirs; FindChildren would
// otherwise file a handle under the wrong role.
const char* const kChildNames[GButton::CHILD_COUNT] = {"<UP>",      "<DOWN>", "<FOCUS>", "<FOCUSDOWN>",
                                                       "<DISABLE>", "<TEXT>", "<ICON>",  "<DISABLEDOWN>"};

// The grey look: four boxes, front to back by z order.
const struct {
    int which;
    int32_t z;
    uint32_t boxStyle;
    uint32_t color;
} kGreyBoxes[] = {
    {GButton::UP, 5, IBS_BUTTON, 0xFF909090u},
    {GButton::DISABLE, 4, IBS_BUTTON, 0xFF909090u},
    {GButton::FOCUS, 3, IBS_BUTTON, 0xFFA0A0A0u},
    {GButton::DOWN, 2, IBS_ETCHED, 0xFF7F7F7Fu},
};

bool IsRepeat(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) != 0; }
}  // namespace

GButton::GButton(GUI* parent) : GWidget(parent) { ModifyStyle(GS_DISABLE | GS_HIDE, GS_TAB); }

int GButton::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GButton.mButtonStyle", mButtonStyle, GButton_StyleTable, 0);
    GUI_ReadInt(file, "GButton.mRadioGroup", mRadioGroup, 0);
    // The check is set directly, not through SetCheck, so loading sends no BEVENT_CHECKED and
    // leaves radio siblings alone. The flags must have been read by now.
    if (mButtonStyle & BS_DEFAULTCHECK) mCheck = 1;
    const int result = GWidget::LoadMembers(file);
    // Loaded again (the layout editor applying an edit), the label already made keeps the text.
    if (GUI* child = FindChildByHandle(mChildren[TEXT])) child->SetText(GetText());
    return result;
}

int GButton::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GButton.mButtonStyle", mButtonStyle, GButton_StyleTable, 0);
    GUI_WriteInt(file, "GButton.mRadioGroup", mRadioGroup, 0);
    return GWidget::SaveMembers(file);
}

GUIStr GButton::GetHelp() const {
    GUIStr help(
        "-----------GButton-------------\nbase button type\n     Children:\n          <UP>  (required) up state "
        "image\n          <DOWN>  (opt) pressed state image\n          <FOCUS>  (opt) focus state image\n          "
        "<FOCUSDOWN>  (opt) focus state when checked\n          <DISABLE>  (opt) disabled state image\n          "
        "<DISABLEDOWN> (opt)disable checked image\n          <TEXT>  (opt) sets color with palette and "
        "this->mText\n          <ICON>  (opt) sets color with palette\n\n");
    help.Append(GWidget::GetHelp());
    return help;
}

void GButton::SetText(const GUIStr& text) {
    if (text == GetText()) return;
    GUI::SetText(text);
    if (GUI* child = FindChildByHandle(mChildren[TEXT])) child->SetText(text);
}

// ---- children ------------------------------------------------------------------------------

void GButton::MakeGreyChildren() {
    GDC* dc = GUI_GetDC();
    ModifyLayout(LAYOUT_SHRINKTOFIT, 0);
    SetChildrenFile(nullptr);
    dc->SelectPalette(GUI::GetPalette());
    for (const auto& grey : kGreyBoxes) {
        auto* box = new ("GImageBox") GImageBox(this);
        if (!box) continue;
        box->SetName(kChildNames[grey.which]);
        box->SetStyle(GS_DISABLE | GS_HIDE | GS_OVERLAP);
        box->SetLayout(LAYOUT_SIZETOPARENT);
        box->SetZOrder(grey.z);
        box->mBoxStyle = grey.boxStyle;
        box->SetColor(GColor(grey.color));
        box->Begin();
        mChildren[grey.which] = box->GetHandle();
    }
    auto* text = new ("GText") GText(this);
    if (!text) return;
    text->SetName("<TEXT>");
    text->SetStyle(GS_DISABLE);
    text->SetZOrder(0);
    text->mTextStyle = TS_CENTER | TS_VCENTER;
    text->SetBounds(GetClientRect());
    text->Begin();
    mChildren[TEXT] = text->GetHandle();
}

void GButton::FindChildren() {
    for (int i = 0; i < CHILD_COUNT; ++i) mChildren[i] = FindChildHandle(kChildNames[i]);
}

void GButton::OnBegin() {
    if ((mButtonStyle & BS_GREYBUTTON) && GUI_GetDC())
        MakeGreyChildren();
    else
        FindChildren();
    if (GUI* child = FindChildByHandle(mChildren[TEXT])) child->SetText(GetText());
    // GetState returns a few flag bits and never -1, so the first UpdateState after this cannot
    // take the early exit.
    mLastState = -1;
    GWidget::OnBegin();
}

void GButton::OnFocusLost(GUI* newFocus) {
    // Losing focus in mid-press cancels it: OnMouseUp sends no press without the capture.
    ReleaseCapture();
    GWidget::OnFocusLost(newFocus);
}

// ---- check and state -----------------------------------------------------------------------

void GButton::SetCheck(uint32_t value) {
    if (!(mButtonStyle & (BS_CHECK | BS_RADIO)) || value == mCheck) return;
    // Stored before the events go out, so a handler that asks for the check, or sets the same
    // value again, meets the new one.
    mCheck = value;
    // A value of 0 skips this, so unchecking one button does not touch the others. With A checked,
    // checking B in the same group sends A BEVENT_SETCHECK with 0; a button of another mRadioGroup
    // keeps its check.
    if ((mButtonStyle & BS_RADIO) && value && GetParent()) {
        GUI* parent = GetParent();
        for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
            auto* sibling = static_cast<GButton*>(
                GUI_DynamicCast(&GButton::ClassName, parent->GetChild(int(i), GUI_ORDER_CREATION)));
            if (sibling && sibling != this && (sibling->mButtonStyle & BS_RADIO) &&
                sibling->mRadioGroup == mRadioGroup)
                sibling->SendEvent(BEVENT_SETCHECK, 0, 0);
        }
    }
    SendEvent(BEVENT_CHECKED, int(value), 0);
}

void GButton::OnPressed() {
    // With both flags a press toggles, so a radio button can be unchecked again; with BS_RADIO
    // alone a press can only check.
    if (mButtonStyle & BS_RADIO)
        SetCheck((mButtonStyle & BS_CHECK) ? !mCheck : 1);
    else if (mButtonStyle & BS_CHECK)
        SetCheck(!mCheck);
    // Sent for plain buttons too, and after the check has changed, so a receiver reads the new
    // value.
    SendEvent(WEVENT_ACCEPT, 0, 0);
}

bool GButton::IsPointerOver() const { return HitTest(); }

uint32_t GButton::GetState() const {
    // Check and radio buttons are down while checked. Others are down only while the press is held
    // over them, so dragging off raises the button and dragging back lowers it again.
    bool down;
    if (mButtonStyle & (BS_CHECK | BS_RADIO))
        down = mCheck != 0;
    else
        down = HasCapture() && IsPointerOver() && IsEnabled();
    uint32_t state = down ? uint32_t(BSTATE_DOWN) : 0u;
    // Parent bits are added to the button's own and do not replace them: an enabled button in a
    // disabled parent reports BSTATE_DISABLED.
    if ((mButtonStyle & BS_INHERITSTATE) && GetParent()) {
        if (!GetParent()->IsEnabled()) state |= BSTATE_DISABLED;
        if (GetParent()->HasFocus()) state |= BSTATE_FOCUS;
    }
    if (HasFocus()) state |= BSTATE_FOCUS;
    if (!IsEnabled()) state |= BSTATE_DISABLED;
    return state;
}

// Picks the most specific image that exists, falling back as children are missing. Down and
// focused with only <UP> and <FOCUS> present skips FOCUSDOWN and DOWN and gives FOCUS. Focus is
// tried before disabled, and UP is returned without a look at whether it exists.
int GButton::ChosenImage(uint32_t state) const {
    const bool down = state & BSTATE_DOWN, focus = state & BSTATE_FOCUS, disabled = state & BSTATE_DISABLED;
    if (down && disabled && mChildren[DISABLEDOWN]) return DISABLEDOWN;
    if (down && focus && mChildren[FOCUSDOWN]) return FOCUSDOWN;
    if (down && mChildren[DOWN]) return DOWN;
    if (focus && mChildren[FOCUS]) return FOCUS;
    if (disabled && mChildren[DISABLE]) return DISABLE;
    return UP;
}

void GButton::ColourChild(GDC* dc, int which, uint32_t state) {
    GUI* child = FindChildByHandle(mChildren[which]);
    if (!child) return;
    // GetColor takes just an index, so the child's palette has to be selected first.
    dc->SelectPalette(child->GetPalette());
    // Down outranks focus, and focus outranks disabled: a checked, disabled button gets
    // CLRS_SELECTED.
    const uint32_t index = (state & BSTATE_DOWN)       ? CLRS_SELECTED
                           : (state & BSTATE_FOCUS)    ? CLRS_FOCUS
                           : (state & BSTATE_DISABLED) ? CLRS_DISABLED
                                                       : CLRS_NORMAL;
    GColor color;
    child->SetColor(dc->GetColor(color, index));
}

// The images follow the state; without a context the change is announced again next frame.
void GButton::UpdateState() {
    const uint32_t state = GetState();
    if (int32_t(state) == mLastState) return;
    SendEvent(BEVENT_STATECHANGED, int(state), mLastState);
    GDC* dc = GUI_GetDC();
    if (!dc) return;
    const int chosen = ChosenImage(state);
    for (int which : {UP, DOWN, FOCUS, FOCUSDOWN, DISABLE, DISABLEDOWN})
        if (GUI* child = FindChildByHandle(mChildren[which])) child->Show(which == chosen);
    ColourChild(dc, TEXT, state);
    ColourChild(dc, ICON, state);
    mLastState = int32_t(state);
}

int GButton::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_IDLE:
            UpdateState();
            break;
        case BEVENT_PRESSED:
            OnPressed();
            return 1;
        case BEVENT_CHECKED:
            OnChecked(uint32_t(p1));
            return 1;
        case BEVENT_SETCHECK:
            OnSetCheckEvent(uint32_t(p1));
            return 1;
        case BEVENT_GETCHECK:
            return int(mCheck);
        case BEVENT_GETSTATE:
            return int(GetState());
        default:
            break;
    }
    return GWidget::EventProc(id, p1, p2);
}

// ---- pressing ------------------------------------------------------------------------------

bool GButton::OnMouseDown(int button, uint32_t modifiers) {
    if (button != 0) return GUI::OnMouseDown(button, modifiers);
    // A repeating button presses on each mouse-down event, held ones included, as long as the
    // pointer is over it.
    if ((mButtonStyle & BS_REPEAT) && IsPointerOver()) {
        SetCapture();
        SendEvent(BEVENT_PRESSED, 0, int(modifiers));
        return true;
    }
    if (mButtonStyle & BS_AUTOBUTTON) {
        if (!IsRepeat(modifiers)) SendEvent(BEVENT_PRESSED, 0, int(modifiers));
        return true;
    }
    // An ordinary button only arms itself here; the press comes from OnMouseUp, if the pointer is
    // still over it.
    if (!HasCapture() && !IsRepeat(modifiers)) {
        SetFocus();
        SetCapture();
        return true;
    }
    return GUI::OnMouseDown(button, modifiers);
}

bool GButton::OnMouseUp(int button, uint32_t modifiers) {
    if (button != 0 || !HasCapture()) return GUI::OnMouseUp(button, modifiers);
    // Released before the press is sent, so the handlers run without the capture.
    ReleaseCapture();
    // Repeat and auto buttons have already pressed on the way down; another press here would count
    // twice.
    if (IsPointerOver() && !(mButtonStyle & (BS_REPEAT | BS_AUTOBUTTON))) SendEvent(BEVENT_PRESSED, 0, int(modifiers));
    return true;
}

bool GButton::OnKeyDown(int key, uint32_t modifiers) {
    if (key != KEY_ENTER || (IsRepeat(modifiers) && !(mButtonStyle & BS_REPEAT)))
        return GWidget::OnKeyDown(key, modifiers);
    SendEvent(BEVENT_PRESSED, KEY_ENTER, int(modifiers));
    return true;
}

bool GButton::OnButtonDown(int button, uint32_t modifiers) {
    if (button != PAD_ENTER || (IsRepeat(modifiers) && !(mButtonStyle & BS_REPEAT)))
        return GWidget::OnButtonDown(button, modifiers);
    // Pad Enter becomes keyboard Enter, so receivers see KEY_ENTER in p1. The qualified call skips
    // an OnKeyDown override in a derived class.
    return GButton::OnKeyDown(KEY_ENTER, modifiers);
}
