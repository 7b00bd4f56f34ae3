// Test support: an install record in the registry file of a root, naming an existing folder,
// so that the Path System's start finds the installation.
#pragma once

#include <string>

#include "port/fs/path.h"
#include "port/win/win.h"
#include "tools/datakit/lib/registry.h"

inline void InstallTestKit_WriteRecord(const std::string& root = Fs_Root()) {
    std::string folder = root + "/install";
    Fs_MakeDirs(folder);
    datakit::WriteInstallRecord(root + "/registry.ini", Fs_HostToWin(folder), nullptr);
    Reg_Reload();
}
