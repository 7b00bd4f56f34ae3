/*
 * Checks the program entry at two levels. The first tests call the minimc functions inside this
 * process, with message boxes caught by a recorder and cabinet calls by a log. The Entry tests
 * start a whole program in a scratch folder through runProgram and judge it by its exit status and
 * the files it leaves. Two of those start this test binary again, so that an EntryChild test can
 * end or crash its own process. The in-process tests share global state such as the arguments, the
 * init error, the instance mutex and the cursor count, so they must put it back before the next
 * test.
 */
#include "source/utilities/system_init/pc/winmain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "port/cabinet/qxminputraw.h"
#include "port/win/window.h"
#include "port/fs/path.h"
#include "port/win/mutex.h"
#include "source/utilities/debug/ssassert.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/runcommand.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/trackfiles.h"

namespace pc_winmain_test {

// Catches message boxes for as long as it lives. The hook holds the object's address, so the
// object must stay where it was built. The destructor clears the hook instead of bringing back an
// earlier one, so two recorders must not overlap.
class BoxRecorder {
public:
    BoxRecorder() {
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box);
            // Answers as if the user had pressed OK, so the code under test goes on without
            // waiting.
            return IDOK;
        });
    }
    ~BoxRecorder() { Win_SetMessageBoxHook(nullptr); }
    std::vector<MsgBoxInfo> boxes;
};

// The test folders hold no track: each level start names the missing drive, and nothing else is said.
bool OnlyTheMissingDrive(const std::vector<MsgBoxInfo>& boxes) {
    for (const MsgBoxInfo& box : boxes)
        if (box.text.find("drvpath.ini exists") == std::string::npos) return false;
    // An empty list fails too: a run that showed no box never got as far as starting a level.
    return !boxes.empty();
}

// ---- command line ---------------------------------------------------------------------------

std::vector<std::string> split(const std::string& line) {
    // The split cuts the text in place, so it needs a writable copy with its own terminating zero.
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    int count = 0;
    char** array = nullptr;
    minimc::SplitCommandLine(text.data(), &count, &array);
    // The strings are copied out while the text buffer still exists, because the arguments are
    // pieces of that buffer.
    std::vector<std::string> out(array, array + count);
    // Only the array of pointers is freed here; the words belong to the text buffer.
    delete[] array;
    return out;
}

TEST(SplitCommandLine, WhiteSpaceAloneSeparates) {
    // White space at the front produces an empty first argument, and so does an empty line. White
    // space at the end produces nothing: the last case ends in two blanks and still gives three
    // words. The quoted name comes out as two words with the quote marks left in.
    const struct {
        std::string line;
        std::vector<std::string> args;  // after the program's name
    } cases[] = {
        {"", {""}},
        {" -track 3", {"", "-track", "3"}},
        {"-clientname \"Big Joe\"", {"-clientname", "\"Big", "Joe\""}},
        {"a \t b\n c  ", {"a", "b", "c"}},
    };
    for (auto& c : cases) {
        auto args = split(c.line);
        ASSERT_FALSE(args.empty());
        // Slot 0 comes from the running binary's file name, so this check depends on the test
        // program being called game_test.
        EXPECT_NE(args[0].find("game_test"), std::string::npos) << args[0];
        EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), c.args) << '"' << c.line << '"';
    }
}

TEST(SplitCommandLine, AtMostOneHundredArguments) {
    std::string line;
    // 120 words go in. Slot 0 is taken by the program's name, so words 1 to 99 fill the remaining
    // slots and words 100 to 120 are dropped.
    for (int i = 1; i <= 120; ++i) line += "w" + std::to_string(i) + " ";
    auto args = split(line);
    ASSERT_EQ(args.size(), 100u);
    EXPECT_EQ(args[1], "w1");
    EXPECT_EQ(args[99], "w99");
}

// ---- exception filter -----------------------------------------------------------------------

LONG filter(DWORD code, CONTEXT* ctx) {
    // Builds the smallest exception the filter can be given: a code and the registers, with no
    // flags, no chained record and no address.
    EXCEPTION_RECORD rec{code, 0, nullptr, 0};
    EXCEPTION_POINTERS p{&rec, ctx};
    return minimc::ExceptionFilter(&p);
}

TEST(ExceptionFilter, ReportHoldsDescriptionVersionAndRegisters) {
    SetDebuggerAttached(false);
    // Each register gets a value of its own, so two registers swapped in the report would show up
    // in the comparison.
    CONTEXT ctx{0x00401000, 0x0012FF00, 0x0012FF10, 1, 2, 3, 4, 5, 6, 0};
    EXPECT_EQ(filter(0xC0000005, &ctx), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_STREQ(minimc::ExceptionReport(),
                 "\nThe thread attempted to read from or write to a virtual address for which it does not have the "
                 "appropriate access. \n"
                 "\n Version: 240"
                 "\n EIP = 0x00401000"
                 "\n ESP = 0x0012FF00  EBP = 0x0012FF10"
                 "\n EAX = 0x00000001"
                 "\n EBX = 0x00000002"
                 "\n ECX = 0x00000003"
                 "\n EDX = 0x00000004"
                 "\n ESI = 0x00000005  EDI = 0x00000006");

    // The last two codes have no description of their own and must fall back to the text that
    // prints the code in hexadecimal.
    const struct {
        DWORD code;
        const char* first;
    } cases[] = {
        {0xC0000094, "\n The thread attempted to divide an integer value by an integer divisor of zero. \n"},
        {0x80000002, "\n The thread attempted to read or write data that is misaligned on hardware that does not provide alignment.\n"},
        {0xC0000096, "\n The thread attempted to execute an instruction whose operation is not allowed in the current machine mode. \n"},
        {0xE06D7363, "\n unknown exception code 0xE06D7363\n"},
        {0xC000001D, "\n unknown exception code 0xC000001D\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(filter(c.code, &ctx), EXCEPTION_EXECUTE_HANDLER);
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the beginning of the report and ignores the version and registers after it.
        EXPECT_EQ(std::string(minimc::ExceptionReport()).rfind(c.first, 0), 0u) << minimc::ExceptionReport();
    }
}

TEST(ExceptionFilter, BreakpointIsSteppedOverAndADebuggerGetsEverything) {
    SetDebuggerAttached(false);
    CONTEXT ctx{0x1000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The breakpoint instruction is one byte long, so moving the instruction pointer from 0x1000
    // to 0x1001 lets the program resume just behind it.
    EXPECT_EQ(filter(0x80000003, &ctx), EXCEPTION_CONTINUE_EXECUTION);
    EXPECT_EQ(ctx.Eip, 0x1001u);
    SetDebuggerAttached(true);
    // With a debugger attached the filter declines both codes, even the breakpoint it would
    // otherwise step over, so the debugger sees them first.
    EXPECT_EQ(filter(0xC0000005, &ctx), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(filter(0x80000003, &ctx), EXCEPTION_CONTINUE_SEARCH);
    // The flag belongs to the whole process; left on, it would change what the filter does in
    // later tests.
    SetDebuggerAttached(false);
}

// ---- start-up refusals ----------------------------------------------------------------------

TEST(InitErrors, EachCodeHasItsBox) {
    // Codes 9 and -4 share one text, which shows that a code without a message of its own gets the
    // general one. The doubled backslash in the text of code 3 stands for a backslash and the
    // letter n in the box, not for a line break.
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {1, "Unknown problem initializing graphics."},
        {2, "Could not set graphics mode for unknown reason."},
        {3, "There is not enough free hard drive space or other system resources.\\n Please shutdown other "
            "applications and try again."},
        {4, "Could not set graphics mode because depth buffering and/or neither 800x600x16 or 800x600x32 is "
            "available."},
        {5, "There is not enough free hard drive space. At least 300MB is required."},
        {6, "\"Missing registry, \\\"\"Install Dir\\\"\", or, \\\"\"Installed From\\\"\", or they are non-existent "
            "paths (should end in backslash)\""},
        {7, "Could not link to Win2khook.dll"},
        {8, "Korvane Zelmora 2 is unable to continue because My Documents is full or mapped to a read-only path. "
            "This situation prevents save files from being created."},
        {9, "Corrupted files or registry; please reinstall."},
        {-4, "Corrupted files or registry; please reinstall."},
    };
    TextSys_SetLanguage(TEXT_ENGLISH);
    for (auto& c : cases) {
        // A new recorder for each code makes the count below cover that code's box alone.
        BoxRecorder boxes;
        minimc::ShowInitError(c.code);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.text) << c.code;
        EXPECT_EQ(boxes.boxes[0].title, "Korvane Zelmora 2 Error");
        EXPECT_EQ(boxes.boxes[0].type, UINT(MB_ICONEXCLAMATION | MB_OK));
    }
}

TEST(InitErrors, TextsFollowTheLanguage) {
    BoxRecorder boxes;
    TextSys_SetLanguage(TEXT_FRENCH);
    minimc::ShowInitError(5);
    minimc::ShowInitError(1);  // one English text in every language
    TextSys_SetLanguage(8);    // a table without messages falls back to English
    minimc::ShowInitError(5);
    // English is set again before the checks, because a failing ASSERT leaves the test at once and
    // would skip anything placed after it.
    TextSys_SetLanguage(TEXT_ENGLISH);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].title, "Erreur de Korvane Zelmora 2");
    EXPECT_EQ(boxes.boxes[0].text, "Espace disque insuffisant. Au moins 300 Mo sont nécessaires.");
    EXPECT_EQ(boxes.boxes[1].text, "Unknown problem initializing graphics.");
    EXPECT_EQ(boxes.boxes[2].title, "Korvane Zelmora 2 Error");
}

// ---- main -----------------------------------------------------------------------------------

// The car and track tables the start-up cannot do without: one car, the demo's tracks.
bool WriteGameTables(const std::string& dir, std::string* error) {
    // Writes the two tables under dir and stops at the first failure, so error describes the write
    // that failed.
    datakit::CarSpec car;
    car.name = "demo";
    return datakit::WriteCarTable(dir + "/CARS", {car}, error) &&
           datakit::IniWriteFile(dir + "/TRACKS/Tracks.ini", datakit::TracksIni(datakit::DemoTracks()), error);
}

// Runs minimc::main inside the test process. The members are built before SetUp runs, so its
// relative paths land in the test's own folder and the cabinet log is already listening.
class GameMainTest : public testing::Test {
protected:
    // One test calls this again for every case, so it must give the same starting state each time
    // and write the tables anew.
    void SetUp() override {
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        gCabinetInputActive = 0;
        gUntestedButtonsMask = 0;
        // Whole runs, checked by their boxes and calls: no frame is looked at.
        setenv("TZ2_NO_PIXELS", "1", 1);
        // The race puts its cars on the grid, which reads the racers' catch-up tables.
        std::string error;
        ASSERT_TRUE(datakit::WriteAiData(".", &error)) << error;
        ASSERT_TRUE(WriteGameTables(".", &error)) << error;
    }
    void TearDown() override {
        // The guard belongs to the process, not to the test, and has to be given back before
        // another test asks for it.
        minimc::ReleaseInstanceMutex();
        ArgManager::Clear();
        ClearInitError();
        gCabinetInputActive = 0;
        unsetenv("TZ2_NO_PIXELS");
    }
    // Runs the game's main with the given words and returns its result. The words are taken by
    // value because main gets writable pointers into them.
    int runMain(std::vector<std::string> words) {
        // The main function expects the program's name in slot 0, so it goes in front of the
        // test's own words.
        words.insert(words.begin(), "tz2");
        // The main menu waits for a player: the run goes from the title straight to the race.
        words.push_back("-nomovie");
        words.push_back("-nofrontend");
        std::vector<char*> argv;
        // These pointers lead into the strings of words, so nothing may be added to words from
        // here on.
        for (auto& w : words) argv.push_back(w.data());
        // What the run prints is caught and thrown away, which keeps it out of the test output.
        testing::internal::CaptureStdout();
        int rc = minimc::main(int(argv.size()), argv.data());
        testing::internal::GetCapturedStdout();
        return rc;
    }
    ScopedWorkDir dir_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    CabinetCallLog cabinetCalls_;
};

TEST_F(GameMainTest, SecondInstanceIsRefusedUnlessDedicated) {
    // Stands for a copy of the game that is already running. The check on the next line makes sure
    // that the name was free and that this handle really created it.
    HANDLE other = CreateMutexA(nullptr, FALSE, "tz2.exe_RUNNING_MUTEX");
    ASSERT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    {
        BoxRecorder boxes;
        EXPECT_EQ(runMain({"-track", "1"}), 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Korvane is already running.");
        EXPECT_EQ(boxes.boxes[0].title, "Korvane Zelmora 2");
        EXPECT_EQ(boxes.boxes[0].type, UINT(MB_ICONEXCLAMATION | MB_OK));
        // No cabinet call may have been recorded: the refusal has to come before the systems
        // start.
        EXPECT_TRUE(cabinetCalls_.calls().empty()) << "went past the refusal";
        // Gives back whatever the refused run may hold, so the dedicated run below begins without
        // the guard.
        minimc::ReleaseInstanceMutex();
    }
    {
        BoxRecorder boxes;
        EXPECT_EQ(runMain({"-dedicated", "-noplay"}), 0);
        EXPECT_TRUE(OnlyTheMissingDrive(boxes.boxes));
        // A dedicated run goes ahead beside the other copy and does not take the guard for itself.
        EXPECT_FALSE(minimc::HoldsInstanceMutex());
    }
    CloseHandle(other);
}

TEST_F(GameMainTest, InstanceMutexIsTakenOnceAndReleased) {
    EXPECT_TRUE(minimc::AcquireInstanceMutex());
    EXPECT_TRUE(minimc::HoldsInstanceMutex());
    // Asking again while this process already holds the guard succeeds; its own mutex is not
    // mistaken for another copy.
    EXPECT_TRUE(minimc::AcquireInstanceMutex());
    EXPECT_NE(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "tz2.exe_RUNNING_MUTEX"), nullptr);
    minimc::ReleaseInstanceMutex();
    EXPECT_FALSE(minimc::HoldsInstanceMutex());
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "tz2.exe_RUNNING_MUTEX"), nullptr);
}

TEST_F(GameMainTest, InitErrorShowsItsBoxAndStops) {
    // The error is set before main begins, so the run has to notice it, show one box and return 1
    // without touching the cabinet.
    SetInitError(9);
    BoxRecorder boxes;
    EXPECT_EQ(runMain({}), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Corrupted files or registry; please reinstall.");
    EXPECT_EQ(systemManager(), nullptr);
    EXPECT_TRUE(cabinetCalls_.calls().empty());
}

TEST_F(GameMainTest, AMissingOrEmptyCarOrTrackTableStopsTheStartUpNamingIt) {
    // The second case keeps the file but gives its only car nothing except a class, and it must be
    // refused like a missing file. The expected path uses backslashes and starts at the current
    // folder.
    const struct {
        const char* path;
        const char* text;  // null: the file is removed
        const char* named;
    } cases[] = {
        {"CARS/Cars.ini", nullptr, ".\\CARS\\Cars.ini"},
        {"CARS/Cars.ini", "[car0]\nclass=3\n", ".\\CARS\\Cars.ini"},
        {"TRACKS/Tracks.ini", nullptr, ".\\TRACKS\\Tracks.ini"},
    };
    for (const auto& c : cases) {
        // The case before may have removed or replaced a table, so each case starts from a fully
        // written set.
        SetUp();
        if (c.text)
            WriteWholeFile(c.path, c.text);
        else
            std::filesystem::remove(c.path);
        BoxRecorder boxes;
        EXPECT_EQ(runMain({"-nofrontend"}), 1) << c.path;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
        EXPECT_EQ(boxes.boxes[0].text, std::string("Corrupted files or registry; please reinstall.\n") + c.named);
        EXPECT_EQ(systemManager(), nullptr);
        // Clears the init error left by the refused run, which would otherwise stop the next case
        // before it reaches its table.
        TearDown();
    }
}

TEST_F(GameMainTest, NormalRunMeasuresTheProcessorAndClosesTheCabinet) {
    BoxRecorder boxes;
    EXPECT_EQ(runMain({}), 0);
    EXPECT_TRUE(OnlyTheMissingDrive(boxes.boxes));
    // After a complete run the manager must be gone, so that another run in the same process can
    // build its own.
    EXPECT_EQ(systemManager(), nullptr);
    // Virtual time: one counter tick per nanosecond.
    EXPECT_NEAR(gProcessorSpeed, 1e9, 1e7);
    // No cabinet button was pressed in the run: all eight count as untested.
    EXPECT_EQ(cabinetCalls_.calls(), (std::vector<std::string>{"Init KRVTZ2", "IncButtonFault 0x000F0710", "Cleanup"}));

    // With a cabinet the lamps are put out and sent first.
    minimc::ReleaseInstanceMutex();
    cabinetCalls_.clear();
    // With the flag already at 1, PlatformSystem::SystemInit does not open the cabinet again, so
    // the expected calls of this run have no Init entry.
    gCabinetInputActive = 1;
    // Every byte starts at 128, so the three zeros expected for the lamps can only have been
    // written by the run itself.
    for (int i = 0; i < QXM_STATE_SIZE; ++i) gCabinetInputState.bytes[i] = 128;
    EXPECT_EQ(runMain({}), 0);
    EXPECT_EQ(cabinetCalls_.calls(),
              (std::vector<std::string>{"Update lamps 0 0 0", "IncButtonFault 0x000F0710", "Cleanup"}));
    EXPECT_EQ(gCabinetInputState.bytes[QXM_LAMP_OFFSET + 1], 128) << "only the first byte of each lamp";
}

// ---- whole program --------------------------------------------------------------------------

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs a program of ours (through the emulator when the kernel needs one) in a folder, with
// the test's root, headless and on virtual time. Standard output and error go to "out.txt" and "err.txt" there.
int runProgram(const std::string& dir, const std::string& program, const std::string& args,
               const std::string& env = "", const std::string& root = Fs_Root()) {
    // The record goes into the root handed to the child, so the child finds an installed game
    // there.
    InstallTestKit_WriteRecord(root);
    // A child test binary runs its own filter, not this run's shard of the tests.
    std::string cmd = "cd " + quote(dir) + " && env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX TZ2_ROOT=" + quote(root) +
                      " TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_MSGBOX= " + env + " " + TZ2_RUN_PREFIX + " " +
                      quote(program) + " " + args + " >out.txt 2>err.txt";
    // The shell splits args and env into words, while dir, root and program are put in single
    // quotes and therefore must not contain one. Settings in env come after the fixed ones and win
    // over them.
    int status = RunCommand(cmd);
    // A program ended by a signal has no exit status. It gives -1, which no normal exit can
    // produce, so the caller's comparison fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Entry, EachStartEmptiesTheDebugLogAndAddsToTheCommandLog) {
    ScopedWorkDir dir("EntryLogs");
    std::string error;
    ASSERT_TRUE(WriteGameTables(dir.path(), &error)) << error;
    // Both starts below use the same folder and the same root. That is what lets the test tell a
    // log that is emptied from one that grows.
    std::string root = dir.path() + "/root";
    // Each start goes through every system and ends with its audit line; no race is played.
    ASSERT_EQ(runProgram(dir.path(), TZ2_EXE, "-track 3 -password pw1234 -nofrontend -noplay", "", root), 0)
        << ReadWholeFile(dir.path() + "/err.txt");
    std::string log = ReadWholeFile(root + "/c/stdout.txt");
    EXPECT_NE(log.find("Printf_Capture(argmanager.cpp,"), std::string::npos) << log;
    EXPECT_NE(log.find("argv[1]: >-track<"), std::string::npos) << log;
    // The password's value must not reach this log, although the argument list is printed there.
    EXPECT_EQ(log.find("pw1234"), std::string::npos);
    // All 35 systems built, started in slot order and stopped in reverse.
    EXPECT_EQ(countOf(log, "() built system "), 35);
    EXPECT_EQ(countOf(log, "() SystemInit "), 35);
    EXPECT_EQ(countOf(log, "() SystemDeInit "), 35);
    // These are the first and the last system in slot order. Their positions in the log stand for
    // the order of all the others.
    size_t firstUp = log.find("SystemInit CRC System\n"), lastUp = log.find("SystemInit LOD\n");
    size_t firstDown = log.find("SystemDeInit LOD\n"), lastDown = log.find("SystemDeInit CRC System\n");
    EXPECT_LT(firstUp, lastUp);
    EXPECT_LT(lastUp, firstDown);
    EXPECT_LT(firstDown, lastDown);
    // A text that was not found gives the largest possible position. The comparisons above catch
    // that for the other three, but a missing last line would pass as "later", so it needs a check
    // of its own.
    EXPECT_NE(lastDown, std::string::npos);

    ASSERT_EQ(runProgram(dir.path(), TZ2_EXE, "-car 2 -nofrontend -noplay", "", root), 0);
    log = ReadWholeFile(root + "/c/stdout.txt");
    EXPECT_EQ(log.find("-track"), std::string::npos) << "not emptied";
    // Slot 0 is the program and slot 1 is "-car", so the value 2 stands in slot 2.
    EXPECT_NE(log.find("argv[2]: >2<"), std::string::npos) << log;

    std::string commands = ReadWholeFile(dir.path() + "/command.txt");
    std::regex date("\\d\\d/\\d\\d/\\d\\d\t\\d\\d:\\d\\d:\\d\\d\t");
    std::vector<std::string> lines;
    // Only text that ends in a newline counts as a line, so an unfinished last line would be
    // missing from the count below.
    for (size_t at = 0, nl; (nl = commands.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(commands.substr(at, nl - at));
    // Two starts with two lines each: one when the run begins and one when it ends.
    ASSERT_EQ(lines.size(), 4u) << commands;
    for (auto& l : lines) EXPECT_TRUE(std::regex_search(l, date)) << l;
    EXPECT_NE(lines[0].find(" -track 3 -password ********"), std::string::npos) << lines[0];
    // The date takes 8 characters, the time 8 and the two tabs 2, which makes 18.
    EXPECT_EQ(lines[1].size(), 18u) << "closing line: date, time and tabs only";
    EXPECT_EQ(commands.find("pw1234"), std::string::npos);

    std::string audits = ReadWholeFile(root + "/c/audits.txt");
    EXPECT_EQ(countOf(audits, "single\t"), 2);
    // Each start's line is finished by the game's audit line.
    EXPECT_EQ(countOf(audits, "single\tOK\t"), 2) << audits;
    // Two newlines for two starts mean that the audit entry completes the start's line instead of
    // beginning a new one.
    EXPECT_EQ(countOf(audits, "\n"), 2) << audits;
}

// Every file under dir, by its path below dir.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
    // The keys keep the slash that follows dir, which is why callers look for names such as
    // "/command.txt".
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().string().substr(dir.size())] = ReadWholeFile(e.path().string());
    return files;
}

TEST(Entry, TwoRunsOfTheSameInputsWriteTheSameBytes) {
    // Each run starts from a fresh folder and root at the same place, so paths in the logs match.
    for (const char* env : {"", "TZ2_RASTER_THREADS=1", "TZ2_RASTER_THREADS=8"}) {
        // The two runs compared always share one setting of env; results of different thread
        // counts are not held against each other.
        std::map<std::string, std::string> runs[2];
        for (auto& run : runs) {
            ScopedWorkDir dir("EntrySameBytes");
            std::string error;
            ASSERT_TRUE(WriteGameTables(dir.path(), &error)) << error;
            ASSERT_EQ(runProgram(dir.path(), TZ2_EXE, "-track 3 -car 2 -nofrontend", env, dir.path() + "/root"), 0)
                << ReadWholeFile(dir.path() + "/err.txt");
            // The files are read here because the folder object goes out of scope at the end of
            // this turn.
            run = FilesUnder(dir.path());
        }
        // Without this check, two runs that both wrote nothing would count as equal.
        for (const char* file : {"/command.txt", "/memory.TXT", "/root/c/stdout.txt", "/root/c/audits.txt"})
            EXPECT_EQ(runs[0].count(file), 1u) << file << " was not written";
        // Equal counts rule out extra files in the second run. A file missing there is looked up
        // as an empty entry below and so differs from any file with content.
        ASSERT_EQ(runs[0].size(), runs[1].size()) << env;
        for (auto& [path, bytes] : runs[0]) EXPECT_TRUE(runs[1][path] == bytes) << env << ": " << path << " differs";
    }
}

TEST(Entry, SecondCopyRefusedUnlessDedicated) {
    ScopedWorkDir dir("EntrySecond");
    std::string error;
    ASSERT_TRUE(WriteGameTables(dir.path(), &error)) << error;
    // This process holds the name while the children run, so the refusal has to work between
    // processes and not just within one.
    HANDLE running = CreateMutexA(nullptr, FALSE, "tz2.exe_RUNNING_MUTEX");
    ASSERT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(runProgram(dir.path(), TZ2_EXE, "-track 3"), 1);
    std::string err = ReadWholeFile(dir.path() + "/err.txt");
    EXPECT_NE(err.find("MessageBox \"Korvane Zelmora 2\": Korvane is already running."), std::string::npos) << err;
    EXPECT_EQ(runProgram(dir.path(), TZ2_EXE, "-dedicated"), 0);
    // The option must be recognised whatever its case.
    EXPECT_EQ(runProgram(dir.path(), TZ2_EXE, "-DEDICATED"), 0);
    CloseHandle(running);
    // Once the handle is closed the name is free again, and an ordinary start goes through.
    EXPECT_EQ(runProgram(dir.path(), TZ2_EXE, "-track 3 -nofrontend"), 0);
}

TEST(Entry, MissingGraphicsLibraryStopsBeforeAnythingElse) {
    ScopedWorkDir dir("EntryNoD3D");
    std::string root = dir.path() + "/root";
    EXPECT_EQ(runProgram(dir.path(), TZ2_EXE, "-track 3", "TZ2_MISSING_MODULES=D3D8.DLL", root), 1);
    std::string err = ReadWholeFile(dir.path() + "/err.txt");
    EXPECT_NE(err.find("MessageBox \"Korvane Zelmora 2 Error\": DirectX 8.1 or later is required to run."),
              std::string::npos)
        << err;
    // Neither log may exist: the check for the library has to come before standard output is
    // redirected and before the command line is recorded.
    EXPECT_EQ(access((root + "/c/stdout.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir.path() + "/command.txt").c_str(), F_OK), -1);
}

// The child halves of the entry's tests end their run themselves, with the status their parent
// judges (the test main leaves such a run unwatched).
constexpr const char* kChildEnv = "TZ2_ENTRY_CHILD=1 TZ2_TEST_CHILD=1";

// The child half of the next test: the memory manager's base class already exists, so the
// game's heap cannot be obtained.
TEST(EntryChild, HeapRefused) {
    if (!std::getenv("TZ2_ENTRY_CHILD")) GTEST_SKIP() << "runs as the child of Entry.RefusedHeapShowsItsBoxAndFails";
    // Static storage keeps these 65536 bytes valid for as long as the memory manager uses them,
    // which here is until the process ends.
    static uint8_t region[0x10000];
    ASSERT_NE(MEM_initadr(region, sizeof(region)), 0u);
    SYS_printhook = minimc::SysPrintHook;  // as the program entry has it: reports are boxes
    char* argv[] = {const_cast<char*>("tz2"), nullptr};
    // Leaves with main's result as the exit status and skips the framework's summary and all exit
    // handlers.
    _exit(minimc::main(1, argv));
}

TEST(Entry, RefusedHeapShowsItsBoxAndFails) {
    ScopedWorkDir dir("EntryHeap");
    char self[512];
    // The child is this same binary, started with a filter that picks a single test.
    GetModuleFileNameA(nullptr, self, sizeof(self));
    // If the child test were skipped, the process would end with 0, so the expected 1 also proves
    // that it really ran.
    EXPECT_EQ(runProgram(dir.path(), self, "--gtest_filter=EntryChild.HeapRefused", kChildEnv), 1);
    std::string err = ReadWholeFile(dir.path() + "/err.txt");
    EXPECT_NE(err.find("MessageBox \"Korvane Zelmora 2 Error\": There is not enough free hard drive space or other "
                       "system resources."),
              std::string::npos)
        << err;
}

// The child half of the next test: a main that touches an unmapped address.
int faultingMain(int, char**) {
    // EAX and EDI get easily recognised values just before the store to address 0x10 faults, so
    // the parent can look for exactly these two in the report.
    __asm__ volatile(
        "movl $0x11111111, %%eax\n\t"
        "movl $0x66666666, %%edi\n\t"
        "movl %%eax, 0x10\n\t" ::
            : "eax", "edi", "memory");
    // Reached only if the store does not fault; the child would then end with 0 and the parent's
    // check would fail.
    return 0;
}

TEST(EntryChild, FaultInsideMain) {
    if (!std::getenv("TZ2_ENTRY_CHILD")) GTEST_SKIP() << "runs as the child of Entry.FaultInsideMainIsReported";
    // Must come before WinMain, which would otherwise run the real game.
    minimc::SetMainFunction(faultingMain);
    // An array and not a literal, because WinMain's command line is cut up in place.
    char line[] = "-track 3";
    int rc = WinMain(GetModuleHandleA(nullptr), nullptr, line, 1);
    _exit(rc);  // standard output is closed: nothing more of the test framework
}

TEST(Entry, FaultInsideMainIsReported) {
    ScopedWorkDir dir("EntryFault");
    char self[512];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    int rc = runProgram(dir.path(), self, "--gtest_filter=EntryChild.FaultInsideMain", kChildEnv);
    EXPECT_EQ(rc, kExitAbnormal);
    std::string err = ReadWholeFile(dir.path() + "/err.txt");
    EXPECT_NE(err.find("MessageBox \"Korvane Zelmora 2 (exception error)\": \nThe thread attempted to read"),
              std::string::npos)
        << err;
    // The same report has to appear twice: in the box checked above and, after "ERROR: ", in the
    // command log.
    std::string commands = ReadWholeFile(dir.path() + "/command.txt");
    EXPECT_NE(commands.find("ERROR: \nThe thread attempted to read from or write to a virtual address for which it "
                            "does not have the appropriate access. \n\n Version: 240\n EIP = 0x"),
              std::string::npos)
        << commands;
    // The values of these registers differ from build to build, so only their names are checked.
    for (const char* reg : {"ESP", "EBP", "EBX", "ECX", "EDX", "ESI"})
        EXPECT_NE(commands.find(std::string(" ") + reg + " = 0x"), std::string::npos) << reg;
    EXPECT_NE(commands.find("\n EAX = 0x11111111\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("EDI = 0x66666666\n"), std::string::npos) << commands;
}

// The system's display count: shown at 0 and above, hidden below.
int DisplayCount() {
    // ShowCursor returns the count after its change, so one step up and one step down leave the
    // count as it was, and the result minus 1 is the old value. With a count of -1 the first call
    // returns 0 and the function gives -1.
    int c = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return c - 1;
}

TEST(MouseCursor, ForceDrivesTheCountExactlyAndShowRemembers) {
    ArgManager::Clear();
    // Raises the count by three, so that hiding the cursor takes several steps down and a single
    // call would not be enough.
    for (int i = 0; i < 3; ++i) ShowCursor(TRUE);
    EXPECT_EQ(minimc::forceCursorHidden(), -1);
    EXPECT_EQ(DisplayCount(), -1);
    // Takes the count from -1 to -5; forcing the cursor to show then has to climb back to exactly
    // 0.
    for (int i = 0; i < 4; ++i) ShowCursor(FALSE);
    EXPECT_EQ(minimc::forceCursorShown(), 0);
    EXPECT_EQ(DisplayCount(), 0);
    minimc::showMouseCursor(false);
    // Moves the count from -1 to 1 behind the remembered wish, which is still "hidden".
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    minimc::reapplyMouseCursor();  // the remembered wish wins again
    EXPECT_EQ(DisplayCount(), -1);

    char prog[] = "tz2", opt[] = "-nographics";
    char* argv[] = {prog, opt};
    ArgManager::Parse(2, argv);
    minimc::showMouseCursor(true);  // nothing happens without graphics
    EXPECT_EQ(DisplayCount(), -1);
    // The option has to go first, because with it set the call below would do nothing and the
    // cursor would stay hidden for later tests.
    ArgManager::Clear();
    minimc::forceCursorShown();
}

}  // namespace pc_winmain_test
