#include "pc/tarn/big.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace {

typedef unsigned char u8;

// Big-endian field of 0..9 bytes; wider than 4 keeps the last 4, width 0 reads 0.
uint32_t ReadField(const u8* p, int width) {
    if (width > 4) {
        p += width - 4;
        width = 4;
    }
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// The shape of a recognised header.
struct Layout {
    int kind = 0;
    uint32_t headerSize = 0;
    uint32_t first = 0;  // first entry
    int offsetWidth = 0;
    int sizeWidth = 0;
};

// Kind from the signature alone; `available` bytes may be read (at least 4 unless the caller
// knows better).
int KindOf(const u8* h, uint32_t available) {
    if (available >= 2 && h[0] == 0xC0 && h[1] == 0xFB) return 1;
    if (available < 4 || std::memcmp(h, "BIG", 3) != 0) return 0;
    if (h[3] == 'F') return 2;
    // Other fourth bytes would give widths of zero, below zero or beyond a field's reach.
    return h[3] >= '1' && h[3] <= '9' ? 3 : 0;
}

// The fixed part of the header needs this many bytes.
uint32_t FixedSize(int kind) { return kind == 1 ? 6 : 16; }

Layout LayoutOf(const u8* h, int kind) {
    Layout l;
    l.kind = kind;
    switch (kind) {
        case 1:
            l.headerSize = ReadField(h + 2, 2) + 4;
            l.first = 6;
            l.offsetWidth = l.sizeWidth = 3;
            break;
        case 2:
            l.headerSize = ReadField(h + 12, 4);
            l.first = 16;
            l.offsetWidth = l.sizeWidth = 4;
            break;
        case 3:
            l.headerSize = ReadField(h + 12, 4);
            l.first = 16;
            l.offsetWidth = h[3] - '0';
            l.sizeWidth = l.offsetWidth < 4 ? l.offsetWidth : 4;
            break;
    }
    return l;
}

// The printing kind test every call goes through.
int Kind(const void* header) {
    if (!header) {
        if (SYS_reporterrors) SYS_printf("BIG_typeofheader - NO BIG FILE SET (NULL POINTER)\n");
        return 0;
    }
    int kind = KindOf(static_cast<const u8*>(header), 4);
    if (!kind && SYS_reporterrors) SYS_printf("BIG_typeofheader - FILE IS NOT A BIG FILE\n");
    return kind;
}

bool IsLetter(u8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(u8 c) { return c >= '0' && c <= '9'; }

// Closing-tag length of a laid-out header. A tag must lie after the fixed part.
int TagLength(const u8* h, const Layout& l, int* number, int* value) {
    if (l.headerSize < l.first + BIG_TAGLENGTH) return 0;
    const u8* t = h + l.headerSize - BIG_TAGLENGTH;
    if (!IsLetter(t[0]) || !IsDigit(t[1]) || !IsDigit(t[2]) || !IsDigit(t[3])) return 0;
    if (number) *number = (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    if (value) *value = static_cast<int>(ReadField(t + 4, 4));
    return BIG_TAGLENGTH;
}

uint32_t DirectoryEnd(const u8* h, const Layout& l) {
    return l.headerSize - static_cast<uint32_t>(TagLength(h, l, nullptr, nullptr));
}

// One directory entry, found by the walk.
struct Entry {
    uint32_t at;    // start of the entry
    uint32_t name;  // start of its name
    uint32_t next;  // just past its NUL
    uint32_t offset;
    uint32_t size;
};

// Steps from position `at` to the entry there; false at the directory's end (`end`) or where
// an entry would not fit whole before `limit`, the end of the bytes that may be read (the walk
// stops: nothing past it is reachable). An entry starting before the directory's end may have
// its name run past it.
bool EntryAt(const u8* h, const Layout& l, uint32_t at, uint32_t end, uint32_t limit, Entry* e) {
    if (at >= end || at >= limit) return false;
    uint32_t fields = static_cast<uint32_t>(l.offsetWidth + l.sizeWidth);
    if (limit - at <= fields) return false;
    uint32_t name = at + fields;
    const void* nul = std::memchr(h + name, 0, limit - name);
    if (!nul) return false;
    e->at = at;
    e->name = name;
    e->next = static_cast<uint32_t>(static_cast<const u8*>(nul) - h) + 1;
    e->offset = ReadField(h + at, l.offsetWidth);
    e->size = ReadField(h + at + l.offsetWidth, l.sizeWidth);
    return true;
}

// The quiet walk under every look-up.
bool Find(const void* header, const char* name, int index, Entry* e) {
    int kind = Kind(header);
    if (!kind) return false;
    const u8* h = static_cast<const u8*>(header);
    Layout l = LayoutOf(h, kind);
    if (l.headerSize < l.first) return false;
    uint32_t end = DirectoryEnd(h, l);
    int i = 0;
    // A header in memory is whole up to its stated size; names are read no further.
    for (uint32_t at = l.first; EntryAt(h, l, at, end, l.headerSize, e); at = e->next, ++i) {
        if (name ? BIG_namecompare(reinterpret_cast<const char*>(h + e->name), name) == 0 : i == index)
            return true;
    }
    return false;
}

char* FindEntry(const void* header, const char* name, int index, int* offset, int* size) {
    Entry e;
    bool found = Find(header, name, index, &e);
    if (offset) *offset = found ? static_cast<int>(e.offset) : 0;
    if (size) *size = found ? static_cast<int>(e.size) : 0;
    return found ? const_cast<char*>(static_cast<const char*>(header)) + e.name : nullptr;
}

char* EntryName(const void* header, int index, char* buffer, int buffersize, bool report) {
    const char* name = report ? BIG_locateentry(header, nullptr, index, nullptr, nullptr)
                              : BIG_findentry(header, nullptr, index, nullptr, nullptr);
    if (buffer && buffersize > 0) buffer[0] = 0;
    if (!name) return nullptr;
    if (!buffer || buffersize <= 0) return nullptr;
    size_t n = std::strlen(name);
    if (n >= static_cast<size_t>(buffersize)) n = static_cast<size_t>(buffersize) - 1;
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return buffer;
}

}  // namespace

int BIG_typeofheader(const void* header) { return Kind(header); }

int BIG_headersize(const void* header) {
    int kind = Kind(header);
    return kind ? static_cast<int>(LayoutOf(static_cast<const u8*>(header), kind).headerSize) : 0;
}

int BIG_count(const void* header) {
    int kind = Kind(header);
    if (!kind) return 0;
    const u8* h = static_cast<const u8*>(header);
    return static_cast<int>(kind == 1 ? ReadField(h + 4, 2) : ReadField(h + 8, 4));
}

int BIG_trailer(const void* header, int* number, int* value) {
    int kind = Kind(header);
    if (!kind) return 0;
    const u8* h = static_cast<const u8*>(header);
    return TagLength(h, LayoutOf(h, kind), number, value);
}

int BIG_version(const void* header) {
    int number = 0;
    return BIG_trailer(header, &number, nullptr) ? number : 0;
}

int BIG_namecompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<u8>(*a), cb = static_cast<u8>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca - cb;
        if (!ca) return 0;
    }
}

char* BIG_findentry(const void* header, const char* name, int index, int* offset, int* size) {
    return FindEntry(header, name, index, offset, size);
}

char* BIG_locateentry(const void* header, const char* name, int index, int* offset, int* size) {
    char* found = FindEntry(header, name, index, offset, size);
    if (!found && SYS_reporterrors) {
        if (name)
            SYS_printf("BIG_locateentry: ENTRY \"%s\" NOT FOUND\n", name);
        else
            SYS_printf("BIG_locateentry: ENTRY #%d NOT FOUND\n", index);
    }
    return found;
}

int BIG_entryoffset(const void* header, const char* name) {
    int offset = 0;
    if (name) BIG_locateentry(header, name, 0, &offset, nullptr);
    return offset;
}

int BIG_entryoffsetquiet(const void* header, const char* name) {
    int offset = 0;
    if (name) BIG_findentry(header, name, 0, &offset, nullptr);
    return offset;
}

void* BIG_locate(const void* header, const char* name) {
    int offset;
    if (!BIG_locateentry(header, name, 0, &offset, nullptr)) return nullptr;
    return const_cast<char*>(static_cast<const char*>(header)) + offset;
}

void* BIG_find(const void* header, const char* name) {
    int offset;
    if (!BIG_findentry(header, name, 0, &offset, nullptr)) return nullptr;
    return const_cast<char*>(static_cast<const char*>(header)) + offset;
}

void* BIG_locateindex(const void* header, int index) {
    int offset;
    if (!BIG_locateentry(header, nullptr, index, &offset, nullptr)) return nullptr;
    return const_cast<char*>(static_cast<const char*>(header)) + offset;
}

void* BIG_findindex(const void* header, int index) {
    int offset;
    if (!BIG_findentry(header, nullptr, index, &offset, nullptr)) return nullptr;
    return const_cast<char*>(static_cast<const char*>(header)) + offset;
}

char* BIG_entryname(const void* header, int index, char* buffer, int buffersize) {
    return EntryName(header, index, buffer, buffersize, true);
}

char* BIG_entrynamequiet(const void* header, int index, char* buffer, int buffersize) {
    return EntryName(header, index, buffer, buffersize, false);
}

int BIG_locatemany(const void* header, char* list, void** addresses) {
    if (!list || !addresses) return 0;
    int found = 0;
    for (char* piece = list;; ++addresses) {
        char* comma = std::strchr(piece, ',');
        if (comma) *comma = 0;
        *addresses = BIG_locate(header, piece);
        if (*addresses)
            ++found;
        else if (SYS_reporterrors)
            SYS_printf("BIG_locatemany - FILE NOT FOUND '%s'\n", piece);
        if (!comma) break;
        *comma = ',';
        piece = comma + 1;
    }
    return found;
}

uint32_t BIG_checkheader(const void* header, uint32_t available, uint64_t filesize) {
    if (!header) return 0;
    const u8* h = static_cast<const u8*>(header);
    uint32_t have = available < filesize ? available : static_cast<uint32_t>(filesize);
    int kind = KindOf(h, have);
    if (!kind || have < FixedSize(kind)) return 0;
    Layout l = LayoutOf(h, kind);
    if (l.headerSize < l.first || l.headerSize > filesize) return 0;
    if (l.headerSize > available) return l.headerSize;

    // The whole directory is here: every entry whole within the bytes read, its data inside the
    // file. Bytes after the last whole entry are allowed only as zero padding.
    uint32_t end = DirectoryEnd(h, l);
    uint32_t at = l.first;
    for (Entry e; EntryAt(h, l, at, end, have, &e); at = e.next) {
        if (static_cast<uint64_t>(e.offset) + e.size > filesize) return 0;
    }
    for (; at < end; ++at) {
        if (h[at]) return 0;
    }
    return l.headerSize;
}
