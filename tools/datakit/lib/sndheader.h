// The sound library's tagged sample header: "PT" headers (a stream of tags ended by 0xFF) and
// "GSTR" headers (eight bytes of kind, then tags ended by 0xFE). Values are written big-endian
// in as few bytes as hold them; a value of 255 bytes or more takes the long length form.
#pragma once

#include <cstdint>

#include "tools/datakit/lib/io.h"

namespace datakit {

// Tag numbers the reader knows.
enum SndTag : uint8_t {
    SNDTAG_BYTE2 = 6,
    SNDTAG_BYTE6 = 10,
    SNDTAG_BYTE5 = 19,
    SNDTAG_EXTRA = 20,
    SNDTAG_BYTE7 = 128,
    SNDTAG_CHANNELS = 130,
    SNDTAG_RATE = 132,
    SNDTAG_LENGTH = 133,
    SNDTAG_FLAGS = 140,
    SNDTAG_CODEC = 160,
};
// Per channel 0..5: data offset, angle and sequence tags.
extern const uint8_t kSndDataTags[6];
extern const uint8_t kSndAngleTags[6];
extern const uint8_t kSndSequenceTags[6];

class SndHeaderWriter {
public:
    enum Kind { PT, GSTR, TAGS };  // TAGS: the tags alone, as a bank's layer records hold them
    explicit SndHeaderWriter(bool gstr = false) : SndHeaderWriter(gstr ? GSTR : PT) {}
    explicit SndHeaderWriter(Kind kind);
    // count bytes of 0xFC.
    SndHeaderWriter& Filler(int count);
    // An unsigned value in the fewest bytes that read back the same (at least one), or in exactly
    // `width` bytes.
    SndHeaderWriter& Value(uint8_t tag, uint32_t value, int width = 0);
    // Raw value bytes; `longLength` forces the 0xFF length form.
    SndHeaderWriter& Raw(uint8_t tag, const Bytes& value, bool longLength = false);
    // A tag without value (0xFD or 0xFE).
    SndHeaderWriter& Bare(uint8_t tag);
    // The header with its end byte (0xFF; 0xFE for "GSTR").
    Bytes Finish() const;
    // What was written, without an end byte.
    const Bytes& Body() const { return out_; }

private:
    bool gstr_;
    Bytes out_;
};

}  // namespace datakit
