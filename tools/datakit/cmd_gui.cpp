// The gui verb: layout files from the command line, loose or packed into one archive.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/inifile.h"

namespace datakit {

namespace {
struct GuiFileArg {
    std::string name;
    std::vector<GuiObject> objects;
    bool plain = false;  // a settings file: its sections are plain names
};

// --file NAME starts a layout file, --section INSTANCE.CLASS an object in it, KEY=VALUE a key of
// that object as it stands ("CHILDREN", "*EVENT" and "#EVENT" keys included). --ini NAME starts
// a settings file beside the layouts ("SYSTEM\GDC.INI", "lists.ini"), whose sections take any
// name. --frontend adds the front end's own layouts (title dialog, main menu).
bool ParseFiles(int argc, char** argv, int first, std::vector<GuiFileArg>* files, bool* frontEnd,
                std::string* error) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frontend") {
            *frontEnd = true;
            continue;
        }
        if ((arg == "--file" || arg == "--ini" || arg == "--section") && i + 1 >= argc) {
            *error = arg + " needs a name";
            return false;
        }
        if (arg == "--file" || arg == "--ini") {
            files->push_back({argv[++i], {}, arg == "--ini"});
        } else if (arg == "--section") {
            const std::string section = argv[++i];
            const size_t dot = section.find('.');
            if (!files->empty() && files->back().plain && !section.empty()) {
                files->back().objects.push_back({section, "", {}, {}, {}, {}, {}});
                continue;
            }
            if (files->empty() || dot == std::string::npos) {
                *error = "section " + section + " needs a --file before it and an INSTANCE.CLASS name";
                return false;
            }
            files->back().objects.push_back({section.substr(0, dot), section.substr(dot + 1), {}, {}, {}, {}, {}});
        } else {
            const size_t eq = arg.find('=');
            if (files->empty() || files->back().objects.empty() || eq == std::string::npos || eq == 0) {
                *error = "key " + arg + " needs a --section before it and the form KEY=VALUE";
                return false;
            }
            files->back().objects.back().members.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        }
    }
    return true;
}
}  // namespace

int CmdGui(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string out = argv[1];
    const bool big = std::strcmp(argv[2], "--big") == 0;
    std::vector<GuiFileArg> files;
    std::string error;
    bool frontEnd = false;
    if (!ParseFiles(argc, argv, big ? 3 : 2, &files, &frontEnd, &error) || (files.empty() && !frontEnd)) {
        std::fprintf(stderr, "gui: %s\n", error.empty() ? "no --file given" : error.c_str());
        return 2;
    }
    std::vector<BigEntry> entries;
    if (frontEnd && !GuiFrontEndFiles(&entries, &error)) {
        std::fprintf(stderr, "gui: %s\n", error.c_str());
        return 1;
    }
    for (const GuiFileArg& f : files) {
        std::string text;
        if (f.plain) {
            std::vector<IniSection> sections;
            for (const GuiObject& o : f.objects) sections.push_back({o.instance, o.members});
            text = IniText(sections);
        } else {
            text = GuiFileText(f.objects);
        }
        for (const BigEntry& e : entries)
            if (e.name == f.name) {
                std::fprintf(stderr, "gui: %s is written twice\n", f.name.c_str());
                return 2;
            }
        entries.push_back({f.name, Bytes(text.begin(), text.end())});
    }
    const bool ok = big ? BigWriteFile(out, entries, BigOptions(), &error) : BigWriteTwins(out, entries, &error);
    if (!ok) {
        std::fprintf(stderr, "gui: %s\n", error.c_str());
        return 1;
    }
    std::printf("gui: %zu layout files to %s\n", entries.size(), out.c_str());
    return 0;
}

}  // namespace datakit
