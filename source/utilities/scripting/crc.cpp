/*
 * Computes table-driven CRCs with a configurable width, polynomial and bit order. SystemInit has
 * to run first, as it fills the table that AddByte reads and resets the register. Bytes then
 * accumulate across calls, while StringCRC starts afresh and discards a sum in progress.
 */
#include "source/utilities/scripting/crc.h"

#include "source/utilities/debug/ssassert.h"

void CRCSystem::SystemInit() {
    m_u4Mask = m_width == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    SSASSERT((m_u4Poly & m_u4Mask) == m_u4Poly, "(m_u4Poly & m_u4Mask) == m_u4Poly");
    SSASSERT((m_u4Init & m_u4Mask) == m_u4Init, "(m_u4Init & m_u4Mask) == m_u4Init");
    SSASSERT((m_u4XorOut & m_u4Mask) == m_u4XorOut, "(m_u4XorOut & m_u4Mask) == m_u4XorOut");
    // Widths outside 8..32 would shift by a negative or full-word count.
    const uint32_t width = m_width < 8 ? 8 : m_width > 32 ? 32 : m_width;
    const uint32_t top = 1u << (width - 1);
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t r = (m_reflect ? Reflect(b, 8) : b) << (width - 8);
        for (int i = 0; i < 8; ++i) r = (r & top) ? (r << 1) ^ m_u4Poly : r << 1;
        // Reflected entries are turned round here so that AddByte can shift the register right.
        if (m_reflect) r = Reflect(r, width);
        m_table[b] = r & m_u4Mask;
    }
    Reset();
}

void CRCSystem::AddByte(uint8_t b) {
    if (m_reflect) {
        m_register = m_table[(m_register ^ b) & 0xFF] ^ (m_register >> 8);
    } else {
        const uint32_t shift = m_width < 8 ? 0 : m_width > 32 ? 24 : m_width - 8;
        // The index is the top byte of the CRC's width: bits 8 to 15 for width 16.
        m_register = m_table[((m_register >> shift) ^ b) & 0xFF] ^ (m_register << 8);
    }
}

void CRCSystem::AddBuffer(const void* bytes, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) AddByte(p[i]);
}

void CRCSystem::AddString(const char* str) {
    SSASSERT(str, "str");
    if (!str) return;
    while (*str) AddByte(static_cast<uint8_t>(*str++));
}

uint32_t CRCSystem::StringCRC(const char* str) {
    Reset();
    AddString(str);
    return GetValue();
}

uint32_t CRCSystem::Reflect(uint32_t value, uint32_t n) {
    if (n > 32) n = 32;
    // Bits from n upwards are kept, and Reflect(1, 8) gives 0x80. A shift by 32 would be
    // undefined, hence the separate case.
    uint32_t out = n < 32 ? value & ~((1u << n) - 1) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (value & (1u << i)) out |= 1u << (n - 1 - i);
    return out;
}
