// The verbs that set up a game folder: its text tables and the install record.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "source/game_objects/fe/carcatalogue.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/characterart.h"
#include "tools/datakit/lib/demomusic.h"
#include "tools/datakit/lib/guiart.h"
#include "tools/datakit/lib/locatorshapes.h"
#include "tools/datakit/lib/speech.h"
#include "tools/datakit/lib/careertree.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/engineaudio.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/fontrender.h"
#include "tools/datakit/lib/registry.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {

// Writes each language twice, as "text.ENG" and "unicodeText.ENG" for example, from the same
// strings. The first failed write ends the run, and the files written before it stay.
int CmdText(int argc, char** argv) {
    if (argc != 2) return 2;
    // Every language gets the demo's texts until real texts exist.
    const std::vector<std::string> strings = DemoTexts();
    static const char* const kExtensions[] = {"ENG", "FRE", "GER", "ITA", "SPA", "SWE", "KOR", "DBG", "NUM"};
    std::string folder = argv[1];
    for (const char* ext : kExtensions) {
        for (bool unicode : {false, true}) {
            std::string path = folder + "/" + (unicode ? "unicodeText." : "text.") + ext;
            std::string error;
            if (!WriteFile(path, WriteTextTable(strings, unicode), &error)) {
                std::fprintf(stderr, "datakit text: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}

namespace {

// Marks the ids the data files under the folder name: text names ("kTxtLoading") and numbers
// ("kEnum758") in any text file, and the credits page's lines from the first credits id up to
// the one its layout names as the end.
void MarkNamedInData(const std::filesystem::path& folder, std::vector<bool>* shown) {
    static const std::regex kName("k(?:Txt|Text|Menu|Enum)[A-Za-z0-9_]*");
    static const std::regex kCreditsEnd("TZ2Credits\\.mLastCreditID *= *([A-Za-z0-9_]+)");
    // With the error code passed, a folder that cannot be opened gives an empty walk instead of an
    // exception, so nothing is marked for it.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        // Files above 4 MiB (4194304 bytes) are passed over before they are read, since each
        // remaining file is loaded whole into memory.
        if (!entry.is_regular_file() || entry.file_size() > (4u << 20)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find('\0') != std::string::npos) continue;  // not a text file
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch end;
            // The end id is exclusive: the loop marks the ids from kTxttit100 up to the one before
            // it. If the lookup leaves last at -1 the loop does nothing, and the table size bounds
            // it from above. The line is then done, so the name scan below does not mark the end
            // id from it.
            if (std::regex_search(line, end, kCreditsEnd)) {
                int last = -1;
                TextSys_IdFromName(end[1].str().c_str(), &last);
                for (int id = TextIds::kTxttit100; id < last && id < TextIds::kTextStringCount; ++id) (*shown)[size_t(id)] = true;
                continue;
            }
            // A line may name several texts, so each match is looked up, not just the first.
            for (std::sregex_iterator m(line.begin(), line.end(), kName), stop; m != stop; ++m) {
                int id = -1;
                TextSys_IdFromName(m->str().c_str(), &id);
                // Starting from -1 and testing for above 0 drops names the lookup leaves
                // unresolved as well as id 0, which the report loops skip too.
                if (id > 0) (*shown)[size_t(id)] = true;
            }
        }
    }
}

}  // namespace

// Every text the game names (the code reaches texts by name) and every one the data names must
// read as written English, not as its name made into words.
int CmdTextsShown(int argc, char** argv) {
    // Works in two passes: first it marks the ids that must be written, from the name table and
    // then from each folder given, and then it compares the marks with DemoWrittenTexts. The
    // folders are optional. The result is 0 only when no marked text lacks a line and no text is
    // written twice, so a build step can rely on the exit code.
    if (argc < 2) return 2;
    std::vector<bool> shown(TextIds::kTextStringCount, false);
    // An id with an empty name cannot be reached by name, so it starts unmarked; a number in the
    // data, such as "kEnum758", can still mark it.
    for (int id = 1; id < TextIds::kTextStringCount; ++id) shown[size_t(id)] = *kTextIdNames[size_t(id)] != 0;
    for (int i = 1; i < argc; ++i) MarkNamedInData(argv[i], &shown);
    const std::vector<bool> written = DemoWrittenTexts();
    int missing = 0, count = 0;
    for (int id = 1; id < TextIds::kTextStringCount; ++id) {
        if (!shown[size_t(id)]) continue;
        ++count;
        if (written[size_t(id)]) continue;
        std::printf("no written line: %d %s\n", id, kTextIdNames[size_t(id)]);
        ++missing;
    }
    for (int id : DemoTextsWrittenTwice()) std::printf("written twice: %d %s\n", id, kTextIdNames[size_t(id)]);
    std::printf("%d texts shown, %d without a written line\n", count, missing);
    return missing || !DemoTextsWrittenTwice().empty() ? 1 : 0;
}

// The record goes to registry.ini under Fs_Root(), not into the folder given. That folder is only
// the value recorded, converted by Fs_HostToWin first.
int CmdInstall(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    std::string registry = Fs_Root() + "/registry.ini";
    if (!WriteInstallRecord(registry, Fs_HostToWin(argv[1]), &error)) {
        std::fprintf(stderr, "datakit install: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: install folder %s\n", registry.c_str(), Fs_HostToWin(argv[1]).c_str());
    return 0;
}

// The argument is handed on as the table's destination, and the rows come from DemoCars(), the
// same list that CarNamesArg walks for "--all".
int CmdCars(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteCarTable(argv[1], DemoCars(), &error)) {
        std::fprintf(stderr, "datakit cars: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The second argument is one car name or "--all", expanded by CarNamesArg. The optional third
// names where the environment map goes; it is written once, after the cars, so a failing car means
// no map.
int CmdCarArt(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    std::string error;
    for (const std::string& name : CarNamesArg(argv[2]))
        if (!WriteCarArt(argv[1], name, &error)) {
            std::fprintf(stderr, "datakit carart: %s\n", error.c_str());
            return 1;
        }
    if (argc == 4 && !WriteStaticEnvMap(argv[3], &error)) {
        std::fprintf(stderr, "datakit carart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Both writers share one error path: the condition picks one of them by the argument count and is
// true when that one failed.
int CmdCharacters(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    std::string error;
    // A car's driver figure by name, else the demo set.
    if (argc == 3 ? !WriteDriverArt(argv[1], argv[2], &error) : !WriteDemoCharacters(argv[1], &error)) {
        std::fprintf(stderr, "datakit characters: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The argument is the data folder, and the bank goes to a fixed path below it. The write is
// reached only after the bank was built, so a failed build leaves an existing file alone.
int CmdLocators(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    Bytes bank;
    if (!LocatorShapeBank(&bank, &error) ||
        !WriteFile(argv[1] + std::string("/FRONTEND/GUI/pc/QXM_LOCATORS.TGA.fsh"), bank, &error)) {
        std::fprintf(stderr, "datakit locators: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The typeface is fixed by kDemoFaceFile; the command line chooses only the destination.
int CmdFonts(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteRenderedDemoFonts(argv[1], kDemoFaceFile, &error)) {
        std::fprintf(stderr, "datakit fonts: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdCareerTree(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!CareerTreeFiles(argv[1], &error)) {
        std::fprintf(stderr, "datakit careertree: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Gathers all the banks in memory before WriteGuiArt runs, so a bank that fails to build stops the
// verb before anything is written.
int CmdGuiArt(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    std::string error;
    std::vector<GuiArtBank> banks;
    // The car selection names each racing car's image by its make and its logo by its model.
    std::vector<CarSelectCode> codes;
    // Each car adds two entries, its make code and its model code, and both carry the car's make.
    // Cars that share a make therefore repeat the make code, which the next loop removes.
    for (int car = 0; car < kCarCatalogueBaseCars; ++car) {
        codes.push_back({CarSelect_MakeCode(car), DemoCarMake(car)});
        codes.push_back({CarSelect_ModelCode(car), DemoCarMake(car)});
    }
    // One image per make code.
    std::vector<CarSelectCode> distinct;
    // The first entry with a code wins and the order is kept: codes A, B, A, C become A, B, C.
    for (const CarSelectCode& c : codes) {
        bool seen = false;
        for (const CarSelectCode& d : distinct) seen = seen || d.code == c.code;
        if (!seen) distinct.push_back(c);
    }
    GuiArtBank nodes, cars, maps, directions;
    // The chain stops at the first builder that fails, so the error text is the one that builder
    // left. The first two builders append to the list directly, while the other four fill single
    // banks that join it only after all have succeeded.
    bool built = GuiArtDemoBanks(&banks, &error) && CarIconDemoBanks(&banks, &error) && TreeNodeBank(&nodes, &error) &&
                 CarSelectBank(distinct, &cars, &error) && TrackMapBank(DemoTrackRoads(), &maps, &error) &&
                 TrackDirectionBank(&directions, &error);
    if (built) banks.insert(banks.end(), {nodes, cars, maps, directions});
    if (!built || !WriteGuiArt(argv[1], argc == 3 ? argv[2] : "", banks, &error)) {
        std::fprintf(stderr, "datakit guiart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdAi(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteAiData(argv[1], &error)) {
        std::fprintf(stderr, "datakit ai: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdAudio(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    std::string error;
    if (!WriteDemoAudio(argv[1], argc == 3 ? argv[2] : "", &error)) {
        std::fprintf(stderr, "datakit audio: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdMusic(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteDemoMusic(argv[1], &error)) {
        std::fprintf(stderr, "datakit music: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The first argument is the destination and the rest are options in any order; an unknown one ends
// the verb before anything is written. "--silent" sets a flag, while "--silent=NAME" passes one
// bank name and leaves that flag as it is. If the named form is repeated, the last name counts.
int CmdSpeech(int argc, char** argv) {
    if (argc < 2) return 2;
    bool voices = false, silent = false;
    std::string silentBank;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--voices")
            voices = true;
        else if (option == "--silent")
            silent = true;
        else if (option.rfind("--silent=", 0) == 0 && option.size() > 9)
            silentBank = option.substr(9);
        else
            return 2;
    }
    std::string error;
    if (!WriteDemoSpeech(argv[1], &error, voices, silent, silentBank)) {
        std::fprintf(stderr, "datakit speech: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
