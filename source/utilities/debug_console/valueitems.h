// The rows that show and edit a variable of the game: each holds a pointer to its target, reads
// it whenever it is drawn and writes it on Left, Right or Enter, then tells its page through
// itemChanged. Numeric rows speed up while one direction is pressed again and again; the Shift
// (or Home and End) modifiers make their steps finer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/utilities/debug_console/menu.h"

// A byte used as a flag. With both texts Left and Right toggle too, and the current text shows
// at the right; without them the label is centred and only Enter toggles.
class cBoolMenuItem : public cMenuItem {
public:
    cBoolMenuItem(int32_t id, uint8_t* target, const char* label, const char* onText, const char* offText)
        : cMenuItem(id), m_label(label), m_on(onText), m_off(offText), m_target(target) {}
    int handleInput() override;
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;

private:
    bool HasTexts() const { return m_on && m_off; }

    const char* m_label;
    const char* m_on;
    const char* m_off;
    uint8_t* m_target;
};

struct MenuEnumEntry {
    const char* text;
    int32_t value;
};

// An int chosen from a table of texts; Enter goes to the page's itemSelected.
class cEnumMenuItem : public cMenuItem {
public:
    cEnumMenuItem() {}
    explicit cEnumMenuItem(int32_t id) : cMenuItem(id) {}
    cEnumMenuItem(int32_t id, int32_t* target, const char* label, int32_t count, const MenuEnumEntry* table)
        : cMenuItem(id), m_label(label), m_count(count), m_table(table), m_target(target) {}
    int handleInput() override;
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;

    void setTable(int32_t count, const MenuEnumEntry* table);
    // A table ending with an entry whose text is null.
    void setTable(const MenuEnumEntry* table);
    void setTarget(int32_t* target) { m_target = target; }
    void setLabel(const char* label) { m_label = label; }
    // The entry text of the target's value, or "-- Invalid --".
    const char* getText() const;

private:
    // The first entry of the target's value, or -1.
    int Find() const;

    const char* m_label = nullptr;
    int32_t m_count = 0;
    const MenuEnumEntry* m_table = nullptr;
    int32_t* m_target = nullptr;
};

// The repeat-press acceleration that the numeric rows share.
class cStepMenuItem : public cMenuItem {
public:
    explicit cStepMenuItem(int32_t id = -1) : cMenuItem(id) {}
    int handleInput() override;

protected:
    // Called with d = -1 or +1, the modifier divisor m and the acceleration base A.
    virtual void step(float d, int divisor, float accel) = 0;
    // The carry of the whole-number rows starts over at each new direction.
    virtual void newDirection(int) {}

    int32_t m_holdCount = 0;
    int32_t m_lastDirection = 0;
};

class cIntMenuItem : public cStepMenuItem {
public:
    cIntMenuItem() {}
    explicit cIntMenuItem(int32_t id) : cStepMenuItem(id) {}
    cIntMenuItem(int32_t id, int32_t* target, int32_t minimum, int32_t maximum, const char* label)
        : cStepMenuItem(id), m_label(label), m_target(target), m_min(minimum), m_max(maximum) {}
    MenuRect getSize() override { return measure(m_label, nullptr, "-99999999"); }
    void draw(const MenuRect& rect) override;
    void reset() override;
    // Clamps a bound target at once.
    void setRange(int32_t minimum, int32_t maximum);
    void setTarget(int32_t* target) { m_target = target; }
    void setLabel(const char* label) { m_label = label; }
    float getCarry() const { return m_carry; }

    // The value text at the right of the row.
    const char* getText(char* text, size_t size) const;
protected:
    void step(float d, int divisor, float accel) override;
    void newDirection(int direction) override { m_carry = float(direction); }

private:
    const char* m_label = nullptr;
    int32_t* m_target = nullptr;
    int32_t m_min = 0, m_max = 0;
    float m_carry = 0.0f;
};

class cByteMenuItem : public cStepMenuItem {
public:
    cByteMenuItem() {}
    explicit cByteMenuItem(int32_t id) : cStepMenuItem(id) {}
    cByteMenuItem(int32_t id, uint8_t* target, uint8_t minimum, uint8_t maximum, const char* label)
        : cStepMenuItem(id), m_label(label), m_target(target), m_min(minimum), m_max(maximum) {}
    MenuRect getSize() override { return measure(m_label, nullptr, "-99999999"); }
    void draw(const MenuRect& rect) override;
    void reset() override;
    // Clamps a bound target at once.
    void setRange(uint8_t minimum, uint8_t maximum);
    void setTarget(uint8_t* target) { m_target = target; }

    // The value text at the right of the row.
    const char* getText(char* text, size_t size) const;
protected:
    void step(float d, int divisor, float accel) override;
    void newDirection(int direction) override { m_carry = float(direction); }

private:
    const char* m_label = nullptr;
    uint8_t* m_target = nullptr;
    uint8_t m_min = 0, m_max = 0;
    float m_carry = 0.0f;
};

// A float shown and stepped as scale x target + offset, within a range of shown units.
class cFloatMenuItem : public cStepMenuItem {
public:
    cFloatMenuItem() {}
    cFloatMenuItem(int32_t id, float* target, float minimum, float maximum, const char* label)
        : cStepMenuItem(id), m_label(label), m_target(target), m_min(minimum), m_max(maximum) {}
    MenuRect getSize() override { return measure(m_label, nullptr, "-9999999999.999"); }
    void draw(const MenuRect& rect) override;
    void reset() override;
    // Does not clamp.
    void setRange(float minimum, float maximum);
    void setLabel(const char* label) { m_label = label; }
    void setTarget(float* target) { m_target = target; }
    void setScale(float scale) { m_scale = scale; }
    void setOffset(float offset) { m_offset = offset; }
    float getValue() const;
    // Stored as it is, without scale or offset.
    void setValue(float value);

    // The value text at the right of the row.
    const char* getText(char* text, size_t size) const;
protected:
    void step(float d, int divisor, float accel) override;

private:
    const char* m_label = nullptr;
    float* m_target = nullptr;
    float m_min = 0.0f, m_max = 0.0f;
    float m_scale = 1.0f;
    float m_offset = 0.0f;
};

// An angle in radians, shown in degrees; the modifiers do not apply.
class cAngleMenuItem : public cStepMenuItem {
public:
    cAngleMenuItem(int32_t id, float* target, float minimum, float maximum, const char* label)
        : cStepMenuItem(id), m_label(label), m_target(target), m_min(minimum), m_max(maximum) {}
    MenuRect getSize() override { return measure(m_label, nullptr, "-9999999999.999"); }
    void draw(const MenuRect& rect) override;

    // The value text at the right of the row.
    const char* getText(char* text, size_t size) const;
protected:
    void step(float d, int divisor, float accel) override;

private:
    const char* m_label;
    float* m_target;
    float m_min, m_max;
};
