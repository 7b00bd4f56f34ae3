// Test support: an install record in the registry file of a root, naming an existing folder,
// so that the Path System's start finds the installation; the AI prototypes in the working
// folder, without which the AI system's start asserts; and the shared car shapes and the front
// end's fonts, without which the vehicle manager's, the skid marks' and the fonts manager's
// starts assert when there is a graphics device.
#pragma once

#include <string>

#include "port/fs/path.h"
#include "port/win/win.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/registry.h"
#include "tools/datakit/lib/skidmarks.h"
#include "tools/datakit/lib/trackfiles.h"

// AI\AIRacers.ini of the demo set in the working folder.
inline void InstallTestKit_WriteAIRacers() {
    const std::string text = datakit::WriteIniText(datakit::DemoAIRacers());
    std::string error;
    datakit::WriteFile(Fs_MapPath("AI\\AIRacers.ini"), text.data(), text.size(), &error);
}

// CARS\common.fsh and skidmarks.fsh, and the static environment map of every demo track and of the folder
// TRACKS\Invalid (the name the track manager gives before a track is chosen).
inline void InstallTestKit_WriteCarShapes() {
    datakit::Bytes common;
    std::string error;
    if (datakit::CarArtCommonShapes(&common, &error)) datakit::WriteFile(Fs_MapPath("CARS\\common.fsh"), common, &error);
    datakit::Bytes skids;
    if (datakit::DemoSkidShapes(&skids, &error)) datakit::WriteFile(Fs_MapPath("CARS\\skidmarks.fsh"), skids, &error);
    datakit::WriteStaticEnvMap(Fs_MapPath("TRACKS\\Invalid"), &error);
    for (const datakit::TrackRecord& track : datakit::DemoTracks())
        datakit::WriteStaticEnvMap(Fs_MapPath(("TRACKS\\" + track.name).c_str()), &error);
}

// FRONTEND\fonts.ini and its faces, in the working folder.
inline void InstallTestKit_WriteFonts() {
    std::string error;
    datakit::WriteDemoFonts(Fs_MapPath("FRONTEND"), &error);
}

inline void InstallTestKit_WriteRecord(const std::string& root = Fs_Root()) {
    std::string folder = root + "/install";
    Fs_MakeDirs(folder);
    datakit::WriteInstallRecord(root + "/registry.ini", Fs_HostToWin(folder), nullptr);
    Reg_Reload();
    InstallTestKit_WriteAIRacers();
    InstallTestKit_WriteCarShapes();
    InstallTestKit_WriteFonts();
}
