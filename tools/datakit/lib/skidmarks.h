// "skidmarks.fsh" of the cars folder: one 256 x 32 texture whose width holds eight bands, the
// first six of them one kind of tyre trace each.
#pragma once

#include <string>

#include "tools/datakit/lib/io.h"

namespace datakit {

bool DemoSkidShapes(Bytes* out, std::string* error);

}  // namespace datakit
