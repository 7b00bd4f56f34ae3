/*
 * Checks the layout loader against real files, loose in a scratch directory or packed in an
 * archive. The fixture sets up file system, drawing context, class and command; Tree describes
 * three nested layouts and CheckTree examines the objects made from them. Node objects report to
 * the shared gTrace, which has to be empty before a build whose order is checked.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/guilayout.h"

namespace guiload_test {

std::string gTrace;  // "b" begins and "e" ends, each followed by the object's name

// Writes down its begin and end; its constructor sets style bits a layout must repeat.
class Node : public GUI {
public:
    GUI_DECLARE_CLASS(Node, GUI)
    explicit Node(GUI* parent) : GUI(parent) { mStyle = GS_TAB | GS_NOTIFY; }
    // The creator handed to GUI_RegisterClass, through which the loader turns the class part
    // "Node" into an object.
    static GUI* Create(GUI* parent) { return new Node(parent); }
    // Traced after the base call: "bTop" ahead of "bKid" thus shows that children begin once their
    // parent's OnBegin has returned.
    void OnBegin() override {
        GUI::OnBegin();
        gTrace += "b" + std::string(GetName().GetAnsi()) + " ";
    }
    // Traced before the base call, so "eLeaf" in front shows that children have ended before their
    // parent's OnEnd is entered.
    void OnEnd() override {
        gTrace += "e" + std::string(GetName().GetAnsi()) + " ";
        GUI::OnEnd();
    }
};

// No test fires it; only its address matters, as the value HasHook looks for.
uint32_t OnKey(GUI*, int, int, int) { return 1; }

class GuiLoadTest : public GuiTest {
protected:
    std::string host;
    GDCRecorder* dc = nullptr;
    // Both records are registered by address, so TearDown has to unregister them before the
    // fixture dies.
    GClassReg nodeClass;
    GCommandReg command;
    void SetUp() override {
        GuiTest::SetUp();
        host = Fs_Root() + "/c/loadtest/";
        // The tests share this directory; files left by an earlier one could otherwise be loaded
        // in place of the expected ones.
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        // The same directory as host, seen through the emulated drive: a bare "Root.gui" is looked
        // up here.
        GIO_SetDataPath("c:\\loadtest\\");
        dc = new GDCRecorder;
        dc->MakeCurrent();
        GUI_RegisterClass(&nodeClass, "Node", Node::Create, nullptr);
        // "CmdNone" is deliberately left unregistered, so that a hook naming it has to be dropped.
        GUI_RegisterCommand(&command, "CmdGo");
        gTrace.clear();
    }
    // Undoes SetUp from the last step to the first, with the base class at the end.
    void TearDown() override {
        GUI_UnregisterCommand(&command);
        GUI_UnregisterClass(&nodeClass);
        delete dc;
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiTest::TearDown();
    }
    // Top (Root.gui) with Kid (Child.gui), which has Leaf (Grand.gui).
    static std::vector<datakit::GuiObject> Tree() {
        datakit::GuiObject leaf{"Leaf", "Node", {{"GUI.mBounds", datakit::GuiRect(1, 2, 3, 4)}}};
        datakit::GuiObject kid{"Kid", "Node", {{"GUI.mStyle", "GS_TAB"}, {"GUI.mZOrder", "5"}}};
        // One hook here is good. "NoSuchHandler" has no binding, so the loader finds nothing to
        // attach.
        kid.handlers = {{"GEVENT_KEYDOWN", "OnKey"}, {"GEVENT_KEYUP", "NoSuchHandler"}};
        // Only the first can be hooked: the second names an unknown event, the third an unknown
        // command.
        kid.commands = {{"GEVENT_CHAR", "CmdGo"}, {"GEVENT_NOSUCH", "CmdGo"}, {"GEVENT_KEYUP", "CmdNone"}};
        kid.childrenFile = "Grand.gui";
        kid.children = {leaf};
        datakit::GuiObject top{"Top", "Node", {{"GUI.mText", "hello"}}};
        top.childrenFile = "Child.gui";
        top.children = {kid};
        return {top};
    }
    // A failed ASSERT leaves only this helper and the calling test runs on; GUI_Destroy accepts
    // the null it may then get.
    void CheckTree(GUI* top) {
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->GetName().GetAnsi(), "Top");
        EXPECT_TRUE(top->mText.Equals("hello"));
        EXPECT_EQ(top->GetStyle(), 0u);  // no "GUI.mStyle": the constructor's bits are gone
        GUI* kid = top->FindChild("Kid");
        ASSERT_NE(kid, nullptr);
        // The key replaces the whole style: GS_NOTIFY from the constructor is gone, GS_TAB is
        // there because the file names it.
        EXPECT_EQ(kid->GetStyle(), uint32_t(GS_TAB));
        EXPECT_EQ(kid->GetZOrder(), 5);
        EXPECT_TRUE(kid->HasHook(GEVENT_KEYDOWN, OnKey));
        EXPECT_EQ(kid->GetCommandHook(GEVENT_CHAR), GNameHash("CmdGo"));
        // The event is known but "CmdNone" is not, so no command was hooked.
        EXPECT_EQ(kid->GetCommandHook(GEVENT_KEYUP), 0u);
        GUI* leaf = kid->FindChild("Leaf");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->GetBounds(), GRect(1, 2, 3, 4));
        // Every object exists before the first is begun; parents begin first.
        EXPECT_EQ(gTrace, "bTop bKid bLeaf ");
    }
};

// Ties the name "OnKey" to the function for class Node during static initialization. Loading needs
// it to resolve the key, saving to find the name again.
static GEventBinding gOnKey = GUI_BindEvent(&Node::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "OnKey", OnKey, 0);

TEST_F(GuiLoadTest, ATreeOfLayoutFilesIsBuiltBegunAndDestroyed) {
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Root.gui", Tree(), &error)) << error;
    GUI* top = GUI_Create("Root.gui", "Top", "Node", nullptr);
    CheckTree(top);
    // Drops the begin entries, so that the comparison below starts at the first end.
    gTrace.clear();
    const uint32_t objects = GUI_GetObjectCount();
    GUI_Destroy(top);
    // Fifteen characters are the three entries without the space that follows the last.
    EXPECT_EQ(gTrace.substr(0, 15), "eLeaf eKid eTop");
    // Top, Kid and Leaf: destroying the root takes the whole tree with it.
    EXPECT_EQ(GUI_GetObjectCount(), objects - 3);
}

// SetUp emptied the directory and no loose file is written, so the objects can come only from the
// archive.
TEST_F(GuiLoadTest, TheSameFilesFromAnArchive) {
    std::vector<datakit::BigEntry> files;
    std::string error;
    ASSERT_TRUE(datakit::GuiLayoutFiles("Root.gui", Tree(), &files, &error)) << error;
    datakit::Bytes archive;
    ASSERT_TRUE(datakit::BigBuild(files, datakit::BigOptions(), &archive, &error)) << error;
    // Only a pointer is passed: the bytes must stay alive and unmoved until the archive is reset
    // below.
    GIO_SetArchive(archive.data());
    GUI* top = GUI_Create("Root.gui", "Top", "Node", nullptr);
    CheckTree(top);
    GUI_Destroy(top);
    GIO_SetArchive(nullptr);
}

TEST_F(GuiLoadTest, SavedChildrenReadBackWithoutDefaults) {
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Root.gui", Tree(), &error)) << error;
    GUI* top = GUI_Create("Root.gui", "Top", "Node", nullptr);
    ASSERT_NE(top, nullptr);
    top->FindChild("Kid")->SetColor(GColor(0x80102030u));
    // Back to the default, so the key "GUI.mZOrder=5" has to vanish from the file.
    top->FindChild("Kid")->SetZOrder(0);
    // Writes Kid to Child.gui and Leaf to Grand.gui; Top's own section in Root.gui is not touched.
    top->SaveChildren(true);
    GUI_Destroy(top);

    // The section is updated in place: a default member loses its key, a new one is appended.
    datakit::Bytes text;
    ASSERT_TRUE(datakit::ReadFile(host + "Child.gui", &text, &error));
    // The color 0x80102030 is written byte by byte in decimal: 0x80 is 128, then 16, 32 and 48.
    // Hook keys the loader could not resolve stay as they were, since saving only writes the hooks
    // an object has.
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "[Kid.Node]\r\nCHILDREN=Grand.gui\r\nGUI.mStyle=GS_TAB\r\n*GEVENT_KEYDOWN=OnKey\r\n"
              "*GEVENT_KEYUP=NoSuchHandler\r\n#GEVENT_CHAR=CmdGo\r\n#GEVENT_NOSUCH=CmdGo\r\n#GEVENT_KEYUP=CmdNone\r\n"
              "GUI.mColor=[128, 16, 32, 48]\r\n\r\n\r\n");
    // A fresh tree from the saved files shows that the dropped z-order key reads back as 0.
    top = GUI_Create("Root.gui", "Top", "Node", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->FindChild("Kid")->GetColor().mValue, 0x80102030u);
    EXPECT_EQ(top->FindChild("Kid")->GetZOrder(), 0);
    EXPECT_TRUE(top->FindChild("Kid")->HasHook(GEVENT_KEYDOWN, OnKey));
    GUI_Destroy(top);
}

TEST_F(GuiLoadTest, NamesThatMakeNoObject) {
    // Gives the section "A.Node.x", whose name leads to no registered class.
    datakit::GuiObject twoDots{"A", "Node.x", {}};
    datakit::GuiObject font{"F", "Node", {{"GUI.mFont", "NoSuchFont"}}};
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Odd.gui", {twoDots, font}, &error)) << error;
    EXPECT_EQ(GUI_CreateFromFile("Odd.gui", "A.Node.x", nullptr), nullptr);
    GUI* f = GUI_CreateFromFile("Odd.gui", "F.Node", nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFont(), 0u);  // what the context's lookup answered
    EXPECT_EQ(gTrace, "");        // not begun
    GUI_Destroy(f);

    // The empty file name selects creation by class, which also begins the object.
    GUI* byClass = GUI_Create("", "Named", "Node", nullptr);
    ASSERT_NE(byClass, nullptr);
    EXPECT_STREQ(byClass->GetName().GetAnsi(), "Named");
    EXPECT_EQ(byClass->GetStyle(), uint32_t(GS_TAB | GS_NOTIFY));  // no members read
    EXPECT_EQ(gTrace, "bNamed ");

    printed.clear();
    byClass->SetChildrenFile("Missing.gui");
    // A missing file is reported in print only, not in the result.
    EXPECT_EQ(byClass->LoadChildren(true), GUI_OK);
    EXPECT_TRUE(printed.starts_with("Missing resource file: Missing.gui\n")) << printed;
    EXPECT_EQ(byClass->GetChildCount(), 0u);
    EXPECT_EQ(byClass->LoadChildrenFrom(nullptr), GUI_INTERNAL_ERROR);
    // The refused null above left "Missing.gui" in place, so the name is cleared here to reach the
    // error for having no file.
    byClass->SetChildrenFile(nullptr);
    EXPECT_EQ(byClass->LoadChildren(true), GUI_INVALID_PATH);
    GUI_Destroy(byClass);

    // Without a current context both creators refuse, even with valid names. It is made current
    // again afterwards, as SetUp left it.
    dc->ReleaseCurrent();
    EXPECT_EQ(GUI_Create("", "Named", "Node", nullptr), nullptr);
    EXPECT_EQ(GUI_CreateInterface("Main", "Node"), nullptr);
    dc->MakeCurrent();
}

TEST_F(GuiLoadTest, LoadingMembersAgainDropsTheFirstHooks) {
    datakit::GuiObject hooked{"H", "Node", {}};
    hooked.handlers = {{"GEVENT_KEYDOWN", "OnKey"}};
    datakit::GuiObject plain{"P", "Node", {}};
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Hooks.gui", {hooked, plain}, &error)) << error;
    GUI* object = GUI_CreateFromFile("Hooks.gui", "H.Node", nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->HasHook(GEVENT_KEYDOWN, OnKey));
    GResourceFile file(GUIStr("Hooks.gui"));
    file.SetSection(GUIStr("P.Node"));
    // Reads a section without hooks into the object made from "H.Node"; its name stays "H", as
    // LoadMembers does not set names.
    object->LoadMembers(&file);
    EXPECT_FALSE(object->HasHook(GEVENT_KEYDOWN, OnKey));
    GUI_Destroy(object);
}

}  // namespace guiload_test
