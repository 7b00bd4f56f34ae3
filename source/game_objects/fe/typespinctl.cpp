// Holds a list of label and value pairs and keeps a child text and one game set-up field in step
// with the chosen pair. OnBegin finds the children, fills the list and looks for the entry that
// matches the field. Later steps come in as keys, game events, arrow button notifications or calls
// from the two button hooks, and they all end in Select, which moves the mark, then refreshes the
// text, then writes the field. With no entry selected the index is -1, and the field is left alone
// until a step is made.
#define GUI_SOURCE "source\\game_objects\\fe\\typespinctl"
#include "source/game_objects/fe/typespinctl.h"

#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typewriter.h"
#include "source/game_objects/fe/setupfields.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { KEY_ENTER = 0x1C, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };

// The repeat part of the modifiers is zero on the first press and non-zero while the key is held.
bool FirstPress(int modifiers) { return (uint32_t(modifiers) & GMOD_REPEAT) == 0; }
}  // namespace

// kTrack stands twice: layouts written with either row read back the same field.
const GIONameRow TypeSpinCtl_DataEnumTable[] = {
    SETUP_FIELD_ROW(kGameSetupNull), SETUP_FIELD_ROW(kGameMode),        SETUP_FIELD_ROW(kRaceType),      SETUP_FIELD_ROW(kRaceTime),
    SETUP_FIELD_ROW(kTrack),         SETUP_FIELD_ROW(kDirection),       SETUP_FIELD_ROW(kNumLaps),       SETUP_FIELD_ROW(kNumRaces),
    SETUP_FIELD_ROW(kCops),          SETUP_FIELD_ROW(kTraffic),         SETUP_FIELD_ROW(kNumPlayers),    SETUP_FIELD_ROW(kNumOpps),
    SETUP_FIELD_ROW(kOppCarClass),   SETUP_FIELD_ROW(kOppSkill),        SETUP_FIELD_ROW(kConnectionType), SETUP_FIELD_ROW(kTrack),
    SETUP_FIELD_ROW(kOptionsView),   SETUP_FIELD_ROW(kDriverStatsList), SETUP_FIELD_ROW(kSingleChallengeView),
    SETUP_FIELD_ROW(kMPBrowserView), {nullptr, nullptr, 0},
};
// The 21 elements are 20 named rows and the null row that ends the table. The header declares the
// array without a size, so that last row is what marks its end.
static_assert(sizeof(TypeSpinCtl_DataEnumTable) / sizeof(TypeSpinCtl_DataEnumTable[0]) == 21, "20 rows");

TypeSpinCtl::~TypeSpinCtl() { mEntries.ResetContent(); }

// ---- layout --------------------------------------------------------------------------------

int TypeSpinCtl::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "TypeSpinCtl.m_listtype", m_listtype, GUIStr(""));
    // The default, kGameSetupNull, means unbound: OnBegin then selects nothing and WriteField
    // writes nothing.
    uint32_t field = kGameSetupNull;
    GUI_ReadEnum(file, "TypeSpinCtl.m_DataEnum", field, TypeSpinCtl_DataEnumTable, kGameSetupNull);
    m_DataEnum = int32_t(field);
    return GWidget::LoadMembers(file);
}

int TypeSpinCtl::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "TypeSpinCtl.m_listtype", m_listtype.GetAnsi() ? m_listtype.GetAnsi() : "", "");
    GUI_WriteEnum(file, "TypeSpinCtl.m_DataEnum", uint32_t(m_DataEnum), TypeSpinCtl_DataEnumTable, kGameSetupNull);
    return GWidget::SaveMembers(file);
}

// ---- entries -------------------------------------------------------------------------------

int TypeSpinCtl::LoadList(const GUIStr& section) {
    // Emptying the list also drops the selection and any NOSELECT marks, since both live in the
    // entries' flags.
    mEntries.ResetContent();
    for (const ListsIniKey& key : ListsIni_ReadSection(section)) {
        if (key.name.IsEmpty()) continue;
        int32_t value = 0;
        // An unreadable value still takes a row, so the entries after it keep their positions. Its
        // value of 0 can't be told from a real 0.
        if (!ToggleButton_DataWord(key.value, &value))
            mEntries.AddItem(GListItem("(Null)", 0));
        else
            mEntries.AddItem(GListItem(ListsIni_Label(key.name), uint32_t(value)));
    }
    return mEntries.GetCount();
}

// An index outside the list gives 0, as does GetCurValue with nothing selected. Callers that must
// tell this from a real 0 check GetCurIndex() first.
int TypeSpinCtl::GetValue(int index) const {
    GListItem* item = mEntries.GetItem(index, 0);
    return item ? int(item->mData) : 0;
}

GUIStr TypeSpinCtl::GetText(int index) const {
    GListItem* item = mEntries.GetItem(index, 0);
    return item ? item->mText : GUIStr("");
}

bool TypeSpinCtl::IsEntryEnabled(int index) const {
    GListItem* item = mEntries.GetItem(index, 0);
    return item && !(item->mFlags & GLI_NOSELECT);
}

void TypeSpinCtl::Select(int index) {
    if (!mEntries.GetItem(index, 0)) return;
    // A disabled entry can still be shown (the wrap to entry 0), so the list's own selection,
    // which refuses disabled rows, is not used.
    for (int row = 0; row < mEntries.GetCount(); ++row) {
        GListItem* item = mEntries.GetItem(row, 0);
        // Exactly one row carries GLI_SELECTED after the loop, whatever was marked before.
        item->mFlags = row == index ? item->mFlags | GLI_SELECTED : item->mFlags & ~uint32_t(GLI_SELECTED);
    }
    // The marks must be moved by now, because GetCurText and GetCurValue look up the entry through
    // the current selection.
    if (mText) mText->SetText(GetCurText());
    WriteField(GetCurValue());
}

void TypeSpinCtl::SelectNext() {
    if (GetCount() == 0) return;
    // With no selection the search starts from -1, so row 0 is the first candidate.
    const int next = mEntries.GetNextSelectable(GetCurIndex());
    Select(next >= 0 ? next : 0);
}

void TypeSpinCtl::SelectPrev() {
    const int current = GetCurIndex();
    int prev = current < 0 ? -1 : mEntries.GetPrevSelectable(current);
    // Searching back from the count, one past the last row, finds the last enabled entry. With
    // four entries, the last disabled and nothing selected, it starts at 4 and lands on 2. If the
    // current entry is the only enabled one, it is selected again.
    if (prev < 0) prev = mEntries.GetPrevSelectable(GetCount());
    if (prev >= 0) Select(prev);
}

void TypeSpinCtl::EnableValue(int value, bool enable) {
    for (int row = 0; row < GetCount(); ++row) {
        GListItem* item = mEntries.GetItem(row, 0);
        // The loop doesn't stop at the first match, so entries sharing a value are switched
        // together.
        if (int(item->mData) != value) continue;
        item->mFlags = enable ? item->mFlags & ~uint32_t(GLI_NOSELECT) : item->mFlags | GLI_NOSELECT;
    }
    // The index check matters for value 0, which GetCurValue also returns when nothing is
    // selected. The flags are already set here, so SelectNext passes over the forbidden entries.
    if (!enable && GetCurIndex() >= 0 && GetCurValue() == value) SelectNext();
}

void TypeSpinCtl::WriteField(int value) {
    if (IsDesignMode() || m_DataEnum == kGameSetupNull) return;
    if (GameRules* rules = gameRules()) rules->SetDataNotify(m_DataEnum, value);
}

// ---- start, events and drawing -------------------------------------------------------------

void TypeSpinCtl::OnBegin() {
    GWidget::OnBegin();
    mText = FindChild("<t0>");
    // The buttons are kept as handles, to be compared with a sender's handle and passed to
    // HiLiteButton.
    mLeft = FindChildHandle("<bL>");
    mRight = FindChildHandle("<bR>");
    LoadList(m_listtype);
    // Nothing matching leaves the layout's text up and the field as it is.
    GameRules* rules = gameRules();
    if (IsDesignMode() || m_DataEnum == kGameSetupNull || !rules) return;
    const int value = rules->GetData(m_DataEnum);
    for (int row = 0; row < GetCount(); ++row)
        if (GetValue(row) == value) {
            // The first of several equal values wins. Select also writes the value back, so a
            // match at the start already goes through SetDataNotify once.
            Select(row);
            return;
        }
}

void TypeSpinCtl::StepAndLight(bool next) {
    if (next)
        SelectNext();
    else
        SelectPrev();
    // The arrow lights up even if the step changed nothing, as when all entries are disabled.
    TZ2SpinButton::HiLiteButton(next ? mRight : mLeft);
}

int TypeSpinCtl::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_KEYDOWN:
            // Every repeat of a held arrow steps again.
            if (p1 == KEY_LEFT || p1 == KEY_RIGHT) {
                StepAndLight(p1 == KEY_RIGHT);
                return 1;
            }
            break;
        case GAMEEVENT_NEXT:
        case GAMEEVENT_PREV:
            StepAndLight(id == GAMEEVENT_NEXT);
            return 1;
        case GEVENT_EXIT:
            // Puts the shown value back if the field was changed from elsewhere in the meantime.
            // Without the index check, a control that matched nothing would write 0.
            if (GetCurIndex() >= 0) WriteField(GetCurValue());
            break;
        default:
            break;
    }
    return GWidget::EventProc(id, p1, p2);
}

void TypeSpinCtl::OnNotify(GUI* sender, int id, int p1, int p2) {
    if (id == BEVENT_PRESSED && sender) {
        if (mLeft && sender->GetHandle() == mLeft) SelectPrev();
        if (mRight && sender->GetHandle() == mRight) SelectNext();
    }
    GWidget::OnNotify(sender, id, p1, p2);
}

void TypeSpinCtl::OnDraw(GDC* dc) {
    if (mText && dc) {
        dc->SelectPalette(mText->GetPalette());
        const uint32_t focus = GUI_GetFocus();
        // The text takes the focus colour when the control itself or one of its arrow buttons
        // holds the focus.
        const bool focused = focus && (focus == GetHandle() || IsDescendant(focus));
        GColor color;
        mText->SetColor(dc->GetColor(color, focused ? CLRS_FOCUS : CLRS_NORMAL));
    }
    GWidget::OnDraw(dc);
}

// ---- the arrow buttons' hooks --------------------------------------------------------------

namespace {
TypeSpinCtl* SpinOf(GUI* button, int id, int modifiers) {
    // A null result makes the hook return 0, so repeats and events other than key presses are left
    // unhandled.
    if (!button || id != GEVENT_KEYDOWN || !FirstPress(modifiers)) return nullptr;
    return static_cast<TypeSpinCtl*>(GUI_DynamicCast(&TypeSpinCtl::ClassName, button->GetParent()));
}

void FocusSibling(GUI* button, const char* name) {
    if (GUI* sibling = button->FindSibling(GUIStr(name))) sibling->SetFocus();
}
}  // namespace

uint32_t TypeSpinCtl_Left(GUI* object, int id, int p1, int p2) {
    TypeSpinCtl* spin = SpinOf(object, id, p2);
    if (!spin) return 0;
    if (p1 == KEY_ENTER || p1 == KEY_LEFT) {
        spin->SelectPrev();
        return 1;
    }
    if (p1 == KEY_RIGHT) {
        spin->SelectNext();
        // The focus follows the direction of the step, so the next press of the same arrow reaches
        // the other button's hook as its own arrow.
        FocusSibling(object, "<bR>");
        return 1;
    }
    return 0;
}

uint32_t TypeSpinCtl_Right(GUI* object, int id, int p1, int p2) {
    TypeSpinCtl* spin = SpinOf(object, id, p2);
    if (!spin) return 0;
    if (p1 == KEY_ENTER || p1 == KEY_RIGHT) {
        spin->SelectNext();
        return 1;
    }
    if (p1 == KEY_LEFT) {
        spin->SelectPrev();
        FocusSibling(object, "<bL>");
        return 1;
    }
    return 0;
}
