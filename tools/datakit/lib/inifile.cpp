/*
 * Joins sections into ini text in the order given and writes it as one file. Nothing is escaped or
 * merged: repeated names are written again, and an empty list gives an empty file.
 */
#include "tools/datakit/lib/inifile.h"

#include "tools/datakit/lib/io.h"

namespace datakit {

std::string IniText(const std::vector<IniSection>& sections) {
    std::string text;
    for (const IniSection& s : sections) {
        text += "[" + s.name + "]\n";
        for (const auto& [key, value] : s.keys) text += key + "=" + value + "\n";
    }
    return text;
}

bool IniWriteFile(const std::string& path, const std::vector<IniSection>& sections, std::string* error) {
    std::string text = IniText(sections);
    return WriteFile(path, text.data(), text.size(), error);
}

}  // namespace datakit
