/*
 * Drives the icon widget against the fixture's recording GDC, which logs calls as text and knows
 * just the shapes a test has added. The tests compare those calls and the contents of caricon.txt
 * with what SetCar, OnDraw and deletion should leave behind. Because the log is opened by a
 * relative name, the fixture changes the working folder before a test and restores it afterwards.
 */
#include "source/game_objects/fe/caricon.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "source/game_objects/fe/fewidgettest_test.h"

namespace caricon_test {

// Each test runs in a fresh working folder of its own, where caricon.txt lands.
class CarIconTest : public FEWidgetTest {
public:
    char oldCwd[4096];
    GUI* root = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        ASSERT_TRUE(getcwd(oldCwd, sizeof oldCwd));
        const std::string folder = Fs_Root() + "/caricon-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        Fs_MakeDirs(folder);
        // The folder outlives the run and the log is opened for appending, so lines from an
        // earlier run would spoil the comparison.
        std::remove((folder + "/caricon.txt").c_str());
        ASSERT_EQ(chdir(folder.c_str()), 0);
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
    }
    void TearDown() override {
        // The widgets go before the base fixture is torn down, because an icon's destructor still
        // asks for the GDC to release its shape.
        delete root;
        EXPECT_EQ(chdir(oldCwd), 0);
        FEWidgetTest::TearDown();
    }
    CarIcon* Icon(int x, int y) {
        CarIcon* icon = new CarIcon(root);
        icon->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        icon->SetBounds(GRect(x, y, 32, 16));
        return icon;
    }
    static std::string Log() {
        std::string text;
        if (FILE* f = std::fopen("caricon.txt", "rb")) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    // Returns the recorded calls that begin with the prefix, then empties the whole record, so
    // calls of other kinds made before this point are lost to later checks.
    std::vector<std::string> Calls(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& call : dc->calls)
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        dc->calls.clear();
        return out;
    }
};

TEST_F(CarIconTest, ColoursBelowTenAreColAndFromTenCo) {
    const uint32_t nine = dc->AddShape("[PC:QXM_demo.TGA]col9", 32, 16);
    const uint32_t ten = dc->AddShape("[PC:QXM_demo.TGA]co10", 32, 16);
    CarIcon* a = Icon(10, 20);
    CarIcon* b = Icon(50, 20);
    a->SetCar("demo", 9);
    b->SetCar("demo", 10);
    EXPECT_EQ(Calls("LoadShape"), (std::vector<std::string>{"LoadShape [PC:QXM_demo.TGA]col9",
                                                            "LoadShape [PC:QXM_demo.TGA]co10"}));
    EXPECT_EQ(a->GetShape(), nine);
    EXPECT_EQ(b->GetShape(), ten);

    // The first icon found stays.
    a->SetCar("demo", 10);
    // With a shape already held, SetCar returns before it loads or logs anything, so colour 10 is
    // not even looked up.
    EXPECT_TRUE(Calls("LoadShape").empty());
    EXPECT_EQ(a->GetShape(), nine);
    EXPECT_EQ(Log(), "");

    a->SetColor(GColor(0xFF808080u));
    a->OnDraw(dc);
    EXPECT_EQ(Calls("Draw"), (std::vector<std::string>{"DrawShape " + std::to_string(nine) + " 10,20,32,16 ff808080 0"}));

    delete a;
    EXPECT_EQ(Calls("ReleaseShape"), (std::vector<std::string>{"ReleaseShape " + std::to_string(nine)}));
}

TEST_F(CarIconTest, AMissingIconIsNotedAtEveryCallAndOutlinedInRed) {
    CarIcon* icon = Icon(10, 20);
    icon->SetCar("nocar", 3);
    icon->SetCar("nocar", 12);
    EXPECT_EQ(icon->GetShape(), 0u);
    EXPECT_EQ(Log(), "Couldn't load nocar\tcolor 3\nCouldn't load nocar\tcolor 12\n");
    dc->calls.clear();
    icon->OnDraw(dc);
    EXPECT_EQ(Calls("Draw"), (std::vector<std::string>{"DrawRect 10,20,32,16 ffff0000 0"}));
    icon->SetEditMode(true);
    icon->OnDraw(dc);
    // One outline stands for the missing icon and the second is the design mode frame, drawn over
    // the same area.
    EXPECT_EQ(Calls("Draw").size(), 2u);
}

TEST_F(CarIconTest, ANameThatIsNoPlainCarNameNamesNoShape) {
    dc->AddShape("[PC:MENU]OK  ", 32, 16);
    CarIcon* icon = Icon(0, 0);
    // Four of these names hold a character other than a letter, digit, underscore or hyphen, and
    // the empty one fails on its length. They are refused before a reference is built, so the GDC
    // sees no LoadShape.
    for (const char* name : {"../../x", "a]b", "[PC:MENU]OK  ", "", "x\ny"}) icon->SetCar(name, 1);
    icon->SetCar(nullptr, 1);
    EXPECT_TRUE(Calls("LoadShape").empty());
    EXPECT_EQ(icon->GetShape(), 0u);
    std::string expected;
    // Five names and the null pointer make six lines. A refused name is logged as "?", so the line
    // break in the last name cannot split a log line.
    for (int i = 0; i < 6; ++i) expected += "Couldn't load ?\tcolor 1\n";
    EXPECT_EQ(Log(), expected);
}

// The icon in a racer's row finds the HUD view above it, and goes as a whole when it is deleted
// through its HUD binding.
TEST_F(CarIconTest, TheIconIsBoundToTheHudViewAboveIt) {
    HudView* view = new HudView(root);
    view->SetName("HudView");
    GWidget* row = new GWidget(view);
    CarIcon* icon = new CarIcon(row);
    EXPECT_EQ(icon->GetHudView(), view);

    CarIcon* loose = Icon(0, 0);
    EXPECT_EQ(loose->GetHudView(), nullptr);
    const uint32_t children = root->GetChildCount();
    // HudElement is the second base, so this pointer may differ in address from the widget.
    // Deleting through it needs a virtual destructor there to reach the whole CarIcon.
    HudElement* binding = loose;
    delete binding;
    EXPECT_EQ(root->GetChildCount(), children - 1) << "the whole widget left its parent";
}

}  // namespace caricon_test
