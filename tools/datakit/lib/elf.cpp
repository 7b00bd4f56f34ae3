/*
 * Collects sections, symbols and relocations in memory and lays them out as one relocatable ELF
 * file. Callers add sections first, fill them through Append and its variants, and use the
 * returned section numbers and symbol handles to tie relocations to places. Most mistakes in those
 * numbers surface in Build, which checks them, creates the relocation, symbol and name sections,
 * and writes the headers. Build works on a copy of the writer, so the collected contents stay as
 * they were.
 */
#include "tools/datakit/lib/elf.h"

#include <cstring>

namespace datakit {

using namespace Vexl::Elf;

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file.
const char kElfStamp[] = "4.06.01 Tue_June_25th_2002";

namespace {

// Alignments 0 and 1 add nothing, which also avoids a remainder by zero. Six bytes at alignment 4
// grow to eight.
void Align(Bytes* b, uint32_t align) {
    if (align > 1)
        while (b->size() % align) b->push_back(0);
}

// Copies the record's memory as it stands, so its layout and the host's byte order become the
// file's.
template <class T>
void Put(Bytes* b, const T& record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
    b->insert(b->end(), p, p + sizeof(T));
}

// A string table: a zero byte, then each name and its zero byte.
struct Strings {
    // The leading zero byte makes offset 0 the empty name. After "abc" is added at 1, the next
    // name lands at 5. Equal names are stored twice.
    Bytes bytes{0};
    uint32_t Add(const std::string& s) {
        uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
};

std::string TypedName(const std::string& name, const std::string& type) {
    return type.empty() ? name : "__" + type + ":::" + name;
}

}  // namespace

int ElfWriter::AddSection(const std::string& name, const Bytes& data, uint32_t type, uint32_t align) {
    // Build puts a null section at index 0 and these right after it, so the size after the push is
    // the section's index in the file.
    mSections.push_back({name, type, align ? align : 1, data});
    return static_cast<int>(mSections.size());
}

// Section numbers start at 1; 0 or a number past the end makes at() throw. The reference can
// dangle after the next AddSection, because the vector may move.
Bytes& ElfWriter::Data(int section) { return mSections.at(section - 1).data; }

// Alignment counts from the start of the section and does not raise the section's own alignment,
// so a stricter request needs a section added with at least that alignment.
uint32_t ElfWriter::Append(int section, const void* bytes, size_t size, uint32_t align) {
    Bytes& d = Data(section);
    Align(&d, align);
    uint32_t at = static_cast<uint32_t>(d.size());
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    d.insert(d.end(), p, p + size);
    return at;
}

uint32_t ElfWriter::AppendWord(int section, uint32_t word) { return Append(section, &word, 4); }

uint32_t ElfWriter::AppendPointer(int section, int symbol, uint32_t addend) {
    // A REL entry has no addend field, so the addend has to sit in the word being relocated.
    uint32_t at = AppendWord(section, addend);
    AddRelocation(section, at, R_MIPS_32, symbol);
    return at;
}

// The result is a position in mSymbols, not the index in the file; SymbolIndex converts it. The
// section number is not checked until Build.
int ElfWriter::AddSymbol(const std::string& name, const std::string& type, int section, uint32_t value,
                         uint32_t size, uint8_t kind) {
    mSymbols.push_back({TypedName(name, type), static_cast<uint32_t>(section), value, size, kind, false});
    return static_cast<int>(mSymbols.size()) - 1;
}

int ElfWriter::AddUndefined(const std::string& name, const std::string& type, uint8_t kind) {
    mSymbols.push_back({TypedName(name, type), SHN_UNDEF, 0, 0, kind, false});
    return static_cast<int>(mSymbols.size()) - 1;
}

int ElfWriter::AddAbsolute(const std::string& name, const std::string& type, uint32_t value) {
    mSymbols.push_back({TypedName(name, type), SHN_ABS, value, 0, STT_NOTYPE, false});
    return static_cast<int>(mSymbols.size()) - 1;
}

int ElfWriter::SectionSymbol(int section) {
    Section& s = mSections.at(section - 1);
    // The handle is kept in the section, so later calls reuse the one symbol. Only mSymbols grows
    // here, so the reference to the section stays valid.
    if (s.symbol < 0) {
        mSymbols.push_back({std::string(), static_cast<uint32_t>(section), 0, 0, STT_SECTION, true});
        s.symbol = static_cast<int>(mSymbols.size()) - 1;
    }
    return s.symbol;
}

void ElfWriter::AddRelocation(int section, uint32_t offset, uint32_t type, int symbol) {
    mRelocations.push_back({section, offset, type, symbol});
}

// Locals (the section symbols) come first, as the format wants; then the rest in order.
uint32_t ElfWriter::SymbolIndex(int symbol) const {
    if (symbol < 0 || symbol >= static_cast<int>(mSymbols.size())) return 0;
    // Index 0 is the null symbol. For a global, a local and another global added in that order,
    // the file indices are 2, 1 and 3. This must match the two passes that write the table in
    // Build.
    uint32_t index = 1;
    const bool local = mSymbols[symbol].local;
    for (int i = 0; i < static_cast<int>(mSymbols.size()); ++i) {
        if (i == symbol) break;
        if (mSymbols[i].local == local) ++index;
    }
    if (!local)
        for (const Symbol& s : mSymbols) index += s.local;
    return index;
}

bool ElfWriter::Build(const ElfOptions& options, Bytes* out, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The stamp and the deliberate faults are added to this copy, so one writer can be built
    // repeatedly with different options. The output is assigned only at the end, so a failed build
    // leaves it untouched.
    ElfWriter w = *this;
    const ElfCorrupt corrupt = options.corrupt;
    if (corrupt == ELF_CORRUPT_MISALIGNED_RELOCATION) {
        if (w.mSections.empty()) w.AddSection(".data");
        Bytes& first = w.Data(1);
        // Eight bytes leave room for the four-byte place at offset 2, so the range check below
        // passes and only the alignment is wrong.
        if (first.size() < 8) first.resize(8);
        w.AddRelocation(1, 2, R_MIPS_32, w.SectionSymbol(1));
    }
    // Extra sections go after the caller's, so section numbers already held by symbols and
    // relocations keep their meaning.
    if (corrupt == ELF_CORRUPT_NOBITS_WITH_DATA) w.AddSection(".bss", Bytes(16), SHT_NOBITS);
    if (corrupt == ELF_CORRUPT_UNKNOWN_SECTION_TYPE) w.AddSection(".note", Bytes(8), SHT_NOTE);
    if (!options.stamp.empty()) w.AddAbsolute(options.stamp, "LASTCHANGELIST", 0);

    // Counted after the additions above, so those sections are validated and written like the
    // rest.
    const uint32_t userSections = static_cast<uint32_t>(w.mSections.size());
    for (const Symbol& s : w.mSymbols) {
        // Names end at a zero byte in the string table, so an embedded one would cut the name
        // short.
        if (s.name.find('\0') != std::string::npos) return fail("a symbol name holds a NUL");
        if (s.section != SHN_UNDEF && s.section != SHN_ABS && s.section > userSections)
            return fail("a symbol names a section that does not exist");
    }
    for (const Relocation& r : w.mRelocations) {
        if (r.section < 1 || static_cast<uint32_t>(r.section) > userSections)
            return fail("a relocation names a section that does not exist");
        if (r.symbol < 0 || r.symbol >= static_cast<int>(w.mSymbols.size()))
            return fail("a relocation names a symbol that does not exist");
        // The sum is taken in 64 bits so that a huge offset cannot wrap past the check. In an
        // eight-byte section offset 4 passes and 5 fails.
        if (static_cast<uint64_t>(r.offset) + 4 > w.mSections[r.section - 1].data.size())
            return fail("a relocation place lies outside its section");
    }

    // Section table: null, the data sections, their relocations, then the symbols and names.
    struct Out {
        std::string name;
        uint32_t type, align, link, info, entsize;
        Bytes data;
        uint32_t size;  // differs from data.size() for no-bits sections
    };
    std::vector<Out> sections;
    sections.push_back({"", SHT_NULL, 0, 0, 0, 0, {}, 0});
    for (const Section& s : w.mSections) {
        // A no-bits section takes no room in the file; its byte count survives only as the size in
        // its header.
        bool nobits = s.type == SHT_NOBITS;
        sections.push_back({s.name, s.type, s.align, 0, 0, 0, nobits ? Bytes() : s.data,
                            static_cast<uint32_t>(s.data.size())});
    }
    // Relocation sections must link to the symbol table before it exists, so its index is worked
    // out ahead. With two data sections, one of them relocated, it is 2 + 1 + 0 + 1 = 4. The count
    // must follow the same rule as the loop that creates those sections.
    const uint32_t symtabIndex =
        userSections + 1 + (corrupt == ELF_CORRUPT_RELA_WITH_ENTRIES ? 1 : 0) + [&] {
            uint32_t n = 0;
            for (uint32_t i = 1; i <= userSections; ++i)
                for (const Relocation& r : w.mRelocations)
                    if (static_cast<uint32_t>(r.section) == i) {
                        ++n;
                        break;
                    }
            return n;
        }();
    if (corrupt == ELF_CORRUPT_RELA_WITH_ENTRIES) {
        if (userSections == 0) return fail("a relocation section needs a data section");
        Bytes rela;
        Put(&rela, Rela{0, RelInfo(0, R_MIPS_32), 0});
        sections.push_back({".rela" + w.mSections[0].name, SHT_RELA, 4, symtabIndex, 1, sizeof(Rela), rela,
                            static_cast<uint32_t>(rela.size())});
    }
    for (uint32_t i = 1; i <= userSections; ++i) {
        Bytes rel;
        for (const Relocation& r : w.mRelocations)
            if (static_cast<uint32_t>(r.section) == i) Put(&rel, Rel{r.offset, RelInfo(w.SymbolIndex(r.symbol), r.type)});
        if (rel.empty()) continue;
        // The info field holds i, the section whose words are patched; the link names the symbol
        // table.
        sections.push_back({".rel" + w.mSections[i - 1].name, SHT_REL, 4, symtabIndex, i, sizeof(Rel), rel,
                            static_cast<uint32_t>(rel.size())});
    }

    Strings strtab;
    Bytes symtab;
    Put(&symtab, Vexl::Elf::Symbol{});
    // Becomes the symbol table's info field, the index of the first non-local symbol. It starts at
    // 1 to count the null entry.
    uint32_t firstGlobal = 1;
    // Locals go first, then the others, each in the order added. Relocations already carry indices
    // from SymbolIndex, so a different order here would point them at the wrong symbols.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Symbol& s : w.mSymbols) {
            if (s.local != (pass == 0)) continue;
            Vexl::Elf::Symbol e{};
            e.st_name = s.name.empty() ? 0 : strtab.Add(s.name);
            e.st_value = s.value;
            e.st_size = s.size;
            e.st_info = SymbolInfo(s.local ? STB_LOCAL : STB_GLOBAL, s.kind);
            e.st_shndx = static_cast<uint16_t>(s.section);
            Put(&symtab, e);
            if (pass == 0) ++firstGlobal;
        }
    }
    // Catches a mismatch between the predicted index and the sections really created, which would
    // leave wrong links.
    if (sections.size() != symtabIndex) return fail("internal: section count");
    sections.push_back({".symtab", SHT_SYMTAB, 4, symtabIndex + 1, firstGlobal, sizeof(Vexl::Elf::Symbol), symtab,
                        static_cast<uint32_t>(symtab.size())});
    sections.push_back({".strtab", SHT_STRTAB, 1, 0, 0, 0, strtab.bytes, static_cast<uint32_t>(strtab.bytes.size())});
    // Pushed empty and filled below, because the table must contain its own name too.
    sections.push_back({".shstrtab", SHT_STRTAB, 1, 0, 0, 0, {}, 0});
    Strings names;
    std::vector<uint32_t> nameAt;
    for (const Out& s : sections) nameAt.push_back(s.name.empty() ? 0 : names.Add(s.name));
    sections.back().data = names.bytes;
    sections.back().size = static_cast<uint32_t>(names.bytes.size());
    // ELF reserves section indices from 0xFF00 up, so the last usable index is 0xFEFF.
    if (sections.size() > 0xFF00) return fail("too many sections");

    // Room for the header, which is copied in last, once the place of the section table is known.
    Bytes file(sizeof(Header), 0);
    Header h{};
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::memcpy(h.e_ident, ident, sizeof(ident));
    h.e_type = corrupt == ELF_CORRUPT_WRONG_TYPE ? ET_EXEC : ET_REL;
    h.e_machine = corrupt == ELF_CORRUPT_WRONG_MACHINE ? EM_386 : EM_MIPS;
    h.e_version = 1;
    h.e_ehsize = sizeof(Header);
    h.e_shentsize = sizeof(SectionHeader);
    h.e_shnum = static_cast<uint16_t>(sections.size());
    h.e_shstrndx = static_cast<uint16_t>(sections.size() - 1);
    if (corrupt == ELF_CORRUPT_PROGRAM_HEADER) {
        h.e_phoff = static_cast<uint32_t>(file.size());
        h.e_phentsize = 32;
        h.e_phnum = 1;
        // The zeroed entry sits directly after the header, before section data is placed, so later
        // offsets allow for it.
        file.resize(file.size() + 32, 0);
    }
    std::vector<uint32_t> offsets;
    for (const Out& s : sections) {
        Align(&file, s.align);
        offsets.push_back(static_cast<uint32_t>(file.size()));
        file.insert(file.end(), s.data.begin(), s.data.end());
    }
    Align(&file, 4);
    h.e_shoff = static_cast<uint32_t>(file.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        const Out& s = sections[i];
        SectionHeader e{};
        e.sh_name = nameAt[i];
        e.sh_type = s.type;
        e.sh_offset = i == 0 ? 0 : offsets[i];
        e.sh_size = s.size;
        e.sh_link = s.link;
        e.sh_info = s.info;
        e.sh_addralign = s.align;
        e.sh_entsize = s.entsize;
        if (s.type == SHT_PROGBITS || s.type == SHT_NOBITS) e.sh_flags = 3;  // writable, allocated
        Put(&file, e);
    }
    std::memcpy(file.data(), &h, sizeof(h));
    // Offsets were narrowed to 32 bits on the way; none exceeds the file size, so this one test
    // covers them.
    if (file.size() > 0xFFFFFFFFu) return fail("object larger than 4 GB");
    *out = std::move(file);
    return true;
}

bool ElfWriter::WriteFile(const std::string& path, const ElfOptions& options, std::string* error) const {
    Bytes file;
    // The qualifier is needed because the member of the same name hides the free function. Nothing
    // is written when Build fails.
    return Build(options, &file, error) && datakit::WriteFile(path, file, error);
}

bool ElfCorruptFromName(const std::string& name, ElfCorrupt* corrupt) {
    static const struct {
        const char* name;
        ElfCorrupt value;
    } kNames[] = {
        {"wrong-type", ELF_CORRUPT_WRONG_TYPE},
        {"wrong-machine", ELF_CORRUPT_WRONG_MACHINE},
        {"program-header", ELF_CORRUPT_PROGRAM_HEADER},
        {"rela-with-entries", ELF_CORRUPT_RELA_WITH_ENTRIES},
        {"nobits-with-data", ELF_CORRUPT_NOBITS_WITH_DATA},
        {"unknown-section-type", ELF_CORRUPT_UNKNOWN_SECTION_TYPE},
        {"misaligned-relocation", ELF_CORRUPT_MISALIGNED_RELOCATION},
    };
    // Names must match exactly. For an unknown one, the caller's value is left unchanged.
    for (const auto& n : kNames)
        if (name == n.name) {
            *corrupt = n.value;
            return true;
        }
    return false;
}

}  // namespace datakit
