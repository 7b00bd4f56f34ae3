/*
 * Exercises the named mutex through its public calls, first with several handles in one process,
 * then with a forked child as the holder. Both tests share one mutex name, so a test must leave no
 * holder behind; a late OpenMutexA that expects null checks this.
 */
#include "port/win/mutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mutex_test {

const char kName[] = "tz2test_RUNNING_MUTEX";

TEST(NamedMutex, OpenSucceedsOnlyWhileAnotherHandleHoldsIt) {
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE holder = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

    HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName);
    ASSERT_NE(seen, nullptr);
    HANDLE second = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Handles that do not hold it do not keep it alive.
    EXPECT_TRUE(CloseHandle(seen));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_NE(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);

    EXPECT_TRUE(CloseHandle(holder));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
    // The variable still has its old non-null value, so the address of a local is passed. That
    // address was not registered as an object, and CloseHandle must refuse it.
    EXPECT_FALSE(CloseHandle(holder == nullptr ? nullptr : reinterpret_cast<HANDLE>(&holder)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(NamedMutex, HeldByAnotherProcessAndFreedWhenItEnds) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens the lock file itself after the fork, so the lock belongs to its own
        // descriptor and the parent has no share in it.
        HANDLE h = CreateMutexA(nullptr, FALSE, kName);
        char c = (h && GetLastError() == ERROR_SUCCESS) ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);  // held until the parent has looked
        _exit(0);                         // ends without closing the handle
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName);
    EXPECT_NE(seen, nullptr);
    if (seen) CloseHandle(seen);
    (void)!write(toChild[1], "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // Asked after waitpid, because the lock is sure to be gone once the child has ended.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

}  // namespace mutex_test
