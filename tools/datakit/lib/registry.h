// The registry file of the platform layer ($TZ2_ROOT/registry.ini, in the registry editor's
// export form): the installer's record of the install folder.
#pragma once

#include <string>

namespace datakit {

// Puts the install record ("Install Dir" under the game's key of HKEY_LOCAL_MACHINE) into the
// registry file, replacing an earlier record and keeping every other key.
bool WriteInstallRecord(const std::string& registryFile, const std::string& installDirWin, std::string* error);

}  // namespace datakit
