/*
 * Turns a tagged sample header into a format, a play and a data record. Both parsers step through
 * the tags with SNDI_nexttag, which checks each length against the end of the header. Sequence
 * values are copied to the library heap, while extras keep pointing into the header, which must
 * therefore stay in place as long as they are read. Angles and offsets are settled after the loop,
 * because the channel count and the flags may follow them in the header.
 */
#include "snd/sndhdr.h"

#include <cstring>

#include "snd/sndheap.h"
#include "snd/sndsys.h"

namespace {

constexpr uint8_t kFiller = 0xFC;
constexpr uint8_t kEnd = 0xFF;

int32_t SequenceIndex(int32_t tag) {
    switch (tag) {
        case 152: return 0;
        case 153: return 1;
        case 154: return 2;
        case 155: return 3;
        case 164: return 4;
        case 165: return 5;
        default: return -1;
    }
}

int32_t AngleIndex(int32_t tag) {
    switch (tag) {
        case 156: return 0;
        case 157: return 1;
        case 158: return 2;
        case 159: return 3;
        case 166: return 4;
        case 167: return 5;
        default: return -1;
    }
}

int32_t DataIndex(int32_t tag) {
    switch (tag) {
        case 136: return 0;
        case 137: return 1;
        case 148: return 2;
        case 149: return 3;
        case 162: return 4;
        case 163: return 5;
        default: return -1;
    }
}

// A place is free while its value is null. An extra of zero length takes one too, since its value
// address is still set.
bool AddExtra(SNDI_PLAY* play, const SNDI_TAGREADER& r) {
    for (SNDI_EXTRA& e : play->extras) {
        if (e.value) continue;
        e.value = r.valueaddress;
        e.length = r.length;
        return true;
    }
    return false;
}

int Fail(SNDI_PLAY* play, int code) {
    SNDI_freesequences(play);
    return code;
}

void Clear(SNDI_FORMAT* format, SNDI_PLAY* play, SNDI_DATA* data) {
    *format = SNDI_FORMAT{};
    *play = SNDI_PLAY{};
    *data = SNDI_DATA{};
}

}  // namespace

// On -1 the position stays where it was, though the other fields may already have changed.
int SNDI_nexttag(SNDI_TAGREADER* r) {
    const uint8_t* p = r->position;
    while (p < r->end && *p == kFiller) ++p;
    if (p >= r->end) return -1;
    const uint8_t tag = *p++;
    r->tag = tag;
    r->value = 0;
    r->valueaddress = nullptr;
    r->length = 0;
    if (tag == kEnd) {
        r->position = p;
        return 0;
    }
    if (tag == 0xFD || tag == 0xFE) {
        r->position = p;
        return 1;
    }
    if (p >= r->end) return -1;
    uint32_t length = *p++;
    // Lengths up to 254 take one byte; 0xFF announces four more, so FF 00 00 01 00 means 256.
    if (length == 0xFF) {
        if (r->end - p < 4) return -1;
        length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        p += 4;
    }
    if (length > uint32_t(r->end - p)) return -1;
    r->valueaddress = p;
    r->length = length;
    // Shifting in FF FF FE gives 0x00FFFFFE; bit 23 is set, so the top byte is filled and the
    // value is -2. Anything longer than 4 bytes leaves value at 0 and is reached through
    // valueaddress.
    if (length <= 4) {
        int32_t v = 0;
        for (uint32_t i = 0; i < length; ++i) v = int32_t(uint32_t(v) << 8 | p[i]);
        if (length == 1) v = int8_t(v);
        if (length == 2) v = int16_t(v);
        if (length == 3 && (v & 0x800000)) v |= int32_t(0xFF000000u);
        r->value = v;
    }
    r->position = p + length;
    return 1;
}

void SNDI_defaultplay(SNDI_PLAY* play) {
    *play = SNDI_PLAY{};
    play->level = 127;
    play->pan = 64;
}

// Pointers and lengths are reset, so a second call finds nulls, which SNDI_free ignores.
void SNDI_freesequences(SNDI_PLAY* play) {
    for (SNDI_SEQUENCE& s : play->sequences) {
        SNDI_free(s.data);
        s.data = nullptr;
        s.length = 0;
    }
}

int SNDI_parseheader(const uint8_t* base, const uint8_t* header, uint32_t bytes, SNDI_FORMAT* format,
                     SNDI_PLAY* play, SNDI_DATA* data, uint8_t* gstr) {
    // This overwrites the sequence pointers without freeing them, so the blocks of an earlier
    // parse must go through SNDI_freesequences first.
    Clear(format, play, data);
    if (gstr) *gstr = 0;
    if (bytes < 4) return SND_ERR_BADHANDLE;
    if (std::memcmp(header, "GSTR", 4) == 0) {
        if (gstr) *gstr = 1;
        return SNDI_parsegstr(0, header, bytes, format, play, data);
    }
    SNDI_defaultplay(play);
    *format = SNDI_FORMAT{22050, 1, 10};
    SNDI_TAGREADER r{header + 4, header + bytes, 0, 0, nullptr, 0};
    int more;
    while ((more = SNDI_nexttag(&r)) == 1) {
        const int32_t v = r.value;
        int32_t k;
        if ((k = SequenceIndex(r.tag)) >= 0) {
            SNDI_SEQUENCE& s = play->sequences[k];
            SNDI_free(s.data);  // a repeated tag replaces the earlier copy
            s.data = nullptr;
            s.length = 0;
            // An empty value still asks for one byte: a block of size 0 would share its offset
            // with the next one, and SNDI_free finds blocks by offset.
            uint8_t* block = static_cast<uint8_t*>(SNDI_alloc(r.length ? r.length : 1));
            if (!block) return Fail(play, SND_ERR_NOSLOT);
            std::memcpy(block, r.valueaddress, r.length);
            s.data = block;
            s.length = r.length;
        } else if ((k = AngleIndex(r.tag)) >= 0) {
            play->angles[k] = uint16_t(v);
        } else if ((k = DataIndex(r.tag)) >= 0) {
            data->data[k] = uint32_t(v);
        } else {
            switch (r.tag) {
                case 6: play->byte2 = uint8_t(v); break;
                case 10: play->byte6 = uint8_t(v); break;
                case 19: play->byte5 = uint8_t(v); break;
                case 20:
                    if (!AddExtra(play, r)) return Fail(play, SND_ERR_BADHANDLE);
                    break;
                case 128: play->byte7 = uint8_t(v); break;
                case 130: format->channels = uint8_t(v); break;
                // Narrowing undoes the sign extension: AC 44 is read as -21436 and stored as
                // 44100.
                case 132: format->rate = uint16_t(v); break;
                case 133: data->length = uint32_t(v); break;
                case 140: play->flags = uint16_t(v); break;
                case 160: format->codec = uint8_t(v); break;
                default: break;
            }
        }
    }
    // The channel count has to be checked before it indexes the arrays of six below.
    if (more < 0 || format->channels > SNDI_HDRCHANNELS) return Fail(play, SND_ERR_BADHANDLE);
    const bool stereopair = SNDI_outputchannels() == 2 && format->channels == 2;
    const bool relocate = play->flags == 0 || (play->flags & 0x14);
    for (int32_t k = format->channels - 1; k >= 0; --k) {
        if (stereopair) play->angles[k] = 0;
        // The sum wraps at 65536, a full circle.
        play->angles[k] = uint16_t(play->angles[k] + SNDI_sourceangle(format->channels, k));
        if (relocate) data->data[k] += uint32_t(uintptr_t(base));
    }
    return SND_OK;
}

int SNDI_parsegstr(int32_t, const uint8_t* header, uint32_t bytes, SNDI_FORMAT* format, SNDI_PLAY* play,
                   SNDI_DATA* data) {
    Clear(format, play, data);
    SNDI_defaultplay(play);
    if (bytes < 8) return SND_ERR_BADHANDLE;
    int32_t values[256];
    // Tells a tag stored as 0 from an absent one, which gets its default. The values array starts
    // uninitialised, so an entry may be read only when it is marked here.
    bool found[256] = {};
    SNDI_TAGREADER r{header + 8, header + bytes, 0, 0, nullptr, 0};
    int more;
    // 0xFE ends this kind of header as 0xFF does; SNDI_parseheader passes over it and reads on.
    while ((more = SNDI_nexttag(&r)) == 1 && r.tag != 0xFE) {
        if (r.tag == 20) {
            if (!AddExtra(play, r)) return SND_ERR_BADHANDLE;
        } else if (r.tag < 43 || (r.tag >= 128 && r.tag <= 173)) {
            values[r.tag] = r.value;
            found[r.tag] = true;
        }
    }
    if (more < 0) return SND_ERR_BADHANDLE;
    format->rate = found[132] ? uint16_t(values[132]) : 48000;
    format->channels = found[130] ? uint8_t(values[130]) : 1;
    format->codec = found[160] ? uint8_t(values[160]) : 10;
    if (format->channels > SNDI_HDRCHANNELS) return SND_ERR_BADHANDLE;
    data->length = found[133] ? uint32_t(values[133]) : 0;
    play->flags = 4;
    play->byte7 = 2;
    for (int32_t k = 0; k < format->channels; ++k) play->angles[k] = SNDI_sourceangle(format->channels, k);
    return SND_OK;
}
