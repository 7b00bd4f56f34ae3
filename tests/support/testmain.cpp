// The main of every test binary: a private root folder and headless, virtual-time running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "tests/support/runcommand.h"

namespace {

// The command runner: a child made at the start, while this process has one thread, that
// runs each command it is sent and answers with its status. It ends when this process does.
int gToRunner = -1, gFromRunner = -1;
std::mutex gRunnerLock;

bool ReadAll(int fd, void* to, size_t size) {
    auto* p = static_cast<char*>(to);
    while (size) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void* from, size_t size) {
    const auto* p = static_cast<const char*>(from);
    while (size) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

[[noreturn]] void ServeCommands(int in, int out) {
    for (;;) {
        uint32_t size = 0;
        if (!ReadAll(in, &size, sizeof(size))) _exit(0);
        std::string command(size, '\0');
        if (!ReadAll(in, command.data(), size)) _exit(0);
        int32_t status = std::system(command.c_str());
        if (!WriteAll(out, &status, sizeof(status))) _exit(0);
    }
}

void StartRunner() {
    int toRunner[2], fromRunner[2];
    // Close-on-exec: the commands' own processes must not hold the pipes open.
    if (pipe2(toRunner, O_CLOEXEC) != 0) return;
    if (pipe2(fromRunner, O_CLOEXEC) != 0) {
        close(toRunner[0]);
        close(toRunner[1]);
        return;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(toRunner[1]);
        close(fromRunner[0]);
        ServeCommands(toRunner[0], fromRunner[1]);
    }
    close(toRunner[0]);
    close(fromRunner[1]);
    if (pid < 0) {
        close(toRunner[1]);
        close(fromRunner[0]);
        return;
    }
    gToRunner = toRunner[1];
    gFromRunner = fromRunner[0];
}

// However a test binary's run ends before its last test has finished (ExitProcess, _exit, exit,
// abort, a signal), the run fails with the name of the test it was in: the process ctest started
// only watches, and a child runs the tests, noting in memory both share which test runs. A death
// test's child, forked or started afresh, is meant to stop and is not watched; nor is a run
// that a test starts of its own binary with TZ2_TEST_CHILD=1, whose end that test judges.
struct RunState {
    volatile int finished;
    char where[500];
    char output[500];  // the file of the running test's output
};
RunState* gState;

void Note(const char* before, const testing::TestInfo& test) {
    std::snprintf(gState->where, sizeof(gState->where), "%s%s.%s", before, test.test_suite_name(), test.name());
}

class WhereTheRunIs : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override { Note("in ", test); }
    void OnTestEnd(const testing::TestInfo& test) override { Note("after ", test); }
};

// A passing test's output (the code under test reports much that is meant) is dropped; a failing
// test's is shown after it, so that a failing run shows what failed and little else.
// TZ2_TEST_OUTPUT=all shows everything as it comes.
class OutputOfFailures : public testing::EmptyTestEventListener {
public:
    OutputOfFailures(int file, int out, int err) : file_(file), out_(out), err_(err) {}
    void OnTestStart(const testing::TestInfo&) override {
        std::fflush(nullptr);
        if (ftruncate(file_, 0) == 0) lseek(file_, 0, SEEK_SET);
        dup2(file_, 1);
        dup2(file_, 2);
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        std::fflush(nullptr);
        dup2(out_, 1);
        dup2(err_, 2);
        if (!test.result()->Failed()) return;
        lseek(file_, 0, SEEK_SET);
        char buffer[4096];
        for (ssize_t n; (n = read(file_, buffer, sizeof(buffer))) > 0;) WriteAll(1, buffer, size_t(n));
    }

private:
    int file_, out_, err_;
};

// The file the tests' output goes to, in the run's root; false when the output stays as it is.
bool CaptureOutput() {
    const char* all = std::getenv("TZ2_TEST_OUTPUT");
    if (!gState || (all && std::strcmp(all, "all") == 0)) return false;
    std::snprintf(gState->output, sizeof(gState->output), "%s/test-output.txt", std::getenv("TZ2_ROOT"));
    const int file = open(gState->output, O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    const int out = fcntl(1, F_DUPFD_CLOEXEC, 3), err = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (file < 0 || out < 0 || err < 0) {
        gState->output[0] = 0;
        return false;
    }
    testing::UnitTest::GetInstance()->listeners().Append(new OutputOfFailures(file, out, err));
    return true;
}

// The end of what the test that ended the run wrote.
void ShowOutput() {
    if (!gState->output[0]) return;
    FILE* f = std::fopen(gState->output, "r");
    if (!f) return;
    std::vector<std::string> lines;
    char line[2048];
    while (std::fgets(line, sizeof(line), f)) lines.emplace_back(line);
    std::fclose(f);
    const size_t from = lines.size() > 60 ? lines.size() - 60 : 0;
    if (from) std::fprintf(stderr, "(the last 60 of its %zu lines of output)\n", lines.size());
    for (size_t i = from; i < lines.size(); ++i) std::fputs(lines[i].c_str(), stderr);
}

pid_t gChild;

// ctest's time limit or a user's interrupt: the child goes the same way, so that the run says where it was.
void PassOn(int sig) {
    if (gChild > 0) kill(gChild, sig);
}

int Watch(pid_t child) {
    gChild = child;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) signal(sig, PassOn);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (gState->finished && WIFEXITED(status)) return WEXITSTATUS(status);
    if (!gState->finished) ShowOutput();
    char how[600];
    if (gState->finished)
        std::snprintf(how, sizeof(how), "test run failed after its last test");
    else
        std::snprintf(how, sizeof(how), "test run ended early, %s", gState->where[0] ? gState->where : "before the first test");
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "%s: signal %d (%s)\n", how, WTERMSIG(status), strsignal(WTERMSIG(status)));
    else
        std::fprintf(stderr, "%s: exit status %d\n", how, WEXITSTATUS(status));
    return 1;
}

// Before every other static constructor of the binary, so that the child starts as the program
// would have: no thread, no fork handler, nothing made yet. The watcher makes nothing at all.
__attribute__((constructor(101))) void RunWatched(int argc, char** argv, char**) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return;
    const char* child = std::getenv("TZ2_TEST_CHILD");
    if (child && std::strcmp(child, "1") == 0) return;
    void* shared = mmap(nullptr, sizeof(RunState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("test run: no memory shared with its watcher");
        _exit(1);
    }
    gState = new (shared) RunState{};
    const pid_t watcher = getpid();
    std::fflush(nullptr);
    const pid_t runner = fork();
    if (runner < 0) {
        std::perror("test run: cannot start");
        _exit(1);
    }
    if (runner > 0) {
        const int status = Watch(runner);
        std::fflush(nullptr);
        _exit(status);
    }
    // A watcher that is itself killed takes the run with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != watcher) _exit(1);
}
}  // namespace

int main(int argc, char** argv) {
    setenv("TZ2_HEADLESS", "1", 0);
    setenv("TZ2_VIRTUAL_TIME", "1", 0);
    // The clock chose its kind at its first read, which static set-up (the profiler's root scope)
    // made before this default was in place: choose again from the setting.
    const char* virtualTime = std::getenv("TZ2_VIRTUAL_TIME");
    Clock::SetVirtual(*virtualTime && std::strcmp(virtualTime, "0") != 0);
    if (!std::getenv("TZ2_ROOT")) {
        static std::string root = "/tmp/tz2-test-" + std::to_string(getpid());
        setenv("TZ2_ROOT", root.c_str(), 1);
    }
    if (!Fs_MakeDirs(std::getenv("TZ2_ROOT"))) return 1;
    // The code under test reads and writes the game's folders ("AI\AIRacers.ini", "CARS\...")
    // in its working folder: a folder under the root, so that nothing a run writes lands in the
    // build tree, where it would outlive the run's root and reach the next run. A run started
    // inside the root (a test's own child, in the folder the test chose) stays where it is. The
    // root is made absolute first, as it is read again after the move.
    char* root = realpath(std::getenv("TZ2_ROOT"), nullptr);
    if (!root) return 1;
    const std::string absoluteRoot = root;
    std::free(root);
    setenv("TZ2_ROOT", absoluteRoot.c_str(), 1);
    Fs_SetRoot(absoluteRoot);
    char* here = getcwd(nullptr, 0);
    const std::string start = here ? here : "";
    std::free(here);
    if (start != absoluteRoot && start.compare(0, absoluteRoot.size() + 1, absoluteRoot + "/") != 0) {
        const std::string work = absoluteRoot + "/cwd";
        if (!Fs_MakeDirs(work) || chdir(work.c_str()) != 0) return 1;
    }
    StartRunner();
    testing::InitGoogleTest(&argc, argv);
    if (gState) testing::UnitTest::GetInstance()->listeners().Append(new WhereTheRunIs);
    CaptureOutput();
    int result = RUN_ALL_TESTS();
    if (gState) gState->finished = 1;
    return result;
}

int RunCommand(const std::string& command) {
    std::lock_guard<std::mutex> hold(gRunnerLock);
    if (gToRunner < 0) return -1;
    uint32_t size = uint32_t(command.size());
    int32_t status = -1;
    if (!WriteAll(gToRunner, &size, sizeof(size)) || !WriteAll(gToRunner, command.data(), size) ||
        !ReadAll(gFromRunner, &status, sizeof(status)))
        return -1;
    return status;
}
