// The CRC System: table-driven checks of any width up to 32 bits. One instance, shared by the
// whole game, so every check runs from Reset (or StringCRC) to GetValue before the next begins.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class CRCSystem : public GameSystem {
public:
    // Stores the parameters; SystemInit builds the table.
    CRCSystem(uint32_t width, uint32_t poly, uint32_t init, uint32_t xorOut, bool reflect)
        : m_width(width), m_u4Poly(poly), m_u4Init(init), m_reflect(reflect), m_u4XorOut(xorOut) {}
    // Derives the mask, checks the parameters fit it, builds the table and resets.
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    void Reset() { m_register = m_u4Init; }
    void AddByte(uint8_t b);
    void AddBuffer(const void* bytes, uint32_t count);
    // The string's bytes without its terminator.
    void AddString(const char* str);
    // Leaves the register alone, so more bytes may follow.
    uint32_t GetValue() const { return (m_u4XorOut ^ m_register) & m_u4Mask; }
    uint32_t StringCRC(const char* str);
    // The low n bits mirrored; bits from n up stay.
    static uint32_t Reflect(uint32_t value, uint32_t n);

private:
    uint32_t m_table[256] = {};
    uint32_t m_width;
    uint32_t m_u4Mask = 0xFFFFFFFFu;
    uint32_t m_u4Poly;
    uint32_t m_u4Init;
    bool m_reflect;
    uint32_t m_u4XorOut;
    uint32_t m_register = 0;
};
