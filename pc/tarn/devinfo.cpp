/*
 * Fills one static record with what a Direct3D 8 device and its adapter report, then adjusts it
 * for particular cards. DEVINFO_query clears the record, finds the adapter, and gathers identity,
 * display modes, texture formats and capabilities in that order. CorrectForCard works on the
 * finished capabilities, with kCards supplying the exceptions. A failing step goes through Fail
 * and leaves the record marked invalid, so a pointer from an earlier query sees the change too.
 */
#include "pc/tarn/devinfo.h"

#include <cstdio>
#include <cstring>

namespace {

DEVINFO gDevInfo;

enum : DWORD { BLEND_ONE = 0x2, BLEND_SRCALPHA = 0x10 };

// What a card-table row changes.
constexpr uint32_t ONESTAGE = 0x100, NORASTER = 0x200, NOGUARDBAND = 0x400, CLEAR4 = 0x800;

// The low byte of change is copied into the card flags; the bits from 0x100 up are instructions to
// CorrectForCard and never reach the record.
struct CardRow {
    uint32_t first, last;  // vendordevice range, inclusive
    uint32_t change;       // the flags above and the card flags to set
};

// Keys hold the vendor in the upper 16 bits and the device in the lower 16. The search stops at
// the first matching row, so a new range that overlaps another takes effect by its position.
const CardRow kCards[] = {
    {0x003D00D1, 0x003D00D1, ONESTAGE},
    {0x110B0004, 0x110B0004, ONESTAGE},
    {0x53335631, 0x53335631, ONESTAGE},
    {0x5333883D, 0x5333883D, ONESTAGE},
    {0x53338A01, 0x53338A01, ONESTAGE},
    {0x80867800, 0x80867800, ONESTAGE},
    {0x10024742, 0x10024742, ONESTAGE | NORASTER},
    {0x10024744, 0x10024744, ONESTAGE | NORASTER},
    {0x10024749, 0x10024749, ONESTAGE | NORASTER},
    {0x1002474D, 0x10024751, ONESTAGE | NORASTER},
    {0x10024C42, 0x10024C42, ONESTAGE | NORASTER},
    {0x10024C44, 0x10024C44, ONESTAGE | NORASTER},
    {0x10024C47, 0x10024C47, ONESTAGE | NORASTER},
    {0x10024C49, 0x10024C53, ONESTAGE | NORASTER},
    {0x10025041, 0x100250FE, NORASTER},
    {0x10025241, 0x100252FE, NORASTER},
    {0x10025341, 0x100253FE, NORASTER},
    {0x1033002A, 0x1033002A, ONESTAGE | DEVINFO_CARD_NOALPHABLEND},
    {0x10330046, 0x10330046, ONESTAGE | DEVINFO_CARD_NOALPHABLEND},
    {0x104C3D07, 0x104C3D07, ONESTAGE | DEVINFO_CARD_20 | NORASTER},
    {0x3D3D0009, 0x3D3D0009, ONESTAGE | DEVINFO_CARD_20 | NORASTER},
    {0x12D20018, 0x12D20019, ONESTAGE | DEVINFO_CARD_NOALPHABLEND | DEVINFO_CARD_20 | NORASTER},
    {0x10DE0020, 0x10DE0020, DEVINFO_CARD_1},
    {0x10DE0028, 0x10DE002F, DEVINFO_CARD_1},
    {0x121A0002, 0x121A0002, DEVINFO_CARD_1},
    {0x3D3D000A, 0x3D3D000A, DEVINFO_CARD_1},
    {0x121A0001, 0x121A0001, ONESTAGE | DEVINFO_CARD_1},
    {0x53338A20, 0x53338A21, DEVINFO_CARD_1 | DEVINFO_CARD_2 | CLEAR4},
    {0x53338A22, 0x53338A22, DEVINFO_CARD_1 | DEVINFO_CARD_2},
    {0x53339102, 0x53339102, DEVINFO_CARD_1 | DEVINFO_CARD_2 | DEVINFO_CARD_40 | NOGUARDBAND},
};

// Sets the no-alpha-blend flag from the reported blend capabilities, then applies at most one
// table row. A row can still add that flag to a card whose capabilities look sufficient, which is
// why the table comes second.
void CorrectForCard(DEVINFO& info) {
    if ((info.caps.SrcBlendCaps & BLEND_SRCALPHA) && (info.caps.DestBlendCaps & BLEND_ONE))
        info.cardflags &= ~(uint32_t)DEVINFO_CARD_NOALPHABLEND;
    else
        info.cardflags |= DEVINFO_CARD_NOALPHABLEND;
    for (const CardRow& row : kCards) {
        // Both ends belong to the range: 0x10024C49 and 0x10024C53 match the same row, while
        // 0x10024C48 matches none.
        if (info.vendordevice < row.first || info.vendordevice > row.last) continue;
        if (row.change & ONESTAGE) info.caps.MaxSimultaneousTextures = 1;
        if (row.change & NORASTER) info.caps.RasterCaps = 0;
        if (row.change & NOGUARDBAND)
            info.caps.GuardBandLeft = info.caps.GuardBandTop = info.caps.GuardBandRight =
                info.caps.GuardBandBottom = 0.0f;
        if (row.change & CLEAR4) info.cardflags &= ~(uint32_t)DEVINFO_CARD_4;
        // The mask drops the instruction bits: ONESTAGE | DEVINFO_CARD_NOALPHABLEND is 0x110, and
        // 0x10 of it is stored.
        info.cardflags |= row.change & 0xFF;
        return;
    }
}

// One entry per (width, height, format), widened to every refresh rate seen; modes beyond the
// table's size are ignored altogether.
void CollectModes(DEVINFO& info, IDirect3D8* d3d) {
    UINT count = d3d->GetAdapterModeCount(info.adapter);
    // The size test belongs to the loop condition, so a full table also ends the widening of
    // entries already present.
    for (UINT i = 0; i < count && info.modecount < DEVINFO_MAXMODES; ++i) {
        D3DDISPLAYMODE m;
        // A mode that cannot be read is skipped without using up a table entry.
        if (FAILED(d3d->EnumAdapterModes(info.adapter, i, &m))) continue;
        DEVINFO_MODE* found = nullptr;
        for (uint32_t j = 0; j < info.modecount && !found; ++j) {
            DEVINFO_MODE& e = info.modes[j];
            if (e.used && e.width == m.Width && e.height == m.Height && e.format == (uint32_t)m.Format) found = &e;
        }
        // A known mode only moves its limits: 60 Hz followed by 75 and 56 ends as high 75, low 56.
        if (found) {
            if (m.RefreshRate > found->highrefresh) found->highrefresh = m.RefreshRate;
            if (m.RefreshRate < found->lowrefresh) found->lowrefresh = m.RefreshRate;
            continue;
        }
        DEVINFO_MODE& e = info.modes[info.modecount++];
        // The first sighting supplies both the highest and the lowest rate.
        e = DEVINFO_MODE{1, m.Width, m.Height, m.RefreshRate, m.RefreshRate, (uint32_t)m.Format};
    }
}

// Returns null so that a caller can report and leave in one statement. The text is cut to 128
// bytes, terminator included, which is the least room errortext must offer.
DEVINFO* Fail(char* errortext, const char* format, HRESULT hr) {
    if (errortext) std::snprintf(errortext, 128, format, (unsigned)hr);
    return nullptr;
}

}  // namespace

// DEVINFO_query stores its answers under the same index, so reordering this table changes the
// meaning of positions in texformats.
const D3DFORMAT DEVINFO_texformat[DEVINFO_TEXFORMATS] = {
    D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8,     D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,       D3DFMT_A8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8P8,
    D3DFMT_P8,       D3DFMT_L8,           D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_V8U8,     D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8,     D3DFMT_V16U16,   D3DFMT_W11V11U10, D3DFMT_UYVY,    D3DFMT_YUY2,
    D3DFMT_DXT1,     D3DFMT_DXT2,         D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_D16_LOCKABLE,
    D3DFMT_D32,      D3DFMT_D15S1,        D3DFMT_D24S8,    D3DFMT_D24X4S4,  D3DFMT_D16,      D3DFMT_D24X8,
};

DEVINFO* DEVINFO_query(IDirect3DDevice8* device, char* errortext) {
    DEVINFO& info = gDevInfo;
    // Clearing first makes valid 0 on all the failure paths below and leaves unused mode entries
    // zero.
    std::memset(&info, 0, sizeof(info));
    if (!device) {
        if (errortext) std::strcpy(errortext, "pDevice is NULL\n");
        return nullptr;
    }
    IDirect3D8* d3d = nullptr;
    HRESULT hr = device->GetDirect3D(&d3d);
    if (FAILED(hr) || !d3d) return Fail(errortext, "IDirect3DDevice8_GetDirect3D failed: err = 0x%x\n", hr);
    // GetDirect3D added a reference. It is dropped at once so that no later return has to do it,
    // and the pointer stays usable as long as the device lives.
    d3d->Release();  // the device keeps it alive

    D3DDEVICE_CREATION_PARAMETERS creation;
    hr = device->GetCreationParameters(&creation);
    if (FAILED(hr)) return Fail(errortext, "IDirect3DDevice8_GetCreationParameters failed: err = 0x%x\n", hr);
    info.adapter = creation.AdapterOrdinal;

    D3DADAPTER_IDENTIFIER8 id;
    hr = d3d->GetAdapterIdentifier(info.adapter, D3DENUM_NO_WHQL_LEVEL, &id);
    if (FAILED(hr)) return Fail(errortext, "IDirect3D8_GetAdapterIdentifier failed: err = 0x%x\n", hr);
    info.vendorid = id.VendorId;
    info.deviceid = id.DeviceId;
    // Vendor 0x1234 and device 0xABCD become 0x1234ABCD; the mask keeps a wider device id out of
    // the vendor half.
    info.vendordevice = (id.VendorId << 16) | (id.DeviceId & 0xFFFF);
    std::memcpy(info.description, id.Description, sizeof(info.description));
    // The copy takes a fixed number of bytes, so the terminator is forced in case the text fills
    // them.
    info.description[sizeof(info.description) - 1] = 0;

    CollectModes(info, d3d);
    // Must come before the format checks, which ask about textures in relation to the display's
    // current format.
    device->GetDisplayMode(&info.displaymode);
    for (int i = 0; i < DEVINFO_TEXFORMATS; ++i) {
        D3DFORMAT f = DEVINFO_texformat[i];
        bool ok = SUCCEEDED(
            d3d->CheckDeviceFormat(info.adapter, D3DDEVTYPE_HAL, info.displaymode.Format, 0, D3DRTYPE_TEXTURE, f));
        // An accepted format is stored as its own value and a refused one as 0, so the array has
        // gaps and is not a packed list.
        info.texformats[i] = ok ? (uint32_t)f : 0;
    }

    hr = device->GetDeviceCaps(&info.caps);
    if (FAILED(hr)) return Fail(errortext, "IDirect3DDevice8_GetDeviceCaps failed: err = 0x%x\n", hr);
    // Needs both vendordevice and caps filled in; run before GetDeviceCaps, its changes to caps
    // would be overwritten.
    CorrectForCard(info);
    // A card that takes no render-target texture in the display's format cannot render into
    // textures, whatever its identity.
    if (FAILED(d3d->CheckDeviceFormat(info.adapter, D3DDEVTYPE_HAL, info.displaymode.Format, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_TEXTURE, info.displaymode.Format)))
        info.cardflags |= DEVINFO_CARD_1;
    // Set last, once all the steps that can fail are behind.
    info.valid = 1;
    return &info;
}
