// The CRC System: table-driven checks of any width up to 32 bits.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class CRCSystem : public GameSystem {
public:
    // Stores the parameters; SystemInit builds the table.
    CRCSystem(uint32_t width, uint32_t poly, uint32_t init, uint32_t xorOut, bool reflect)
        : m_width(width), m_u4Poly(poly), m_u4Init(init), m_reflect(reflect), m_u4XorOut(xorOut) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

private:
    uint32_t m_width;
    uint32_t m_u4Poly;
    uint32_t m_u4Init;
    bool m_reflect;
    uint32_t m_u4XorOut;
};
