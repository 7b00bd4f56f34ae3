#include "source/sim/render/shadowmanager.h"

#include <cstring>

#include "source/utilities/debug/calltrace.h"
#include "vexl/model.h"
#include "vexl/transform.h"

void ShadowManager::DrawVehicleShadow(int pass, Vexl::Model* shadowModel, uint32_t* stateBlock,
                                      const float* position, const float* normal, float strength, float sizeX,
                                      float sizeZ) {
    CallTrace_Note("ShadowManager::DrawVehicleShadow", pass);
    VehicleShadowDraw& d = m_lastVehicleShadow;
    d.pass = pass;
    d.model = shadowModel;
    d.stateBlock = stateBlock;
    std::memcpy(d.position, position, sizeof(d.position));
    std::memcpy(d.normal, normal, sizeof(d.normal));
    d.strength = strength;
    d.sizeX = sizeX;
    d.sizeZ = sizeZ;
    ++m_vehicleShadowCount;
    // The splat: the shadow model scaled to the car's size and stood on the ground. The stencil
    // pass is left to the model's own method.
    if (!shadowModel || pass != 1) return;
    Vexl::Transform world(sizeX, 1.0f, sizeZ, 1.0f);
    world.PostTranslate(position[0], position[1] + 0.02f, position[2]);
    shadowModel->Draw(world);
}
