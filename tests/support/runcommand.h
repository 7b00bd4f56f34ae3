// Shell commands a test runs (the game itself, a second copy of a test binary).
#pragma once

#include <string>

// Runs the command with /bin/sh and returns its wait status, as std::system does, or -1 when
// it could not be run. The command is started by a helper process that the test binary makes
// before any test starts its threads: forking the test process itself once the platform's
// threads run can leave the child waiting for ever on a lock one of them held at the fork,
// which shows under the emulator that runs 32-bit programs where the kernel cannot.
int RunCommand(const std::string& command);
