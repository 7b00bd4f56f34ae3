// Tests' text tables: one written where the running systems read the English texts next.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/texttable.h"

namespace texttest {

// The English text table the running systems read next, one text per id: the 8-bit one, or
// the 16-bit one the game reads first.
inline void WriteEnglishTexts(const std::vector<std::string>& texts, bool unicode = false) {
    const datakit::Bytes table = datakit::WriteTextTable(texts, unicode);
    const std::string folder = systemManager()->GetPathSystem()->GetPath(PathSystem::kTextFolder);
    const std::string path = Fs_MapPath((folder + (unicode ? "unicodeText.ENG" : "text.ENG")).c_str());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteWholeFile(path, std::string(table.begin(), table.end()));
    TextSys_Unload();
}

}  // namespace texttest
