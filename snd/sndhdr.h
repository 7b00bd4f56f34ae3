// Sample headers: the tagged header that describes every sample a bank or a stream plays, read
// into a format record, a play record and a data record. Two kinds: "PT" (a stream of tags)
// and "GSTR" (other defaults, fewer fields). A header is read only within the extent it is
// given.
#pragma once

#include <cstdint>

struct SNDI_FORMAT {
    uint16_t rate;
    uint8_t channels;
    uint8_t codec;
};

struct SNDI_SEQUENCE {
    uint8_t* data;  // a block of the library heap
    uint32_t length;
};
struct SNDI_EXTRA {
    const uint8_t* value;  // inside the header
    uint32_t length;
};
enum { SNDI_HDRCHANNELS = 6, SNDI_HDREXTRAS = 4 };

struct SNDI_PLAY {
    uint16_t word0;
    uint8_t byte2;
    uint8_t level;
    uint8_t pan;
    uint8_t byte5;
    uint8_t byte6;
    uint8_t byte7;
    uint16_t flags;
    uint16_t angles[SNDI_HDRCHANNELS];  // 65536ths of a circle
    SNDI_SEQUENCE sequences[SNDI_HDRCHANNELS];
    SNDI_EXTRA extras[SNDI_HDREXTRAS];
};

struct SNDI_DATA {
    uint32_t length;
    uint32_t data[SNDI_HDRCHANNELS];  // offsets, or addresses once made so
};

struct SNDI_TAGREADER {
    const uint8_t* position;
    const uint8_t* end;  // first byte past the header
    int32_t tag;
    int32_t value;  // values of 4 bytes or less, big-endian, sign-extended
    const uint8_t* valueaddress;
    uint32_t length;
};

// 1 with the next tag, 0 at the end byte, -1 when the header runs out before its end byte or a
// value runs past it.
int SNDI_nexttag(SNDI_TAGREADER* reader);
void SNDI_defaultplay(SNDI_PLAY* play);
// Clears the records and reads the header of the given size; *gstr = 1 for a "GSTR" header.
// Data offsets become addresses from base unless the flags say otherwise. 0; -8 for a header
// that is cut short, has more than six channels or a fifth extra entry; -9 when the heap cannot
// hold a sequence. On failure nothing stays allocated.
int SNDI_parseheader(const uint8_t* base, const uint8_t* header, uint32_t bytes, SNDI_FORMAT* format,
                     SNDI_PLAY* play, SNDI_DATA* data, uint8_t* gstr);
int SNDI_parsegstr(int32_t unused, const uint8_t* header, uint32_t bytes, SNDI_FORMAT* format, SNDI_PLAY* play,
                   SNDI_DATA* data);
// Gives the play record's sequence blocks back to the heap.
void SNDI_freesequences(SNDI_PLAY* play);
