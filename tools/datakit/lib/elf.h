// The ELF32 object writer: relocatable little-endian MIPS objects holding data only, as the
// graphics library's loader reads them. Data sections, a symbol table whose typed symbols are
// written "__TYPE:::NAME", relocations to local and undefined symbols, and the library's
// version stamp. Every format that lives in such objects is written through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"
#include "vexl/elf32.h"

namespace datakit {

// The stamp the loader accepts.
extern const char kElfStamp[];

// Deliberate faults, for the loader's refusal paths.
enum ElfCorrupt {
    ELF_CORRUPT_NONE,
    ELF_CORRUPT_WRONG_TYPE,             // an executable, not a relocatable object
    ELF_CORRUPT_WRONG_MACHINE,          // built for another processor
    ELF_CORRUPT_PROGRAM_HEADER,         // carries a program header
    ELF_CORRUPT_RELA_WITH_ENTRIES,      // a relocation-with-addend section that is not empty
    ELF_CORRUPT_NOBITS_WITH_DATA,       // a no-bits section with a size
    ELF_CORRUPT_UNKNOWN_SECTION_TYPE,   // a notes section
    ELF_CORRUPT_MISALIGNED_RELOCATION,  // a 32-bit relocation at byte 2 of the first section
};

struct ElfOptions {
    std::string stamp = kElfStamp;  // the "LASTCHANGELIST" symbol's name; empty writes none
    ElfCorrupt corrupt = ELF_CORRUPT_NONE;
};

class ElfWriter {
public:
    // A section (its index in the file, 1 for the first); a no-bits section's bytes only give
    // its size.
    int AddSection(const std::string& name, const Bytes& data = Bytes(), uint32_t type = Vexl::Elf::SHT_PROGBITS,
                   uint32_t align = 4);
    Bytes& Data(int section);
    // Appends at the alignment and returns the offset.
    uint32_t Append(int section, const void* bytes, size_t size, uint32_t align = 4);
    uint32_t AppendWord(int section, uint32_t word);
    // A word holding `addend` that a 32-bit relocation turns into the symbol's address + addend.
    uint32_t AppendPointer(int section, int symbol, uint32_t addend = 0);

    // Symbols: handles for relocations. A non-empty type gives the typed name.
    int AddSymbol(const std::string& name, const std::string& type, int section, uint32_t value, uint32_t size = 0,
                  uint8_t kind = Vexl::Elf::STT_OBJECT);
    int AddUndefined(const std::string& name, const std::string& type = std::string(),
                     uint8_t kind = Vexl::Elf::STT_NOTYPE);
    int AddAbsolute(const std::string& name, const std::string& type, uint32_t value);
    // The section's own symbol (one per section).
    int SectionSymbol(int section);
    // Offset within the section; the word there is the addend.
    void AddRelocation(int section, uint32_t offset, uint32_t type, int symbol);

    // The whole file; false with a message when the request cannot be written.
    bool Build(const ElfOptions& options, Bytes* out, std::string* error) const;
    bool WriteFile(const std::string& path, const ElfOptions& options, std::string* error) const;

    // The symbol's index in the file that Build writes (0 for an unknown handle).
    uint32_t SymbolIndex(int symbol) const;

private:
    struct Section {
        std::string name;
        uint32_t type;
        uint32_t align;
        Bytes data;
        int symbol = -1;
    };
    struct Symbol {
        std::string name;  // as written, typed names included
        uint32_t section;  // SHN_UNDEF, SHN_ABS or a section index
        uint32_t value;
        uint32_t size;
        uint8_t kind;
        bool local;
    };
    struct Relocation {
        int section;
        uint32_t offset;
        uint32_t type;
        int symbol;
    };
    std::vector<Section> mSections;  // file sections 1..n
    std::vector<Symbol> mSymbols;
    std::vector<Relocation> mRelocations;
};

bool ElfCorruptFromName(const std::string& name, ElfCorrupt* corrupt);

}  // namespace datakit
