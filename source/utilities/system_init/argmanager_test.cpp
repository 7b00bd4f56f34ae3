/*
 * Exercises ArgManager through its public calls: command line parsing, name lookup, the two log
 * files and "args.ini". The options live in static arrays, so the fixture clears them before and
 * after every test, and tests that run several cases clear them between cases as well. Most tests
 * go through the parse helper, which supplies the program name and returns the captured debug
 * output. Files are written and read back for real, which lets the tests compare whole lines.
 */
#include "source/utilities/system_init/argmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "tests/support/workdir.h"

namespace argmanager_test {

class ArgManagerTest : public testing::Test {
protected:
    // The audit file is opened for appending, so one left from an earlier test would add its text
    // to the next comparison.
    void SetUp() override {
        ArgManager::Clear();
        std::remove(Fs_MapPath("c:\\audits.txt").c_str());
    }
    void TearDown() override { ArgManager::Clear(); }

    // Parses "program" followed by the words; the debug lines are kept out of the test output.
    std::string parse(std::vector<std::string> words) {
        // Takes the place of argument 0, so the given words start at argument 1.
        words.insert(words.begin(), "tz2");
        std::vector<char*> argv;
        // The pointers lead into the strings of the local vector, so they are gathered after the
        // insert, which may move the strings, and hold until Parse returns.
        for (auto& w : words) argv.push_back(w.data());
        // The debug lines go to standard output, so capturing it both hides them and hands them to
        // the caller.
        testing::internal::CaptureStdout();
        ArgManager::Parse(int(argv.size()), argv.data());
        return testing::internal::GetCapturedStdout();
    }

    // Takes the running test's name. As a member it is built before SetUp and destroyed after
    // TearDown.
    ScopedWorkDir dir_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Each case lists the options it expects; the loop then walks over all indices, so an option set
// by mistake fails as surely as a missing one.
TEST_F(ArgManagerTest, CommandLineRules) {
    const struct {
        const char* what;
        std::vector<std::string> words;
        std::map<uint32_t, std::string> set;  // every option expected set, with its value
    } cases[] = {
        {"an option followed by an option has no value", {"-track", "-car"}, {{ARG_TRACK, ""}, {ARG_CAR, ""}}},
        {"names match without regard to case", {"-TRACK", "3"}, {{ARG_TRACK, "3"}}},
        {"only the first character is skipped", {"/track", "5", "+car", "2"}, {{ARG_TRACK, "5"}, {ARG_CAR, "2"}}},
        {"quotes mean nothing", {"-clientname", "\"Big", "Joe\""}, {{ARG_CLIENTNAME, "\"Big"}}},
        {"values are cut at 23 characters", {"-car", "abcdefghijklmnopqrstuvwxyz0123", "-tz"},
         {{ARG_CAR, "abcdefghijklmnopqrstuvw"}, {ARG_TZ, ""}}},
        {"the later value wins; a later bare option keeps it", {"-car", "1", "-car", "2", "-car"}, {{ARG_CAR, "2"}}},
        {"unknown names are ignored", {"-bogus", "1", "-", ""}, {}},
        {"value words are compared as names too", {"-car", "xnomovie"}, {{ARG_CAR, "xnomovie"}, {ARG_NOMOVIE, ""}}},
        {"the table's last name", {"-PLAYERTOURNYNUMBER", "3"}, {{ARG_PLAYERTOURNYNUMBER, "3"}}},
        {"nofrustration implies nomovie", {"-nofrustration"}, {{ARG_NOFRUSTRATION, ""}, {ARG_NOMOVIE, ""}}},
        {"dedsvrinstance implies a dedicated server with its save data",
         {"-dedsvrinstance", "2"},
         {{ARG_DEDSVRINSTANCE, "2"}, {ARG_DEDICATED, ""}, {ARG_SERVER, ""}, {ARG_SAVEDATA, "2"}}},
    };
    for (auto& c : cases) {
        ArgManager::Clear();
        parse(c.words);
        // Indices without a name, such as 21, are checked too and must stay unset.
        for (uint32_t i = 0; i < ARG_COUNT; ++i) {
            auto it = c.set.find(i);
            if (it == c.set.end()) {
                EXPECT_EQ(ArgManager::IsSet(i), 0u) << c.what << ": option " << i;
                // An option that is not set must have no text left over either.
                EXPECT_STREQ(ArgManager::GetValue(i), "") << c.what << ": option " << i;
            } else {
                EXPECT_NE(ArgManager::IsSet(i), 0u) << c.what << ": option " << i;
                EXPECT_EQ(ArgManager::GetValue(i), it->second) << c.what << ": option " << i;
            }
        }
    }
}

TEST_F(ArgManagerTest, NamesByIndex) {
    EXPECT_STREQ(ArgManager::GetName(ARG_AIPRINT), "aiprint");
    EXPECT_STREQ(ArgManager::GetName(ARG_PLAYERCOP), "playercop");
    EXPECT_STREQ(ArgManager::GetName(ARG_AICARSNOCHASE), "aicarsnochase");
    EXPECT_STREQ(ArgManager::GetName(ARG_SPLITTIME6), "splittime6");
    EXPECT_STREQ(ArgManager::GetName(126), "playerTournyNumber");
    // Index 21 lies within range but has no table entry; 127 is the first index out of range.
    EXPECT_EQ(ArgManager::GetName(21), nullptr);
    EXPECT_EQ(ArgManager::GetName(127), nullptr);
    // This is the index stored in the table's end marker, which must not be found as an option.
    EXPECT_EQ(ArgManager::GetName(0xFFFFFFFFu), nullptr);
}

TEST_F(ArgManagerTest, DebugLogAndCommandLogShowEveryArgumentButThePassword) {
    std::string out = parse({"-password", "hunter2", "-track", "3"});
    // Masking touches the logs alone; the program still reads the real password.
    EXPECT_STREQ(ArgManager::GetValue(ARG_PASSWORD), "hunter2");
    EXPECT_NE(out.find("argv[0]: >tz2<\n"), std::string::npos) << out;
    // The words before it take up indices 1 to 3, the masked value among them, so the track number
    // is argument 4.
    EXPECT_NE(out.find("argv[4]: >3<\n"), std::string::npos) << out;
    // The debug line names the source file it came from.
    EXPECT_NE(out.find("Printf_Capture(argmanager.cpp,"), std::string::npos) << out;
    std::string log = ReadWholeFile("command.txt");
    // A space is written before every argument, the first included, hence the tab followed by a
    // space. The whole file must match, so it holds one line.
    EXPECT_TRUE(std::regex_match(log, std::regex("\\d\\d/\\d\\d/\\d\\d\t\\d\\d:\\d\\d:\\d\\d\t tz2 -password \\*+ -track 3\n")))
        << log;
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

TEST_F(ArgManagerTest, CommandLogStartsAfreshPastOneMillionBytes) {
    // The two sizes sit on either side of the limit: the first is kept and added to, the second is
    // dropped.
    for (size_t size : {size_t(1000000), size_t(1000001)}) {
        WriteWholeFile("command.txt", std::string(size, 'x'));
        parse({"-car", "1"});
        std::string log = ReadWholeFile("command.txt");
        if (size == 1000000) {
            EXPECT_GT(log.size(), size);
            // The old content must be intact at the front, with the new line behind it.
            EXPECT_EQ(log.substr(0, size), std::string(size, 'x'));
        } else {
            EXPECT_LT(log.size(), size_t(100)) << "not started afresh";
            EXPECT_NE(log.find(" tz2 -car 1\n"), std::string::npos);
        }
    }
}

// The match covers the whole file, so a line feed at the end would fail it. The fields after the
// time are car, track, transmission, difficulty and the kind of game.
TEST_F(ArgManagerTest, AuditStartLineWithoutLineFeed) {
    const struct {
        std::vector<std::string> words;
        const char* tail;
    } cases[] = {
        {{"-car", "7", "-track", "3", "-trans", "1", "-difficulty", "2"}, "7\t3\t1\t2\tsingle\t"},
        {{"-car", "7", "-track", "3", "-server"}, "7\t3\t\t\tserver\t"},
        {{"-car", "7", "-track", "3", "-join", "10.0.0.1"}, "7\t0\t\t\tclient\t"},
    };
    for (auto& c : cases) {
        ArgManager::Clear();
        // Without this the second case would find the first case's record in front of its own.
        std::remove(Fs_MapPath("c:\\audits.txt").c_str());
        parse(c.words);
        std::string line = ReadWholeFile(Fs_MapPath("c:\\audits.txt"));
        // The millisecond count may print as negative, so a minus sign is allowed.
        EXPECT_TRUE(std::regex_match(line, std::regex("\\d\\d/\\d\\d/\\d\\d\t\\d\\d:\\d\\d:\\d\\d\t-?\\d+\t" +
                                                      std::regex_replace(c.tail, std::regex("\t"), "\\t"))))
            << line;
    }
}

// Three rounds on the same table: a full file, a file without a header, and no file at all.
TEST_F(ArgManagerTest, ArgsIniAddsOptionsUpToTheSecondHeader) {
    // The file is read through the file system, as the game starts it before.
    FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    WriteWholeFile("args.ini",
                   "[Args]\r\nnomusic\r\nCar = 5\r\ntrack=  Long Beach ; where\r\nbogus=1\r\n"
                   "dedsvrinstance=4\r\n[Other]\r\naicars=3\r\n");
    // The text is set beforehand to show that a value from the file replaces it.
    ArgManager::SetValue(ARG_TRACK, "1");
    ArgManager::ReadArgsIni();
    EXPECT_NE(ArgManager::IsSet(ARG_NOMUSIC), 0u);
    // The name is matched without the space before the equals sign, but the value keeps the space
    // after it.
    EXPECT_STREQ(ArgManager::GetValue(ARG_CAR), " 5");
    // The value ends at the semicolon, and the spaces around the text are kept.
    EXPECT_STREQ(ArgManager::GetValue(ARG_TRACK), "  Long Beach ");
    // The file does not name savedata; its text comes from dedsvrinstance=4 through the
    // implications.
    EXPECT_STREQ(ArgManager::GetValue(ARG_SAVEDATA), "4");
    EXPECT_NE(ArgManager::IsSet(ARG_DEDICATED), 0u);
    // This entry stands below the second header, so it is not read.
    EXPECT_EQ(ArgManager::IsSet(ARG_AICARS), 0u);

    // The first item is dropped whatever it is; an empty value keeps the earlier one.
    ArgManager::Clear();
    ArgManager::SetValue(ARG_CAR, "9");
    WriteWholeFile("args.ini", "nomovie\r\ncar=\r\n");
    ArgManager::ReadArgsIni();
    // With no header in the file, "nomovie" itself is the dropped first item.
    EXPECT_EQ(ArgManager::IsSet(ARG_NOMOVIE), 0u);
    EXPECT_NE(ArgManager::IsSet(ARG_CAR), 0u);
    EXPECT_STREQ(ArgManager::GetValue(ARG_CAR), "9");

    // Without the file only the implications run.
    ArgManager::Clear();
    std::remove("args.ini");
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    ArgManager::ReadArgsIni();
    EXPECT_NE(ArgManager::IsSet(ARG_NOMOVIE), 0u);
    FILESYS_shutdown();
}

}  // namespace argmanager_test
