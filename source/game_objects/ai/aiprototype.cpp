#include "source/game_objects/ai/aiprototype.h"

#include <cstdlib>
#include <cstring>

namespace AI {

bool PrototypeList::add(AIPrototype* prototype) {
    if (m_count >= kMaxPrototypes) return false;
    m_prototypes[m_count++] = prototype;
    return true;
}

void PrototypeList::clear() {
    for (int i = 0; i < m_count; ++i) {
        delete m_prototypes[i];
        m_prototypes[i] = nullptr;
    }
    m_count = 0;
}

// The prototype file is not read yet: the list stays as it is.
int AIRacerLoader::load(PrototypeList* list) {
    (void)list;
    return 0;
}

int SkinFromName(const char* name) {
    if (!name || std::strncmp(name, "skin", 4) != 0) return 0;
    const int n = std::atoi(name + 4);
    return n > 0 ? n - 1 : 0;
}

int ColorFromName(const char* name) {
    static const char* const kColors[] = {"black",  "blue",  "red",   "yellow", "white",      "silver",     "gold",
                                          "purple", "green", "brown", "orange", "light blue", "light green"};
    for (int i = 0; name && i < int(sizeof(kColors) / sizeof(kColors[0])); ++i)
        if (std::strcmp(name, kColors[i]) == 0) return i;
    return -1;
}

int CarModelFromName(const char* name) {
    (void)name;
    return -1;
}

}  // namespace AI
