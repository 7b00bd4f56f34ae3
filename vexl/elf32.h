// The records of 32-bit little-endian ELF relocatable objects, as the data tools write them and
// the loader reads them. Only what the game's object files use.
#pragma once

#include <cstdint>

namespace Vexl {
namespace Elf {

// The fields fall on their natural alignment without padding, 16 + 2 * 2 + 5 * 4 + 6 * 2 = 52
// bytes, so the record can be copied to and from a file as it stands. The size checks after the
// records guard this.
struct Header {
    uint8_t e_ident[16];
    uint16_t e_type;
    uint16_t e_machine;
    uint32_t e_version;
    uint32_t e_entry;
    uint32_t e_phoff;
    uint32_t e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize;
    uint16_t e_phentsize;
    uint16_t e_phnum;
    uint16_t e_shentsize;
    uint16_t e_shnum;
    uint16_t e_shstrndx;
};
static_assert(sizeof(Header) == 52);

struct SectionHeader {
    uint32_t sh_name;
    uint32_t sh_type;
    uint32_t sh_flags;
    uint32_t sh_addr;
    uint32_t sh_offset;
    uint32_t sh_size;
    uint32_t sh_link;
    uint32_t sh_info;
    uint32_t sh_addralign;
    uint32_t sh_entsize;
};
static_assert(sizeof(SectionHeader) == 40);

struct Symbol {
    uint32_t st_name;
    uint32_t st_value;
    uint32_t st_size;
    uint8_t st_info;
    uint8_t st_other;
    uint16_t st_shndx;
};
static_assert(sizeof(Symbol) == 16);

// Has no addend of its own; with this form the addend is found in the word being relocated, while
// Rela carries it in the record.
struct Rel {
    uint32_t r_offset;
    uint32_t r_info;
};
static_assert(sizeof(Rel) == 8);

struct Rela {
    uint32_t r_offset;
    uint32_t r_info;
    int32_t r_addend;
};
static_assert(sizeof(Rela) == 12);

enum : uint16_t { ET_REL = 1, ET_EXEC = 2 };
enum : uint16_t { EM_386 = 3, EM_MIPS = 8 };
// Reserved values of st_shndx that are not indices into the section table.
enum : uint16_t { SHN_UNDEF = 0, SHN_ABS = 0xFFF1 };

enum : uint32_t {
    SHT_NULL = 0,
    SHT_PROGBITS = 1,
    SHT_SYMTAB = 2,
    SHT_STRTAB = 3,
    SHT_RELA = 4,
    SHT_HASH = 5,
    SHT_DYNAMIC = 6,
    SHT_NOTE = 7,
    SHT_NOBITS = 8,
    SHT_REL = 9,
    SHT_SHLIB = 10,
    SHT_DYNSYM = 11,
    // Processor-specific kinds the MIPS toolchain writes; the loader passes over them.
    SHT_PROC_A = 0x70000005,
    SHT_PROC_B = 0x70000006,
    SHT_PROC_C = 0x7FFFF420,
    SHT_PROC_D = 0x7FFFF421,
};

enum : uint8_t { STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2, STT_SECTION = 3, STT_FILE = 4 };
enum : uint8_t { STB_LOCAL = 0, STB_GLOBAL = 1 };
// Binding goes in the high four bits and type in the low four: STB_GLOBAL with STT_FUNC gives
// 0x12.
inline uint8_t SymbolInfo(uint8_t bind, uint8_t type) { return (uint8_t)((bind << 4) | (type & 0xF)); }

enum : uint32_t {
    R_MIPS_NONE = 0,
    R_MIPS_16 = 1,
    R_MIPS_32 = 2,
    R_MIPS_REL32 = 3,
    R_MIPS_26 = 4,
    R_MIPS_HI16 = 5,
    R_MIPS_LO16 = 6,
    R_MIPS_GPREL16 = 7,
    R_MIPS_LITERAL = 8,
    R_MIPS_GOT16 = 9,
    R_MIPS_PC16 = 10,
    R_MIPS_CALL16 = 11,
    R_MIPS_GPREL32 = 12,
};
// The type takes the low eight bits, which leaves 24 for the symbol index: symbol 5 with R_MIPS_26
// gives 0x504.
inline uint32_t RelInfo(uint32_t symbol, uint32_t type) { return (symbol << 8) | (type & 0xFF); }

}  // namespace Elf
}  // namespace Vexl
