/*
 * Builds a text table in one growing buffer: room for all offsets comes first, then each string is
 * decoded from UTF-8, appended in the chosen width and terminated. An offset is filled in just
 * before its string is appended, when the buffer's size is the string's start.
 */
#include "tools/datakit/lib/texttable.h"

namespace datakit {

namespace {

// UTF-8 to code points; a bad byte stands for itself.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        // The lead byte gives the number of bytes that follow, and the mask below keeps its
        // payload bits: E2 82 AC has two more and gives 0x20AC.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra ? (c & (0x3F >> extra)) : c;
        bool ok = i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            uint8_t d = uint8_t(s[i + size_t(k)]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // A cut-off or broken sequence uses up just its first byte; decoding resumes at the very
        // next one.
        if (!ok) extra = 0, cp = c;
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

}  // namespace

Bytes WriteTextTable(const std::vector<std::string>& strings, bool unicode) {
    if (strings.size() > TEXT_STRING_COUNT) return {};
    Bytes out(TEXT_STRING_COUNT * 4, 0);
    for (size_t id = 0; id < TEXT_STRING_COUNT; ++id) {
        // The first string starts at 10,520, right after the 2,630 offsets. Ids beyond the input
        // still get an offset of their own and a terminator.
        Put32(out, id * 4, uint32_t(out.size()));
        std::vector<uint32_t> text = id < strings.size() ? Decode(strings[id]) : std::vector<uint32_t>();
        for (uint32_t cp : text) {
            if (unicode) {
                if (cp > 0xFFFF) {  // a surrogate pair
                    cp -= 0x10000;
                    // For example, 0x1F600 less 0x10000 is 0xF600, which splits into 0xD83D and
                    // 0xDE00.
                    uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
                    out.insert(out.end(), {uint8_t(hi), uint8_t(hi >> 8), uint8_t(lo), uint8_t(lo >> 8)});
                } else {
                    out.insert(out.end(), {uint8_t(cp), uint8_t(cp >> 8)});
                }
            } else {
                out.push_back(cp <= 0xFF ? uint8_t(cp) : uint8_t('?'));
            }
        }
        out.push_back(0);
        if (unicode) out.push_back(0);
    }
    return out;
}

}  // namespace datakit
