// The Direct3D device information record: what the graphics card can do, gathered once per
// device creation or reset, with corrections for cards that claim more than they manage.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"

struct DEVINFO_MODE {
    uint32_t used;
    uint32_t width, height;
    uint32_t highrefresh, lowrefresh;
    uint32_t format;
};

enum { DEVINFO_MAXMODES = 256, DEVINFO_TEXFORMATS = 36 };

struct DEVINFO {
    uint32_t valid;
    char description[512];
    uint32_t vendordevice;
    uint32_t vendorid;
    uint32_t deviceid;
    uint32_t adapter;
    D3DDISPLAYMODE displaymode;
    D3DCAPS8 caps;
    uint32_t cardflags;
    uint32_t modecount;
    DEVINFO_MODE modes[DEVINFO_MAXMODES];
    uint32_t texformats[DEVINFO_TEXFORMATS];
};
static_assert(sizeof(DEVINFO_MODE) == 24);
static_assert(sizeof(DEVINFO) == 7056);

// Card flags set by the corrections; the renderer decides what each changes.
enum : uint32_t {
    DEVINFO_CARD_1 = 0x1,
    DEVINFO_CARD_2 = 0x2,
    DEVINFO_CARD_4 = 0x4,
    DEVINFO_CARD_NOALPHABLEND = 0x10,  // no source-alpha onto full destination
    DEVINFO_CARD_20 = 0x20,
    DEVINFO_CARD_40 = 0x40,
};

// The candidate texture formats, in the order of DEVINFO::texformats.
extern const D3DFORMAT DEVINFO_texformat[DEVINFO_TEXFORMATS];

// Fills the one process-wide record for a created device; null on failure, with the reason
// written to errortext (at least 128 bytes) when given. Each query overwrites the record.
DEVINFO* DEVINFO_query(IDirect3DDevice8* device, char* errortext);
