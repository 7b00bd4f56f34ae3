/*
 * Answers how many techniques an effect has and whether a given one can be used, with a null
 * effect counting as having none.
 */
#include "vexl/effect.h"

namespace Vexl {

int32_t Effect::GetTechniqueCount(const ETTObject* effect) { return effect ? (int32_t)effect->mNumTechniques : 0; }

int32_t Effect::FindValidTechnique(const ETTObject* effect, int32_t technique) {
    if (!effect || technique < 0 || (uint32_t)technique >= effect->mNumTechniques || !effect->mpTechniqueValid)
        return -1;
    return effect->mpTechniqueValid[technique] ? technique : -1;
}

}  // namespace Vexl
