// Test support: an install record in the registry file of a root, naming an existing folder,
// so that the Path System's start finds the installation; and the AI prototypes in the working
// folder, without which the AI system's start asserts.
#pragma once

#include <string>

#include "port/fs/path.h"
#include "port/win/win.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/registry.h"

// AI\AIRacers.ini of the demo set in the working folder.
inline void InstallTestKit_WriteAIRacers() {
    const std::string text = datakit::WriteIniText(datakit::DemoAIRacers());
    std::string error;
    datakit::WriteFile(Fs_MapPath("AI\\AIRacers.ini"), text.data(), text.size(), &error);
}

inline void InstallTestKit_WriteRecord(const std::string& root = Fs_Root()) {
    std::string folder = root + "/install";
    Fs_MakeDirs(folder);
    datakit::WriteInstallRecord(root + "/registry.ini", Fs_HostToWin(folder), nullptr);
    Reg_Reload();
    InstallTestKit_WriteAIRacers();
}
