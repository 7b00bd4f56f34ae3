/*
 * Checks file access, the INI cache and the name tables against real files. Fixtures are written
 * through the host folder and read back as c:\guitest\, which is the same place seen through the
 * emulated file system. Asserts and warnings collect in printed, so tests compare that text, and
 * clear it first where earlier output would get in the way. The name tests run on the plain
 * GuiTest fixture, as they need no files.
 */
#include "libs/plexa/include/gui/gio.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/inifile.h"

namespace gio_test {

// The library started, the file system up, and a data folder c:\guitest\ to write fixtures to.
class GioTest : public GuiTest {
protected:
    std::string host;
    void SetUp() override {
        GuiTest::SetUp();
        host = Fs_Root() + "/c/guitest/";
        // Files left by an earlier test or run would otherwise be found by tests that expect them
        // to be missing.
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        // Set before FILESYS_init, so that memory taken during start-up already comes from the
        // test kit.
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        GIO_SetDataPath("c:\\guitest\\");
    }
    void TearDown() override {
        // The data path is a global, so it is cleared before the file system behind it goes away.
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiTest::TearDown();
    }
    // A failed assert in here leaves just this helper; the calling test goes on.
    void Write(const std::string& name, const std::string& bytes) {
        std::string error;
        ASSERT_TRUE(datakit::WriteFile(host + name, bytes.data(), bytes.size(), &error)) << error;
    }
};

TEST_F(GioTest, FileSeeksReadsAndRefusesWhenClosed) {
    Write("hundred.bin", std::string(100, 'x'));
    Write("empty.bin", "");
    GFile file("c:\\guitest\\hundred.bin", GFILE_READ);
    ASSERT_TRUE(file.IsOpen());
    // Origin 1 counts from the end, so 100 + 10 lands past the last byte and is still accepted.
    EXPECT_TRUE(file.Seek(10, 1));
    EXPECT_EQ(file.GetPosition(), 110u);
    file.Seek(5, 0);
    EXPECT_TRUE(file.Seek(10, 2));
    EXPECT_EQ(file.GetPosition(), 15u);
    EXPECT_FALSE(file.Seek(0, 3));
    file.Seek(95, 0);
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, 16), 5u);
    EXPECT_EQ(file.GetPosition(), 100u);

    GFile empty("c:\\guitest\\empty.bin", GFILE_READ);
    size_t allocations = filetestkit::gAllocs.size();
    EXPECT_EQ(empty.Load(0), nullptr);
    // The count hasn't moved: a file of size 0 is turned down before a block is requested.
    EXPECT_EQ(filetestkit::gAllocs.size(), allocations);

    GFile closed;
    uint32_t word = 7;
    EXPECT_EQ(closed.GetSize(), 0u);
    EXPECT_FALSE(closed.Seek(0, 0));
    EXPECT_EQ(closed.Read(buffer, 4), 0u);
    closed >> word;
    // Reading from a closed file leaves the variable as it was.
    EXPECT_EQ(word, 7u);
    EXPECT_EQ(closed.Load(0), nullptr);
}

// Cuts the file short as its read begins, as a file changed under the game would be.
std::string gCutPath;
// Runs as a read begins. By then Load has already taken the size as 100, so it asks for 100 bytes
// of a file that now has 60. An empty gCutPath switches the cut off.
void CutOnRead(int code, int, uint32_t, uint32_t) {
    if (code == FILEMON_READ && !gCutPath.empty()) (void)!truncate(gCutPath.c_str(), 60);
}

TEST_F(GioTest, AShortReadFailsTheLoad) {
    Write("cut.ini", std::string(100, 'x'));
    GFile file("c:\\guitest\\cut.ini", GFILE_READ);
    ASSERT_TRUE(file.IsOpen());
    gCutPath = host + "cut.ini";
    FILESYS_setmonitorex(CutOnRead, 0);
    EXPECT_EQ(file.Load(0), nullptr);
    // The monitor is set for the whole file system, so it is removed before other tests read
    // files.
    FILESYS_setmonitorex(nullptr, 0);
    gCutPath.clear();
}

TEST_F(GioTest, WritesValuesAndNarrowTextOnly) {
    {
        GFile out("c:\\guitest\\out.bin", GFILE_CREATE | GFILE_TRUNCATE);
        ASSERT_TRUE(out.IsOpen());
        // Adds up to 10 bytes: 4 for the first number, none for the wide string, 2 for "ab", 2 for
        // "cd" and 2 for the last number. The enclosing block closes the file before it is opened
        // for reading.
        out << uint32_t(0x04030201) << GUIStr(u"wide") << GUIStr("ab") << "cd" << uint16_t(0x0605);
    }
    GFile in("c:\\guitest\\out.bin", GFILE_READ);
    EXPECT_EQ(in.GetSize(), 10u);
    uint32_t word = 0;
    in >> word;
    EXPECT_EQ(word, 0x04030201u);
    char text[5] = {};
    in.Read(text, 4);
    EXPECT_STREQ(text, "abcd");
}

TEST_F(GioTest, OneCacheEntryPerNameWhateverTheCase) {
    std::string error;
    ASSERT_TRUE(datakit::IniWriteFile(host + "Menu.gui", {{"Main.GInterface", {{"Style", "GS_MODAL"}}}}, &error));
    GINIDataCache* a = GIO_OpenINI(GUIStr("Menu.gui"));
    GINIDataCache* b = GIO_OpenINI(GUIStr("MENU.GUI"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->mRef, 2u);
    EXPECT_EQ(GIO_GetDataFiles()->GetCount(), 1u);
    ASSERT_NE(a->FindSection("Main.GInterface"), nullptr);
    EXPECT_STREQ(a->FindSection("Main.GInterface")->FindKey("Style")->GetValue(), "GS_MODAL");
    // A third spelling still finds the entry, and takes the count from 2 to 1. The entry stays
    // until the second close.
    GIO_CloseINI(GUIStr("menu.gui"));
    EXPECT_EQ(GIO_GetDataFiles()->GetCount(), 1u);
    GIO_CloseINI(GUIStr("Menu.gui"));
    EXPECT_EQ(GIO_GetDataFiles()->GetCount(), 0u);
    EXPECT_EQ(GIO_OpenINI(GUIStr()), nullptr);
    EXPECT_EQ(printed, "");
}

TEST_F(GioTest, ArchiveComesBeforeTheFolder) {
    datakit::Bytes archive;
    std::string error;
    std::string layout = datakit::IniText({{"FromArchive", {{"k", "v"}}}});
    std::string text = "archived text";
    ASSERT_TRUE(datakit::BigBuild({{"MENU.GUI", datakit::Bytes(layout.begin(), layout.end())},
                                   {"Story.txt", datakit::Bytes(text.begin(), text.end())}},
                                  datakit::BigOptions(), &archive, &error))
        << error;
    ASSERT_TRUE(datakit::IniWriteFile(host + "Menu.gui", {{"FromFolder", {}}}, &error));
    Write("Story.txt", "folder text");

    GUIStr loaded;
    EXPECT_TRUE(GIO_LoadText(GUIStr("Story.txt"), loaded));
    EXPECT_TRUE(loaded.Equals("folder text"));
    GINIDataCache* entry = GIO_OpenINI(GUIStr("Menu.gui"));
    EXPECT_NE(entry->FindSection("FromFolder"), nullptr);
    // Drops the last reference, so the next open builds a new entry. If this one stayed in the
    // cache, the open after GIO_SetArchive would return the folder's version.
    GIO_CloseINI(GUIStr("Menu.gui"));

    GIO_SetArchive(archive.data());
    EXPECT_TRUE(GIO_LoadText(GUIStr("story.TXT"), loaded));
    EXPECT_TRUE(loaded.Equals("archived text"));
    entry = GIO_OpenINI(GUIStr("Menu.gui"));
    EXPECT_NE(entry->FindSection("FromArchive"), nullptr);
    GIO_CloseINI(GUIStr("Menu.gui"));
    // The image belongs to a local variable, so the library has to let go of it before the test
    // ends. The loads below also depend on having no archive.
    GIO_SetArchive(nullptr);

    EXPECT_FALSE(GIO_LoadText(GUIStr("missing.txt"), loaded));
    GIO_SetDataPath(nullptr);
    printed.clear();
    GIO_LoadText(GUIStr("missing.txt"), loaded);
    GIO_LoadText(GUIStr("missing.txt"), loaded);
    // One warning per load, with no separator between them.
    EXPECT_EQ(printed, "WARNING NO GUIDATA PATH: call GIO_SetDataPathWARNING NO GUIDATA PATH: call GIO_SetDataPath");
}

TEST_F(GioTest, CacheMisuseAsserts) {
    // The fixture has already started the library, so this is a second call.
    GIO_Init();
    EXPECT_EQ(printed, "ASSERT: !mDataFiles\n");
    // There is no such file, yet the cache holds an empty entry for it, which is enough to count
    // as left open.
    GIO_OpenINI(GUIStr("left.gui"));
    printed.clear();
    GIO_Shutdown();
    // The container's check comes first; the entry's own follows while the container is being
    // deleted.
    EXPECT_EQ(printed, "ASSERT: !mDataFiles->Count()\nASSERT: !mRef\n");
    printed.clear();
    EXPECT_EQ(GIO_OpenINI(GUIStr("x.gui")), nullptr);
    EXPECT_EQ(printed, "ASSERT: mDataFiles\n");
    // Brings the container back, so that the fixture shuts down a library that is running.
    GIO_Init();
}

using GioNames = GuiTest;

TEST_F(GioNames, FlagsAndEnumsByName) {
    EXPECT_TRUE(GIO_FlagsToText(GUI_StyleTable, 0x20004).Equals("GS_TAB|GS_TABWINDOW"));
    EXPECT_TRUE(GIO_FlagsToText(GUI_StyleTable, 0).Equals("NULL"));
    // No row covers this bit, so the result is the same text as for an empty mask.
    EXPECT_TRUE(GIO_FlagsToText(GUI_StyleTable, 0x400000).Equals("NULL"));
    EXPECT_EQ(GIO_TextToFlags(GUI_StyleTable, GUIStr(" GS_HIDE | GS_DISABLE ")), 3u);
    EXPECT_EQ(GIO_TextToFlags(GUI_StyleTable, GUIStr("NULL")), 0u);
    EXPECT_EQ(GIO_TextToFlags(GUI_StyleTable, GUIStr("GS_NOPE")), 0u);
    // The empty piece between the two bars is skipped and doesn't end the parse.
    EXPECT_EQ(GIO_TextToFlags(GUI_StyleTable, GUIStr("GS_HIDE||GS_MODAL")), GS_HIDE | GS_MODAL);
    EXPECT_EQ(GIO_TextToEnum(GUI_LayoutTable, GUIStr("  LAYOUT_TOP ")), uint32_t(LAYOUT_TOP));
    EXPECT_TRUE(GIO_EnumToText(GUI_LayoutTable, 0x40000).Equals("NULL"));
    EXPECT_TRUE(GIO_EnumToText(GUI_LayoutTable, LAYOUT_LAST).Equals("LAYOUT_LAST"));
}

}  // namespace gio_test
