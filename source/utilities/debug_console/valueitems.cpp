/*
 * Turns key presses into edits of the variables that the rows point to, and formats those
 * variables for drawing. Each handleInput lets cMenuItem go first and stops if that gave a result
 * or the row is disabled; otherwise it changes the target and then calls the page's itemChanged,
 * so the page finds the new value in place. Numeric rows share cStepMenuItem::handleInput, which
 * works out direction and acceleration and leaves the arithmetic to each type's step. A row
 * without a target can still be drawn and take keys.
 */
#include "source/utilities/debug_console/valueitems.h"

#include <cstdio>

#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/math/mathkrv.h"

namespace {

const char kInvalid[] = "-- Invalid --";

// True if at least one of the bits is set, so a mask of several keys can be tested at once.
bool Pressed(const cMenuItem& item, uint32_t bit) { return (item.getKeys() & bit) != 0; }

// Finer steps under the modifiers: both 50, left 20, right 5.
int Divisor(const cMenuItem& item) {
    const bool left = item.isModifierLeft(), right = item.isModifierRight();
    if (left && right) return 50;
    if (left) return 20;
    if (right) return 5;
    return 1;
}

template <typename T>
T Clamp(T v, T lo, T hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// A stepped value within [lo, hi]; the range check comes before the conversion, which could
// not hold a float past int32_t.
int32_t SteppedValue(float stepped, int32_t lo, int32_t hi) { return int32_t(Clamp<double>(stepped, lo, hi)); }

// Held against a limit the carry would grow without end; it stays within one of either limit.
// The acceleration's base, hold count squared times 50: in 32 bits it wraps negative after about
// 6,554 presses held in one direction.
float HoldBase(int32_t holdCount) { return float(double(holdCount) * double(holdCount) * 50.0); }

// Example: with the range 1 to 20 and the value at 20, the carry stays within -20 and 1. The
// 64-bit subtraction keeps limits at the ends of int32_t from overflowing.
float ClampedCarry(float carry, int32_t value, int32_t lo, int32_t hi) {
    return Clamp(carry, float(int64_t(lo) - value - 1), float(int64_t(hi) - value + 1));
}

}  // namespace

// ---- flags -----------------------------------------------------------------------------------

int cBoolMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    const bool sideways = Pressed(*this, MenuSys::KEY_LEFT | MenuSys::KEY_RIGHT);
    if (m_target && (Pressed(*this, MenuSys::KEY_ENTER) || (HasTexts() && sideways))) {
        *m_target = *m_target == 0 ? 1 : 0;
        getMenu()->itemChanged(this);
    }
    return result;
}

MenuRect cBoolMenuItem::getSize() {
    if (!HasTexts()) return measure(nullptr, m_label, nullptr);
    // The wider of the two texts sets the size, so toggling does not change it.
    const MenuRect on = measure(m_label, nullptr, m_on), off = measure(m_label, nullptr, m_off);
    return on.w > off.w ? on : off;
}

void cBoolMenuItem::draw(const MenuRect& rect) {
    if (HasTexts())
        drawRow(rect, m_label, nullptr, m_target && *m_target ? m_on : m_off);
    else
        drawRow(rect, nullptr, m_label, nullptr);
}

// ---- choices ---------------------------------------------------------------------------------

void cEnumMenuItem::setTable(int32_t count, const MenuEnumEntry* table) {
    // A null table forces the count to 0, so the loops over the entries never touch it.
    m_count = table ? count : 0;
    m_table = table;
}

void cEnumMenuItem::setTable(const MenuEnumEntry* table) {
    int32_t count = 0;
    while (table && table[count].text) ++count;
    setTable(count, table);
}

int cEnumMenuItem::Find() const {
    if (!m_target) return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_table[i].value == *m_target) return i;
    return -1;
}

const char* cEnumMenuItem::getText() const {
    const int i = Find();
    return i >= 0 ? m_table[i].text : kInvalid;
}

int cEnumMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    // Enter is handled before the target and table are checked, so the page hears of it even when
    // there is nothing to choose.
    if (Pressed(*this, MenuSys::KEY_ENTER)) return getMenu()->itemSelected(this, 0);
    const bool left = Pressed(*this, MenuSys::KEY_LEFT), right = Pressed(*this, MenuSys::KEY_RIGHT);
    // An empty table has nothing to choose: the target stays.
    if (!m_target || m_count <= 0 || !(left || right)) return result;
    const int i = Find();
    int next;
    // Both ways wrap: with five entries, Left from 0 gives (0 + 5 - 1) % 5 = 4 and Right from 4
    // gives 0. Adding m_count keeps the left operand from going negative. If the target's value is
    // not in the table, Left picks the first entry and Right the last.
    if (i >= 0)
        next = left ? (i + m_count - 1) % m_count : (i + 1) % m_count;
    else
        next = left ? 0 : m_count - 1;
    *m_target = m_table[next].value;
    getMenu()->itemChanged(this);
    return result;
}

MenuRect cEnumMenuItem::getSize() {
    // Starts from the invalid text, so the row also has room for a value that is not in the table.
    MenuRect size = measure(m_label, nullptr, kInvalid);
    for (int i = 0; i < m_count; ++i) {
        const MenuRect entry = measure(m_label, nullptr, m_table[i].text);
        if (entry.w > size.w) size = entry;
    }
    return size;
}

void cEnumMenuItem::draw(const MenuRect& rect) { drawRow(rect, m_label, nullptr, getText()); }

// ---- numbers ---------------------------------------------------------------------------------

int cStepMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    // The two readings are summed, so a left press has to arrive as a negative number; sums within
    // 0.1 of zero count as no direction.
    const float d = getRight() + getLeft();
    const int direction = (d > -0.1f && d < 0.1f) ? 0 : (d < 0.0f ? -1 : 1);
    if (direction == m_lastDirection) {
        ++m_holdCount;
    } else {
        // The first press in a direction has hold count 0 and so an acceleration of 0.
        // Whole-number rows still move on it, because newDirection sets their carry to -1 or 1.
        m_holdCount = 0;
        m_lastDirection = direction;
        newDirection(direction);
    }
    // Any other key starts the acceleration over.
    if (direction == 0) return result;
    const int divisor = Divisor(*this);
    const float base = HoldBase(m_holdCount);
    // This works out as the hold count squared over 288, so it first passes 1 at a count of 17
    // (289 / 288).
    const float accel = base / 60.0f * 50.0f / 60.0f / 200.0f;
    step(d, divisor, accel);
    // The page is told after every directional press, even if the step only moved the carry or the
    // value was already at its limit.
    getMenu()->itemChanged(this);
    return result;
}

void cIntMenuItem::step(float d, int divisor, float accel) {
    if (!m_target) return;
    // The carry holds the fraction that a whole number cannot. From 5, the first Right sets it to
    // 1: floor(5 + 1 + 0.5) is 6, and the carry drops to 0. Without modifiers, further presses add
    // the squared hold count over 2880, so 7 comes at count 16, when the sum reaches 1496 / 2880,
    // about 0.52.
    m_carry += accel * (0.1f * d) / float(divisor);
    const int32_t v = SteppedValue(Math_Floor(float(*m_target) + m_carry + 0.5f), m_min, m_max);
    m_carry = ClampedCarry(m_carry + float(int64_t(*m_target) - v), v, m_min, m_max);
    *m_target = v;
}

const char* cIntMenuItem::getText(char* text, size_t size) const {
    std::snprintf(text, size, "%d", m_target ? int(*m_target) : 0);
    return text;
}

void cIntMenuItem::draw(const MenuRect& rect) {
    // Room for the longest int32_t, "-2147483648", and its terminator.
    char text[16];
    drawRow(rect, m_label, nullptr, getText(text, sizeof(text)));
}

void cIntMenuItem::reset() {
    // Zero, or the minimum if that is above zero: a range of 1 to 20 resets to 1, and -10 to 10
    // resets to 0.
    if (m_target) *m_target = m_min > 0 ? m_min : 0;
}

void cIntMenuItem::setRange(int32_t minimum, int32_t maximum) {
    m_min = minimum;
    m_max = maximum;
    if (!m_target) return;
    if (*m_target < m_min) *m_target = m_min;
    if (*m_target > m_max) *m_target = m_max;
}

void cByteMenuItem::step(float d, int divisor, float accel) {
    if (!m_target) return;
    m_carry += accel * (0.1f * d) / float(divisor);
    // Unlike cIntMenuItem, no half is added before the floor. The limits are bytes, so the clamped
    // result fits the uint8_t cast below.
    const int32_t v = SteppedValue(Math_Floor(float(*m_target) + m_carry), m_min, m_max);
    m_carry = ClampedCarry(m_carry + float(int32_t(*m_target) - v), v, m_min, m_max);
    *m_target = uint8_t(v);
}

const char* cByteMenuItem::getText(char* text, size_t size) const {
    std::snprintf(text, size, "%d", m_target ? int(*m_target) : 0);
    return text;
}

void cByteMenuItem::draw(const MenuRect& rect) {
    char text[16];
    drawRow(rect, m_label, nullptr, getText(text, sizeof(text)));
}

void cByteMenuItem::reset() {
    if (m_target) *m_target = m_min > 0 ? m_min : 0;
}

void cByteMenuItem::setRange(uint8_t minimum, uint8_t maximum) {
    m_min = minimum;
    m_max = maximum;
    if (!m_target) return;
    if (*m_target < m_min) *m_target = m_min;
    if (*m_target > m_max) *m_target = m_max;
}

void cFloatMenuItem::step(float d, int divisor, float) {
    if (!m_target) return;
    const float base = HoldBase(m_holdCount);
    // The divisor counts twice: here it delays the speed-up, and in stepSize it shortens the step.
    // With divisor 5, f first passes 1 at hold count 38 instead of 17.
    float f = base / float(divisor) / 60.0f * 50.0f / 60.0f / 200.0f;
    if (f < 1.0f) f = 1.0f;
    const float stepSize = 0.00005f * f / float(divisor);
    // The step is a share of the range in shown units. For 0.1 to 2.0 without modifiers, the first
    // press moves 0.00005 * 1.9 = 0.000095. The limits apply to the shown value, which is then
    // converted back to the target's units, so m_scale must not be zero.
    float shown = m_scale * *m_target + m_offset + d * stepSize * (m_max - m_min);
    shown = Clamp(shown, m_min, m_max);
    *m_target = (shown - m_offset) / m_scale;
}

const char* cFloatMenuItem::getText(char* text, size_t size) const {
    std::snprintf(text, size, "%.4f", double(getValue()));
    return text;
}

void cFloatMenuItem::draw(const MenuRect& rect) {
    char text[64];
    drawRow(rect, m_label, nullptr, getText(text, sizeof(text)));
}

void cFloatMenuItem::reset() {
    if (m_target) *m_target = m_min > 0.0f ? m_min : 0.0f;
}

// A target outside the new range stays there until the next step pulls it in.
void cFloatMenuItem::setRange(float minimum, float maximum) {
    m_min = minimum;
    m_max = maximum;
}

float cFloatMenuItem::getValue() const { return m_target ? m_scale * *m_target + m_offset : m_offset; }

void cFloatMenuItem::setValue(float value) {
    if (m_target) *m_target = value;
}

void cAngleMenuItem::step(float d, int, float accel) {
    if (!m_target) return;
    // The floor of 1 gives early presses a full basic step, since accel starts at 0.
    const float f = accel < 1.0f ? 1.0f : accel;
    *m_target = Clamp(*m_target + d * 0.00005f * f * (m_max - m_min), m_min, m_max);
}

const char* cAngleMenuItem::getText(char* text, size_t size) const {
    // Only the text is in degrees: a target of 1.5707964 shows as 90.00, while the limits and
    // steps stay in radians.
    std::snprintf(text, size, "%3.2f", double(m_target ? *m_target * 180.0f / 3.1415927f : 0.0f));
    return text;
}

void cAngleMenuItem::draw(const MenuRect& rect) {
    char text[64];
    drawRow(rect, m_label, nullptr, getText(text, sizeof(text)));
}
