// Test support: an install record in the registry file of a root, naming an existing folder,
// so that the Path System's start finds the installation.
#pragma once

#include <string>

#include "port/fs/path.h"
#include "port/win/win.h"

inline void InstallTestKit_WriteRecord(const std::string& root = Fs_Root()) {
    std::string folder = root + "/install";
    Fs_MakeDirs(folder);
    std::string record = "[HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Zelmora 2]\n\"Install Dir\"=\"";
    for (char c : Fs_HostToWin(folder)) record += c == '\\' ? std::string("\\\\") : std::string(1, c);
    record += "\"\n";
    // Other keys of the file stay; only this record is replaced.
    std::string path = root + "/registry.ini", text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    const std::string head = "[HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Zelmora 2]";
    size_t at = text.find(head);
    if (at != std::string::npos) {
        size_t next = text.find("\n[", at + 1);
        text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    }
    text += record;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    Reg_Reload();
}
