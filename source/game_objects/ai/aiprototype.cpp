#include "source/game_objects/ai/aiprototype.h"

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
    (void)name;
    return 0;
}

int CarModelFromName(const char* name) {
    (void)name;
    return -1;
}

}  // namespace AI
