/*
 * Checks FEDC's palettes against a Palettes.gdc that each test writes for itself. The fixture
 * starts with no such file, and a test calls Write and then Reload to fill the context. Colour
 * gives each role its own value, so a mixed-up index shows. One test covers loading, lookup and
 * selection, the other creation, saving and a file that cannot be written.
 */
#include "source/game_objects/fe/fedc_palette.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "port/fs/path.h"
#include "source/game_objects/fe/fedc.h"
#include "source/sim/render/pc/vexlinit.h"
#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/io.h"

namespace fedc_palette_test {

// Written out here apart from the table in the code under test, so a change of order there makes
// the save test fail.
const char* const kFileOrder[CLRS_COUNT] = {"CLRS_NORMAL",     "CLRS_FOCUS",      "CLRS_DISABLED",   "CLRS_SELECTED",
                                            "CLRS_EDGE",       "CLRS_BACKGROUND", "CLRS_CARET",      "CLRS_EDGEHILITE",
                                            "CLRS_EDGESHADOW", "CLRS_DROPSHADOW", "CLRS_DIVIDOR",    "CLRS_HILITE"};
// The index of each key of the file order.
const uint32_t kFileIndex[CLRS_COUNT] = {0, 1, 2, 3, 5, 4, 9, 6, 7, 8, 10, 11};

// Owns the context and the file's path. The context is built but not loaded, which leaves each
// test to decide what the file holds first.
class FEDCPaletteTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_NE(gVexlDisp, nullptr);
        path = Fs_MapPath((std::string(GIO_GetDataPath()) + "system\\Palettes.gdc").c_str());
        std::remove(path.c_str());
        dc = new FEDC(gVexlDisp);
    }
    void TearDown() override {
        delete dc;
        // Undoes the read-only mark that the save test may leave; with no file there the call just
        // fails.
        chmod(path.c_str(), 0644);
        std::remove(path.c_str());
        PlatformEnv::TearDown();
    }
    void Write(const std::vector<datakit::GuiPaletteSpec>& palettes) {
        const std::string text = datakit::PalettesGdcText(palettes);
        std::string error;
        ASSERT_TRUE(datakit::WriteFile(path, text.data(), text.size(), &error)) << error;
    }
    std::string Read() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The vector goes through the first user pointer, since the callback is a plain function and
    // cannot capture.
    std::vector<std::pair<std::string, uint32_t>> Palettes() {
        std::vector<std::pair<std::string, uint32_t>> out;
        dc->EnumPalettes(
            [](const GUIStr& name, uint32_t id, void* a, void*) {
                static_cast<std::vector<std::pair<std::string, uint32_t>>*>(a)->emplace_back(name.GetAnsi(), id);
            },
            &out, nullptr);
        return out;
    }
    std::string Name(uint32_t id) {
        // Starts with a text no palette has, so a lookup that fails to clear the output is
        // noticed.
        GUIStr out("unchanged");
        dc->GetPaletteName(out, id);
        return out.GetAnsi() ? out.GetAnsi() : "";
    }
    FEDC* dc = nullptr;
    std::string path;
};

// Opaque and different for each index: 0 gives 0xFF010203, 11 gives 0xFF0C1824.
uint32_t Colour(uint32_t index) { return 0xFF000000u | (index + 1) * 0x010203u; }

// Loads three sections, one without keys and two sharing a name, then walks through lookup,
// selection and out-of-range roles.
TEST_F(FEDCPaletteTest, PalettesLoadInFileOrderAndMissingKeysKeepTheDefaults) {
    datakit::GuiPaletteSpec menu{"Menu", {}};
    // Keys are written in file order but coloured by role index, so reading them by position would
    // put some colours in the wrong role.
    for (int k = 0; k < CLRS_COUNT; ++k) menu.colors.emplace_back(kFileOrder[k], Colour(kFileIndex[k]));
    Write({menu, {"Empty", {}}, {"Menu", {{"CLRS_EDGE", 0x80102030u}}}});
    dc->Reload();
    const auto palettes = Palettes();
    ASSERT_EQ(palettes.size(), 3u);
    EXPECT_EQ(palettes[0].first, "Menu");
    EXPECT_EQ(palettes[1].first, "Empty");
    EXPECT_EQ(palettes[2].first, "Menu");
    const uint32_t menuId = palettes[0].second, emptyId = palettes[1].second, secondId = palettes[2].second;
    EXPECT_EQ(menuId % 4, 0u);
    EXPECT_EQ(emptyId, menuId + 4);
    EXPECT_EQ(secondId, emptyId + 4);
    EXPECT_EQ(dc->FindPalette("Menu"), menuId) << "the first of two";
    EXPECT_EQ(dc->FindPalette(""), 0u);
    // Names are matched with regard to case.
    EXPECT_EQ(dc->FindPalette("menu"), 0u);
    EXPECT_EQ(Name(emptyId), "Empty");
    EXPECT_EQ(Name(0), "");
    // Ids are multiples of 4, so the one after a real id belongs to no palette.
    EXPECT_EQ(Name(menuId + 1), "");

    for (uint32_t i = 0; i < CLRS_COUNT; ++i) {
        EXPECT_EQ(dc->GetPaletteColor(menuId, i).mValue, Colour(i)) << i;
        EXPECT_EQ(dc->GetPaletteColor(emptyId, i).mValue, FEPalette::DefaultColor(i).mValue) << i;
        // A section is chosen by its name: the second "Menu" reads the first one's keys.
        EXPECT_EQ(dc->GetPaletteColor(secondId, i).mValue, Colour(i)) << i;
    }

    // The built-in palette is current until another is chosen; 0 chooses it again.
    const uint32_t builtIn = dc->SelectPalette(menuId);
    EXPECT_NE(builtIn, menuId);
    GColor out;
    EXPECT_EQ(dc->GetColor(out, CLRS_CARET).mValue, Colour(CLRS_CARET));
    EXPECT_EQ(dc->SelectPalette(menuId), menuId) << "no change";
    EXPECT_EQ(dc->SelectPalette(0), menuId);
    EXPECT_EQ(dc->GetColor(out, CLRS_HILITE).mValue, 0x7F7F7FFFu);
    EXPECT_EQ(dc->SelectPalette(999), builtIn) << "an unknown id chooses the built-in palette";

    // Colour roles beyond the twelve are ignored.
    GColor sentinel(0x12345678u);
    // The colour passed in must come back untouched.
    EXPECT_EQ(dc->GetColor(sentinel, CLRS_COUNT).mValue, 0x12345678u);
    // This write must have no effect; the valid one after it shows that the call works otherwise.
    dc->SetPaletteColor(menuId, CLRS_COUNT, GColor(0xFFFFFFFFu));
    dc->SetPaletteColor(menuId, CLRS_EDGE, GColor(0xFF0000FFu));
    EXPECT_EQ(dc->GetPaletteColor(menuId, CLRS_EDGE).mValue, 0xFF0000FFu);
    EXPECT_EQ(dc->GetPaletteColor(menuId, CLRS_COUNT).mValue, GColor().mValue);
    EXPECT_EQ(dc->GetPaletteColor(menuId + 1, CLRS_EDGE).mValue, GColor().mValue);
}

// Creates palettes from too many and too few colours, saves one, and then tries to save to a
// read-only file.
TEST_F(FEDCPaletteTest, CreatedPalettesSaveTheirSectionAndAReadOnlyFileStaysAsItWas) {
    Write({{"Menu", {{"CLRS_EDGE", 0xFF010101u}}}});
    dc->Reload();
    // One more than a palette holds, so the thirteenth has to be dropped.
    GColor colours[13];
    for (uint32_t i = 0; i < 13; ++i) colours[i] = GColor(Colour(i));
    const uint32_t night = dc->CreatePalette(colours, 13, "Night");
    ASSERT_NE(night, 0u);
    EXPECT_EQ(dc->GetPaletteColor(night, CLRS_HILITE).mValue, Colour(CLRS_HILITE));
    EXPECT_EQ(dc->CreatePalette(colours, 2, "Night"), 0u) << "the name is taken";
    const uint32_t unnamed = dc->CreatePalette(colours, 2, "");
    ASSERT_NE(unnamed, 0u);
    EXPECT_EQ(dc->GetPaletteColor(unnamed, 1).mValue, Colour(1));
    // Only two colours were given; the third role keeps its default.
    EXPECT_EQ(dc->GetPaletteColor(unnamed, 2).mValue, FEPalette::DefaultColor(2).mValue);
    EXPECT_EQ(dc->FindPalette(""), 0u) << "found by id only";

    EXPECT_EQ(dc->SavePalette("Night"), 0);
    const std::string text = Read();
    const size_t section = text.find("[Night]");
    ASSERT_NE(section, std::string::npos) << text;
    EXPECT_NE(text.find("[Menu]"), std::string::npos);
    size_t at = section;
    // Each search starts where the last match was found, so the keys must follow in file order and
    // not merely be present.
    for (int k = 0; k < CLRS_COUNT; ++k) {
        const uint32_t c = Colour(kFileIndex[k]);
        char line[96];
        // Alpha comes first, then red, green and blue: CLRS_NORMAL is expected as [255, 1, 2, 3].
        std::snprintf(line, sizeof line, "%s=[%u, %u, %u, %u]", kFileOrder[k], c >> 24, c >> 16 & 255, c >> 8 & 255,
                      c & 255);
        const size_t next = text.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << "\n" << text;
        at = next;
    }

    EXPECT_EQ(dc->SavePalette("Nobody"), GUI_NOT_FOUND);
    EXPECT_EQ(Read(), text);

    chmod(path.c_str(), 0444);
    if (access(path.c_str(), W_OK) != 0) {  // root ignores the mark
        // The palette now differs from the file, so a save that went through would change the text
        // compared below.
        dc->SetPaletteColor(night, CLRS_EDGE, GColor(0xFF0000FFu));
        EXPECT_EQ(dc->SavePalette("Night"), 14);
        EXPECT_EQ(Read(), text);
    }
}

}  // namespace fedc_palette_test
