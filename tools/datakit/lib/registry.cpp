/*
 * Rewrites a registry text file by cutting out the old section and appending a new one at the end.
 */
#include "tools/datakit/lib/registry.h"

#include "tools/datakit/lib/io.h"

namespace datakit {

bool WriteInstallRecord(const std::string& registryFile, const std::string& installDirWin, std::string* error) {
    const std::string head = "[HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Zelmora 2]";
    Bytes old;
    std::string text;
    // A file that cannot be read counts as empty.
    if (ReadFile(registryFile, &old, nullptr)) text.assign(old.begin(), old.end());
    size_t at = text.find(head);
    if (at != std::string::npos) {
        size_t next = text.find("\n[", at + 1);
        // Removes the newline before the next section but keeps its bracket.
        text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    }
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += head + "\n\"Install Dir\"=\"";
    for (char c : installDirWin) {
        // Backslashes and quotes are escaped: C:\Games is written as C:\\Games.
        if (c == '\\' || c == '"') text += '\\';
        text += c;
    }
    text += "\"\n";
    return WriteFile(registryFile, text.data(), text.size(), error);
}

}  // namespace datakit
