// Writes an object file of small demo models (default name "demo"); the first model draws the
// others as its children.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/model.h"

namespace datakit {

int CmdModel(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<ModelSpec> models;
    for (int i = 2; i < argc; ++i) models.push_back(ModelDemo(argv[i]));
    if (models.empty()) models.push_back(ModelDemo("demo"));
    for (size_t i = 1; i < models.size(); ++i) models[0].children.push_back(models[i].name);
    Bytes file;
    std::string error;
    if (!ModelFileBuild(models, ElfOptions(), &file, &error) || !WriteFile(argv[1], file, &error)) {
        std::fprintf(stderr, "datakit model: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
