/*
 * Tests the text bridge against a table written for the purpose, in which each text is its id's
 * name followed by " text". That makes the expected text and length of an id computable from
 * kTextIdNames. The cases lie at the edges of the id range, 0, 1, 2629 and 2630, and at the name
 * families that can be searched.
 */
#include "source/game_objects/fe/stringresourcehandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"

namespace stringresourcehandler_test {

using namespace TextIds;

struct StringResourceTest : filetestkit::FileSystemTest {
    void SetUp() override {
        folder = "srhtest";
        FileSystemTest::SetUp();
        // Drops any table an earlier test left loaded, so that the lookups read the one written
        // below.
        TextSys_Unload();
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        std::vector<std::string> s(datakit::TEXT_STRING_COUNT);
        // The name in front makes each text tell its own id, so a lookup that is off by one row
        // fails the comparison.
        for (int id = 0; id < datakit::TEXT_STRING_COUNT; ++id) s[size_t(id)] = std::string(kTextIdNames[id]) + " text";
        const datakit::Bytes b = datakit::WriteTextTable(s, false);
        Fs_MakeDirs(Host("TEXT"));
        Write("TEXT/text.ENG", std::string(b.begin(), b.end()));
    }
    void TearDown() override {
        TextSys_Unload();
        FileSystemTest::TearDown();
    }
    // This is the program's one global bridge, not a fresh object for each test.
    StringResourceHandler& bridge = gStringResourceHandler;
};

TEST_F(StringResourceTest, NamesOfTheTextFamiliesOnlyWithCase) {
    // "KTXTOK" already fails the prefix test, while "kTxtok" and "kTxtNoSuchText" pass it and fail
    // the comparison of whole names. The name of id 2629 shows that the search reaches the last
    // row.
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {{"kTxtOK", kTxtOK}, {"KTXTOK", 0},   {"kTxtok", 0},      {"kTxtNULL", 0}, {kTextIdNames[2629], 2629},
                 {"abc", 0},         {"kErrCorruptFiles", 0}, {"kTxtNoSuchText", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(bridge.FindTextId(c.name), c.id) << c.name;
    EXPECT_EQ(bridge.FindTextId(nullptr), 0u);
    // Error texts have names, but cannot be found by them.
    for (uint32_t id = 1; id < StringResourceHandler::kIdCount; ++id)
        if (std::string(kTextIdNames[id]).rfind("kErr", 0) == 0) {
            EXPECT_EQ(bridge.FindTextId(kTextIdNames[id]), 0u) << kTextIdNames[id];
        }
}

TEST_F(StringResourceTest, TextsLengthsAndNamesOfValidIdsOnly) {
    EXPECT_EQ(bridge.GetText(0), nullptr);
    EXPECT_EQ(bridge.GetText(2630), nullptr);
    // Stops the test on null, because the next line builds a std::string from the pointer.
    ASSERT_NE(bridge.GetText(2629), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bridge.GetText(2629))), std::string(kTextIdNames[2629]) + " text");
    EXPECT_FALSE(bridge.IsTextWide(kTxtOK));
    // "kTxtOK text" has 11 characters; the terminator is not counted.
    EXPECT_EQ(bridge.GetTextLength(kTxtOK), std::string("kTxtOK text").size());
    EXPECT_EQ(bridge.GetTextLength(0), 0u);
    EXPECT_EQ(bridge.GetTextLength(2630), 0u);
    EXPECT_STREQ(bridge.GetTextName(kTxtOK), "kTxtOK");
    EXPECT_EQ(bridge.GetTextName(0), nullptr);
    EXPECT_EQ(bridge.GetTextName(2630), nullptr);
}

TEST_F(StringResourceTest, EnumerationVisitsEveryIdUntilTold) {
    std::vector<uint32_t> seen;
    // The lambda captures nothing and gets its vector through the context pointer.
    auto all = [](uint32_t id, void* c) {
        static_cast<std::vector<uint32_t>*>(c)->push_back(id);
        return 1;
    };
    EXPECT_EQ(bridge.EnumTexts(all, &seen), 2630);
    ASSERT_EQ(seen.size(), 2629u);
    EXPECT_EQ(seen.front(), 1u);
    EXPECT_EQ(seen.back(), 2629u);

    seen.clear();
    auto three = [](uint32_t id, void* c) {
        static_cast<std::vector<uint32_t>*>(c)->push_back(id);
        // Id 3 is stored before the 0 is returned, so it belongs to the expected list.
        return id < 3 ? 1 : 0;
    };
    EXPECT_EQ(bridge.EnumTexts(three, &seen), 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace stringresourcehandler_test
