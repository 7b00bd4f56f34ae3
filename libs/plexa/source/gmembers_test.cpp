/*
 * Checks the readers and writers that turn typed values into text in a resource and back, and the
 * two resource kinds beneath them, a file on disk and a list widget. The fixture starts the file
 * system over a scratch folder; a test may write a small layout there, open it, pick a section and
 * compare values, return codes or saved bytes. Value writes can wait until the GResourceFile is
 * destroyed, so the test of saved bytes ends the object in an inner scope before reading the file.
 */
#include <cmath>
#include <filesystem>
#include <string>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/inifile.h"

namespace gmembers_test {

// The library and the file system started, layouts read from c:\membertest\.
class GMembersTest : public GuiTest {
protected:
    std::string host;
    // Null until SetUp has passed its assertion, so TearDown can delete it even when SetUp stopped
    // early.
    GDCRecorder* dc = nullptr;
    void SetUp() override {
        GuiTest::SetUp();
        host = Fs_Root() + "/c/membertest/";
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        GIO_SetDataPath("c:\\membertest\\");
        dc = new GDCRecorder;
        dc->MakeCurrent();
    }
    void TearDown() override {
        delete dc;
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiTest::TearDown();
    }
    // One section "Obj.GUI" with the given keys.
    void Layout(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string error;
        ASSERT_TRUE(datakit::IniWriteFile(host + "obj.gui", {{"Obj.GUI", keys}}, &error)) << error;
    }
    // The raw bytes of obj.gui, or an empty string when it can't be opened, so an empty result
    // doesn't tell an empty file from a missing one.
    std::string FileText() {
        // Binary mode keeps the CRLF pairs, which the expected texts spell out.
        FILE* f = std::fopen((host + "obj.gui").c_str(), "rb");
        if (!f) return "";
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
        return text;
    }
};

// GS_TABWINDOW contains the GS_TAB bit: 0x20004 is 0x20000 with 0x4. A row with a null name ends
// the table.
const GIONameRow kStyles[] = {
    {"GS_DISABLE", nullptr, 0x1}, {"GS_HIDE", nullptr, 0x2}, {"GS_TAB", nullptr, 0x4},
    {"GS_TABWINDOW", nullptr, 0x20004}, {nullptr, nullptr, 0},
};

TEST_F(GMembersTest, ReadersTakeTheTextFormsAndDefaults) {
    Layout({{"color", "[7, 9]"},
            {"flags", "GS_DISABLE | GS_HIDE"},
            {"lower", "gs_disable"},
            {"null", "NULL"},
            {"empty", ""},
            {"enum", "  GS_HIDE  "},
            {"int", "12abc"},
            {"letters", "abc"},
            {"negative", " -42"},
            {"uint", "4294967295"},
            {"rect", "[1,2]3 , 4"},
            {"pos", "[5 , x]"},
            {"hex", "ff"},
            {"float", "0.25"},
            {"str", "hello"}});
    GResourceFile file(GUIStr("obj.gui"));
    file.SetSection(GUIStr("Obj.GUI"));

    // Parts missing from the text keep what the variable held, not the default: [7, 9] replaces
    // the two high bytes with 07 and 09 and leaves 33 and 44.
    GColor color(0x11223344u);
    EXPECT_TRUE(GUI_ReadColor(&file, "color", color, GColor()));
    EXPECT_EQ(color.mValue, 0x07093344u);

    uint32_t flags = 0;
    GUI_ReadFlags(&file, "flags", flags, kStyles, 99);
    EXPECT_EQ(flags, 3u);
    // Names match by exact case, and an unknown name adds no bit. The result is 0 and not the
    // default 99, since the key does have text.
    GUI_ReadFlags(&file, "lower", flags, kStyles, 99);
    EXPECT_EQ(flags, 0u);
    GUI_ReadFlags(&file, "null", flags, kStyles, 99);
    EXPECT_EQ(flags, 0u);
    // An empty value counts as absent: the reader returns false and stores the default.
    EXPECT_FALSE(GUI_ReadFlags(&file, "empty", flags, kStyles, 99));
    EXPECT_EQ(flags, 99u);
    GUI_ReadEnum(&file, "enum", flags, kStyles, 0);
    EXPECT_EQ(flags, 2u);

    // Digits are read up to the first other character, so 12abc gives 12 and abc gives 0. Of these
    // four keys only the missing one gets the default 5.
    struct IntCase {
        const char* key;
        int32_t value;
    } ints[] = {{"int", 12}, {"letters", 0}, {"negative", -42}, {"missing", 5}};
    for (const IntCase& c : ints) {
        int32_t v = -1;
        GUI_ReadInt(&file, c.key, v, 5);
        EXPECT_EQ(v, c.value) << c.key;
    }
    uint32_t u = 0;
    GUI_ReadUInt(&file, "uint", u, 0);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    GUI_ReadHex(&file, "hex", u, 0);
    EXPECT_EQ(u, 0xFFu);
    GUI_ReadHex(&file, "letters", u, 7);  // "a" and "b" and "c" are hex digits
    EXPECT_EQ(u, 0xABCu);
    // The h is no hex digit, so the default 7 is stored, where GUI_ReadInt gave 0 for text without
    // digits.
    GUI_ReadHex(&file, "str", u, 7);
    EXPECT_EQ(u, 7u);

    GRect rect(9, 9, 9, 9);
    GUI_ReadRect(&file, "rect", rect, GRect());
    EXPECT_EQ(rect, GRect(1, 2, 3, 4));
    GPoint pos(8, 8);
    GUI_ReadPos(&file, "pos", pos, GPoint());
    EXPECT_EQ(pos, GPoint(5, 8));

    float f = 0.0f;
    GUI_ReadFloat(&file, "float", f, 1.0f);
    EXPECT_EQ(f, 0.25f);

    GUIStr s;
    // The count includes the terminator: 5 letters give 6. An empty value gives 0 and the default
    // is stored.
    EXPECT_EQ(GUI_ReadString(&file, "str", s, GUIStr("def")), 6);
    EXPECT_TRUE(s.Equals("hello"));
    EXPECT_EQ(GUI_ReadString(&file, "empty", s, GUIStr("def")), 0);
    EXPECT_TRUE(s.Equals("def"));
}

TEST_F(GMembersTest, WritersDropDefaultsAndSaveWithCRLF) {
    Layout({{"GUI.mStyle", "GS_HIDE"}});
    {
        GResourceFile file(GUIStr("obj.gui"));
        file.SetSection(GUIStr("Obj.GUI"));
        // A value equal to its default is dropped. The key is gone from the object at once, yet
        // the object isn't marked as modified.
        EXPECT_TRUE(GUI_WriteFlags(&file, "GUI.mStyle", 0, kStyles, 0));
        EXPECT_FALSE(file.IsModified());
        EXPECT_TRUE(file.GetValue("GUI.mStyle").IsEmpty());

        GUI_WriteFlags(&file, "zero", 0, kStyles, 1);
        // Both names come out, since the GS_TAB bit is also set in 0x20004. Joining them on
        // reading gives 0x20004 again.
        GUI_WriteFlags(&file, "tabs", 0x20004, kStyles, 0);
        GUI_WriteUInt(&file, "uint", 0xFFFFFFFFu, 0);
        GUI_WriteFloat(&file, "float", 0.5f, 2, 0.0f);
        GUI_WriteColor(&file, "color", GColor(0xFF102030u), GColor());
        GUI_WriteRect(&file, "rect", GRect(1, 2, 3, 4), GRect());
        GUI_WriteVector(&file, "vector", GVector(1.0f, -0.5f, 2.0f), 2, GVector());
        EXPECT_TRUE(file.IsModified());
    }
    // The object has gone out of scope and saved its changes. Floats have the number of decimals
    // passed in, and the colour's parts run from the high byte down: FF, 10, 20, 30 as 255, 16,
    // 32, 48.
    EXPECT_EQ(FileText(),
              "[Obj.GUI]\r\nzero=NULL\r\ntabs=GS_TAB|GS_TABWINDOW\r\nuint=4294967295\r\nfloat=0.50\r\n"
              "color=[255, 16, 32, 48]\r\nrect=[1, 2] 3, 4\r\nvector=[1.00, -0.50, 2.00]\r\n\r\n\r\n");

    // Every written form reads back.
    GResourceFile file(GUIStr("obj.gui"));
    file.SetSection(GUIStr("Obj.GUI"));
    GColor color;
    GUI_ReadColor(&file, "color", color, GColor());
    EXPECT_EQ(color.mValue, 0xFF102030u);
    GRect rect;
    GUI_ReadRect(&file, "rect", rect, GRect());
    EXPECT_EQ(rect, GRect(1, 2, 3, 4));
    GVector v;
    GUI_ReadVector(&file, "vector", v, GVector());
    EXPECT_EQ(v.y, -0.5f);
    uint32_t tabs = 0;
    GUI_ReadFlags(&file, "tabs", tabs, kStyles, 0);
    EXPECT_EQ(tabs, 0x20004u);
}

TEST_F(GMembersTest, QuaternionsRoundTripThroughTurns) {
    float q[4];
    anglestoq4(0.25f, 0.0f, 0.125f, q);
    const Quaternion rotation(q[0], q[1], q[2], q[3]);
    {
        GResourceFile file(GUIStr("obj.gui"));
        file.SetSection(GUIStr("Obj.GUI"));
        GUI_WriteQuat(&file, "quat", rotation, 4, Quaternion_Zero);
        // The text holds the three angles given to anglestoq4, not the four components of the
        // quaternion.
        EXPECT_TRUE(file.GetValue("quat").Equals("[0.2500, 0.0000, 0.1250]")) << file.GetValue("quat").GetAnsi();
        Quaternion back;
        GUI_ReadQuat(&file, "quat", back, Quaternion_Zero);
        EXPECT_NEAR(back.x, rotation.x, 1e-4);
        EXPECT_NEAR(back.y, rotation.y, 1e-4);
        EXPECT_NEAR(back.z, rotation.z, 1e-4);
        EXPECT_NEAR(back.w, rotation.w, 1e-4);
    }
}

TEST_F(GMembersTest, ResourcesAndTextsWriteTheirNames) {
    dc->AddShape("star", 4, 4);
    GResourceFile file(GUIStr("obj.gui"));
    file.SetSection(GUIStr("Obj.GUI"));
    GBitmap bitmap;
    bitmap.Load(GUIStr("star"));
    EXPECT_TRUE(GUI_WriteBitmap(&file, "shape", bitmap));
    EXPECT_TRUE(file.GetValue("shape").Equals("star"));
    GBitmap other;
    GUI_ReadBitmap(&file, "shape", other);
    EXPECT_EQ(other.GetHandle(), bitmap.GetHandle());
    // A released bitmap has no name to write, so the key is dropped, and reading the missing key
    // empties the bitmap that other still held.
    bitmap.Release();
    GUI_WriteBitmap(&file, "shape", bitmap);
    EXPECT_TRUE(file.GetValue("shape").IsEmpty());
    GUI_ReadBitmap(&file, "shape", other);
    EXPECT_EQ(other.GetHandle(), 0u);

    GUI_WriteText(&file, "text", GUIStr(u"wide"), GUIStr());
    EXPECT_TRUE(file.GetValue("text").Equals("wide"));
    GUIStr read;
    GUI_ReadText(&file, "text", read, GUIStr());
    EXPECT_TRUE(read.Equals("wide"));

    GVariant pair;
    pair.SetPair(1.0f, 2.5f);
    GUI_WriteVariant(&file, "pair", pair, GVariant_Zero);
    EXPECT_TRUE(file.GetValue("pair").Equals("[ 1.0000 , 2.5000]"));
    GVariant back;
    GUI_ReadVariant(&file, "pair", GVT_PAIR, back, GVariant_Zero);
    EXPECT_TRUE(back == pair);
}

TEST_F(GMembersTest, AFileWithoutANameRefusesEveryWriter) {
    // With no file name there is nowhere to save, so the writers return false and the reader below
    // falls back to its default 3.
    GResourceFile file(GUIStr(""));
    file.SetSection(GUIStr("Obj.GUI"));
    EXPECT_TRUE(file.IsReadOnly());
    EXPECT_FALSE(GUI_WriteInt(&file, "int", 1, 0));
    EXPECT_FALSE(GUI_WriteString(&file, "str", "x", nullptr));
    EXPECT_FALSE(GUI_WriteColor(&file, "color", GColor(1u), GColor()));
    int32_t v = 0;
    EXPECT_FALSE(GUI_ReadInt(&file, "int", v, 3));
    EXPECT_EQ(v, 3);
}

TEST_F(GMembersTest, StructuralChangesSaveAtOnce) {
    Layout({{"a", "1"}, {"b", "2"}});
    GResourceFile file(GUIStr("obj.gui"));
    file.SetSection(GUIStr("Obj.GUI"));
    file.DeleteKey("a");
    EXPECT_EQ(FileText(), "[Obj.GUI]\r\nb=2\r\n\r\n\r\n");
    // The object follows the renamed section, as the later reads of b show.
    file.RenameSection("Other.GUI");
    EXPECT_EQ(FileText(), "[Other.GUI]\r\nb=2\r\n\r\n\r\n");
    EXPECT_TRUE(file.HasSection(GUIStr("Other.GUI")));

    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(file.ReadText("b", buffer, 1, nullptr), 1u);
    EXPECT_EQ(buffer[0], '2');
    EXPECT_EQ(buffer[1], 'x');  // the value filled the buffer: no terminator
    // The default is copied without a terminator when it fills the buffer, and the return value is
    // 0 because the key had no text of its own.
    EXPECT_EQ(file.ReadText("missing", buffer, 4, "dflt"), 0u);
    EXPECT_EQ(std::string(buffer, 4), "dflt");
    EXPECT_EQ(file.ReadText("b", nullptr, 4, nullptr), 0u);

    file.DeleteSection();
    EXPECT_EQ(FileText(), "");
}

TEST_F(GMembersTest, ListResourceReadsTheFirstRowWithAValue) {
    GList list;
    list.AddColumn();
    list.AddColumn();
    struct Row {
        const char* key;
        const char* value;  // null: no value item
    } rows[] = {{"GUI.mName", nullptr}, {"GUI.mName", "second"}, {"GUI.mText", ""}, {"GUI.mText", "later"}};
    for (const Row& r : rows) {
        int row = list.AddRow();
        list.SetItem(GListItem(r.key), row, 0);
        if (r.value) list.SetItem(GListItem(r.value), row, 1);
    }
    GListResource reader(&list);
    EXPECT_EQ(reader.GetKeyCount(), 4u);
    // Row 0 has the key but no value item, so the search goes on to row 1.
    EXPECT_TRUE(reader.GetValue("GUI.mName").Equals("second"));
    GUIStr out("untouched");
    // An empty value item does count: it ends the search before the row with "later", gives 0, and
    // not even the default is stored in out.
    EXPECT_EQ(reader.GetString("GUI.mText", GUIStr("def"), out), 0);
    EXPECT_TRUE(out.Equals("untouched"));
    EXPECT_EQ(reader.GetString("GUI.mName", GUIStr("def"), out), 7);
    EXPECT_TRUE(out.Equals("second"));
    EXPECT_EQ(reader.GetString("nothing", GUIStr("def"), out), 0);
    // Writing appends a row of key, value and type, defaults included; reading keeps the first.
    EXPECT_TRUE(reader.SetValue("GUI.mStyle", GUIStr("GS_TAB"), "FLAGS", GUI_StyleTable, true));
    EXPECT_EQ(reader.GetKeyCount(), 5u);
    EXPECT_TRUE(list.GetItemText(4, 2).Equals("FLAGS"));
    EXPECT_EQ(list.GetItemData(4, 2), uint32_t(reinterpret_cast<uintptr_t>(GUI_StyleTable)));
    EXPECT_TRUE(reader.SetValue("GUI.mName", GUIStr("x"), "STR", nullptr, false));
    EXPECT_TRUE(reader.GetValue("GUI.mName").Equals("second"));
}

}  // namespace gmembers_test
