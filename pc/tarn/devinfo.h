// The Direct3D device information record: what the graphics card can do, gathered once per
// device creation or reset. So far: the record.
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
