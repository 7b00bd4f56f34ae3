/*
 * Runs the real prototype loader on small ini files built in the test, and checks the name tables
 * and how a Newton entity follows its body. Load writes the described sections to AI\AIRacers.ini
 * in a scratch directory and captures what the loader prints, while a message box hook collects
 * assertion texts. A test therefore judges a load by three things: the prototype list with the
 * returned count, the printed text and the boxes. The heap is set up once for the suite; file
 * system, arguments and hook are renewed for each test.
 */
#include "source/game_objects/ai/aiprototype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/ai/ainewtonentity.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/io.h"

namespace aiprototype_test {

using Keys = std::vector<std::pair<std::string, std::string>>;

class PrototypeLoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        // The allocator callbacks are handed over before FILESYS_init, so the file system has them
        // from its start.
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        ArgManager::Clear();
        ArgManager::SetFlag(ARG_AIPRINT, 1);
        // Answering IDIGNORE lets the code run on after an assertion, so a test can check both the
        // message and the result that follows it.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
    }
    void TearDown() override {
        // Clearing deletes the prototypes while the file system and caches still stand. The hook
        // must go before the fixture does, because its lambda holds this.
        list.clear();
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        IniCache_Flush();
        FILESYS_shutdown();
    }
    // Writes AI\AIRacers.ini and loads it, keeping what the loader printed.
    int Load(const datakit::IniDoc& doc) {
        const std::string text = datakit::WriteIniText(doc);
        std::string error;
        // A failed write is recorded and the load still runs: gtest's ASSERT macros need a void
        // function, and this one returns the count.
        EXPECT_TRUE(datakit::WriteFile(dir.path() + "/AI/AIRacers.ini", text.data(), text.size(), &error));
        // Only the load itself is captured. Each call replaces out, so a test has to check the
        // text before it loads again.
        testing::internal::CaptureStdout();
        int n = AI::AIRacerLoader::load(&list);
        out = testing::internal::GetCapturedStdout();
        return n;
    }
    // Matches any part of any box since the last clear, so tests name just the telling fragment of
    // the assertion.
    bool Asserted(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    static datakit::IniSection Entity(int n, Keys keys) { return {"entity" + std::to_string(n), std::move(keys)}; }

    // Members are destroyed from the bottom up: the prototype list goes before the entity list,
    // and the working directory last.
    ScopedWorkDir dir{"aiprototype"};
    AI::ScopedEntityList entities;
    AI::PrototypeList list;
    std::vector<std::string> boxes;
    std::string out;
};

// Sections 0, 1 and 3 are written. The missing entity2 ends the walk, so the count is 2 and the
// racer in entity3 is not loaded.
TEST_F(PrototypeLoaderTest, SectionsUntilTheFirstGapAndTheirClasses) {
    EXPECT_EQ(Load({Entity(0, {{"type", "Cop"}, {"name", "Officer"}}), Entity(1, {{"type", "Perp"}}),
                    Entity(3, {{"type", "Racer"}})}),
              2);
    ASSERT_EQ(list.size(), 2);
    AI::AIPrototype* cop = list.at(0);
    EXPECT_EQ(cop->getType(), AI::kCop);
    EXPECT_EQ(cop->getID(), 0);
    EXPECT_NE(cop->asCopProto(), nullptr);
    EXPECT_EQ(cop->asRacerProto(), nullptr);
    AI::AIPrototype* perp = list.at(1);
    EXPECT_EQ(perp->getID(), 1);
    EXPECT_EQ(perp->asRacerProto(), nullptr);  // a walk for racers never hands a perp out
    EXPECT_EQ(perp->asPerpProto(), perp);
    EXPECT_NE(out.find("AI::AIPrototype::load(): proto ID: 1 \n"), std::string::npos) << out;
    EXPECT_TRUE(boxes.empty());

    // Every archetype the loader builds, by its exact name.
    list.clear();
    // Type 6 is left out because the loader refuses NetCar. From there on the list index is one
    // less than the archetype: index 6 holds type 7, the helicopter.
    const struct {
        const char* type;
        int archetype;
    } kinds[] = {{"Racer", 0},   {"Player", 1}, {"PlayerCop", 2},  {"Cop", 3},
                 {"Traffic", 4}, {"Perp", 5},   {"Helicopter", 7}, {"Spikestrip", 8}};
    datakit::IniDoc doc;
    for (const auto& k : kinds) doc.push_back(Entity(int(doc.size()), {{"type", k.type}}));
    EXPECT_EQ(Load(doc), 8);
    ASSERT_EQ(list.size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list.at(i)->getType(), kinds[i].archetype) << kinds[i].type;
    EXPECT_TRUE(list.at(7)->isNonVehicleProto());
    // The helicopter is no car, yet it does not count as a non-vehicle, unlike the spike strip.
    EXPECT_FALSE(list.at(6)->isNonVehicleProto());

    // The first search skips the entries 0 to 2 and stops at 3. The second starts at 4 and runs
    // off the end, where at() gives null.
    AI::PrototypeList::TypedIterator it(&list, AI::kCop);
    EXPECT_EQ(it.first(), list.at(3));
    EXPECT_EQ(it.next(), nullptr);
}

// The returned count is of sections with a type, not of prototypes built: five sections give 5
// although four are refused. The one survivor keeps the id 4 of its section while it sits at index
// 0.
TEST_F(PrototypeLoaderTest, RefusedTypesStillCount) {
    // "cop" fails on its case and "Sedan" is no archetype, whereas NetCar and the projectile are
    // listed names that the loader still does not build.
    const struct {
        const char* type;
        bool refused;
    } cases[] = {{"cop", true}, {"NetCar", true}, {"kHeliProjectile,", true}, {"Sedan", true}, {"Traffic", false}};
    datakit::IniDoc doc;
    for (const auto& c : cases) doc.push_back(Entity(int(doc.size()), {{"type", c.type}}));
    EXPECT_EQ(Load(doc), 5);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)->getID(), 4);
    // Comparing the search result with the flag checks both ways: the refusal is printed for each
    // refused type and is absent for Traffic.
    for (const auto& c : cases)
        EXPECT_EQ(out.find(std::string("AI::AIRacerLoader::load(): I absolutely refuse to construct base class of type ") +
                           c.type + "\n") != std::string::npos,
                  c.refused)
            << c.type;
    EXPECT_NE(out.find("AI::AIRacerLoader::load(): loaded 5 prototype(s) from disk.\n"), std::string::npos);
}

// The list holds 45, so the sections 0 to 44 fit and number 45 is turned away. The return value
// still counts all 46.
TEST_F(PrototypeLoaderTest, TheFortySixthIsReportedAndDestroyed) {
    datakit::IniDoc doc;
    for (int n = 0; n < 46; ++n) doc.push_back(Entity(n, {{"type", "Racer"}}));
    EXPECT_EQ(Load(doc), 46);
    EXPECT_EQ(list.size(), 45);
    EXPECT_NE(out.find("error adding entity record45\n"), std::string::npos);
    EXPECT_EQ(out.find("error adding entity record44\n"), std::string::npos);
}

TEST_F(PrototypeLoaderTest, MissingOrEmptyFiles) {
    // The output is captured by hand here, since Load would create the very file that has to be
    // missing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(AI::AIRacerLoader::load(&list), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("AI::AIRacerLoader::load(): file AI\\AIRacers.ini not found.\n"), std::string::npos) << out;
    EXPECT_TRUE(Asserted("exists"));
    // Boxes pile up across loads, so they are cleared between the cases; otherwise an earlier text
    // could satisfy a later check.
    boxes.clear();
    EXPECT_EQ(Load({{"Other", {{"type", "Racer"}}}}), 0);
    EXPECT_TRUE(Asserted("recordCount >0"));
    boxes.clear();
    // Without an entity list the loader asserts, but with the assertion ignored it still loads the
    // one section.
    entities.close();  // no entity list
    EXPECT_EQ(Load({Entity(0, {{"type", "Racer"}})}), 1);
    EXPECT_TRUE(Asserted("AI::Entity::ms_list"));
}

TEST_F(PrototypeLoaderTest, CarValuesAndTheirDefaults) {
    // Longer than the 32-byte name buffer, which keeps 31 characters and the terminator.
    const std::string longName(40, 'n');
    ASSERT_EQ(Load({Entity(0, {{"type", "Racer"}, {"name", longName}, {"car", "vanq"}, {"skin", "skin01"},
                               {"skill", "70000"}, {"style", "defaultStyle"}, {"attitude", "angry"},
                               {"color", "light blue"}, {"HonkBlocking", "CAC"},
                               {"HonkCollision4", "ABCDEFGHIJKLMNOPQRS"}}),
                    Entity(1, {{"type", "Racer"}, {"car", "beetle"}, {"skin", "skin00"}, {"color", "teal"},
                               {"attitude", "Angry"}}),
                    Entity(2, {{"type", "Player"}}), Entity(3, {{"type", "Traffic"}, {"speed", "30"}}),
                    Entity(4, {{"type", "Traffic"}, {"delay", "2.5"}})}),
              5);
    const AI::AIRacerProto* a = list.at(0)->asRacerProto();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->getDriverName()), longName.substr(0, 31));
    EXPECT_EQ(a->getCarModel(), 19);
    EXPECT_EQ(a->getSkin(), 0);
    // The skill is stored in 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(a->getSkill(), 70000 & 0xFFFF);
    EXPECT_EQ(a->getPersonality().style, 1);
    EXPECT_EQ(a->getPersonality().attitude, 5);
    EXPECT_EQ(a->getPersonality().color, 11);
    EXPECT_STREQ(a->getHonk(AI::CarBaseProto::kHonkBlocking), "CAC");
    // Index 6 is HonkCollision4, three past kHonkCollision1. Each honk has 16 bytes, the last one
    // for the terminator.
    EXPECT_STREQ(a->getHonk(6), "ABCDEFGHIJKLMNO");  // 15 characters kept
    EXPECT_STREQ(a->getHonk(AI::CarBaseProto::kHonkAngry), "");

    const AI::AIRacerProto* b = list.at(1)->asRacerProto();
    // An unlisted name overwrites the default with -1, while a missing key leaves the default in
    // place, as the player's car model 15 shows below.
    EXPECT_EQ(b->getCarModel(), -1);
    EXPECT_EQ(b->getSkin(), 0);
    EXPECT_EQ(b->getPersonality().color, -1);
    EXPECT_EQ(b->getPersonality().attitude, 0);  // names are case-sensitive
    EXPECT_NE(out.find("signature color: unknown(-1)"), std::string::npos) << out;

    const AI::AIPlayerProto* player = list.at(2)->asPlayerProto();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getCarModel(), 15);  // "modenas"
    EXPECT_EQ(player->getColor(), -1);
    // The file gives miles per hour and the prototype holds m/s: 30 * 0.44703 = 13.4109. Without
    // the key the speed is 24.58665, which is 55 mph.
    EXPECT_FLOAT_EQ(list.at(3)->asTrafficCarProto()->getCruiseSpeed(), 13.4109f);
    EXPECT_FLOAT_EQ(list.at(4)->asTrafficCarProto()->getCruiseSpeed(), 24.58665f);
    EXPECT_FLOAT_EQ(list.at(4)->asTrafficCarProto()->getStartDelay(), 2.5f);
    EXPECT_FLOAT_EQ(list.at(3)->asTrafficCarProto()->getStartDelay(), 0.0f);
}

TEST_F(PrototypeLoaderTest, TheDemoSetLoadsWhole) {
    const datakit::IniDoc demo = datakit::DemoAIRacers();
    // The count matches the sections and the list size matches too, so no demo section is refused
    // and none falls past the list's limit.
    EXPECT_EQ(Load(demo), int(demo.size()));
    EXPECT_EQ(list.size(), int(demo.size()));
    int racers = 0;
    AI::PrototypeList::TypedIterator it(&list, AI::kRacer);
    for (AI::AIPrototype* p = it.first(); p; p = it.next()) {
        // The demo racers have the skills 0 to 9 in file order, so the running count is also the
        // expected skill.
        EXPECT_EQ(p->asRacerProto()->getSkill(), racers);
        EXPECT_GE(p->asRacerProto()->getCarModel(), 0);
        ++racers;
    }
    EXPECT_EQ(racers, 10);
    EXPECT_TRUE(boxes.empty());
}

TEST(PrototypeNames, Tables) {
    EXPECT_EQ(AI::ArchetypeFromName("Spikestrip"), 8);
    // The trailing comma is part of the listed name.
    EXPECT_EQ(AI::ArchetypeFromName("kHeliProjectile,"), 9);
    EXPECT_EQ(AI::ArchetypeFromName("racer"), -1);
    EXPECT_STREQ(AI::ArchetypeName(6), "NetCar");

    // "skin00" and "skin01" share the value 0, and from "skin02" on the value is one below the
    // number. "SKIN02" gets 0 as an unlisted name, so 0 alone does not prove a match.
    const std::pair<const char*, int> skins[] = {{"skin00", 0}, {"skin01", 0}, {"skin02", 1},
                                                 {"skincop", 15}, {"skintz", 16}, {"SKIN02", 0}};
    for (const auto& s : skins) EXPECT_EQ(AI::SkinFromName(s.first), s.second) << s.first;
    EXPECT_STREQ(AI::SkinName(0), "skin00");
    EXPECT_STREQ(AI::SkinName(16), "skintz");
    EXPECT_STREQ(AI::SkinName(17), "???");
    EXPECT_EQ(AI::ValidSkin(16), 16);
    EXPECT_EQ(AI::ValidSkin(-1), 0);

    EXPECT_EQ(AI::ColorFromName("light green"), 12);
    EXPECT_STREQ(AI::ColorName(13), "unknown");
    // Colour 3 gives 1 << 3. An unlisted colour gets bit 13, one past light green's 12.
    EXPECT_EQ(AI::ColorBit(3), 0x8u);
    EXPECT_EQ(AI::ColorBit(-1), 0x2000u);
    EXPECT_EQ(AI::ColorARGB(0), 0xFF646464u);
    EXPECT_EQ(AI::ColorARGB(99), 0xFF7F7FACu);

    EXPECT_EQ(AI::CarModelFromName("ttaxi2"), 37);
    EXPECT_STREQ(AI::CarModelName(7), "crnvic");
    EXPECT_STREQ(AI::CarModelName(38), "unknown");
    EXPECT_EQ(AI::ValidCarModel(38), -1);
    EXPECT_EQ(AI::ValidCarModel(0), 0);
    // A model's bit is not 1 << model: model 7 has bit 28, and model 13 has none.
    EXPECT_EQ(AI::CarModelBit(7), 0x10000000u);
    EXPECT_EQ(AI::CarModelBit(13), 0u);

    EXPECT_EQ(AI::AttitudeFromName("cautious"), 2);
    EXPECT_STREQ(AI::AttitudeName(0), "???");
    EXPECT_EQ(AI::StyleFromName("fast"), 0);
    EXPECT_STREQ(AI::StyleName(1), "defaultStyle");
}

TEST_F(PrototypeLoaderTest, HelicopterMaxSpeed) {
    // Values are mph times 0.44703, so 100 gives 44.703, and a missing key gives 300 mph. Text
    // that is no number yields 0 rather than the default, trailing letters are ignored and an
    // exponent is understood: "1e1" is 10 mph.
    const struct {
        const char* value;  // null: no key
        float speed;
        const char* line;
    } cases[] = {{"100", 44.703f, "max speed = 44.7030\n"},
                 {nullptr, 134.109f, "max speed set to default = 134.1090\n"},
                 {"abc", 0.0f, "max speed = 0.0000\n"},
                 {" 50.5mph", 50.5f * 0.44703f, "max speed = 22.5750\n"},
                 {"1e1", 4.4703f, nullptr}};
    for (const auto& c : cases) {
        list.clear();
        Keys keys = {{"type", "Helicopter"}};
        if (c.value) keys.push_back({"maxspeed", c.value});
        ASSERT_EQ(Load({Entity(0, keys)}), 1);
        const AI::AIPrototype* p = list.at(0);
        ASSERT_EQ(p->getType(), AI::kHelicopter);
        // AIPrototype has no typed view for helicopters, so the cast relies on the type check just
        // above.
        EXPECT_FLOAT_EQ(static_cast<const AI::HelicopterProto*>(p)->getMaxSpeed().get(), c.speed)
            << (c.value ? c.value : "none");
        if (c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
    }
    EXPECT_FLOAT_EQ(AI::MaxSpeed().get(), 134.109f);
    AI::HelicopterProjectileProto projectile;
    EXPECT_TRUE(projectile.isNonVehicleProto());
    EXPECT_EQ(projectile.getType(), 9);
    // The three prototypes of what is no car answer their own operation with themselves.
    AI::HelicopterProto helicopter(0.0f);
    AI::SpikestripProto strip;
    AI::NonCarProto* nonCars[] = {&projectile, &helicopter, &strip};
    for (AI::NonCarProto* p : nonCars) EXPECT_EQ(p->asNonCarProto(), p) << p->getType();
}

// The least an entity needs to be constructed: no prototype, a fixed type and an empty update.
struct TestNewtonEntity : AI::NewtonEntity {
    TestNewtonEntity() : NewtonEntity(nullptr) {}
    int getType() const override { return AI::kSpikestrip; }
    void update() override {}
};

TEST_F(PrototypeLoaderTest, NewtonEntityFollowsItsBody) {
    Newton_InitPool();
    TestNewtonEntity strip;
    const float* p = strip.getPosition();
    // With no body attached the position must still be readable, and its sum is zero.
    EXPECT_EQ(p[0] + p[1] + p[2], 0.0f);
    strip.setEnabled(true);
    EXPECT_TRUE(strip.IsEnabled());

    Newton* body = Newton_Alloc();
    const float at[3] = {1, 2, 3};
    Newton::Setposition(body, at);
    strip.setNewton(body);
    EXPECT_EQ(strip.getNewton(), body);
    p = strip.getPosition();
    // The entity reports z with the opposite sign to the body, so 3 comes back as -3.
    EXPECT_FLOAT_EQ(p[2], -3.0f);
    strip.setEnabled(false);
    // With a body attached, enabling and disabling reach the body's own active state.
    EXPECT_FALSE(Newton::IsActive(body));
    EXPECT_FALSE(strip.IsEnabled());
    strip.setEnabled(true);
    EXPECT_TRUE(Newton::IsActive(body));
    Newton_Free(body);
}

}  // namespace aiprototype_test
