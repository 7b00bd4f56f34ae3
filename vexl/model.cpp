#include "vexl/model.h"

namespace Vexl {

void Model::LoaderConstruct(void*, DynamicLoader*) {}
void Model::LoaderDestroy(void*) {}

}  // namespace Vexl
