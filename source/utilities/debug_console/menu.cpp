/*
 * Turns key bits into focus moves and close results, and a list of rows into a drawn column. Input
 * goes from Menu::handleInput to the focused row and comes back as a result, of which the menu
 * uses up next and previous itself. Drawing measures the visible rows, places them and calls their
 * draw, which can come back through drawRow and drawTexts to the menu's drawFrame and the quad
 * helpers. Both paths depend on FocusItem and on m_menuSys, which is set from activate until
 * deactivate; without it rows see no keys and no font.
 */
#include "source/utilities/debug_console/menu.h"

#include "cmn/tarn/font.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/render_util/renderobject.h"

namespace {

// Layout of a row: texts inset from both edges, a gap between texts, room above and below.
constexpr float kInset = 16.0f;
constexpr float kGap = 16.0f;
constexpr float kPad = 6.0f;
constexpr float kTextTop = 5.0f;
constexpr float kBorder = 5.0f;
// Kept free above and below a scrolling column: 55 each, so a 480 high screen leaves 370 for rows.
constexpr float kScrollMargin = 32.0f + 15.0f + 8.0f;

// Truncates, so 0.5 gives 127. The mask keeps a component out of its neighbours' bits, but a value
// above 1 wraps: 1.1 gives 280, which becomes 24.
uint32_t Channel(float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; }

struct TextSize {
    float w = 0.0f, h = 0.0f;
};

// A missing text or font counts as 0 x 0, so callers can pass absent texts without checking them.
TextSize Measure(FONT* font, const char* text) {
    TextSize size;
    if (!text || !font) return size;
    float x = 0.0f, y = 0.0f;
    FONT_getrect(font, text, &x, &y, &size.w, &size.h);
    return size;
}

RenderObjectVertex Vertex(float x, float y, uint32_t colour) { return {x, y, -1.0f, colour, 0.0f, 0.0f}; }

// Sets both states for each quad, so it does not matter what earlier drawing left in them.
void Quad(const RenderObjectVertex corners[4]) {
    RenderObject_SetTexture(nullptr);
    RenderObject_SetAlpha(false);
    RenderObject_DrawQuad(corners[0], corners[1], corners[2], corners[3]);
}

}  // namespace

// Arguments run alpha, red, green, blue, as Pack lays them out from the top byte down.
const MenuColor kMenuBoxFocused(1.0f, 0.4f, 0.4f, 1.0f);
const MenuColor kMenuBox(1.0f, 0.3f, 0.3f, 0.8f);
const MenuColor kMenuBorder(1.0f, 0.0f, 0.0f, 0.4f);
const MenuColor kMenuTextFocused(1.0f, 0.5f, 1.0f, 0.5f);
const MenuColor kMenuText(1.0f, 1.0f, 1.0f, 0.5f);

uint32_t MenuColor::Pack() const { return Channel(A) << 24 | Channel(R) << 16 | Channel(G) << 8 | Channel(B); }

// ---- primitives ------------------------------------------------------------------------------

void Menu_FillRect(const MenuRect& r, uint32_t colour) {
    const RenderObjectVertex v[4] = {Vertex(r.x, r.y, colour), Vertex(r.x + r.w, r.y, colour),
                                     Vertex(r.x + r.w, r.y + r.h, colour), Vertex(r.x, r.y + r.h, colour)};
    Quad(v);
}

void Menu_FillCorner(const MenuRect& r, int corner, uint32_t colour) {
    RenderObjectVertex v[4] = {Vertex(r.x, r.y, colour), Vertex(r.x + r.w, r.y, colour),
                               Vertex(r.x + r.w, r.y + r.h, colour), Vertex(r.x, r.y + r.h, colour)};
    corner &= 3;
    // Two equal vertices turn the quad into a triangle. Corner 3 wraps to vertex 0, so the
    // bottom-left vertex lands on the top-left one.
    v[corner] = v[(corner + 1) & 3];
    Quad(v);
}

void Menu_GradientRect(const MenuRect& r, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    const RenderObjectVertex v[4] = {Vertex(r.x, r.y, c0), Vertex(r.x + r.w, r.y, c1),
                                     Vertex(r.x + r.w, r.y + r.h, c2), Vertex(r.x, r.y + r.h, c3)};
    Quad(v);
}

// ---- rows ------------------------------------------------------------------------------------

int cMenuItem::handleInput() {
    const uint32_t keys = getKeys();
    // The order decides when several bits are set: a close wins over a move, and Tab over Escape.
    if (keys & MenuSys::KEY_TAB) return MENU_RESULT_CLOSE;
    if (keys & MenuSys::KEY_ESCAPE) return MENU_RESULT_CLOSE_ALL;
    if (keys & MenuSys::KEY_UP) return MENU_RESULT_PREV;
    if (keys & MenuSys::KEY_DOWN) return MENU_RESULT_NEXT;
    return MENU_RESULT_NONE;
}

// Asserts for a row that no menu has taken, yet still returns null, so drawTexts checks the
// result. getMenuSys accepts such a row quietly.
Menu* cMenuItem::getMenu() const {
    SSASSERT_EXPR(m_menu != nullptr, "Menu", "menu");
    return m_menu;
}

MenuSys* cMenuItem::getMenuSys() const { return m_menu ? m_menu->getMenuSys() : nullptr; }

uint32_t cMenuItem::getKeys() const {
    const MenuSys* sys = getMenuSys();
    return sys ? sys->GetKeys() : 0;
}

float cMenuItem::getLeft() const {
    const MenuSys* sys = getMenuSys();
    return sys ? sys->GetLeft() : 0.0f;
}

float cMenuItem::getRight() const {
    const MenuSys* sys = getMenuSys();
    return sys ? sys->GetRight() : 0.0f;
}

bool cMenuItem::isModifierLeft() const {
    const MenuSys* sys = getMenuSys();
    return sys && sys->IsModifierLeft();
}

bool cMenuItem::isModifierRight() const {
    const MenuSys* sys = getMenuSys();
    return sys && sys->IsModifierRight();
}

MenuRect cMenuItem::measure(const char* left, const char* centre, const char* right) const {
    const MenuSys* sys = getMenuSys();
    FONT* font = sys ? sys->Font : nullptr;
    TextSize l = Measure(font, left), c = Measure(font, centre), r = Measure(font, right);
    // One text gets one gap, two get two, and three are held at two.
    int gaps = (left ? 1 : 0) + (centre ? 1 : 0) + (right ? 1 : 0);
    if (gaps > 2) gaps = 2;
    if (left && centre && right) {
        // Equal room either side keeps the centre text centred.
        const float side = l.w > r.w ? l.w : r.w;
        // Widths 40, 50 and 60 become 60, 50 and 60, so the row is 234 wide. drawTexts then puts
        // the centre text at (234 - 50) / 2 = 92, which is 16 + 60 + 16.
        l.w = side;
        r.w = side;
    }
    float h = l.h > c.h ? l.h : c.h;
    if (r.h > h) h = r.h;
    MenuRect rect;
    rect.w = float(gaps) * kGap + l.w + c.w + r.w + 2.0f * kInset;
    rect.h = h + 2.0f * kPad;
    return rect;
}

void cMenuItem::drawTexts(const MenuRect& rect, const char* left, const char* centre, const char* right,
                          const MenuColor& box, const MenuColor& text) const {
    Menu* menu = getMenu();
    if (!menu) return;
    // The box goes first so that the texts land on top of it. Without a font the box is still
    // drawn.
    menu->drawFrame(rect, box);
    const MenuSys* sys = menu->getMenuSys();
    FONT* font = sys ? sys->Font : nullptr;
    if (!font) return;
    font->driver0 = text.Pack();
    if (left) FONT_drawtext(font, rect.x + kInset, rect.y + kTextTop, left);
    if (centre) FONT_drawtext(font, rect.x + (rect.w - Measure(font, centre).w) / 2.0f, rect.y + kTextTop, centre);
    if (right) FONT_drawtext(font, rect.x + rect.w - Measure(font, right).w - kInset, rect.y + kTextTop, right);
}

void cMenuItem::drawRow(const MenuRect& rect, const char* left, const char* centre, const char* right) {
    // getFocusItem validates the focus, so drawing can move it and run the focus callbacks if the
    // focused row has been disabled meanwhile.
    const bool focused = m_menu && m_menu->getFocusItem() == this;
    drawTexts(rect, left, centre, right, focused ? kMenuBoxFocused : kMenuBox, focused ? kMenuTextFocused : kMenuText);
}

// ---- the item list and the focus -------------------------------------------------------------

void Menu::insert(cMenuItem* item, int position) {
    if (position < 0) position = NumItems;
    SSASSERT_EXPR(position <= NumItems, "pos <= NumItems", "menu");
    SSASSERT_EXPR(NumItems < kMaxItems, "NumItems < arraysize( Items )", "menu");
    // Execution can go on after a failed assert, so the limits are tested again, before anything
    // changes.
    if (!item || position > NumItems || NumItems >= kMaxItems) return;
    item->setMenu(this);
    // Shifts from the end down, so no entry is overwritten before it has been copied.
    for (int i = NumItems; i > position; --i) Items[i] = Items[i - 1];
    Items[position] = item;
    // While the menu is active the index follows its row: focus 1, insert at 0, focus 2. In an
    // inactive menu the index stays and may then name another row. NumItems is still the old
    // count, so the first row of an empty menu leaves the focus at 0.
    if (m_menuSys && position <= FocusItem && NumItems > 0) ++FocusItem;
    ++NumItems;
}

void Menu::remove(int position) {
    SSASSERT_EXPR(position >= 0 && position < NumItems, "pos >= 0 && pos < NumItems", "menu");
    if (position < 0 || position >= NumItems) return;
    for (int i = position; i + 1 < NumItems; ++i) Items[i] = Items[i + 1];
    --NumItems;
    if (position < FocusItem) --FocusItem;
    if (FocusItem >= NumItems) FocusItem = NumItems - 1;
    // Another row has moved into the focused place and may not accept the focus. Testing NumItems
    // keeps validateFocus from asserting when the only row goes; the index, by then -1, is put
    // back to 0 below.
    if (position == FocusItem && NumItems > 0) validateFocus();
    if (FocusItem < 0) FocusItem = 0;
}

void Menu::clear() {
    NumItems = 0;
    FocusItem = 0;
}

// Run before the focus is used, because a row can be hidden or disabled after it took the focus.
// An index out of range falls back to 0; a row that refuses passes the focus forward.
void Menu::validateFocus() {
    const bool valid = NumItems > 0 && FocusItem >= 0 && FocusItem < NumItems;
    SSASSERT_EXPR(valid, "( NumItems > 0 && FocusItem >= 0 && FocusItem < NumItems )", "menu");
    if (!valid) {
        FocusItem = 0;
        return;
    }
    if (!Items[FocusItem]->canHaveFocus()) focusNext();
}

void Menu::stepFocus(int step, int reason) {
    SSASSERT_EXPR(NumItems > 0, "NumItems > 0", "menu");
    if (NumItems <= 0) return;
    const int start = FocusItem;
    for (;;) {
        // Adding NumItems keeps the sum from going negative: with four rows, a step of -1 from 0
        // gives (0 - 1 + 4) % 4 = 3.
        FocusItem = (FocusItem + step + NumItems) % NumItems;
        // A full round without a taker. No callback runs, and the assert fails only if the
        // starting row cannot have the focus either.
        if (FocusItem == start) {
            SSASSERT_EXPR(Items[FocusItem]->canHaveFocus(), "Items[ FocusItem ]->canHaveFocus()", "menu");
            return;
        }
        if (Items[FocusItem]->canHaveFocus()) {
            // The old row is told only once a taker is found, and before the new one. FocusItem
            // already names the new row during both callbacks.
            if (start >= 0 && start < NumItems) Items[start]->onUnfocus(reason);
            Items[FocusItem]->onFocus(reason);
            return;
        }
    }
}

void Menu::focusNext() { stepFocus(1, MENU_FOCUS_NEXT); }
void Menu::focusPrev() { stepFocus(-1, MENU_FOCUS_PREV); }

void Menu::setFocus(int index) {
    if (index < 0) index += NumItems;
    SSASSERT_EXPR(index >= 0 && index < NumItems, "item >= 0 && item < NumItems", "menu");
    if (index < 0 || index >= NumItems) return;
    if (index != FocusItem) {
        if (FocusItem >= 0 && FocusItem < NumItems) Items[FocusItem]->onUnfocus(MENU_FOCUS_SET);
        FocusItem = index;
        Items[FocusItem]->onFocus(MENU_FOCUS_SET);
    }
    // The chosen row may refuse. It has then had onFocus with MENU_FOCUS_SET, and gets onUnfocus
    // with MENU_FOCUS_NEXT if another row takes over.
    validateFocus();
}

int Menu::getFocusIndex() {
    validateFocus();
    return FocusItem;
}

cMenuItem* Menu::getFocusItem() {
    validateFocus();
    return NumItems > 0 ? Items[FocusItem] : nullptr;
}

int Menu::handleInput() {
    SSASSERT_EXPR(NumItems > 0, "NumItems > 0", "menu");
    if (NumItems <= 0) return MENU_RESULT_NONE;
    validateFocus();
    const int result = Items[FocusItem]->handleInput();
    // Moves are used up here and reported as MENU_RESULT_NONE; other results go up to the caller.
    if (result == MENU_RESULT_NEXT) {
        focusNext();
        return MENU_RESULT_NONE;
    }
    if (result == MENU_RESULT_PREV) {
        focusPrev();
        return MENU_RESULT_NONE;
    }
    return result;
}

void Menu::activate(MenuSys* menuSys) {
    SSASSERT_EXPR(NumItems > 0, "NumItems > 0", "menu");
    // Set before onFocus, so the row can already reach the menu system in its callback.
    m_menuSys = menuSys;
    if (NumItems <= 0) return;
    if (FocusItem >= NumItems) FocusItem = NumItems - 1;
    Items[FocusItem]->onFocus(MENU_FOCUS_SET);
    validateFocus();
}

void Menu::deactivate(MenuSys*) {
    // Comes before m_menuSys is cleared, for the same reason as in activate.
    if (NumItems > 0 && FocusItem >= 0 && FocusItem < NumItems) Items[FocusItem]->onUnfocus(MENU_FOCUS_SET);
    SSASSERT_EXPR(m_menuSys != nullptr, "MenuSys", "menu");
    m_menuSys = nullptr;
}

// ---- layout and drawing ----------------------------------------------------------------------

void Menu::draw() {
    SSASSERT_EXPR(NumItems > 0, "NumItems > 0", "menu");
    if (NumItems <= 0) return;
    float heights[kMaxItems];
    float total = 0.0f, width = 0.0f;
    for (int i = 0; i < NumItems; ++i) {
        // A hidden row keeps this zero size, so it takes no room while the indices still match
        // Items.
        MenuRect size;
        if (Items[i]->isVisible()) size = Items[i]->getSize();
        heights[i] = size.h;
        total += size.h;
        if (size.w > width) width = size.w;
    }
    // Shifts only the drawn position; fit and scrolling are worked out without it.
    const float topOffset = m_menuSys ? float(m_menuSys->GetTopOffset()) : 0.0f;
    const float screenW = m_menuSys ? float(m_menuSys->GetScreenWidth()) : float(MenuSys::kScreenWidth);
    const float screenH = m_menuSys ? float(m_menuSys->GetScreenHeight()) : float(MenuSys::kScreenHeight);
    const float x = (screenW - width) / 2.0f;
    float y;
    if (screenH - 2.0f * kScrollMargin >= total) {
        FirstItem = 0;
        y = (screenH - total) / 2.0f;
    } else {
        // Scrolls no further than needed: up until the focused row is first, or down by dropping
        // rows from the top until it fits. With rows 20 high on a 480 high screen, first row 0 and
        // focus 25 need 520; dropping eight leaves 360, within 370, and FirstItem becomes 8.
        if (FocusItem < FirstItem) FirstItem = FocusItem;
        float h = 0.0f;
        for (int i = FirstItem; i <= FocusItem && i < NumItems; ++i) h += heights[i];
        while (FirstItem < FocusItem && h > screenH - 2.0f * kScrollMargin) h -= heights[FirstItem++];
        y = kScrollMargin;
    }
    for (int i = FirstItem; i < NumItems; ++i) {
        if (!Items[i]->isVisible()) continue;
        // The focused row is drawn even past the margin.
        if (i != FocusItem && y + heights[i] > screenH - kScrollMargin) break;
        MenuRect rect;
        rect.x = x;
        rect.y = topOffset + y;
        rect.w = width;
        rect.h = heights[i];
        y += heights[i];
        Items[i]->draw(rect);
    }
}

void Menu::drawBox(const MenuRect& rect, bool highlighted) { drawFrame(rect, highlighted ? kMenuBoxFocused : kMenuBox); }

void Menu::drawFrame(const MenuRect& r, const MenuColor& colour) {
    if (!m_menuSys || !m_menuSys->DrawBackground) return;
    const uint32_t border = kMenuBorder.Pack();
    const float b = kBorder;
    // Four cut corners, four edges and the inside meet without overlapping. A 100 x 20 row gets
    // edges 90 long, sides 10 high and an inside of 90 x 10.
    Menu_FillCorner({r.x, r.y, b, b}, 0, border);
    Menu_FillCorner({r.x + r.w - b, r.y, b, b}, 1, border);
    Menu_FillCorner({r.x + r.w - b, r.y + r.h - b, b, b}, 2, border);
    Menu_FillCorner({r.x, r.y + r.h - b, b, b}, 3, border);
    Menu_FillRect({r.x + b, r.y, r.w - 2 * b, b}, border);
    Menu_FillRect({r.x + b, r.y + r.h - b, r.w - 2 * b, b}, border);
    Menu_FillRect({r.x, r.y + b, b, r.h - 2 * b}, border);
    Menu_FillRect({r.x + r.w - b, r.y + b, b, r.h - 2 * b}, border);
    Menu_FillRect({r.x + b, r.y + b, r.w - 2 * b, r.h - 2 * b}, colour.Pack());
}

// Does not ask DrawBackground or the menu system, so unlike drawFrame it draws in either case.
void Menu::drawGradient(const MenuRect& rect, const MenuColor& c0, const MenuColor& c1, const MenuColor& c2,
                        const MenuColor& c3) {
    Menu_GradientRect(rect, c0.Pack(), c1.Pack(), c2.Pack(), c3.Pack());
}
