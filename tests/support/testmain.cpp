// The main of every test binary: a private root folder and headless, virtual-time running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "tests/support/runcommand.h"

namespace {
pid_t gMainPid;
bool gFinished;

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

// A fatal stop inside a test (SYS_exit, exit(0)) would end the run early with success and hide
// every test after it; fail the run instead. A death test's child, forked or started afresh,
// is meant to stop.
bool gDeathTestChild;

void CheckFinished() {
    if (getpid() == gMainPid && !gDeathTestChild && !gFinished) {
        std::fputs("test run ended before all tests finished\n", stderr);
        std::fflush(nullptr);
        _exit(1);
    }
}
}  // namespace

int main(int argc, char** argv) {
    gMainPid = getpid();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) gDeathTestChild = true;
    std::atexit(CheckFinished);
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
    int result = RUN_ALL_TESTS();
    gFinished = true;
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
