// A loaded shape bank's shapes as symbols of the graphics library's global pool, so that model
// files loaded next can find their textures. A null bank does nothing.
#pragma once

void RegisterShapeBank(void* shapeBank);
void UnregisterShapeBank(void* shapeBank);
