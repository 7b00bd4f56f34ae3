/*
 * Tests the bank look-ups on records built in memory, and the checks made at load on small bank
 * files. BankFile writes a file with two clips, and a tamper function may change words of the
 * bank's section before the file is built; a DynamicLoader then loads it, and the tests look at
 * the reports and at what is left of the bank. Event names are resolved through gpEvents, which
 * the fixture sets before a load and clears afterwards. Reports gather over a test, so loops that
 * count them clear them first.
 */
#include "cmn/vexl/anim/animbank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/compound.h"
#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/memorypool.h"
#include "tools/datakit/lib/animbank.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace animbank_test {

using namespace vexltest;
using VexlAnim::AnimBank;
using VexlAnim::AnimDataHeader;

// A bank laid out as after relocation, over anims of the given types.
struct MemoryBank {
    // data gets its full size before the loop, so the addresses stored in table stay valid.
    MemoryBank(std::vector<const char*> names, std::vector<uint16_t> types) : data(types.size()), names(names) {
        for (size_t i = 0; i < types.size(); ++i) {
            data[i] = {types[i], static_cast<int16_t>(i)};
            table.push_back(&data[i]);
        }
        // this->names is the member; the parameter of the same name ends with the constructor. The
        // record points into the vectors' own storage, so a copy of a MemoryBank would still refer
        // to the original.
        bank = {0, static_cast<int32_t>(types.size()), 0, table.data(), this->names.data(), nullptr};
    }
    std::vector<AnimDataHeader> data;
    std::vector<void*> table;
    std::vector<const char*> names;
    AnimBank bank;
};

// For banks made in memory. No load callback runs on them, so nothing is checked and a statistics
// record has to be attached by hand.
class BankTest : public Env {};

TEST_F(BankTest, NamesAreFoundByUnsignedByteOrderAndEveryLookupCounts) {
    MemoryBank one({"walk"}, {15});
    VexlAnim::BankStat stat = {};
    one.bank.mpStat = &stat;
    // The misses cover both sides of the one name: "run", the prefix "wal" and the empty name sort
    // before "walk", while "zoo" and the longer "walks" sort after it.
    struct Case {
        const char* name;
        int want;
    } cases[] = {{"walk", 0}, {"run", -1}, {"zoo", -1}, {"wal", -1}, {"walks", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(one.bank.GetAnimIndex(c.name), c.want) << c.name;
    // One hit and five misses: each look-up counts once, whatever its result.
    EXPECT_EQ(stat.mNameLookups, 6);
    EXPECT_EQ(one.bank.GetAnim("walk"), &one.data[0]);
    EXPECT_EQ(one.bank.GetAnim("run"), nullptr);

    // Upper case before lower case; a byte above 127 after both.
    MemoryBank many({"Run", "Walk", "run", "walk", "\xE9t\xE9"}, {15, 15, 15, 15, 15});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(many.bank.GetAnimIndex(many.names[i]), i) << many.names[i];
    EXPECT_STREQ(many.bank.GetAnimName(3), "walk");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BankTest, OutOfRangeAndMissingTablesReportAndGiveNothing) {
    // Type 15 is compound and 14 is not, so index 1 is in range and yet refused by the two calls
    // that need compound data.
    MemoryBank b({"a", "b"}, {15, 14});
    EXPECT_EQ(b.bank.GetAnim(2), nullptr);
    EXPECT_EQ(b.bank.GetAnim(-1), nullptr);
    EXPECT_EQ(CountReports("AnimBank::GetAnim() - animation index out of range"), 2);
    EXPECT_EQ(b.bank.GetAnimName(2), nullptr);
    EXPECT_EQ(CountReports("AnimBank::GetAnimName() - animation index out of range"), 1);
    EXPECT_EQ(b.bank.GetAnimAttributes(5), nullptr);
    EXPECT_EQ(CountReports("AnimBank::GetAnimAttributes() - animation index out of range"), 1);
    EXPECT_EQ(b.bank.NewFnAnim(7), nullptr);
    EXPECT_EQ(CountReports("AnimBank::NewFnAnim() - animation index out of range"), 1);

    const char kCompoundOnly[] = "AnimBank::GetAnimAttributes() - only compound channels are generated in the pipeline";
    EXPECT_EQ(b.bank.GetAnimAttributes(1), nullptr);
    EXPECT_EQ(b.bank.NewFnAnim(1), nullptr);
    // Both methods print the same text, so two refusals make a count of two.
    EXPECT_EQ(CountReports(kCompoundOnly), 2);

    VexlAnim::BankStat stat = {};
    b.bank.mpStat = &stat;
    // Without the table a look-up by name still counts and reports. GetAnim by name goes through
    // GetAnimIndex, which makes two of each below.
    b.bank.mpNames = nullptr;
    Reports().clear();
    EXPECT_EQ(b.bank.GetAnimIndex("a"), -1);
    EXPECT_EQ(b.bank.GetAnim("a"), nullptr);
    EXPECT_EQ(b.bank.GetAnimName(0), nullptr);
    EXPECT_EQ(stat.mNameLookups, 2);
    EXPECT_EQ(CountReports("AnimBank::GetAnimIndex() - animation names have been split off as symbols in elf\n"), 2);
    EXPECT_EQ(CountReports("AnimBank::GetAnimName() - animation names have been split off as symbols in elf\n"), 1);
}

// ---- bank files -------------------------------------------------------------------------------

VexlAnim::AnimEventRegistry* gpEvents = nullptr;

// The game's resolver in small: "event." names become registry ids.
void* ResolveEvent(const char* name, bool* found) {
    int32_t id = -1;
    *found = gpEvents && gpEvents->RegisterEvent(name, &id);
    // The id itself is handed back in place of an address, and so ends up in the event word. The
    // first id is 0, which looks like a null pointer; only found tells it from a name that was not
    // resolved.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(*found ? id : 0));
}

// Reads a word at a byte offset of the section. Before the file is built, pointer fields hold
// section offsets, so a result can be used as the next offset to read.
uint32_t Word(const datakit::Bytes& b, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, &b[at], 4);
    return w;
}
void SetWord(datakit::Bytes* b, uint32_t at, uint32_t w) { std::memcpy(&(*b)[at], &w, 4); }

// Two clips, "walk" (rate 30, an 8-byte attribute, a channel firing "footstep" and a plain one)
// and "Run" (no attributes, one channel). tamper edits the bank's section before writing.
datakit::Bytes BankFile(bool namesAsSymbols, const std::function<void(datakit::Bytes*)>& tamper = nullptr,
                        const std::vector<uint16_t>& runIndices = {}) {
    datakit::AnimClip walk;
    walk.name = "walk";
    walk.id = 7;
    walk.length = 60;
    // The 8-byte value is too long for its entry and is reached through a pointer, while the value
    // of key 1 needs none; the load has to handle both kinds.
    walk.attributes = {{9, {1, 2, 3, 4, 5, 6, 7, 8}}, {1, {30}}};
    walk.children = {datakit::EventChanRecord(1, {{"footstep", 4.0f}}), datakit::RawChanRecord(2, {}, {})};
    datakit::AnimClip run;
    run.name = "Run";
    run.id = 8;
    run.withAttributes = false;
    run.children = {datakit::RawChanRecord(3, runIndices, {})};
    datakit::AnimBankOptions options;
    options.namesAsSymbols = namesAsSymbols;
    datakit::ElfWriter w;
    std::string error;
    int d = datakit::AddAnimBank(&w, "anims", {walk, run}, options, &error);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_GT(d, 0) << error;
    // Changes have to be made here, while the section is still open to editing and its offsets are
    // plain numbers.
    if (tamper) tamper(&w.Data(d));
    datakit::Bytes out;
    EXPECT_TRUE(w.Build(datakit::ElfOptions(), &out, &error)) << error;
    return out;
}

class BankFileTest : public Env {
protected:
    // The library and the registry must be ready before a file is loaded, since loading resolves
    // event names and adds the bank to the statistics.
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(4000, true);
        gpEvents = &mEvents.emplace();
    }
    void TearDown() override {
        // Freed while the counting hooks still see it.
        mEvents.reset();
        gpEvents = nullptr;
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    std::optional<VexlAnim::AnimEventRegistry> mEvents;
};

TEST_F(BankFileTest, AWrittenBankLoadsWithEventsAttributesAndStatistics) {
    // Each turn has its own loader, so the first bank is gone when the second is loaded. The bytes
    // are declared before the loader that points into them and so outlive it.
    for (bool namesAsSymbols : {false, true}) {
        datakit::Bytes file = BankFile(namesAsSymbols);
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
        void* p = nullptr;
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p));
        AnimBank* bank = static_cast<AnimBank*>(p);
        ASSERT_EQ(bank->GetNumAnims(), 2);
        ASSERT_NE(bank->mpStat, nullptr);
        EXPECT_EQ(bank->mpStat->mLoads, namesAsSymbols ? 2 : 1);  // same name and count: one record
        EXPECT_STREQ(bank->mpStat->mBankFileName, "anims");
        EXPECT_EQ(VexlAnim::gpAllStat->GetNumBanks(), 1);
        if (namesAsSymbols) {
            // With names as symbols, look-up by index still works, and each name leads straight to
            // its anim's data through the loader.
            EXPECT_EQ(bank->mpNames, nullptr);
            ASSERT_TRUE(loader.GetAddr("AnimName", "walk", &p));
            EXPECT_EQ(p, bank->GetAnim(1));
        } else {
            EXPECT_EQ(bank->GetAnimIndex("Run"), 0);
            EXPECT_EQ(bank->GetAnimIndex("walk"), 1);
        }
        const auto* walk = static_cast<const VexlAnim::CompoundData*>(bank->GetAnim(1));
        EXPECT_EQ(walk->mType, 15);
        EXPECT_EQ(walk->mLength, 60);
        // "Run" sorts first and has no attributes. Null is the right answer here, and it leaves no
        // report, as the last line of the loop confirms.
        EXPECT_EQ(bank->GetAnimAttributes(0), nullptr);
        const auto* attrs = static_cast<const VexlAnim::AnimAttributeTable*>(bank->GetAnimAttributes(1));
        ASSERT_NE(attrs, nullptr);
        uint32_t rate = 0;
        EXPECT_TRUE(attrs->GetAttribute(1, &rate));
        EXPECT_EQ(rate, 30u);
        uint8_t bytes[8] = {};
        EXPECT_TRUE(attrs->GetAttribute(9, static_cast<void*>(bytes)));
        EXPECT_EQ(bytes[7], 8);
        // The event word of the first channel holds the registry's id.
        EXPECT_EQ(mEvents->FindEvent("footstep"), 0);
        EXPECT_EQ(static_cast<const uint32_t*>(walk->GetChildren()[0])[2], 0u);

        VexlAnim::FnAnim* clip = bank->NewFnAnim(1);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetType(), 15);
        EXPECT_EQ(clip->GetAnimId(), 7);
        // A channel gets the statistics entry with the same index as its anim, here 1 for "walk".
        EXPECT_EQ(clip->GetStat(), &bank->mpStat->mpAnimStats[1]);
        EXPECT_EQ(bank->mpStat->mpAnimStats[1].mFrames, 60);
        VexlAnim::DeleteFnAnim(clip);
        EXPECT_TRUE(Reports().empty());
    }
}

// The bank record is the last 24 bytes of the section. Within it the tests use the count at 4, the
// anim table at 12, the name table at 16 and the statistics link at 20.
uint32_t BankAt(const datakit::Bytes& b) { return static_cast<uint32_t>(b.size()) - 24; }
// The section offset of the first clip ("Run") and of its first name.
uint32_t FirstClip(const datakit::Bytes& b) { return Word(b, Word(b, BankAt(b) + 12)); }
uint32_t SecondClip(const datakit::Bytes& b) { return Word(b, Word(b, BankAt(b) + 12) + 4); }

TEST_F(BankFileTest, BanksReachingOutsideTheirFileAreRefusedAndLeftEmpty) {
    struct Case {
        const char* what;
        std::function<void(datakit::Bytes*)> tamper;
        const char* why;
    } cases[] = {
        {"count past the table", [](datakit::Bytes* b) { SetWord(b, BankAt(*b) + 4, 1000); },
         "the anim table lies outside the file or off a word boundary"},
        {"negative count", [](datakit::Bytes* b) { SetWord(b, BankAt(*b) + 4, 0xFFFFFFFFu); }, "negative anim count"},
        {"anim table far away", [](datakit::Bytes* b) { SetWord(b, BankAt(*b) + 12, 0x100000); },
         "the anim table lies outside the file or off a word boundary"},
        {"name table far away", [](datakit::Bytes* b) { SetWord(b, BankAt(*b) + 16, 0x100000); },
         "the name table lies outside the file or off a word boundary"},
        {"anim data far away", [](datakit::Bytes* b) { SetWord(b, Word(*b, BankAt(*b) + 12), 0x100000); },
         "an anim's data lies outside the file or off a word boundary"},
        {"anim data off a word boundary",
         [](datakit::Bytes* b) { SetWord(b, Word(*b, BankAt(*b) + 12), FirstClip(*b) + 2); },
         "an anim's data lies outside the file or off a word boundary"},
        {"too many children",
         [](datakit::Bytes* b) {
             // The child count is the low half of this word, so the high half is kept. 65535
             // children would need a table of 262140 bytes, far more than this file has.
             uint32_t c = SecondClip(*b);
             SetWord(b, c + 8, (Word(*b, c + 8) & 0xFFFF0000u) | 0xFFFF);
         },
         "a compound anim's child table lies outside the file"},
        {"huge attribute count",
         [](datakit::Bytes* b) { SetWord(b, Word(*b, SecondClip(*b) + 4), 0x7FFFFFFF); },
         "a compound anim's attribute table lies outside the file"},
        {"attribute value far away",
         [](datakit::Bytes* b) {
             // The clip's second word leads to the attribute table, where byte 16 falls in the
             // second 8-byte entry.
             uint32_t t = Word(*b, SecondClip(*b) + 4);
             SetWord(b, t + 16, 0x100000);  // key 1 sorts first; key 9 holds the pointer
         },
         "an attribute value lies outside the file"},
        {"a clip holding itself",
         [](datakit::Bytes* b) { SetWord(b, FirstClip(*b) + 12, FirstClip(*b)); },
         "a compound anim holds another compound anim"},
    };
    for (const Case& c : cases) {
        // Reports of the case before must go: its name look-up on the emptied bank printed one
        // too.
        Reports().clear();
        datakit::Bytes file = BankFile(false, c.tamper);
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
        void* p = nullptr;
        // The symbol is still found after a refusal; it is the bank behind it that has been
        // emptied.
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p)) << c.what;
        AnimBank* bank = static_cast<AnimBank*>(p);
        EXPECT_EQ(CountReports(std::string("AnimBank - bad animation bank refused: ") + c.why + "\n"), 1) << c.what;
        EXPECT_EQ(bank->GetNumAnims(), 0) << c.what;
        EXPECT_EQ(bank->mpStat, nullptr) << c.what;
        EXPECT_EQ(bank->GetAnimIndex("walk"), -1) << c.what;
    }
}

TEST_F(BankFileTest, ASampleChannelWhoseFrameBytesWrapIsRefused) {
    // 32768 x 32768 frames of floats are 2^32 bytes: they must not count as none.
    const std::vector<uint16_t> indices(32768, 0);
    datakit::Bytes file = BankFile(false, [](datakit::Bytes* b) {
        // The word after the channel's header holds both counts, 0x8000 each. The index table
        // really has 32768 entries, all 0, so only the missing frames can be the reason for the
        // refusal.
        SetWord(b, Word(*b, FirstClip(*b) + 12) + 4, 0x80008000u);
    }, indices);
    Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
    void* p = nullptr;
    ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p));
    EXPECT_EQ(CountReports("AnimBank - bad animation bank refused: a sample channel's frames lie outside the file\n"), 1);
    EXPECT_EQ(static_cast<AnimBank*>(p)->GetNumAnims(), 0);
}

TEST_F(BankFileTest, ChannelsWritingPastThePoseBufferAreRefused) {
    // A pose is evaluated into 2048 floats: 170 whole bones. The last float and bone load; one more is refused.
    auto signatureAt = [](int bone) {
        // All bones before the last get an empty list, so the given bone is the only one with an
        // element.
        std::vector<std::vector<uint32_t>> codes(size_t(bone) + 1);
        codes.back() = {1};
        return datakit::SignatureChanRecord(4, codes, {{0, 0, 0}});
    };
    // A bone takes 12 floats: bone 169 fills 2028 to 2039, while bone 170 would run from 2040 to
    // 2051, past the end. In the pair 5 and 3000 the first index is fine, so the second must be
    // tested as well.
    struct Case {
        const char* what;
        datakit::AnimChannel channel;
        const char* why;  // none: the bank loads
    } cases[] = {
        {"sample on the last float", datakit::RawChanRecord(3, {2047}, {}), nullptr},
        {"sample at float 2048", datakit::RawChanRecord(3, {2048}, {}), "a sample channel writes outside the pose"},
        {"sample at float 3000", datakit::RawChanRecord(3, {5, 3000}, {}), "a sample channel writes outside the pose"},
        {"signature on bone 169", signatureAt(169), nullptr},
        {"signature on bone 170", signatureAt(170), "a signature channel writes outside the pose"},
    };
    for (Case& c : cases) {
        Reports().clear();
        datakit::AnimClip clip;
        clip.name = "pose";
        clip.id = 1;
        clip.withAttributes = false;
        clip.children = {c.channel};
        datakit::ElfWriter w;
        std::string error;
        ASSERT_GT(datakit::AddAnimBank(&w, "anims", {clip}, datakit::AnimBankOptions(), &error), 0) << error;
        datakit::Bytes file;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &file, &error)) << error;
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
        void* p = nullptr;
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p)) << c.what;
        if (c.why) {
            EXPECT_EQ(CountReports(std::string("AnimBank - bad animation bank refused: ") + c.why + "\n"), 1) << c.what;
        }
        EXPECT_EQ(static_cast<AnimBank*>(p)->GetNumAnims(), c.why ? 0 : 1) << c.what;
    }
}

TEST_F(BankFileTest, OnlyTheLibrarysOwnStatisticsLinkIsFollowed) {
    // A file's word in the link is replaced at load.
    datakit::Bytes file = BankFile(false, [](datakit::Bytes* b) { SetWord(b, BankAt(*b) + 20, 4); });
    Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
    void* p = nullptr;
    ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p));
    AnimBank* bank = static_cast<AnimBank*>(p);
    ASSERT_EQ(bank->GetNumAnims(), 2);
    ASSERT_NE(bank->mpStat, nullptr);
    const char* why = nullptr;
    EXPECT_TRUE(AnimBank::Check(bank, &loader, &why));
    // A bank that never met the load callback keeps the file's word: it is refused, not followed
    // by a name look-up.
    VexlAnim::BankStat* own = bank->mpStat;
    // This address lies inside the file, yet it is none of the library's records, and that alone
    // must be enough for a refusal.
    bank->mpStat = reinterpret_cast<VexlAnim::BankStat*>(bank->mpNames);
    EXPECT_FALSE(AnimBank::Check(bank, &loader, &why));
    EXPECT_STREQ(why, "the statistics link is no record of the library's");
    // Put back before the loader goes out of scope, so that the bank ends with its own record.
    bank->mpStat = own;
}

TEST_F(BankFileTest, NamesOutOfOrderAreReportedButTheBankStays) {
    // Turns "Run" into "zun", which sorts after "walk". A search for "walk" would now look at
    // entry 0, go left and miss it, though both anims can still be had by index.
    datakit::Bytes file = BankFile(false, [](datakit::Bytes* b) { (*b)[Word(*b, Word(*b, BankAt(*b) + 16))] = 'z'; });
    Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()), ResolveEvent);
    void* p = nullptr;
    ASSERT_TRUE(loader.GetAddr("AnimationBank", "anims", &p));
    AnimBank* bank = static_cast<AnimBank*>(p);
    EXPECT_EQ(CountReports("AnimBank - animation names out of order, look-ups by name may fail\n"), 1);
    EXPECT_EQ(bank->GetNumAnims(), 2);
    EXPECT_STREQ(bank->GetAnimName(0), "zun");
}

}  // namespace animbank_test
