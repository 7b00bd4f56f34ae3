// Shared by the front-end tests that start the game on layouts: loose GUI files under the test
// root's FRONTEND\GUI folder, and the demo set's fonts and GUI files as `make run` writes them.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/guifrontend.h"

inline void FETest_WriteGuiFile(const std::string& name, const std::string& text) {
    const std::string path = Fs_MapPath((".\\FRONTEND\\GUI\\" + name).c_str());
    Fs_MakeDirs(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << text;
}

inline void FETest_WriteGuiFiles(const std::vector<datakit::BigEntry>& files) {
    for (const datakit::BigEntry& f : files) FETest_WriteGuiFile(f.name, std::string(f.data.begin(), f.data.end()));
}

// The demo fonts (when asked for) and the demo GUI files; false with the reason in error.
inline bool FETest_WriteDemoFrontEnd(std::string* error, bool fonts = true) {
    if (fonts && !datakit::WriteDemoFonts(Fs_MapPath("FRONTEND"), error)) return false;
    std::vector<datakit::BigEntry> files;
    if (!datakit::GuiFrontEndFiles(&files, error)) return false;
    FETest_WriteGuiFiles(files);
    return true;
}
