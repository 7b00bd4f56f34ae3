/*
 * Checks how art in shape banks is fitted to what a graphics device can show: which pixel format
 * and size are picked, how one shape, a bank, an archive or a whole directory is converted, and
 * how results are cached beside an archive. A converter learns the device's limits first, usually
 * through ReadCaps, and the results that follow depend on them. Banks are built in memory by
 * datakit, converted into a caller's buffer or a heap block, then read back through the SHAPE
 * functions. The fixture records assert boxes, so a test can check both the answer and the
 * complaint. CacheTest adds a device and sets up the shared gTextureConversion.
 */
#include "source/utilities/file/textureconversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "pc/tarn/big.h"
#include "pc/tarn/devinfo.h"
#include "pc/tarn/filetestkit.h"
#include "port/win/win.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/shape.h"
#include "vexl/device.h"
#include "vexl/testenv_test.h"

namespace textureconversion_test {

using datakit::Bytes;
using datakit::ShapeSpec;

// P8 is left out on purpose of the lists used as a normal device; tests that name it check that it
// is not counted as supported.
const std::vector<uint32_t> kFull = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                     D3DFMT_DXT1,     D3DFMT_DXT3,   D3DFMT_DXT5};
// With only these two, 32-bit, 4444 and DXT art has to change format, so this list is the short
// way to force a conversion.
const std::vector<uint32_t> k16Only = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};

// The defaults describe a permissive device: no power-of-two or square rule, 2048 x 2048 and the
// full format list. A test sets only the limit it is about.
struct Caps {
    uint32_t textureCaps = 0;
    uint32_t maxWidth = 2048, maxHeight = 2048;
    std::vector<uint32_t> formats = kFull;
};

// Every slot of texformats belongs to the format at the same index of DEVINFO_texformat. A
// supported format is written into its own slot and the others stay 0, so a format absent from
// that table is dropped silently. The ASSERT ends only this helper; the calling test goes on after
// a failure.
void ReadCaps(TextureConversion& tc, const Caps& caps) {
    auto info = std::make_unique<DEVINFO>();
    std::memset(info.get(), 0, sizeof(DEVINFO));
    info->caps.TextureCaps = caps.textureCaps;
    info->caps.MaxTextureWidth = caps.maxWidth;
    info->caps.MaxTextureHeight = caps.maxHeight;
    for (int i = 0; i < DEVINFO_TEXFORMATS; ++i)
        for (uint32_t f : caps.formats)
            if (uint32_t(DEVINFO_texformat[i]) == f) info->texformats[i] = f;
    ASSERT_EQ(tc.ReadDeviceInfo(info.get()), TCE_Ok);
}

// Rows follow one another without padding, so pixel (x, y) starts at byte (y * w + x) * 4. In a 4
// x 2 image, (1, 1) starts at byte 20.
Bytes Pixels32(int w, int h, uint32_t (*f)(int x, int y)) {
    Bytes b(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = f(x, y);
            std::memcpy(&b[(size_t(y) * w + x) * 4], &v, 4);
        }
    return b;
}
// Opaque pixels that name their own position.
uint32_t Where(int x, int y) { return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x); }

// EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a value.
// After a failed build the caller still gets whatever is in out.
Bytes BuildBank(const std::vector<ShapeSpec>& shapes) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(datakit::ShapeBankBuild(shapes, {}, &out, &error)) << error;
    return out;
}

ShapeSpec Shape(const char* name, uint8_t type, int w, int h) {
    ShapeSpec s;
    s.name = name;
    s.type = type;
    s.width = w;
    s.height = h;
    return s;
}

// Copied bytewise, since a pixel's address in a bank need not be aligned for a uint32_t. The
// caller must know that the shape has 32-bit pixels.
uint32_t Pixel32(const SHAPE* s, int x, int y, int level = 0) {
    uint32_t v;
    std::memcpy(&v, SHAPE_getpixeladdress(s, x, y, level), 4);
    return v;
}

// The file system in a folder of its own, the game's heap, and assert boxes recorded and ignored.
struct TexConvTest : filetestkit::FileSystemTest {
    // Grows through the hook set in SetUp. Tests that look at a second phase clear it first,
    // because Asserted searches everything recorded so far.
    std::vector<std::string> boxes;
    // GoogleTest runs this once per suite, and CacheTest inherits it, so a process running both
    // suites goes through it twice.
    static void SetUpTestSuite() {
        ArgManager::Clear();
        MemClass_InitHeap();
        vexltest::RecordProcessorClock();
    }
    void SetUp() override {
        folder = "texconv";
        FileSystemTest::SetUp();
        ArgManager::Clear();
        ReadyViv_Init();
        // Answering IDIGNORE lets the code run on after a failed assert, which is why tests can
        // check the return value of a call that also complained. The hook holds this, so it must
        // not outlive the fixture.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
    }
    void TearDown() override {
        // Taken out before anything else is shut down, so no box raised later can reach a fixture
        // that is being destroyed.
        Win_SetMessageBoxHook(nullptr);
        ReadyViv_Shutdown();
        IniCache_Flush();
        ArgManager::Clear();  // the options a test set (no mipmaps) are not the next test's
        FileSystemTest::TearDown();
    }
    // A substring match: a few words of the message or the asserted expression are enough, and
    // surrounding text such as a file name does not matter.
    bool Asserted(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    // A file that cannot be opened gives an empty string, not a failure. Binary mode keeps the
    // bytes exactly as they are on disk, which the comparisons of whole banks need.
    std::string Read(const std::string& name) const {
        std::ifstream in(Host(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return stat(Host(name).c_str(), &st) == 0;
    }
};

// ---- formats and sizes --------------------------------------------------------------------

TEST_F(TexConvTest, PreferredFormatsFollowTheDeviceAndFallBack) {
    // Each row gives the device's formats, the wanted depth, the alpha class and the answer. 24
    // bits without alpha lands on R5G6B5, as 16-bit art would. The last resort is answered even
    // when the device does not list it: with DXT1 alone the result is R5G6B5. Class 3 is none of
    // the three classes and gives 0, no format.
    const struct {
        std::vector<uint32_t> formats;
        int bits, alpha;
        uint32_t expected;
    } cases[] = {
        {kFull, 32, TC_ALPHA_GRADED, D3DFMT_A8R8G8B8},
        {kFull, 16, TC_ALPHA_ONEBIT, D3DFMT_A1R5G5B5},
        {kFull, 24, TC_ALPHA_NONE, D3DFMT_R5G6B5},
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, 16, TC_ALPHA_NONE, D3DFMT_A8R8G8B8},  // second set differs
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, 32, TC_ALPHA_NONE, D3DFMT_A8R8G8B8},
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, 16, TC_ALPHA_ONEBIT, D3DFMT_A4R4G4B4},
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, 32, TC_ALPHA_ONEBIT, D3DFMT_A8R8G8B8},
        // Only the two 16-bit formats: graded alpha takes the third choice.
        {k16Only, 32, TC_ALPHA_GRADED, D3DFMT_A1R5G5B5},
        {k16Only, 32, TC_ALPHA_NONE, D3DFMT_R5G6B5},
        // Nothing of the lists: A1R5G5B5 when there, else R5G6B5.
        {{D3DFMT_DXT1}, 32, TC_ALPHA_GRADED, D3DFMT_R5G6B5},
        {{D3DFMT_P8, D3DFMT_A1R5G5B5}, 32, TC_ALPHA_NONE, D3DFMT_A1R5G5B5},
        {kFull, 32, 3, 0},
    };
    for (auto& c : cases) {
        // A new converter for each row keeps the formats of the row before from taking part in the
        // choice.
        TextureConversion tc;
        Caps caps;
        caps.formats = c.formats;
        ReadCaps(tc, caps);
        EXPECT_EQ(tc.ChooseFormat(c.bits, c.alpha), c.expected) << c.bits << " bits, class " << c.alpha;
    }
    TextureConversion tc;
    Caps caps;
    // P8 is offered by the device and still not supported, and having DXT3 says nothing about
    // DXT1.
    caps.formats = {D3DFMT_P8, D3DFMT_DXT3};
    ReadCaps(tc, caps);
    EXPECT_FALSE(tc.SupportsFormat(D3DFMT_P8));
    EXPECT_TRUE(tc.SupportsDXT3());
    EXPECT_FALSE(tc.SupportsShapeType(SHP_DXT1));
}

TEST_F(TexConvTest, FormatTableLookups) {
    EXPECT_STREQ(TextureConversion::FormatName(D3DFMT_A2B10G10R10), "D3DFMT_A2B10G10R10");
    // X8R8G8B8 is not in the table, but asking for its name or its bits is answered quietly. The
    // lookups further down report the same format with a box.
    EXPECT_STREQ(TextureConversion::FormatName(D3DFMT_X8R8G8B8), "<Unknown D3D format>");
    EXPECT_EQ(TextureConversion::FormatBits(D3DFMT_DXT1), 32);
    EXPECT_EQ(TextureConversion::FormatBits(D3DFMT_X8R8G8B8), 32);
    EXPECT_EQ(TextureConversion::FormatBits(D3DFMT_R8G8B8), 24);
    EXPECT_EQ(TextureConversion::ShapeTypeToFormat(SHP_565), uint32_t(D3DFMT_R5G6B5));
    // Bit 0x80 of a shape's type is ignored by the lookup, so both spellings of 565 give the same
    // format.
    EXPECT_EQ(TextureConversion::ShapeTypeToFormat(SHP_565 | 0x80), uint32_t(D3DFMT_R5G6B5));
    EXPECT_EQ(TextureConversion::ShapeTypeToFormat(SHP_DXT5), uint32_t(D3DFMT_DXT5));
    EXPECT_EQ(TextureConversion::FormatToShapeType(D3DFMT_R3G3B2), SHP_565);
    EXPECT_EQ(TextureConversion::NameToFormat("D3DFMT_A4R4G4B4"), uint32_t(D3DFMT_A4R4G4B4));
    EXPECT_EQ(TextureConversion::FormatClutDepth(D3DFMT_P8), 32);
    // Checked here to separate the quiet lookups above from the reporting ones below.
    EXPECT_TRUE(boxes.empty());
    // Unknown entries report and answer the R5G6B5 defaults.
    EXPECT_EQ(TextureConversion::ShapeTypeToFormat(0x01), uint32_t(D3DFMT_R5G6B5));
    EXPECT_EQ(TextureConversion::FormatToShapeType(D3DFMT_X8R8G8B8), SHP_565);
    EXPECT_EQ(TextureConversion::NameToFormat("D3DFMT_X8R8G8B8"), uint32_t(D3DFMT_R5G6B5));
    EXPECT_EQ(TextureConversion::FormatClutDepth(D3DFMT_R8G8B8), 0);
    EXPECT_TRUE(Asserted("unknown shp type"));
    EXPECT_TRUE(Asserted("unsupported D3D type"));
    EXPECT_TRUE(Asserted("unknown type string"));
    // Four unknown lookups, four boxes: none of them stays silent and none complains twice.
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(TexConvTest, SizesFitTheDeviceRules) {
    enum { POW2 = D3DPTEXTURECAPS_POW2, SQUARE = D3DPTEXTURECAPS_SQUAREONLY };
    // The columns are the device rules and limits, the size asked for and the size expected.
    // Power-of-two rounds down: 300 x 200 becomes 256 x 128, and limits of 1000 x 600 give 512 x
    // 512. Square takes the smaller side, so 300 x 200 becomes 200 x 200. With no rule, sizes are
    // only cut to the limits. A side of 1 must survive the rounding.
    const struct {
        uint32_t caps, maxW, maxH;
        int w, h, ew, eh;
    } cases[] = {
        {POW2 | SQUARE, 2048, 1024, 1024, 1024, 512, 512},  // the limits shrink to 512 x 512
        {POW2 | SQUARE, 2048, 2048, 1024, 1024, 1024, 1024},
        {POW2 | SQUARE, 2, 4, 8, 8, 2, 2},
        {POW2, 2048, 2048, 300, 200, 256, 128},
        {SQUARE, 2048, 2048, 300, 200, 200, 200},
        {SQUARE, 2048, 1024, 4096, 4096, 1024, 1024},
        {POW2, 1000, 600, 1000, 1000, 512, 512},
        {0, 256, 128, 300, 200, 256, 128},
        {0, 2048, 2048, 300, 200, 300, 200},
        {POW2, 2048, 2048, 1, 1, 1, 1},
    };
    for (auto& c : cases) {
        TextureConversion tc;
        Caps caps;
        caps.textureCaps = c.caps;
        caps.maxWidth = c.maxW;
        caps.maxHeight = c.maxH;
        ReadCaps(tc, caps);
        // FitSize changes its arguments in place, so it works on copies and the row stays intact
        // for the failure text.
        int w = c.w, h = c.h;
        tc.FitSize(&w, &h);
        EXPECT_EQ(w, c.ew) << c.caps << " " << c.maxW << "x" << c.maxH << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.caps << " " << c.maxW << "x" << c.maxH << " " << c.w << "x" << c.h;
    }
}

// ---- capabilities from the device and the file --------------------------------------------

TEST_F(TexConvTest, CapabilitiesRoundTripThroughTexConvIni) {
    TextureConversion device;
    // A converter is invalid until capabilities were read. WriteIni then refuses and leaves no
    // file behind, so an unset converter cannot pass for a device with no abilities.
    EXPECT_FALSE(device.IsValid());
    EXPECT_EQ(device.WriteIni("TexConv.ini", "."), TCE_NotRead);
    EXPECT_FALSE(Exists("TexConv.ini"));

    Caps caps;
    caps.textureCaps = D3DPTEXTURECAPS_POW2;
    caps.maxWidth = 1024;
    caps.maxHeight = 512;
    // P8 is put in to show that it is written out as 0 although the device reported it.
    caps.formats = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_DXT1, D3DFMT_P8};
    ReadCaps(device, caps);
    ASSERT_EQ(device.WriteIni("TexConv.ini", "."), TCE_Ok);
    IniCache_Flush();
    std::string text = Read("TexConv.ini");
    for (const char* line : {"mPowerOf2=1", "mSquareOnly=0", "mMaxTextureWidth=1024", "mMaxTextureHeight=512",
                             "mCrc=0", "D3DFMT_R5G6B5=1", "D3DFMT_A8R8G8B8=0", "D3DFMT_DXT1=1", "D3DFMT_P8=0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    TextureConversion file("TexConv.ini", ".");
    EXPECT_TRUE(file.IsValid());
    // Compared from both sides, because CapsDiffer looks only at the formats its own object lists.
    EXPECT_TRUE(file.SameCaps(device));
    EXPECT_TRUE(device.SameCaps(file)) << "P8 is never counted as supported";

    // mSquareOnly is left out and the result still matches a device without the square rule, so an
    // absent key reads as off. The formats not named here count as unsupported in the same way.
    Write("TexConv.ini", "[General]\nmPowerOf2=1\nmMaxTextureWidth=1024\nmMaxTextureHeight=512\nmCrc=77\n"
                         "[Format]\nD3DFMT_R5G6B5=1\nD3DFMT_A1R5G5B5=1\nD3DFMT_DXT1=1\n");
    // Reading again into the same object replaces what it held, which the two comparisons below
    // rely on.
    EXPECT_EQ(file.ReadIni("TexConv.ini", "."), TCE_Ok);
    EXPECT_EQ(file.mCrc, 77u);
    EXPECT_FALSE(file.CapsDiffer(device)) << "the crc is not compared";
    // Now the file lists A8R8G8B8, which the device lacks. Seen from the file that is a
    // difference; seen from the device, its own three formats are all found in the file.
    Write("TexConv.ini", "[General]\nmPowerOf2=1\nmMaxTextureWidth=1024\nmMaxTextureHeight=512\n"
                         "[Format]\nD3DFMT_R5G6B5=1\nD3DFMT_A1R5G5B5=1\nD3DFMT_DXT1=1\nD3DFMT_A8R8G8B8=1\n");
    file.ReadIni("TexConv.ini", ".");
    EXPECT_TRUE(file.CapsDiffer(device));
    EXPECT_FALSE(device.CapsDiffer(file)) << "each side checks its own list";

    // A missing file reads as empty, which differs from any device.
    TextureConversion none("missing.ini", ".");
    // Valid means only that a read took place, not that the file existed. The width of 0 is what
    // sets the object apart from a real device.
    EXPECT_TRUE(none.IsValid());
    EXPECT_EQ(none.mMaxTextureWidth, 0u);
    EXPECT_TRUE(none.CapsDiffer(device));
}

TEST_F(TexConvTest, ReadDeviceNeedsTheGraphicsDevice) {
    // Precondition: a device left alive by an earlier test would make the first ReadDevice
    // succeed.
    ASSERT_EQ(Vexl::Device::Get(), nullptr);
    TextureConversion tc;
    EXPECT_EQ(tc.ReadDevice(), TCE_NoDevice);
    EXPECT_TRUE(Asserted("gVexlDev"));
    EXPECT_FALSE(tc.IsValid());

    D3D8Profile profile = D3D8Test::MakeProfile("default");
    profile.caps.TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
    profile.caps.MaxTextureWidth = 2048;
    profile.caps.MaxTextureHeight = 1024;
    profile.textureFormats = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
    // The profile is set before the device is made, so that the new device starts with these
    // limits.
    D3D8Test::SetProfile(profile);
    // ReadDevice takes no argument and finds the device through the global one, so creating it
    // here is enough.
    auto* device = new Vexl::Device;
    ASSERT_TRUE(device->Init());
    EXPECT_EQ(tc.ReadDevice(), TCE_Ok);
    // The device goes before the results are checked: the capabilities were copied into tc and do
    // not depend on it any more.
    delete device;
    D3D8Test::ResetProfile();
    EXPECT_TRUE(tc.IsValid());
    EXPECT_TRUE(tc.mPowerOf2 && tc.mSquareOnly);
    // Both rules with limits of 2048 x 1024 bring the usable size to 512 x 512, as in the first
    // row of the size test.
    int w = 2048, h = 2048;
    tc.FitSize(&w, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    EXPECT_TRUE(tc.SupportsFormat(D3DFMT_A1R5G5B5));
    EXPECT_FALSE(tc.SupportsFormat(D3DFMT_A8R8G8B8));
    EXPECT_EQ(tc.ChooseFormat(32, TC_ALPHA_GRADED), uint32_t(D3DFMT_A1R5G5B5));
}

// ---- shape checks -------------------------------------------------------------------------

TEST_F(TexConvTest, AlphaClassOfEachKindOfArt) {
    auto px16 = [](std::vector<uint16_t> v) {
        Bytes b(v.size() * 2);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    auto px32 = [](std::vector<uint32_t> v) {
        Bytes b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    // The examined column is the class found by looking at the pixels, the blind one the class the
    // type allows: 0 none, 1 cut-out, 2 graded. Cut-out means that alpha is only 0 or full;
    // 0x80FFFFFF has alpha 0x80 and makes the art graded, as does 0x7FFF in 4444 with 7 of 15. DXT
    // art gets the same class either way. Colour tables are looked at in both modes, so their two
    // columns agree as well.
    struct Case {
        const char* what;
        uint8_t type;
        Bytes pixels;
        int examined, blind;
        uint8_t clutType = 0;
        Bytes clut = {};
    } cases[] = {
        {"8888 opaque", SHP_8888, px32({0xFF000000, 0xFFFFFFFF}), 0, 2},
        {"8888 cut-out", SHP_8888, px32({0xFF000000, 0x00FFFFFF}), 1, 2},
        {"8888 graded", SHP_8888, px32({0x00000000, 0x80FFFFFF}), 2, 2},
        {"1555 opaque", SHP_1555, px16({0x8000, 0xFFFF}), 0, 1},
        {"1555 cut-out", SHP_1555, px16({0x8000, 0x7FFF}), 1, 1},
        {"4444 opaque", SHP_4444, px16({0xF000, 0xFFFF}), 0, 2},
        {"4444 cut-out", SHP_4444, px16({0xF000, 0x0FFF}), 1, 2},
        {"4444 graded", SHP_4444, px16({0x0000, 0x7FFF}), 2, 2},
        {"565", SHP_565, px16({0, 0}), 0, 0},
        {"888", SHP_888, Bytes(6), 0, 0},
        {"DXT1", SHP_DXT1, {}, 1, 1},
        {"DXT3", SHP_DXT3, {}, 2, 2},
        {"DXT5", SHP_DXT5, {}, 2, 2},
        {"clut opaque", 0x79, Bytes(1), 0, 0, SHP_CLUT8888, px32(std::vector<uint32_t>(16, 0xFF102030))},
        {"clut with alpha", 0x79, Bytes(1), 2, 2, SHP_CLUT8888, px32({0xFF000000, 0xFE000000})},
    };
    for (Case& c : cases) {
        ShapeSpec s = Shape("a", c.type, 2, 1);
        s.pixels = c.pixels;
        s.clutType = c.clutType;
        // The number of entries follows from the bytes: 64 bytes make 16 entries, 8 bytes make 2.
        s.clutEntries = c.clutType ? int(c.clut.size() / 4) : 0;
        s.clut = c.clut;
        Bytes bank = BuildBank({s});
        const SHAPE* shp = SHAPE_pointer(bank.data(), 0);
        EXPECT_EQ(TextureConversion::AlphaClass(shp, true), c.examined) << c.what;
        EXPECT_EQ(TextureConversion::AlphaClass(shp, false), c.blind) << c.what;
    }
    // A colour table's entries may lie at any byte of the bank: here apart, at an odd one.
    ShapeSpec s = Shape("odd", 0x79, 2, 1);
    s.pixels = Bytes(1);
    s.clutType = SHP_CLUT8888;
    s.clutEntries = 2;
    // Both pixels are 0 and use the opaque entry 0. The art is graded all the same through the
    // unused entry 1 with alpha 0xFE: the table is judged as a whole.
    s.clut = px32({0xFF000000, 0xFE000000});
    s.clutApart = s.apartAtOddByte = true;
    Bytes bank = BuildBank({s});
    // Confirms that the table really starts at an odd address; without this the check below could
    // pass on an aligned table and show nothing.
    ASSERT_EQ(uintptr_t(SHAPE_data(SHAPE_findclut(SHAPE_pointer(bank.data(), 0)))) % 2, 1u);
    EXPECT_EQ(TextureConversion::AlphaClass(SHAPE_pointer(bank.data(), 0), true), TC_ALPHA_GRADED);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexConvTest, NeedsConversionWhenTheFormatOrTheSizeChanges) {
    TextureConversion tc;
    Caps caps;
    caps.maxWidth = caps.maxHeight = 256;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    const struct {
        // The shapes are judged by type and size alone, with no look at the pixels. Width or
        // height beyond 256, or a type whose preferred format is another one, calls for
        // conversion.
        ShapeSpec shape;
        bool needs;
    } cases[] = {
        {Shape("a", SHP_565, 64, 64), false},
        {Shape("b", SHP_565, 512, 64), true},   // too wide
        {Shape("c", SHP_8888, 64, 64), true},   // no 32-bit textures
        {Shape("d", SHP_8888, 1, 1), false},    // never for 1 x 1
        {Shape("e", SHP_1555, 64, 64), false},  // without examining, 15-bit art is cut-out
        {Shape("f", SHP_DXT1, 64, 64), true},
    };
    for (auto& c : cases) {
        Bytes bank = BuildBank({c.shape});
        EXPECT_EQ(tc.NeedsConversion(SHAPE_pointer(bank.data(), 0)), c.needs) << c.shape.name;
        EXPECT_EQ(tc.BankNeedsConversion(bank.data()), c.needs) << c.shape.name;
    }
    // The first shape could stay as it is; one shape that needs converting is enough for the whole
    // bank.
    Bytes both = BuildBank({Shape("a", SHP_565, 64, 64), Shape("c", SHP_8888, 64, 64)});
    EXPECT_TRUE(tc.BankNeedsConversion(both.data()));
    EXPECT_TRUE(boxes.empty());
}

// ---- one shape ----------------------------------------------------------------------------

struct Converted {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);
    uint8_t* end = nullptr;
    const SHAPE* shape() const { return reinterpret_cast<const SHAPE*>(buffer.data()); }
};

// The source bank dies on return, so what comes back must not refer to it. With atlas set, the
// shape is treated as a companion in an atlas, which matters for 1 x 1 shapes.
Converted ConvertOne(TextureConversion& tc, const ShapeSpec& shape, bool examine = false, bool atlas = false) {
    Converted out;
    Bytes bank = BuildBank({shape});
    out.end = tc.ConvertOneShape(SHAPE_pointer(bank.data(), 0), out.buffer.data(), uint32_t(out.buffer.size()),
                                 examine, atlas);
    return out;
}

TEST_F(TexConvTest, ResizedArtIsResampledNearestNeighbour) {
    TextureConversion tc;
    Caps caps;
    caps.textureCaps = D3DPTEXTURECAPS_POW2;
    ReadCaps(tc, caps);
    ShapeSpec s = Shape("big", SHP_8888, 300, 200);
    // Where makes a pixel tell which source pixel it came from: y sits above the low 12 bits,
    // which hold x. Destination (100, 50) must take source column 117 and row 78 and read
    // 0xFF04E075. Averaging neighbours would give values that name a different place.
    s.pixels = Pixels32(300, 200, Where);
    s.hasComment = true;
    s.comment = {'h', 'i', 0};
    s.hasStampack = true;
    // Checking only byte 63 later is enough to see that the attachment arrived in full length and
    // not just its head.
    s.stampack = Bytes(64, 0x5A);
    Converted c = ConvertOne(tc, s);
    ASSERT_NE(c.end, nullptr);
    const SHAPE* out = c.shape();
    EXPECT_EQ(out->type, SHP_8888);
    EXPECT_EQ(out->width, 256);
    EXPECT_EQ(out->height, 128);
    // No mipmaps were asked for, so resizing alone adds no levels.
    EXPECT_EQ(SHAPE_levels(out), 0);
    // Destination (x, y) takes source column x * 300 / 256 and row y * 200 / 128.
    for (auto [x, y] : {std::pair{0, 0}, {255, 127}, {100, 50}, {7, 3}})
        EXPECT_EQ(Pixel32(out, x, y), Where(x * 300 / 256, y * 200 / 128)) << x << "," << y;
    ASSERT_NE(SHAPE_comment(out), nullptr);
    EXPECT_STREQ(static_cast<const char*>(SHAPE_comment(out)), "hi");
    ASSERT_NE(SHAPE_stampack(out), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(SHAPE_stampack(out))[63], 0x5A);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexConvTest, FormatChangesOnA16BitDevice) {
    TextureConversion tc;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    ShapeSpec s = Shape("a", SHP_8888, 4, 2);
    // The first column is fully transparent and the rest opaque white, which makes the art
    // cut-out: no alpha in between.
    s.pixels = Pixels32(4, 2, [](int x, int) { return x == 0 ? 0x00000000u : 0xFFFFFFFFu; });
    // Looked at, the art is cut-out (A1R5G5B5); unexamined it counts as graded, which also lands there.
    for (bool examine : {true, false}) {
        Converted c = ConvertOne(tc, s, examine);
        ASSERT_NE(c.end, nullptr);
        EXPECT_EQ(c.shape()->type, SHP_1555);
        uint16_t p0, p1;
        std::memcpy(&p0, SHAPE_getpixeladdress(c.shape(), 0, 0, 0), 2);
        std::memcpy(&p1, SHAPE_getpixeladdress(c.shape(), 1, 0, 0), 2);
        // Only the alpha bit is looked at: the colour of a transparent pixel is left open. Opaque
        // white must come out with every bit set, 0xFFFF.
        EXPECT_EQ(p0 & 0x8000, 0);
        EXPECT_EQ(p1, 0xFFFF);
    }
    // Where gives only alpha 0xFF, so looking at the pixels finds no alpha and frees the bit for
    // 565. Without examining, the type alone would count as graded.
    s.pixels = Pixels32(4, 2, Where);
    EXPECT_EQ(ConvertOne(tc, s, true).shape()->type, SHP_565) << "opaque art";
}

TEST_F(TexConvTest, HalvingAndDXTRepacking) {
    Caps noDxt;
    noDxt.formats = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
    // Art of 256 x 256 is too large for this device, which forces a resize although DXT1 itself is
    // supported.
    Caps smallDxt;
    smallDxt.maxWidth = smallDxt.maxHeight = 128;
    // Every row starts from 256 x 256. Option 7 halves the art; option 8 halves it only when DXT
    // has to be unpacked for lack of support, so both together give 256, 128, 64, while supported
    // DXT1 under option 8 keeps its 256. Unpacked DXT1 counts as cut-out and lands in 1555. DXT1
    // that must be resized or given mipmaps is packed again as DXT3, not as DXT1.
    const struct {
        const char* what;
        Caps caps;
        uint8_t type;
        bool halve, halveDxt, mipmaps;
        int size;
        uint8_t outType;
        int levels;
    } cases[] = {
        {"flags 7 and 8 on DXT1 without DXT1", noDxt, SHP_DXT1, true, true, false, 64, SHP_1555, 0},
        {"flag 8 alone", noDxt, SHP_DXT1, false, true, false, 128, SHP_1555, 0},
        {"flag 7 alone", noDxt, SHP_DXT1, true, false, false, 128, SHP_1555, 0},
        {"supported DXT1 kept", Caps{}, SHP_DXT1, false, true, false, 256, SHP_DXT1, 0},
        {"supported DXT1 resized", smallDxt, SHP_DXT1, false, false, false, 128, SHP_DXT3, 0},
        {"supported DXT1 with mipmaps", Caps{}, SHP_DXT1, false, false, true, 256, SHP_DXT3, 5},
        {"32-bit with mipmaps", Caps{}, SHP_8888, false, false, true, 256, SHP_8888, 5},
    };
    for (auto& c : cases) {
        TextureConversion tc;
        ReadCaps(tc, c.caps);
        // ConvertOne is never handed the options: they act through tc, so they have to be set
        // before the conversion.
        TexConvOptions options(&tc);
        options.SetOption6(c.mipmaps);
        options.SetOption7(c.halve);
        options.SetOption8(c.halveDxt);
        Converted out = ConvertOne(tc, Shape("dxt", c.type, 256, 256));
        ASSERT_NE(out.end, nullptr) << c.what;
        EXPECT_EQ(out.shape()->type, c.outType) << c.what;
        EXPECT_EQ(out.shape()->width, c.size) << c.what;
        EXPECT_EQ(out.shape()->height, c.size) << c.what;
        EXPECT_EQ(SHAPE_levels(out.shape()), c.levels) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexConvTest, MipmapLevelsAndTheNomipmapOption) {
    TextureConversion tc;
    ReadCaps(tc, Caps{});
    TexConvOptions options(&tc);
    options.SetOption6(true);
    // The chain stops when the smaller side reaches 8: 256 goes through 128, 64, 32, 16 and 8,
    // five levels, and 64 x 16 gets only 32 x 8. 8 x 8 and smaller get none. No halving of 100
    // lands on 8, so 200 x 100 goes on through 50, 25, 12, 6, 3 and 1, six levels.
    const struct {
        int w, h, levels;
    } cases[] = {{256, 256, 5}, {8, 8, 0}, {64, 16, 1}, {200, 100, 6}, {4, 4, 0}};
    for (auto& c : cases) {
        Converted out = ConvertOne(tc, Shape("m", SHP_8888, c.w, c.h));
        ASSERT_NE(out.end, nullptr);
        EXPECT_EQ(SHAPE_levels(out.shape()), c.levels) << c.w << "x" << c.h;
    }
    // The command-line flag wins over option 6, and it takes effect on a converter that was set up
    // before.
    ArgManager::SetFlag(ARG_NOMIPMAP, 1);
    EXPECT_EQ(SHAPE_levels(ConvertOne(tc, Shape("m", SHP_8888, 256, 256)).shape()), 0);
}

// The device here supports DXT5, and the shape still comes out as DXT3: asking for DXT5 selects
// the packing, not the exact type.
TEST_F(TexConvTest, WantingDXT5PacksDXT3) {
    TextureConversion tc;
    ReadCaps(tc, Caps{});
    Bytes bank = BuildBank({Shape("a", SHP_8888, 16, 16)});
    std::vector<uint8_t> out(4096);
    // In and out: the room available before the call, the bytes used after it. Here 4096 becomes
    // 272, a 16-byte header and 256 bytes of blocks.
    uint32_t room = uint32_t(out.size());
    EXPECT_EQ(tc.ConvertShape(SHAPE_pointer(bank.data(), 0), reinterpret_cast<SHAPE*>(out.data()), D3DFMT_DXT5,
                              &room, 1.0f),
              TCE_Ok);
    EXPECT_EQ(out[0], SHP_DXT3);
    EXPECT_EQ(room, 16u + 16 * 16);  // sixteen 16-byte blocks

    // Less than the 272 bytes needed. The caller gets an error code and the box as well.
    room = 100;
    EXPECT_EQ(tc.ConvertShape(SHAPE_pointer(bank.data(), 0), reinterpret_cast<SHAPE*>(out.data()), D3DFMT_DXT5,
                              &room, 1.0f),
              TCE_OutOfMemory);
    EXPECT_TRUE(Asserted("out of memory!"));
}

TEST_F(TexConvTest, UnchangedShapesAreCopiedByteForByte) {
    TextureConversion tc;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    ShapeSpec s = Shape("keep", SHP_565, 8, 8);
    s.x1 = 3;
    s.hasLongName = true;
    s.longName = "a long name";
    Bytes bank = BuildBank({s});
    const SHAPE* src = SHAPE_pointer(bank.data(), 0);
    // The bank has a single shape, so everything from its header to the end of the bank belongs to
    // it, the long name included.
    uint32_t bytes = uint32_t(bank.size() - (reinterpret_cast<const uint8_t*>(src) - bank.data()));
    std::vector<uint8_t> out(bytes);
    // The buffer has exactly the size needed, so this also shows that the copy asks for no spare
    // room. The answer is the address just behind the last byte.
    EXPECT_EQ(tc.ConvertOneShape(src, out.data(), bytes, false, false), out.data() + bytes);
    EXPECT_EQ(std::memcmp(out.data(), src, bytes), 0);
    EXPECT_EQ(tc.ConvertOneShape(src, out.data(), bytes - 1, false, false), nullptr) << "no room";

    // In an atlas a 1 x 1 companion stays as it is, even where it would be converted or halved.
    TexConvOptions options(&tc);
    options.SetOption7(true);
    ShapeSpec one = Shape("one", SHP_8888, 1, 1);
    one.pixels = Pixels32(1, 1, Where);
    Converted kept = ConvertOne(tc, one, false, true);
    ASSERT_NE(kept.end, nullptr);
    EXPECT_EQ(kept.shape()->type, SHP_8888);
    Converted alone = ConvertOne(tc, one, false, false);
    // The same shape outside an atlas is ordinary art: the 16-bit device makes it convert, and
    // halving would take its side to 0 if it were not held at 1.
    ASSERT_NE(alone.end, nullptr);
    EXPECT_NE(alone.shape()->type, SHP_8888);
    EXPECT_EQ(alone.shape()->width, 1) << "a halved side of 1 stays 1";
}

// ---- banks --------------------------------------------------------------------------------

TEST_F(TexConvTest, AtlasCompanionsFollowTheScaledImage) {
    TextureConversion tc;
    ReadCaps(tc, Caps{});
    TexConvOptions options(&tc);
    options.SetOption7(true);
    // One image and twenty 1 x 1 companions whose coordinates point into it. Option 7 halves the
    // image to 128 x 128, so the coordinates have to be halved with it.
    std::vector<ShapeSpec> shapes = {Shape("img", SHP_8888, 256, 256)};
    for (int i = 0; i < 20; ++i) {
        ShapeSpec s = Shape("", SHP_8888, 1, 1);
        s.name = "c" + std::to_string(i);
        s.x1 = int16_t(10 * i + 1);
        s.y1 = int16_t(10 * i + 3);
        s.x2 = int16_t(2 * i + 1);
        s.y2 = int16_t(i);
        shapes.push_back(s);
    }
    Bytes bank = BuildBank(shapes);
    std::vector<uint8_t> out(1 << 20);
    uint8_t* end = tc.ConvertBank(bank.data(), out.data(), uint32_t(out.size()));
    ASSERT_NE(end, nullptr);
    // Checked against the length actually written, not against the size of the buffer.
    ASSERT_TRUE(SHAPE_checkbank("atlas", out.data(), uint32_t(end - out.data()), true));
    EXPECT_EQ(SHAPE_count(out.data()), 21);
    const SHAPE* img = SHAPE_pointer(out.data(), 0);
    EXPECT_EQ(img->width, 128);
    EXPECT_EQ(img->height, 128);
    // Index 19 traced: x1 191 gives 95, x2 39 gives 19.5 and rounds up to 20, y2 19 gives 9.5 and
    // rounds up to 10. y1 193 gives 96, then drops to 95 because y2 was rounded up.
    const struct {
        int index, x1, y1, x2, y2;
    } expected[] = {
        {0, 0, 1, 1, 0},     // x1 1 -> 0, y1 3 -> 1, x2 1 -> ceil(0.5) = 1, y2 0 stays whole
        {1, 5, 5, 2, 1},     // y2 1 -> 0.5 rounds up to 1, and y1 13 -> 6 drops to 5
        {2, 10, 11, 3, 1},   // y2 2 -> 1 exactly: y1 23 -> 11 stays
        {19, 95, 95, 20, 10},
    };
    for (auto& e : expected) {
        const SHAPE* c = SHAPE_pointer(out.data(), e.index + 1);
        // Four characters of a bank name and the terminator.
        char name[5] = {};
        SHAPE_name(out.data(), e.index + 1, name);
        EXPECT_EQ(name, "c" + std::to_string(e.index));
        EXPECT_EQ(c->width, 1);
        EXPECT_EQ(c->x1, e.x1) << e.index;
        EXPECT_EQ(c->y1, e.y1) << e.index;
        // A companion's x2 and y2 have no fields of their own: they are packed into flags, x2 in
        // the low 12 bits and y2 in the 12 bits from bit 16.
        EXPECT_EQ(int(c->flags & 0xFFF), e.x2) << e.index;
        EXPECT_EQ(int(c->flags >> 16 & 0xFFF), e.y2) << e.index;
    }
    // Every shape, companions included, has to start on a 16-byte boundary of the bank.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(reinterpret_cast<const SHAPEBANK*>(out.data())->entry[i].offset % 16, 0u);
}

TEST_F(TexConvTest, AnAtlasIsOneImageWithOneByOneCompanions) {
    TextureConversion tc;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    // Only a bank with a larger image beside its 1 x 1 shapes is an atlas, and there the small
    // shape keeps 8888 on a device without it. A lone 1 x 1 shape, or a bank made of nothing else,
    // is converted like other art.
    const struct {
        std::vector<ShapeSpec> shapes;
        uint8_t lastType;  // the 1 x 1 shape's type afterwards
    } cases[] = {
        {{Shape("img", SHP_8888, 4, 4), Shape("one", SHP_8888, 1, 1)}, SHP_8888},
        {{Shape("one", SHP_8888, 1, 1)}, SHP_1555},
        {{Shape("one", SHP_8888, 1, 1), Shape("two", SHP_8888, 1, 1)}, SHP_1555},
    };
    for (auto& c : cases) {
        Bytes bank = BuildBank(c.shapes);
        std::vector<uint8_t> out(1 << 16);
        ASSERT_NE(tc.ConvertBank(bank.data(), out.data(), uint32_t(out.size())), nullptr);
        EXPECT_EQ(SHAPE_pointer(out.data(), int(c.shapes.size()) - 1)->type, c.lastType) << c.shapes.size();
    }
}

TEST_F(TexConvTest, BanksThatDoNotFitAndTheWorkBuffer) {
    TextureConversion tc;
    ReadCaps(tc, Caps{});
    EXPECT_EQ(tc.GetWorkBufferSize(), uint32_t(TC_WORKBUFFER_SIZE));
    Bytes bank = BuildBank({Shape("a", SHP_8888, 16, 16), Shape("b", SHP_8888, 16, 16)});
    // The bank needs 2112 bytes: a 16-byte header, two directory entries of 8, and two shapes of
    // 16 + 1024.
    std::vector<uint8_t> out(2111);  // one byte short
    uint32_t size = uint32_t(out.size());
    EXPECT_EQ(tc.ConvertBankToBuffer(bank.data(), out.data(), &size), TCE_OutOfMemory);
    // A failed call leaves the size as it was; only success replaces it with the bytes used.
    EXPECT_EQ(size, 2111u);
    out.resize(2112);
    size = uint32_t(out.size());
    EXPECT_EQ(tc.ConvertBankToBuffer(bank.data(), out.data(), &size), TCE_Ok);
    EXPECT_EQ(size, 2112u);
    size = 16;
    // The header and two entries take 32 bytes, so 16 fails before a shape is tried.
    EXPECT_EQ(tc.ConvertBankToBuffer(bank.data(), out.data(), &size), TCE_OutOfMemory) << "not even the directory";
    size = uint32_t(out.size());
    EXPECT_EQ(tc.ConvertBankToBuffer(bank.data(), nullptr, &size), TCE_OutOfMemory);
    // Drops whatever the failures above recorded, so the next check sees only the box of
    // ReserveBuffer.
    boxes.clear();

    // A tiny request is complained about but still succeeds, and the buffer keeps its normal size.
    EXPECT_EQ(tc.ReserveBuffer(8), TCE_Ok);
    EXPECT_TRUE(Asserted("Why are you asking for such a small"));
    EXPECT_EQ(tc.GetWorkBufferSize(), uint32_t(TC_WORKBUFFER_SIZE));
    EXPECT_EQ(tc.ReserveBuffer(0x600000), TCE_Ok);
    EXPECT_EQ(tc.GetWorkBufferSize(), 0x600000u);
    EXPECT_EQ(tc.ReserveBuffer(0x100), TCE_Ok);
    EXPECT_EQ(tc.GetWorkBufferSize(), 0x600000u) << "the work buffer never shrinks";
}

TEST_F(TexConvTest, ConvertShapeFileDoublesTheWorkBufferUntilTheBankFits) {
    TextureConversion tc;
    ReadCaps(tc, Caps{});
    Bytes one = BuildBank({Shape("a", SHP_8888, 4, 4)});
    EXPECT_EQ(tc.ConvertShapeFile(one.data(), uint32_t(one.size())), nullptr) << "no device";

    // Being there is enough: the device is not initialised, and ConvertShapeFile needs nothing
    // more of it to go ahead.
    Vexl::Device device;
    // Kept as it is, but larger than the first work buffer.
    Bytes bank = BuildBank({Shape("big", SHP_8888, 1448, 1448)});
    ASSERT_GT(bank.size(), size_t(TC_WORKBUFFER_SIZE));
    void* converted = tc.ConvertShapeFile(bank.data(), uint32_t(bank.size()));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(tc.GetWorkBufferSize(), 2u * TC_WORKBUFFER_SIZE);
    // The result is a heap block of its own, which the caller frees; it is not the work buffer.
    EXPECT_EQ(std::memcmp(converted, bank.data(), bank.size()), 0);
    EXPECT_TRUE(MEM_free(converted));

    // Pixels kept elsewhere in the bank come behind their header in the copy.
    Bytes apart = BuildBank({Shape("ap", SHP_8888, 4, 4)});
    uint32_t first;
    // The first directory entry starts at 16, behind the header: four bytes of name, then the
    // offset of the shape.
    std::memcpy(&first, apart.data() + 20, 4);
    Bytes pixels(64);
    // The values 1 to 64 never equal the 0xEE filled in below, so pixels taken from the old place
    // would show at once.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i + 1);
    uint32_t elsewhere = uint32_t(apart.size());
    apart.insert(apart.end(), pixels.begin(), pixels.end());
    std::fill(apart.begin() + first + 16, apart.begin() + first + 80, uint8_t(0xEE));
    // The offset counts from the start of the shape, not of the bank. It goes into the first four
    // bytes behind the 16-byte shape header, and the flag set below says that it is there.
    uint32_t offset = elsewhere - first, flags;
    std::memcpy(apart.data() + first + 16, &offset, 4);
    std::memcpy(&flags, apart.data() + first + 12, 4);
    flags |= SHAPE_DATAOFFSET;
    std::memcpy(apart.data() + first + 12, &flags, 4);
    void* together = tc.ConvertShapeFile(apart.data(), uint32_t(apart.size()));
    ASSERT_NE(together, nullptr);
    const SHAPE* made = SHAPE_pointer(together, 0);
    EXPECT_FALSE(made->flags & SHAPE_DATAOFFSET);
    EXPECT_EQ(Bytes(SHAPE_data(made), SHAPE_data(made) + 64), pixels);
    EXPECT_TRUE(MEM_free(together));

    // A bank of no shapes is its header alone, and nothing past it is read.
    Bytes none = BuildBank({});
    ASSERT_EQ(none.size(), 16u);
    void* empty = tc.ConvertShapeFile(none.data(), 16);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::memcmp(empty, none.data(), 16), 0);
    EXPECT_TRUE(MEM_free(empty));

    // A bank cut short is refused before a record is read.
    EXPECT_EQ(tc.ConvertShapeFile(bank.data(), uint32_t(bank.size() - 1)), nullptr);
    EXPECT_EQ(tc.ConvertShapeFile(bank.data(), 12), nullptr);

    // A broken shape fails alike in any buffer: no growing for it.
    ShapeSpec packed = Shape("pk", SHP_8888, 4, 4);
    packed.packed = true;
    Bytes broken = BuildBank({packed});
    SHAPE* shp = SHAPE_pointer(broken.data(), 0);
    uint8_t* stream = reinterpret_cast<uint8_t*>(shp) + 16;
    stream[5] = 0x00;  // a copy from before the start
    stream[6] = 0xFF;
    // A new converter, because the work buffer of tc has already doubled and could not show
    // whether this call grew it. Its 16-bit device makes the 8888 shape need converting, so it is
    // not simply copied.
    TextureConversion small;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(small, caps);
    EXPECT_EQ(small.ConvertShapeFile(broken.data(), uint32_t(broken.size())), nullptr);
    // Still the first size: running out of room is answered by doubling, a shape that cannot be
    // unpacked is not.
    EXPECT_EQ(small.GetWorkBufferSize(), uint32_t(TC_WORKBUFFER_SIZE));
}

TEST_F(TexConvTest, TheTemporaryBufferHasOneLeaseAtATime) {
    TextureConversion tc;
    {
        TexConvTempBuffer lease(&tc);
        EXPECT_EQ(lease.GetSize(), uint32_t(TC_TEMPBUFFER_SIZE));
        // Larger than the buffer's normal size, so CopyIn has to enlarge it. The odd last byte
        // shows whether the final part was really copied.
        std::vector<uint8_t> big(TC_TEMPBUFFER_SIZE + 100, 0x42);
        big.back() = 7;
        lease.CopyIn(big.data(), uint32_t(big.size()));
        EXPECT_EQ(lease.GetSize(), uint32_t(big.size()));
        std::vector<uint8_t> back(big.size());
        lease.CopyOut(back.data(), uint32_t(back.size()));
        EXPECT_EQ(back, big);
        EXPECT_TRUE(boxes.empty());
        // A second lease while the first is alive raises a box but still works. It reports the
        // normal size, although the first lease had grown the buffer.
        TexConvTempBuffer second(&tc);
        EXPECT_TRUE(Asserted("mTC->mTempBufferRefCount==0"));
        EXPECT_EQ(second.GetSize(), uint32_t(TC_TEMPBUFFER_SIZE));
    }
    // The leases end in reverse order: second goes first, while the count is still 2, and raises
    // this box. The count then returns to 0 and a new lease is quiet.
    EXPECT_TRUE(Asserted("mTC->mTempBufferRefCount==1"));
    EXPECT_EQ(tc.mTempBufferRefCount, 0u);
    boxes.clear();
    TexConvTempBuffer again(&tc);
    EXPECT_TRUE(boxes.empty());
}

// ---- the cache beside the archive ---------------------------------------------------------

struct CacheTest : TexConvTest {
    std::unique_ptr<Vexl::Device> device;
    void SetUp() override {
        TexConvTest::SetUp();
        Caps caps;
        caps.formats = k16Only;
        ReadCaps(gTextureConversion, caps);
        device = std::make_unique<Vexl::Device>();
        Fs_MakeDirs(Host("cars"));
    }
    void TearDown() override {
        device.reset();
        TexConvTest::TearDown();
    }
    void Archive(const std::vector<ShapeSpec>& shapes) {
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host("cars/car.viv"), {{"car.fsh", BuildBank(shapes)}}, {}, &error)) << error;
    }
    // The converted bank's bytes, the block freed.
    std::string Load() {
        void* block = ConvertShapeFileFromViv("cars\\car.viv", "car.fsh");
        if (!block) return "<null>";
        EXPECT_EQ(int(MEM_gettype(block) & MEM_CLASSMASK), CLASS_TRACK);
        std::string bytes(static_cast<const char*>(block), MEM_size(block));
        EXPECT_TRUE(MEM_free(block));
        return bytes;
    }
};

TEST_F(CacheTest, TheConvertedBankIsCachedBesideTheArchiveAndUsedFromThen) {
    Archive({Shape("a", SHP_8888, 8, 8)});
    std::string first = Load();
    ASSERT_NE(first, "<null>");
    const SHAPE* shp = SHAPE_pointer(first.data(), 0);
    EXPECT_EQ(shp->type, SHP_1555);
    // The file holds the very bytes that were returned, and its name is the archive's with another
    // extension.
    EXPECT_EQ(Read("cars/car.cfs"), first);
    // The temporary file must be gone once the cache is in place.
    EXPECT_FALSE(Exists("cars/car.cfs.tmp"));

    // Even a changed archive is not read while the cache is there.
    ReadyViv_Flush();
    Archive({Shape("a", SHP_8888, 8, 8), Shape("b", SHP_8888, 8, 8)});
    EXPECT_EQ(Load(), first);
    ReadyViv_Flush();
    // With the archive deleted, the cache alone has to be enough.
    ASSERT_EQ(unlink(Host("cars/car.viv").c_str()), 0);
    EXPECT_EQ(Load(), first);

    device.reset();
    EXPECT_EQ(Load(), "<null>") << "no graphics device";
}

TEST_F(CacheTest, ADamagedCacheIsConvertedAgainAndReplaced) {
    Archive({Shape("a", SHP_8888, 8, 8)});
    std::string good = Load();
    ASSERT_NE(good, "<null>");
    // The third row writes 64 as the shape count at offset 8. Its directory would need 16 + 64 * 8
    // = 528 bytes, more than this one 8 x 8 shape takes. The length 4 is given because the text
    // contains zero bytes, at which a plain string would end.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short by a crash", good.substr(0, good.size() / 2)},
        {"not a bank", std::string(200, 'x')},
        {"a directory past the end", good.substr(0, 8) + std::string("\x40\0\0\0", 4) + good.substr(12)},
        {"empty", ""},
    };
    for (auto& c : cases) {
        Write("cars/car.cfs", c.bytes);
        // A cache that fails its check counts as absent: the bank is made again from the archive
        // and the file replaced, without an assert box.
        EXPECT_EQ(Load(), good) << c.what;
        EXPECT_EQ(Read("cars/car.cfs"), good) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CacheTest, BrokenOrMissingArchiveEntriesGiveNothing) {
    EXPECT_EQ(Load(), "<null>") << "no archive";
    std::string error;
    // The entry exists but is 40 bytes that are no bank. Nothing is returned and no cache is
    // written, so a later good archive is not hidden by a bad result.
    ASSERT_TRUE(datakit::BigWriteFile(Host("cars/car.viv"), {{"car.fsh", Bytes(40, 'z')}}, {}, &error));
    EXPECT_EQ(Load(), "<null>");
    EXPECT_FALSE(Exists("cars/car.cfs"));
}

// ---- archives -----------------------------------------------------------------------------

TEST_F(TexConvTest, ArchivesGrowEntryByEntryWithAlignedData) {
    // Adding to null starts a new archive. The block may move with each add, so only the pointer
    // returned last is used further and freed at the end.
    void* big = nullptr;
    std::vector<std::string> names, data;
    for (int i = 0; i < 40; ++i) {
        names.push_back("entry" + std::to_string(i) + (i % 3 ? "_with_a_longer_name.dat" : ".x"));
        // Sizes run from 1 to 50 (i = 7 gives 50) and the names differ in length, so the directory
        // and the data shift by uneven amounts.
        data.push_back(std::string(size_t(i * 7 % 50 + 1), char('a' + i % 26)));
        void* grown = QvSBIG_add(big, names.back().c_str(), uint32_t(data.back().size()), data.back().data(), 16);
        ASSERT_NE(grown, nullptr);
        big = grown;
        const uint8_t* h = static_cast<const uint8_t*>(big);
        // The archive header keeps its total size at bytes 4 to 7, highest byte first.
        uint32_t total = uint32_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
        ASSERT_GT(BIG_checkheader(big, total, total), 0u) << i;
        ASSERT_EQ(BIG_count(big), i + 1);
        // Every earlier entry is checked again after each add: a longer directory pushes their
        // data along, and their offsets have to follow.
        for (int j = 0; j <= i; ++j) {
            int offset = 0, size = 0;
            const char* name = BIG_findentry(big, nullptr, j, &offset, &size);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name, names[size_t(j)]);
            EXPECT_EQ(offset % 16, 0) << name;
            EXPECT_EQ(std::string(static_cast<const char*>(big) + offset, size_t(size)), data[size_t(j)]) << i;
        }
    }
    EXPECT_EQ(std::memcmp(big, "BIGF", 4), 0);
    EXPECT_TRUE(MEM_free(big));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexConvTest, ArchiveRebuildConvertsItsBanksAndKeepsTheRest) {
    TextureConversion tc;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    Bytes art = BuildBank({Shape("a", SHP_8888, 8, 8), Shape("b", SHP_565, 4, 4)});
    // Carries the tag of a bank but nothing valid behind it. The rebuild still succeeds and passes
    // the entry on byte for byte.
    Bytes broken(64, 'q');
    std::memcpy(broken.data(), "SHPI", 4);
    std::string error;
    // The mixed case of ART.Fsh checks two things: that the extension is recognised in any case,
    // and that the entry is found below as art.fsh.
    ASSERT_TRUE(datakit::BigWriteFile(Host("src.viv"),
                                      {{"readme.txt", {'h', 'e', 'l', 'l', 'o'}}, {"ART.Fsh", art}, {"broken.fsh", broken}},
                                      {}, &error));
    std::vector<uint8_t> buffer(1 << 16);
    EXPECT_EQ(tc.ConvertBigFile("out.viv", "src.viv", buffer.data(), uint32_t(buffer.size()), CLASS_TRACK, 0), TCE_Ok);

    // The game's reader finds every entry.
    int32_t size = 0;
    void* entry = ReadyViv_LoadSized("out.viv", "readme.txt", 0, &size);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(entry), size_t(size)), "hello");
    FILESYS_freemem(entry);
    entry = ReadyViv_LoadSized("out.viv", "broken.fsh", 0, &size);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Bytes(static_cast<const uint8_t*>(entry), static_cast<const uint8_t*>(entry) + size), broken);
    FILESYS_freemem(entry);
    entry = ReadyViv_LoadSized("out.viv", "art.fsh", 0, &size);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(SHAPE_checkbank("art", entry, uint32_t(size), true));
    // The size in the bank's header must match the length of its archive entry.
    EXPECT_EQ(static_cast<const SHAPEBANK*>(entry)->size, uint32_t(size));
    EXPECT_EQ(SHAPE_pointer(entry, 0)->type, SHP_1555);
    EXPECT_EQ(SHAPE_pointer(entry, 1)->type, SHP_565);
    FILESYS_freemem(entry);
    std::string whole = Read("out.viv");
    for (int i = 0; i < 3; ++i) {
        int offset = 0, length = 0;
        ASSERT_NE(BIG_findentry(whole.data(), nullptr, i, &offset, &length), nullptr);
        EXPECT_EQ(offset % 16, 0);
    }

    // A source that cannot be read is reported with the same code as lack of room, and no output
    // file is made.
    EXPECT_EQ(tc.ConvertBigFile("none.viv", "missing.viv", buffer.data(), uint32_t(buffer.size()), CLASS_TRACK, 0),
              TCE_OutOfMemory);
    EXPECT_FALSE(Exists("none.viv"));
}

TEST_F(TexConvTest, DirectoryConversionWritesBanksAndArchives) {
    TextureConversion tc;
    Caps caps;
    caps.formats = k16Only;
    ReadCaps(tc, caps);
    std::string error;
    Bytes art = BuildBank({Shape("a", SHP_8888, 8, 8)});
    // The extensions are in upper case, and the output keeps the names as they were spelled.
    ASSERT_TRUE(datakit::BigWriteFile(Host("pack.VIV"), {{"x.fsh", art}}, {}, &error));
    Write("one.FSH", std::string(art.begin(), art.end()));
    Write("notes.txt", "not converted");
    std::vector<uint8_t> buffer(1 << 16);
    // Neither out nor out/sub exists yet: the conversion has to make both levels.
    tc.ConvertDirectoryAll("out\\sub", ".", buffer.data(), uint32_t(buffer.size()), 0);
    std::string one = Read("out/sub/one.FSH");
    // Read gives an empty string for a file that is not there, so the length is checked before a
    // shape is looked up in it.
    ASSERT_GE(one.size(), 32u);
    EXPECT_EQ(SHAPE_pointer(one.data(), 0)->type, SHP_1555);
    EXPECT_TRUE(Exists("out/sub/pack.VIV"));
    EXPECT_FALSE(Exists("out/sub/notes.txt"));
}

}  // namespace textureconversion_test
