/*
 * Lays out a BIG archive in memory in two passes: the first adds up the directory and data sizes,
 * the second fills a zeroed buffer of exactly that size. Directory records and entry data advance
 * through separate cursors, in the order the entries are given. Requested corruption is applied
 * last, over a finished valid archive, so it changes only the bytes it targets. The file writer
 * saves the result of the build, while the twin writer bypasses the archive and saves the same
 * entries as loose files.
 */
#include "tools/datakit/lib/big.h"

#include <cstring>

namespace datakit {

namespace {

// Writes the low `width` bytes of value, most significant first, and drops higher bits, so callers
// check Fits first where a value may be too wide. The buffer must already reach at + width.
void PutBE(Bytes* out, size_t at, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) (*out)[at + i] = static_cast<uint8_t>(value);
}

// Widths of 8 and more take any value; the early test also avoids shifting a 64-bit number by 64
// bits. Width 3 accepts values up to 16,777,215.
bool Fits(uint64_t value, int width) { return width >= 8 || value < (uint64_t(1) << (8 * width)); }

// The length test comes first so that the indexing after it stays in range. The casts matter
// because isdigit is undefined for negative char values.
bool ValidTag(const std::string& tag) {
    return tag.size() == 4 && ((tag[0] >= 'A' && tag[0] <= 'Z') || (tag[0] >= 'a' && tag[0] <= 'z')) &&
           isdigit(static_cast<uint8_t>(tag[1])) && isdigit(static_cast<uint8_t>(tag[2])) &&
           isdigit(static_cast<uint8_t>(tag[3]));
}

}  // namespace

// Returns false with the reason in error, which may be null. Failures found while filling or
// corrupting leave out already resized and partly written, so its contents count only on true.
bool BigBuild(const std::vector<BigEntry>& entries, const BigOptions& o, Bytes* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    int first, offsetWidth, sizeWidth;
    switch (o.kind) {
        case 1:
            first = 6;
            offsetWidth = sizeWidth = 3;
            break;
        case 2:
            first = 16;
            offsetWidth = sizeWidth = 4;
            break;
        case 3:
            if (o.digit < 1 || o.digit > 9) return fail("kind 3 needs a digit of 1 to 9");
            first = 16;
            // Digit 6 gives 6-byte offsets and 4-byte sizes, digit 2 gives two bytes for both.
            offsetWidth = o.digit;
            sizeWidth = o.digit < 4 ? o.digit : 4;
            break;
        default:
            return fail("kind must be 1, 2 or 3");
    }
    if (!o.tag.empty() && !ValidTag(o.tag)) return fail("a tag is a letter and three digits");
    for (const BigEntry& e : entries) {
        // Names end with a NUL in the directory, so one inside a name would cut it short and shift
        // the records after it.
        if (e.name.find('\0') != std::string::npos) return fail("entry name holds a NUL");
    }

    // One kind 2 entry named "a" with 5 data bytes takes 16 + 4 + 4 + 1 + 1 = 26 header bytes and
    // 31 in total; a tag would add 8 to both.
    uint64_t header = first;
    for (const BigEntry& e : entries) header += offsetWidth + sizeWidth + e.name.size() + 1;
    if (!o.tag.empty()) header += 8;
    uint64_t total = header;
    for (const BigEntry& e : entries) total += e.data.size();
    if (total > 0xFFFFFFFFu) return fail("archive larger than 4 GB");
    // Any negative count means the real one; other values are written as given, even when they
    // disagree with the entries.
    uint64_t count = o.count >= 0 ? static_cast<uint64_t>(o.count) : entries.size();
    if (o.kind == 1 && (header - 4 > 0xFFFF || !Fits(count, 2)))
        return fail("kind 1 holds at most 65,535 header bytes and entries");
    if (!Fits(count, 4)) return fail("entry count too large");

    out->assign(static_cast<size_t>(total), 0);
    if (o.kind == 1) {
        (*out)[0] = 0xC0;
        (*out)[1] = 0xFB;
        // Kind 1 stores the header size without its first four bytes, the signature and this
        // field.
        PutBE(out, 2, header - 4, 2);
        PutBE(out, 4, count, 2);
    } else {
        std::memcpy(out->data(), "BIG", 3);
        (*out)[3] = o.kind == 2 ? 'F' : static_cast<uint8_t>('0' + o.digit);
        PutBE(out, 4, total, 4);
        PutBE(out, 8, count, 4);
        PutBE(out, 12, header, 4);
    }
    // `data` is an offset from the start of the archive, not from the end of the directory.
    size_t at = first, data = static_cast<size_t>(header), lastEntry = 0;
    for (const BigEntry& e : entries) {
        if (!Fits(data, offsetWidth) || !Fits(e.data.size(), sizeWidth))
            return fail("entry " + e.name + " does not fit the field widths of this kind");
        lastEntry = at;
        PutBE(out, at, data, offsetWidth);
        PutBE(out, at + offsetWidth, e.data.size(), sizeWidth);
        at += offsetWidth + sizeWidth;
        std::memcpy(out->data() + at, e.name.data(), e.name.size());
        // The extra byte is the name's NUL, already there from the zero fill.
        at += e.name.size() + 1;
        if (!e.data.empty()) std::memcpy(out->data() + data, e.data.data(), e.data.size());
        data += e.data.size();
    }
    if (!o.tag.empty()) {
        std::memcpy(out->data() + at, o.tag.data(), 4);
        PutBE(out, at + 4, o.tagValue, 4);
    }

    switch (o.corrupt) {
        case BIG_CORRUPT_NONE:
            break;
        case BIG_CORRUPT_HEADER_BEYOND_FILE:
            if (o.kind == 1) {
                // The field's largest value must still point past the end, so the archive has to
                // be no longer than 65,535 bytes.
                if (total > 0xFFFF) return fail("kind 1 archive too large to corrupt its header size");
                PutBE(out, 2, 0xFFFF, 2);
            } else {
                PutBE(out, 12, total + 100, 4);
            }
            break;
        case BIG_CORRUPT_ENTRY_PAST_END: {
            if (entries.empty()) return fail("no entry to corrupt");
            // The last entry's data closes the archive, so this is its start, and the size written
            // is one byte more than it has.
            uint64_t offset = total - entries.back().data.size();
            if (!Fits(total - offset + 1, sizeWidth)) return fail("size field too narrow to corrupt");
            PutBE(out, lastEntry + offsetWidth, total - offset + 1, sizeWidth);
            break;
        }
        case BIG_CORRUPT_NOT_BIG:
            std::memcpy(out->data(), "JUNK", 4);
            break;
        case BIG_CORRUPT_UNTERMINATED_NAME:
            // Without a tag the last header byte is the last name's NUL, which is what gets
            // overwritten.
            if (entries.empty() || !o.tag.empty()) return fail("needs an entry and no tag");
            (*out)[static_cast<size_t>(header) - 1] = 'x';
            break;
    }
    return true;
}

bool BigWriteFile(const std::string& path, const std::vector<BigEntry>& entries, const BigOptions& options,
                  std::string* error) {
    Bytes bytes;
    return BigBuild(entries, options, &bytes, error) && WriteFile(path, bytes, error);
}

// Stops at the first failure, leaving the files already written in place.
bool BigWriteTwins(const std::string& folder, const std::vector<BigEntry>& entries, std::string* error) {
    for (const BigEntry& e : entries) {
        std::string rel = e.name;
        for (char& c : rel)
            if (c == '\\') c = '/';
        // Two adjacent dots are refused anywhere in the name, so "a..b" fails too.
        if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
            if (error) *error = "entry name " + e.name + " is not a relative path";
            return false;
        }
        if (!WriteFile(folder + "/" + rel, e.data, error)) return false;
    }
    return true;
}

bool BigCorruptFromName(const std::string& name, BigCorrupt* corrupt) {
    static const struct {
        const char* name;
        BigCorrupt corrupt;
    } kNames[] = {
        {"none", BIG_CORRUPT_NONE},
        {"header-beyond-file", BIG_CORRUPT_HEADER_BEYOND_FILE},
        {"entry-past-end", BIG_CORRUPT_ENTRY_PAST_END},
        {"not-big", BIG_CORRUPT_NOT_BIG},
        {"unterminated-name", BIG_CORRUPT_UNTERMINATED_NAME},
    };
    // Names match exactly, case included; on an unknown one *corrupt keeps its value.
    for (const auto& n : kNames) {
        if (name == n.name) {
            *corrupt = n.corrupt;
            return true;
        }
    }
    return false;
}

}  // namespace datakit
