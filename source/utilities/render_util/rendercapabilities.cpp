/*
 * Picks a display mode, depth buffer and stencil for the race and for the front end, and keeps the
 * choice in an ini file. Load fills the two mode blocks; ChooseModes then checks each against the
 * adapter's mode table and replaces a block that no longer fits, first with a default and then
 * with a last-ditch mode. Depth and stencil are chosen after the mode, because the device check
 * needs its colour depth. Mode table and device check can both be replaced through SetModeSource,
 * and the lookups here follow the replacement.
 */
#include "source/utilities/render_util/rendercapabilities.h"

#include <string>

#include "cmn/tarn/file.h"
#include "pc/tarn/devinfo.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/rendertarget.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/rendercontext.h"

RenderCapabilities gRenderCaps;
RenderAdapter* gRenderAdapter = nullptr;

namespace {

// Lies outside the table's index range, so EntryAt rejects it and Choose has to pick a mode.
constexpr int32_t kNoStoredMode = 0x7FFFFFFF;

const DEVINFO* gTestInfo = nullptr;
RenderCapabilities::DepthCheck gTestDepthCheck = nullptr;
uint8_t* gLoader = nullptr;

const DEVINFO* ModeInfo() { return gTestInfo ? gTestInfo : Vexl::RenderContextExtension::GetDeviceInfo(); }

// Only 0..255 names an entry; -1 (no choice) and anything a file stored otherwise is invalid.
const DEVINFO_MODE* EntryAt(const DEVINFO* info, int32_t index) {
    if (!info || index < 0 || index >= DEVINFO_MAXMODES) return nullptr;
    const DEVINFO_MODE& mode = info->modes[index];
    return mode.used ? &mode : nullptr;
}

int32_t DepthOf(const DEVINFO_MODE& mode) { return int32_t(Vexl::GetFormatBitsPerPixel(D3DFORMAT(mode.format))); }

// With width or height -1 the smallest mode of the depth (the later of equal sizes); else the
// first of exactly that size. Depth -1 takes any depth.
int32_t FindMode(const DEVINFO* info, int32_t width, int32_t height, int32_t depth) {
    int32_t found = -1;
    for (int32_t i = 0; i < DEVINFO_MAXMODES; ++i) {
        const DEVINFO_MODE* mode = EntryAt(info, i);
        if (!mode || (depth != -1 && DepthOf(*mode) != depth)) continue;
        if (width == -1 || height == -1) {
            // While nothing is found this is null, so the first matching mode is taken.
            const DEVINFO_MODE* best = EntryAt(info, found);
            // A mode wins only if neither side is larger: 512x384 replaces 640x480, but 512x512
            // does not. Equal sizes at entries 3 and 7 give 7.
            if (!best || (mode->width <= best->width && mode->height <= best->height)) found = i;
        } else if (int32_t(mode->width) == width && int32_t(mode->height) == height) {
            return i;
        }
    }
    return found;
}

// The index alone is not enough: size and colour depth must still match the entry, so an index
// saved against a different mode table is normally turned down. The front end accepts 800x600
// only.
bool StoredValid(const DEVINFO* info, const RenderModeBlock& block, bool frontEnd) {
    const DEVINFO_MODE* mode = EntryAt(info, block.ScreenModeIndex);
    if (!mode || int32_t(mode->width) != block.Width || int32_t(mode->height) != block.Height) return false;
    if (DepthOf(*mode) != block.BDepth || block.ZDepth < 1) return false;
    return !frontEnd || (mode->width == 800 && mode->height == 600);
}

bool DeviceDepthCheck(int32_t bdepth, int32_t zdepth, int32_t stencil, bool windowed) {
    if (gTestDepthCheck) return gTestDepthCheck(bdepth, zdepth, stencil, windowed);
    // With no display and no replacement check, every combination is refused and
    // ChooseDepthStencil fails.
    if (!gVexlDisp) return false;
    return gVexlDisp->CheckForValidZBufferFormats(gVexlDisp->GetAdapter(), uint32_t(bdepth), uint32_t(zdepth),
                                                  uint32_t(stencil), windowed);
}

std::string FilePath() { return std::string(GetSaveDataPath()) + "\\rendercaps.ini"; }

// Same order as the fields in BlockField; Load and Save pair the two by index.
const char* const kBlockKeys[6] = {"ScreenModeIndex", "BDepth", "ZDepth", "Stencil", "Width", "Height"};

int32_t* BlockField(RenderModeBlock& block, int i) {
    int32_t* fields[6] = {&block.ScreenModeIndex, &block.BDepth, &block.ZDepth,
                          &block.Stencil,         &block.Width,  &block.Height};
    return fields[i];
}

}  // namespace

// Both blocks start with an invalid index and a colour depth of 0, which leaves ChooseDefault free
// to set the depth itself.
RenderCapabilities::RenderCapabilities()
    : mCanRunWindowed(0),
      mLimitResolution(1),
      mMipMap(1),
      mGammaScale(1.0f),
      mRace{kNoStoredMode, 0, 0, 0, 0, 0},
      mFrontEnd{kNoStoredMode, 0, 0, 0, 0, 0},
      mFullscreen(1) {}

const DEVINFO* RenderCapabilities::ModeTable() { return ModeInfo(); }

int32_t RenderCapabilities::ModeDepth(int32_t index) {
    const DEVINFO_MODE* mode = EntryAt(ModeInfo(), index);
    return mode ? DepthOf(*mode) : 0;
}

int32_t RenderCapabilities::FindModeIndex(int32_t width, int32_t height, int32_t bitsPerPixel) {
    // A size of -1 would make FindMode look for the smallest mode, so negative sizes are turned
    // away here. A depth of -1 still matches any depth.
    if (width < 0 || height < 0) return -1;
    return FindMode(ModeInfo(), width, height, bitsPerPixel);
}

// When no mode fits, the block is left as it was. True means only that a mode was found: ZDepth is
// 0 afterwards if no depth format passed.
bool RenderCapabilities::SetFrontEndDepth(int32_t bitsPerPixel) {
    const int32_t index = FindModeIndex(mFrontEnd.Width, mFrontEnd.Height, bitsPerPixel);
    if (index < 0) return false;
    mFrontEnd.ScreenModeIndex = index;
    mFrontEnd.BDepth = bitsPerPixel;
    ChooseDepthStencil(mFrontEnd);
    return true;
}

// Passing null for either one goes back to the device for it.
void RenderCapabilities::SetModeSource(const DEVINFO* info, DepthCheck check) {
    gTestInfo = info;
    gTestDepthCheck = check;
}

// The index already determines size and colour depth within one mode table, so those fields are
// not compared.
bool RenderCapabilities::ModesEqual() const {
    return mRace.ScreenModeIndex == mFrontEnd.ScreenModeIndex && mRace.ZDepth == mFrontEnd.ZDepth &&
           mRace.Stencil == mFrontEnd.Stencil;
}

void RenderCapabilities::Load() {
    std::string path = FilePath();
    // Without a file only these settings are reset; the resolution limit, mipmap setting and
    // remaining block fields keep their values.
    if (!FILE_exists(path.c_str())) {
        mFullscreen = 1;
        mRace.ScreenModeIndex = mFrontEnd.ScreenModeIndex = kNoStoredMode;
        mGammaScale = -1.0f;
        return;
    }
    IniLoadFile ini(path.c_str());
    ini.GetInt("Graphics", "Fullscreen", &mFullscreen);
    ini.GetInt("Graphics", "LimitResolution", &mLimitResolution);
    ini.GetFloat("Graphics", "GammaScale", &mGammaScale);
    ini.GetInt("Graphics", "MipMap", &mMipMap);
    for (int i = 0; i < 6; ++i) {
        // Both blocks use the same key names, kept apart by section: race in Graphics, front end
        // in GraphicsFE.
        ini.GetInt("Graphics", kBlockKeys[i], BlockField(mRace, i));
        ini.GetInt("GraphicsFE", kBlockKeys[i], BlockField(mFrontEnd, i));
    }
}

void RenderCapabilities::Save() const {
    IniLoadFile ini(FilePath().c_str());
    ini.SetInt("Graphics", "Fullscreen", IsFullscreen() ? 1 : 0);
    ini.SetInt("Graphics", "LimitResolution", mLimitResolution);
    ini.SetFloat("Graphics", "GammaScale", mGammaScale, 6);
    ini.SetInt("Graphics", "MipMap", mMipMap);
    // BlockField takes a non-const reference, which this const method cannot give for its members,
    // so copies are used.
    RenderModeBlock race = mRace, frontEnd = mFrontEnd;
    for (int i = 0; i < 6; ++i) {
        ini.SetInt("Graphics", kBlockKeys[i], *BlockField(race, i));
        ini.SetInt("GraphicsFE", kBlockKeys[i], *BlockField(frontEnd, i));
    }
}

// Tries 800x600 first. A low-end race block goes on to the smaller sizes even when that exists:
// with no stored depth it looks for 640x480 at 16 bits, then the next sizes down the list.
bool RenderCapabilities::ChooseDefault(RenderModeBlock& block, bool frontEnd, bool lowEnd) const {
    const DEVINFO* info = ModeInfo();
    block.Stencil = 0;
    block.ScreenModeIndex = -1;
    // A colour depth already in the block is kept, even if the rest of the block was rejected.
    if (block.BDepth < 1) block.BDepth = lowEnd ? 16 : 32;
    int32_t found = FindMode(info, 800, 600, block.BDepth);
    if (found >= 0) {
        block.Width = 800;
        block.Height = 600;
        block.ScreenModeIndex = found;
        if (frontEnd || !lowEnd) return true;
    }
    // The closing -1 pair asks for the smallest mode of this depth, so the search fails only if
    // the depth has no mode at all.
    static const int32_t kSmaller[][2] = {{640, 480}, {640, 400}, {512, 384}, {400, 300}, {-1, -1}};
    found = -1;
    for (const auto& size : kSmaller) {
        found = FindMode(info, size[0], size[1], block.BDepth);
        if (found >= 0) break;
    }
    block.ScreenModeIndex = found;
    if (found < 0) return false;
    // A found index implies a non-null table, since EntryAt returns nothing without one.
    const DEVINFO_MODE& mode = info->modes[found];
    block.BDepth = DepthOf(mode);
    block.Width = int32_t(mode.width);
    block.Height = int32_t(mode.height);
    return true;
}

// Gives up windowed running, then looks for a mode without regard to the block's stored depth. The
// front end takes 800x600 at 16 bits, else at 32; the race takes 16-bit modes only, ending with
// the smallest.
bool RenderCapabilities::ChooseLastDitch(RenderModeBlock& block, bool frontEnd) {
    const DEVINFO* info = ModeInfo();
    mCanRunWindowed = 0;
    block.Stencil = 0;
    block.ScreenModeIndex = -1;
    // Not a usable depth; Choose calls ChooseDepthStencil afterwards to replace it.
    block.ZDepth = -1;
    int32_t found = -1;
    if (frontEnd) {
        found = FindMode(info, 800, 600, 16);
        if (found < 0) found = FindMode(info, 800, 600, 32);
        block.Width = 800;
        block.Height = 600;
    } else {
        static const int32_t kSizes[][2] = {{512, 400}, {512, 480}, {640, 400}, {640, 480}, {-1, -1}};
        for (const auto& size : kSizes) {
            found = FindMode(info, size[0], size[1], 16);
            if (found >= 0) break;
        }
    }
    block.ScreenModeIndex = found;
    if (found < 0) return false;
    const DEVINFO_MODE& mode = info->modes[found];
    block.BDepth = DepthOf(mode);
    if (!frontEnd) {
        block.Width = int32_t(mode.width);
        block.Height = int32_t(mode.height);
    }
    return true;
}

// Prefers 24-bit depth with 8 stencil bits, then with 4, then depth alone at 16, 24 or 32 bits. On
// failure ZDepth stays 0, which Choose treats as unusable. The answer holds for the current
// fullscreen or windowed state, as that is part of the check.
bool RenderCapabilities::ChooseDepthStencil(RenderModeBlock& block) const {
    const DEVINFO* info = ModeInfo();
    block.ZDepth = 0;
    block.Stencil = 0;
    bool windowed = !IsFullscreen();
    // Stencil is tried only if the device can increment stencil values.
    if (info && (info->caps.StencilCaps & D3DSTENCILCAPS_INCR)) {
        for (int32_t stencil : {8, 4}) {
            if (DeviceDepthCheck(block.BDepth, 24, stencil, windowed)) {
                block.ZDepth = 24;
                block.Stencil = stencil;
                return true;
            }
        }
    }
    for (int32_t depth : {16, 24, 32}) {
        if (DeviceDepthCheck(block.BDepth, depth, 0, windowed)) {
            block.ZDepth = depth;
            return true;
        }
    }
    return false;
}

bool RenderCapabilities::Choose(bool lowEnd) {
    const DEVINFO* info = ModeInfo();
    // The last-ditch result is not needed here, because the entry check on the next line catches a
    // failure.
    if (!StoredValid(info, mFrontEnd, true) && !ChooseDefault(mFrontEnd, true, lowEnd))
        ChooseLastDitch(mFrontEnd, true);
    if (!EntryAt(info, mFrontEnd.ScreenModeIndex)) return false;
    // Runs for a valid stored block too, so the stored depth and stencil are replaced by what the
    // device accepts now.
    ChooseDepthStencil(mFrontEnd);
    if (mFrontEnd.ZDepth < 1) return false;

    if (!StoredValid(info, mRace, false) && !ChooseDefault(mRace, false, lowEnd) && !ChooseLastDitch(mRace, false))
        return false;
    if (!EntryAt(info, mRace.ScreenModeIndex)) return false;
    ChooseDepthStencil(mRace);
    return mRace.ZDepth > 0;
}

// The second pass starts from the blocks as the first one left them, with windowed running
// switched off.
bool RenderCapabilities::ChooseModes(bool lowEnd) {
    if (Choose(lowEnd)) return true;
    DebugPrintf("Forcing fullscreen cuz of last ditch fallback!\n");
    mCanRunWindowed = 0;
    return Choose(lowEnd);
}

void RenderCapabilities_Create() {
    // This byte only marks that the settings were created; the values themselves live in
    // gRenderCaps.
    gLoader = new ("RENDER CAPABILITIES", CLASS_RENDER) uint8_t(0);
    SSASSERT(gLoader, "RENDER CAPABILITIES Not Instanciated");
    if (gLoader) gRenderCaps.Load();
}

// Drops the marker only, so gRenderCaps keeps its values. A second call deletes null, which does
// nothing.
void RenderCapabilities_Destroy() {
    delete gLoader;
    gLoader = nullptr;
}

bool RenderCapabilities_HasLoader() { return gLoader != nullptr; }

bool RenderTarget_IsSupported() { return RenderTarget::IsSupported(); }
