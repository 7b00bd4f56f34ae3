// A fresh working folder under the test root for the length of a test, for code that writes
// files into the current folder ("command.txt", "args.ini").
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "port/fs/path.h"

class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const std::string& name) {
        char here[4096];
        if (getcwd(here, sizeof(here))) previous_ = here;
        path_ = Fs_Root() + "/work/" + name;
        std::filesystem::remove_all(path_);
        Fs_MakeDirs(path_);
        (void)!chdir(path_.c_str());
    }
    ~ScopedWorkDir() {
        if (!previous_.empty()) (void)!chdir(previous_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string previous_, path_;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}
