/*
 * Lets one row of a page hold a small menu of its own, and builds the colour and vector editors on
 * that. The holding page sends keys to the group, which hands them to its focused sub-row and
 * reports a move to the page only when the focus runs off either end. Selections and changes
 * travel the other way, from sub-row through OwnedMenu and the group to the page. Layout has an
 * order too: getSize fills RowRects, and draw reads the heights from there, so a group must be
 * measured before it is drawn.
 */
#include "source/utilities/debug_console/expanditems.h"

#include <cmath>
#include <cstdio>

#include "cmn/tarn/font.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menusys.h"

namespace {

constexpr float kInset = 16.0f;
constexpr float kPad = 6.0f;
constexpr float kTextTop = 5.0f;
constexpr float kBarWidth = 80.0f;
constexpr float kBarHeight = 10.0f;
constexpr float kSwatchWidth = 20.0f;
constexpr float kSwatchHeight = 17.0f;
// Ten steps make 1/256 of the range, so a single press may leave the shown 0 to 255 number
// unchanged.
constexpr float kAdjustStep = 0.1f / 256.0f;

const char* const kComponentNames[4] = {"Alpha", "Red", "Green", "Blue"};
// getSize reserves this text's width for the number, so the row does not change width as the value
// changes.
const char kAdjustTemplate[] = "5555555   555";

bool ValidComponent(int32_t c) { return c >= 0 && c <= 3; }

MenuColor ColourOf(const float* c) { return MenuColor(c[0], c[1], c[2], c[3]); }

}  // namespace

// ---- the owned menu --------------------------------------------------------------------------

int OwnedMenu::itemSelected(cMenuItem* item, int value) { return Owner ? Owner->itemSelected(item, value) : 0; }

void OwnedMenu::itemChanged(cMenuItem* item) {
    if (Owner) Owner->itemChanged(item);
}

// ---- the group -------------------------------------------------------------------------------

cExpandMenuItem::cExpandMenuItem(int32_t id, cMenuItem* title) : cMenuItem(id) {
    if (title) setTitle(title);
}

// Needs the group to be in a page already, since the call goes straight to getMenu().
int cExpandMenuItem::itemSelected(cMenuItem* item, int value) { return getMenu()->itemSelected(item, value); }

void cExpandMenuItem::itemChanged(cMenuItem* item) { getMenu()->itemChanged(item); }

void cExpandMenuItem::addItem(cMenuItem* item, int position) { ExpandMenu.insert(item, position); }

void cExpandMenuItem::removeItem(int position) {
    // Without a title, a null row would equal the null Title; the second test keeps that from
    // counting as a match.
    const bool title = ExpandMenu.GetItem(position) == Title && Title;
    SSASSERT_EXPR(!title, "ExpandMenu.Items[ pos ] != Title", "menu");
    // The title stays: the group would otherwise point at a row it no longer holds.
    if (title) return;
    ExpandMenu.remove(position);
}

void cExpandMenuItem::clearItems() {
    ExpandMenu.clear();
    // clear() drops the title's row as well, so it is put back while Title still points to it.
    if (Title) ExpandMenu.insert(Title, -1);
}

// The old title's row goes first, so that a group never shows two titles. The new one is always
// row 0; null leaves the group without a title.
void cExpandMenuItem::setTitle(cMenuItem* item) {
    for (int i = 0; Title && i < ExpandMenu.GetNumItems(); ++i)
        if (ExpandMenu.GetItem(i) == Title) {
            ExpandMenu.remove(i);
            break;
        }
    Title = item;
    if (Title) ExpandMenu.insert(Title, 0);
}

MenuSys* cExpandMenuItem::HolderMenuSys() const {
    const Menu* holder = getMenu();
    return holder ? holder->getMenuSys() : nullptr;
}

// Runs the focused sub-row, then moves the focus inside the group or passes the move on. focusNext
// and focusPrev wrap, so an index that did not advance in the wanted direction means the end was
// reached. With a title at 0 and rows at 1 and 2, Down on row 2 wraps to 1; as 1 <= 2, the focus
// returns to 2 and the page receives MENU_RESULT_NEXT. A group with one focusable row leaves at
// once, because its index stays equal.
int cExpandMenuItem::handleInput() {
    SSASSERT_EXPR(ExpandMenu.GetNumItems() > 0, "ExpandMenu.NumItems > 0", "menu");
    if (ExpandMenu.GetNumItems() <= 0) return cMenuItem::handleInput();
    const int before = ExpandMenu.getFocusIndex();
    int result = ExpandMenu.getFocusItem()->handleInput();
    // A disabled group does not walk its rows; the sub-row's answer goes to the page as it is.
    if (isDisabled()) return result;
    if (result == MENU_RESULT_NEXT) {
        ExpandMenu.focusNext();
        if (ExpandMenu.getFocusIndex() <= before) {
            ExpandMenu.setFocus(before);
            return MENU_RESULT_NEXT;
        }
        return MENU_RESULT_NONE;
    }
    if (result == MENU_RESULT_PREV) {
        ExpandMenu.focusPrev();
        if (ExpandMenu.getFocusIndex() >= before) {
            ExpandMenu.setFocus(before);
            return MENU_RESULT_PREV;
        }
        return MENU_RESULT_NONE;
    }
    return result;
}

// Coming from above starts at the first focusable sub-row, coming from below at the last. Another
// reason, such as a direct setFocus, keeps the sub-focus where it was. The choice is made before
// activate, so the menu wakes on the right row.
void cExpandMenuItem::onFocus(int reason) {
    if (ExpandMenu.GetNumItems() <= 0) return;
    if (reason == MENU_FOCUS_NEXT) ExpandMenu.setFocus(0);
    if (reason == MENU_FOCUS_PREV) ExpandMenu.setFocus(-1);
    ExpandMenu.activate(HolderMenuSys());
}

void cExpandMenuItem::onUnfocus(int) {
    if (ExpandMenu.getMenuSys()) ExpandMenu.deactivate(ExpandMenu.getMenuSys());
}

void cExpandMenuItem::reset() {
    if (cMenuItem* item = ExpandMenu.getFocusItem()) item->reset();
}

// Unfolded means no more than that the holding page's focus is on this group; no separate flag is
// kept. A hidden row takes no room, not even a hidden title.
bool cExpandMenuItem::Counts(int index) {
    cMenuItem* item = ExpandMenu.GetItem(index);
    if (!item || !item->isVisible()) return false;
    if (item == Title) return true;
    Menu* holder = getMenu();
    return holder && holder->getFocusItem() == this;
}

MenuRect cExpandMenuItem::getSize() {
    SSASSERT_EXPR(ExpandMenu.GetNumItems() > 0, "ExpandMenu.NumItems > 0", "menu");
    MenuRect size;
    if (!ExpandMenu.getMenuSys()) ExpandMenu.setMenuSys(HolderMenuSys());
    for (int i = 0; i < ExpandMenu.GetNumItems(); ++i) {
        cMenuItem* item = ExpandMenu.GetItem(i);
        // Indexed like the rows of ExpandMenu, hidden ones included, so that draw can look heights
        // up by the same index.
        RowRects[i] = item->isVisible() ? item->getSize() : MenuRect{};
        if (!item->isVisible()) continue;
        // Folded or not, the sub-rows set the width: the row keeps it when it unfolds.
        const float w = RowRects[i].w + (item == Title ? 0.0f : float(kIndent));
        // Width is the maximum over the visible rows, height the sum over those that count. A
        // title of 60 x 20 with sub-rows 150 and 100 wide, each 20 high, gives 170 x 20 folded and
        // 170 x 60 unfolded.
        if (w > size.w) size.w = w;
        if (Counts(i)) size.h += RowRects[i].h;
    }
    return size;
}

void cExpandMenuItem::draw(const MenuRect& rect) {
    float y = rect.y;
    for (int i = 0; i < ExpandMenu.GetNumItems(); ++i) {
        if (!Counts(i)) continue;
        cMenuItem* item = ExpandMenu.GetItem(i);
        const float indent = item == Title ? 0.0f : float(kIndent);
        // The indent is taken off the width too, which keeps the right edges of title and sub-rows
        // in line.
        const MenuRect row{rect.x + indent, y, rect.w - indent, RowRects[i].h};
        item->draw(row);
        y += RowRects[i].h;
    }
}

// ---- a colour component ----------------------------------------------------------------------

void cAdjustMenuItem::step(float d, int, float accel) {
    SSASSERT_EXPR(ValidComponent(Adjust), "Adjust >= 0 && Adjust <= 3", "menu");
    if (!m_colour || !ValidComponent(Adjust)) return;
    // The modifiers do not make colour steps finer.
    const float f = accel < 1.0f ? 1.0f : accel;
    float v = m_colour[Adjust] + d * kAdjustStep * f;
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    m_colour[Adjust] = v;
}

const char* cAdjustMenuItem::getText(char* text, size_t size) const {
    const float v = m_colour && ValidComponent(Adjust) ? m_colour[Adjust] : 0.0f;
    // The factor 255.99 maps 1.0 to 255 without reaching 256; 0.5 gives 127.995, cut to 127.
    std::snprintf(text, size, "%8.3f   %03d", double(v), int(v * 255.99f));
    return text;
}

MenuRect cAdjustMenuItem::getSize() {
    // Inset, name, gap, value, gap, bar, inset.
    MenuRect size;
    // Measures all four names, not just its own, so the component rows ask for the same width.
    for (const char* name : kComponentNames) {
        const MenuRect r = measure(kAdjustTemplate, nullptr, name);
        if (r.w > size.w) size = r;
    }
    size.w += kBarWidth;
    return size;
}

void cAdjustMenuItem::draw(const MenuRect& rect) {
    Menu* menu = getMenu();
    if (!menu) return;
    const bool focused = menu->getFocusItem() == this;
    drawRow(rect, ValidComponent(Adjust) ? kComponentNames[Adjust] : nullptr, nullptr, nullptr);
    if (!m_colour || !ValidComponent(Adjust)) return;

    const MenuColor& textColour = focused ? kMenuTextFocused : kMenuText;
    // Placed from the right and bottom edges: in a row of 300 x 30 at the origin the bar starts at
    // x = 300 - 16 - 80 = 204 and y = 30 - 6 - 10 = 14.
    const MenuRect bar{rect.x + rect.w - kInset - kBarWidth, rect.y + rect.h - kPad - kBarHeight, kBarWidth, kBarHeight};
    const MenuSys* sys = menu->getMenuSys();
    if (FONT* font = sys ? sys->Font : nullptr) {
        char text[64];
        getText(text, sizeof(text));
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        FONT_getrect(font, text, &x, &y, &w, &h);
        font->driver0 = textColour.Pack();
        FONT_drawtext(font, bar.x - kInset - w, rect.y + kTextTop, text);
    }

    // Both ends keep the other three components, so the bar shows what moving this one does to the
    // present colour.
    float low[4] = {m_colour[0], m_colour[1], m_colour[2], m_colour[3]};
    float high[4] = {m_colour[0], m_colour[1], m_colour[2], m_colour[3]};
    low[Adjust] = 0.0f;
    high[Adjust] = 1.0f;
    menu->drawGradient(bar, ColourOf(low), ColourOf(high), ColourOf(high), ColourOf(low));

    // A small downward triangle whose tip stands 2 above the bar at the value.
    const float tipX = bar.x + kBarWidth * m_colour[Adjust];
    // For a bar at y = 14 this is 7; the triangle is 5 high, so its tip comes to 12. At a value of
    // 0.25 the tip's x is 204 + 20 = 224.
    const float top = bar.y - 2.0f - 5.0f;
    Menu_FillCorner({tipX - 5.0f, top, 5.0f, 5.0f}, 3, textColour.Pack());
    Menu_FillCorner({tipX, top, 5.0f, 5.0f}, 2, textColour.Pack());
}

// ---- colours ---------------------------------------------------------------------------------

MenuRect cColorTitleMenuItem::getSize() {
    MenuRect size = measure(m_label, nullptr, nullptr);
    size.w += kInset + kSwatchWidth;
    // The swatch needs 6 + 17 + 6 = 29, even where the label is lower.
    const float least = 2.0f * kPad + kSwatchHeight;
    if (size.h < least) size.h = least;
    return size;
}

void cColorTitleMenuItem::draw(const MenuRect& rect) {
    drawRow(rect, m_label, nullptr, nullptr);
    if (!m_colour) return;
    Menu_FillRect({rect.x + rect.w - kInset - kSwatchWidth, rect.y + kPad + 2.0f, kSwatchWidth, kSwatchHeight},
                  ColourOf(m_colour).Pack());
}

// The base gets no title because m_title is not constructed until after it; the body sets it once
// the members exist. Index i is the component's place in the A, R, G, B array.
cColorMenuItem::cColorMenuItem(int32_t id, const char* label, float* colour)
    : cExpandMenuItem(id, nullptr), m_colour(colour), m_title(label, colour) {
    setTitle(&m_title);
    for (int i = 0; i < 4; ++i) {
        m_components[i].set(colour, i);
        addItem(&m_components[i]);
    }
}

// ---- vectors ---------------------------------------------------------------------------------

const char* cCoord3TitleMenuItem::getText(char* text, size_t size) const {
    // A missing vector is shown as three zeros.
    const float zero[3] = {};
    const float* v = m_vector ? m_vector : zero;
    std::snprintf(text, size, "%.2f, %.2f, %.2f", double(v[0]), double(v[1]), double(v[2]));
    return text;
}

MenuRect cCoord3TitleMenuItem::getSize() {
    char text[128];
    return measure(m_label, nullptr, getText(text, sizeof(text)));
}

void cCoord3TitleMenuItem::draw(const MenuRect& rect) {
    char text[128];
    drawRow(rect, m_label, nullptr, getText(text, sizeof(text)));
}

cCoord3MenuItem::cCoord3MenuItem(int32_t id, float* vector, float minimum, float maximum, const char* label)
    : cExpandMenuItem(id, nullptr),
      m_vector(vector),
      m_rows{{0, vector ? &vector[0] : nullptr, minimum, maximum, "X"},
             {1, vector ? &vector[1] : nullptr, minimum, maximum, "Y"},
             {2, vector ? &vector[2] : nullptr, minimum, maximum, "Z"}},
      m_title(label, vector) {
    setTitle(&m_title);
    for (cFloatMenuItem& row : m_rows) addItem(&row);
}

// The base runs first, so a step made by this key is part of the length. Reading and writing go
// through the rows: 3, 4, 0 has length 5 and becomes 0.6, 0.8, 0. A length of 0 is left alone, as
// dividing by it would give no direction.
int cCoord3MenuItem::handleInput() {
    const int result = cExpandMenuItem::handleInput();
    if (!Normalize || !m_vector) return result;
    float v[3];
    for (int i = 0; i < 3; ++i) v[i] = m_rows[i].getValue();
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i) m_rows[i].setValue(v[i] / length);
    return result;
}
