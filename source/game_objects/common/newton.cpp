#include "source/game_objects/common/newton.h"

#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/prop/boom.h"
#include "source/utilities/debug/ssassert.h"

namespace {
Newton gPool[kNewtonPoolSize];
uint8_t gUsed[kNewtonPoolSize];
int gHighest = -1;
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
}  // namespace

void Newton_InitPool() {
    std::memset(gUsed, 0, sizeof(gUsed));
    gHighest = -1;
}

Newton* Newton_Alloc() {
    for (int i = 0; i < kNewtonPoolSize; ++i) {
        if (gUsed[i]) continue;
        gUsed[i] = 1;
        if (i > gHighest) gHighest = i;
        Newton* b = &gPool[i];
        std::memset(b, 0, sizeof(*b));
        Newton::SetOrientation(b, kIdentity);
        BWorldSim_InitPos(&b->groundPos);
        b->mass = 1000.0f;
        b->invMass = 1.0f / 1000.0f;
        b->active = 1;
        return b;
    }
    DEBUGPRINTF("failed to allocate newton\n");
    return nullptr;
}

void Newton_Free(Newton* body) {
    if (!body || body < gPool || body >= gPool + kNewtonPoolSize) return;
    const int index = int(body - gPool);
    gUsed[index] = 0;
    body->active = 0;
    if (index != gHighest) return;
    for (int i = index; i >= 0; --i)
        if (gUsed[i]) {
            gHighest = i;
            return;
        }
}

void Newton_Init(Newton* body, float mass, float halfX, float halfY, float halfZ, int shape, int) {
    SSASSERT(mass, "mass");
    SSASSERT(halfX, "dimX");
    SSASSERT(halfY, "dimY");
    SSASSERT(halfZ, "dimZ");
    const float half[3] = {halfX < 0.25f ? 0.25f : halfX, halfY < 0.25f ? 0.25f : halfY, halfZ < 0.25f ? 0.25f : halfZ};
    body->mass = mass;
    body->invMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    for (int i = 0; i < 3; ++i) body->halfDim[i] = half[i];
    Newton_BuildShapePoints(body, shape, half[0], half[1], half[2]);
    body->active = 1;
}

void Newton_Place(Newton* body, uint32_t flags) {
    BWorldSim_InitPos(&body->groundPos);
    if (!(flags & 16)) Newton::SetOrientation(body, kIdentity);
    float height;
    if (BWorldSim_GetGroundHeight(&body->groundPos, body->position, &height)) body->height = height;
}

Newton* Newton_GetSlot(int index) { return (index >= 0 && index < kNewtonPoolSize) ? &gPool[index] : nullptr; }
bool Newton_IsUsed(int index) { return index >= 0 && index < kNewtonPoolSize && gUsed[index]; }
int Newton_GetHighestSlot() { return gHighest; }

void Newton::Setposition(Newton* b, const float* p) { std::memcpy(b->position, p, sizeof(b->position)); }

void Newton::SetOrientation(Newton* b, const float* m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            b->orientMat[i * 3 + j] = m[i * 3 + j];
            b->orientT[j * 3 + i] = m[i * 3 + j];
        }
}

void Newton_BuildShapePoints(Newton* nb, int shape, float a, float b, float c) {
    float(*p)[3] = nb->shapePoints;
    const float corners[8][3] = {{-a, -b, c}, {a, -b, c}, {a, -b, -c}, {-a, -b, -c},
                                 {-a, b, c},  {a, b, c},  {a, b, -c},  {-a, b, -c}};
    std::memcpy(p, corners, sizeof(corners));
    if (shape == 1)
        for (int i = 0; i < 4; ++i) p[i][0] = 0, p[i][1] = -b, p[i][2] = 0;
    if (shape == 5)
        for (int i = 4; i < 8; ++i) p[i][0] = 0, p[i][1] = b, p[i][2] = 0;
    if (shape == 2)
        for (int i = 4; i < 8; ++i) {
            if (a <= c) p[i][0] = 0;
            else p[i][2] = 0;
        }
    auto mean = [&](int out, int i0, int i1, int i2, int i3) {
        for (int k = 0; k < 3; ++k) p[out][k] = (p[i0][k] + p[i1][k] + p[i2][k] + p[i3][k]) * 0.25f;
    };
    auto mid = [&](int out, int i0, int i1) {
        for (int k = 0; k < 3; ++k) p[out][k] = (p[i0][k] + p[i1][k]) * 0.5f;
    };
    mean(8, 0, 1, 5, 4);
    mean(9, 2, 3, 6, 7);
    mean(10, 0, 3, 4, 7);
    mean(11, 1, 2, 5, 6);
    mean(12, 4, 5, 6, 7);
    mean(13, 0, 1, 2, 3);
    mid(14, 4, 5), mid(15, 5, 6), mid(16, 4, 7), mid(17, 7, 6);
    mid(18, 0, 1), mid(19, 1, 2), mid(20, 0, 3), mid(21, 3, 2);
    mid(22, 0, 4), mid(23, 1, 5), mid(24, 2, 6), mid(25, 3, 7);
    if (shape == 4) {
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) p[i][k] *= 0.707f;
        for (int i = 14; i < 22; ++i) p[i][1] *= 0.707f;
    }
    if (shape == 3)
        for (int i = 0; i < 8; ++i) p[i][0] *= 0.707f, p[i][2] *= 0.707f;
    nb->shape = shape;
}

bool Newton_IsFixed(const Newton* b) { return b->fixed != 0; }
void* Newton_GetOwner(const Newton* b) { return b->owner; }

bool Newton_IsHumanPlayerCar(const Newton* b) {
    if (b->prop || !b->owner) return false;
    return b->owner == getHumanCarObj(0) || b->owner == getHumanCarObj(1);
}

bool Newton_IsCheckpoint(const Newton* b) {
    if (!b->prop || !b->owner) return false;
    const char* name = static_cast<const Boom*>(b->owner)->GetTriggerName();
    return name && std::strncmp(name, "Check", 5) == 0;
}

int32_t Newton_GetSurfaceType(const Newton* b) { return b->groundPos.eQuad ? b->groundPos.surface : 0; }

// Until the bodies' own update exists: the position follows the velocity.
int Newton_IntegrateCar(Newton* b) {
    for (int i = 0; i < 3; ++i) b->position[i] += b->linearVel[i] * (1.0f / 60.0f);
    return 0;
}

void Newton_IntegrateProp(Newton* b) {
    for (int i = 0; i < 3; ++i) b->position[i] += b->linearVel[i] * (1.0f / 30.0f);
}

void Newton_PostStep(Newton* b) {
    if (b->disabled > 0) --b->disabled;
}

void Newton_WorldEdgeTests(Newton*, uint8_t) {}
void Newton_PostCollision(Newton*) {}
void Newton_DrawBox(Newton*) {}
