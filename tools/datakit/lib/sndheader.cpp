/*
 * Builds tagged sound headers byte by byte: the constructor writes the opening, the chainable
 * calls append tags, and Finish returns the bytes with the end mark for the header's kind.
 */
#include "tools/datakit/lib/sndheader.h"

namespace datakit {

// Indexed by channel; the numbers jump after every second or fourth entry, so a tag cannot be
// computed from the first.
const uint8_t kSndDataTags[6] = {136, 137, 148, 149, 162, 163};
const uint8_t kSndAngleTags[6] = {156, 157, 158, 159, 166, 167};
const uint8_t kSndSequenceTags[6] = {152, 153, 154, 155, 164, 165};

SndHeaderWriter::SndHeaderWriter(Kind k) : gstr_(k == GSTR) {
    if (k == TAGS) return;
    const bool gstr = gstr_;
    const char* kind = gstr ? "GSTR" : "PT";
    for (int i = 0; i < 4; ++i) out_.push_back(i < (gstr ? 4 : 2) ? uint8_t(kind[i]) : 0);
    if (gstr) Zeros(&out_, 4);
}

SndHeaderWriter& SndHeaderWriter::Filler(int count) {
    out_.insert(out_.end(), size_t(count > 0 ? count : 0), 0xFC);
    return *this;
}

SndHeaderWriter& SndHeaderWriter::Value(uint8_t tag, uint32_t value, int width) {
    if (width <= 0) {
        // The reader sign-extends short values: keep the top bit clear unless all four bytes go.
        width = 1;
        while (width < 4 && (value >> (8 * width - 1)) != 0) ++width;
    }
    Bytes bytes;
    // Highest byte first; places beyond the fourth are zero, because shifting a 32-bit value that
    // far is undefined.
    for (int i = width - 1; i >= 0; --i) bytes.push_back(i < 4 ? uint8_t(value >> (8 * i)) : 0);
    return Raw(tag, bytes);
}

SndHeaderWriter& SndHeaderWriter::Raw(uint8_t tag, const Bytes& value, bool longLength) {
    out_.push_back(tag);
    // 0xFF announces a four-byte length, so 254 is the longest value the short form can carry.
    if (longLength || value.size() >= 0xFF) {
        out_.push_back(0xFF);
        for (int i = 3; i >= 0; --i) out_.push_back(uint8_t(value.size() >> (8 * i)));
    } else {
        out_.push_back(uint8_t(value.size()));
    }
    out_.insert(out_.end(), value.begin(), value.end());
    return *this;
}

SndHeaderWriter& SndHeaderWriter::Bare(uint8_t tag) {
    out_.push_back(tag);
    return *this;
}

Bytes SndHeaderWriter::Finish() const {
    // Works on a copy, so the writer can take more tags afterwards.
    Bytes b = out_;
    b.push_back(gstr_ ? 0xFE : 0xFF);
    return b;
}

}  // namespace datakit
