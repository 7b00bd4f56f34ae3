/*
 * Checks the name hash against zlib's CRC-32, the event name table in both directions, the command
 * and class registries, and the splitting of dotted names. The hash comes first because a
 * command's id is the hash of its name. Registry records are locals of the test that registers
 * them, so each test takes its own records out again before it ends. The class tests run on the
 * GuiTest fixture, while the hash, event and command tests need none.
 */
#include "libs/plexa/include/gui/gnames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"

namespace gnames_test {

TEST(GNameHashTest, IsTheComplementOfTheStandardCrc) {
    EXPECT_EQ(GNameHash("123456789"), ~0xCBF43926u);  // the standard check value
    const char* names[] = {"a", "GUI", "GWidget", "GEVENT_TIMER", "kTxtLapsColon", "x.y.z"};
    for (const char* n : names)
        EXPECT_EQ(GNameHash(n), ~uint32_t(crc32(0, reinterpret_cast<const Bytef*>(n), uInt(std::strlen(n))))) << n;
    // Null and empty are a case of their own: zlib gives 0 for no bytes, and its complement would
    // be 0xFFFFFFFF, not 0.
    EXPECT_EQ(GNameHash(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(GNameHash(""), 0u);
    // Wide text is hashed as its bytes, low byte first and without the terminator, so u"GUI"
    // covers six bytes and differs from the hash of "GUI".
    const Bytef wideBytes[] = {'G', 0, 'U', 0, 'I', 0};
    EXPECT_EQ(GNameHash(u"GUI"), ~uint32_t(crc32(0, wideBytes, 6)));
}

TEST(GEventNamesTest, AllNamesRoundTrip) {
    EXPECT_EQ(GUI_FindEventId("GEVENT_TIMER"), 22u);
    EXPECT_STREQ(GUI_GetEventName(22), "GEVENT_TIMER");
    // Ids start at 1 because 0 is the answer for an unknown name.
    for (uint32_t id = 1; id <= GEVENT_COUNT; ++id) {
        const char* name = GUI_GetEventName(id);
        ASSERT_NE(name, nullptr) << id;
        EXPECT_EQ(GUI_FindEventId(name), id) << name;
    }
    EXPECT_STREQ(GUI_GetEventName(MEVENT_UPDATEMENUITEM), "MEVENT_UPDATEMENUITEM");
    EXPECT_EQ(GUI_FindEventId("GEVENT_NOSUCH"), 0u);
    EXPECT_EQ(GUI_GetEventName(0), nullptr);
    // The loop above wants a name for every id up to GEVENT_COUNT, so this check has to move if
    // the count ever reaches 93.
    EXPECT_EQ(GUI_GetEventName(93), nullptr);
}

TEST(GCommandTest, OnlyRegisteredNamesHaveIds) {
    // A name can be hashed whether or not it is registered, so the lookup must consult the
    // registry and not just return the hash.
    EXPECT_EQ(GUI_FindCommandId("CmdNeverRegistered"), 0u);
    GCommandReg record;
    GUI_RegisterCommand(&record, "CmdStart");
    EXPECT_EQ(GUI_FindCommandId("CmdStart"), GNameHash("CmdStart"));
    EXPECT_STREQ(GUI_GetCommandName(GNameHash("CmdStart")), "CmdStart");
    GUI_UnregisterCommand(&record);
    EXPECT_EQ(GUI_FindCommandId("CmdStart"), 0u);
}

class Panel : public GUI {
public:
    GUI_DECLARE_CLASS(Panel, GUI)
    static GUI* Create(GUI*) { return new Panel; }
};

class GamePanel : public Panel {
public:
    GUI_DECLARE_CLASS(GamePanel, Panel)
    static GUI* Create(GUI*) { return new GamePanel; }
};

using GClassRegistryTest = GuiTest;

TEST_F(GClassRegistryTest, LaterRecordsShadowAndCaseMatters) {
    GClassReg panel, shadow;
    GUI_RegisterClass(&panel, "Panel", Panel::Create, nullptr);
    GUI* made = GUI_CreateByName("Panel", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "Panel");
    delete made;
    EXPECT_EQ(GUI_CreateByName("panel", nullptr), nullptr);
    EXPECT_EQ(GUI_CreateByName("", nullptr), nullptr);

    // The second record has the same name but creates another class, so GetClassName shows which
    // record was used.
    GUI_RegisterClass(&shadow, "Panel", GamePanel::Create, "Panel");
    made = GUI_CreateByName("Panel", nullptr);
    EXPECT_STREQ(made->GetClassName(), "GamePanel");

    EXPECT_EQ(GUI_DynamicCast(&Panel::ClassName, made), made);
    EXPECT_EQ(GUI_DynamicCast(&GUI::ClassName, made), made);
    // A cast works towards the base only: a plain Panel is no GamePanel, though a GamePanel is a
    // Panel and a GUI.
    Panel plain;
    EXPECT_EQ(GUI_DynamicCast(&GamePanel::ClassName, &plain), nullptr);
    EXPECT_EQ(GUI_DynamicCast(&Panel::ClassName, nullptr), nullptr);
    EXPECT_TRUE(made->IsKindOf("GUI"));
    EXPECT_TRUE(made->IsKindOf("Panel"));
    EXPECT_FALSE(plain.IsKindOf("GamePanel"));
    delete made;

    {
        GList list;
        GUI_ListClasses(&list);
        ASSERT_GE(list.GetCount(), 2);
        EXPECT_TRUE(list.GetItemText(0, 0).Equals("Panel"));
    }
    GUI_UnregisterClass(&shadow);
    GUI_UnregisterClass(&panel);
    // With both records gone the name is unknown again; removing the shadow alone would leave the
    // first record.
    EXPECT_EQ(GUI_CreateByName("Panel", nullptr), nullptr);
}

TEST_F(GClassRegistryTest, SplitNameAtTheFirstDot) {
    // The "keep" text shows that a failed split leaves the output as it was.
    GUIStr first("keep"), second("keep");
    EXPECT_FALSE(GUI_SplitName("NoDot", first, second));
    EXPECT_TRUE(first.Equals("keep"));
    EXPECT_TRUE(GUI_SplitName("Main.GInterface", first, second));
    EXPECT_TRUE(first.Equals("Main"));
    EXPECT_TRUE(second.Equals("GInterface"));
    EXPECT_TRUE(GUI_SplitName("a.b.c", first, second));
    EXPECT_TRUE(second.Equals("b.c"));
    std::string longName(255, 'x');
    longName += ".cut";  // the dot lies past the 255 characters kept
    EXPECT_FALSE(GUI_SplitName(longName.c_str(), first, second));
}

}  // namespace gnames_test
