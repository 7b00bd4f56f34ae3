/*
 * Runs each camera's behaviours and manages the director's array of controllers. A controller
 * calls its behaviours in slot order with its own camera, so they work together through what they
 * write there. The director splits its array by m_numActiveControllers: activation swaps an entry
 * into the front part, deactivation swaps it back behind the boundary, and an update walks the
 * front part alone. The array has to be allocated before controllers can be added.
 */
#include "source/game_objects/cameras/cameracontroller.h"

#include <utility>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

CameraController::CameraController() {
    m_camera.SetDirector(nullptr);
    // The destructor deletes each slot and the loops test each one, so an unfilled slot has to be
    // null.
    for (CameraBehavior*& b : m_behaviors) b = nullptr;
}

CameraController::~CameraController() {
    for (CameraBehavior*& b : m_behaviors) {
        delete b;
        b = nullptr;
    }
}

void CameraController::Update() {
    for (CameraBehavior* b : m_behaviors)
        if (b) b->Update(m_camera);
}

void CameraController::Reset() {
    for (CameraBehavior* b : m_behaviors)
        if (b) b->Activate(m_camera);
}

void CameraController::SetBehavior(Slot slot, CameraBehavior* behavior) {
    // Setting the pointer the slot already holds keeps the object alive; null empties the slot.
    if (m_behaviors[slot] != behavior) delete m_behaviors[slot];
    m_behaviors[slot] = behavior;
}

CameraDirector::CameraDirector()
    : m_controllerArray(nullptr), m_numControllers(0), m_maxNumControllers(0), m_numActiveControllers(0) {}

CameraDirector::CameraDirector(int capacity) : CameraDirector() { AllocateControllerArray(capacity); }

CameraDirector::~CameraDirector() { delete[] m_controllerArray; }

void CameraDirector::AllocateControllerArray(int capacity) {
    SSASSERT(!(m_controllerArray), "controller array already allocated");
    delete[] m_controllerArray;
    m_controllerArray = nullptr;
    m_maxNumControllers = 0;
    if (capacity <= 0) return;
    m_controllerArray = new ("camera controller array", CLASS_LEVEL) CameraController*[capacity];
    if (!m_controllerArray) return;
    for (int i = 0; i < capacity; ++i) m_controllerArray[i] = nullptr;
    m_maxNumControllers = capacity;
}

bool CameraDirector::AddController(CameraController* controller) {
    const bool room = m_numControllers < m_maxNumControllers;
    SSASSERT_EXPR(room, "m_numControllers <= m_maxNumControllers",
                  "Cannot add another camera controller to the director - increase the maximum number of controllers");
    if (!room) return false;
    m_controllerArray[m_numControllers++] = controller;
    return true;
}

CameraController* CameraDirector::FindController(int id) const {
    for (int i = 0; i < m_numControllers; ++i)
        if (m_controllerArray[i]->GetID() == id) return m_controllerArray[i];
    return nullptr;
}

// The limit doubles as the not-found result, so callers test the index against the same count they
// passed in.
int CameraDirector::IndexOf(const CameraController* controller, int limit) const {
    for (int i = 0; i < limit; ++i)
        if (m_controllerArray[i] == controller) return i;
    return limit;
}

void CameraDirector::RemoveController(CameraController* controller) {
    const int i = IndexOf(controller, m_numControllers);
    SSASSERT_EXPR(i < m_numControllers, "i < m_numControllers", "controller not found in controller array");
    if (i >= m_numControllers) return;
    for (int j = i; j + 1 < m_numControllers; ++j) m_controllerArray[j] = m_controllerArray[j + 1];
    m_controllerArray[--m_numControllers] = nullptr;
}

CameraController* CameraDirector::RemoveControllerById(int id) {
    CameraController* controller = FindController(id);
    if (controller) RemoveController(controller);
    return controller;
}

void CameraDirector::ActivateAt(int i) {
    SSASSERT_EXPR(i < m_numControllers, "i < m_numControllers", "requested controller is not in the list!");
    // An absent controller arrives here as m_numControllers; one already active keeps its place
    // and is not reset.
    if (i >= m_numControllers || i < m_numActiveControllers) return;
    CameraController* controller = m_controllerArray[i];
    controller->OnActivate();
    // With five controllers and two active, activating index 4 exchanges it with the idle entry at
    // 2 and the count becomes 3. Index i then holds the other controller, which is why Reset goes
    // through the saved pointer.
    std::swap(m_controllerArray[i], m_controllerArray[m_numActiveControllers]);
    controller->Reset();
    ++m_numActiveControllers;
}

void CameraDirector::ActivateController(int id) {
    int i = 0;
    while (i < m_numControllers && m_controllerArray[i]->GetID() != id) ++i;
    ActivateAt(i);
}

void CameraDirector::ActivateController(CameraController* controller) {
    ActivateAt(IndexOf(controller, m_numControllers));
}

void CameraDirector::DeactivateAt(int i) {
    if (i >= m_numActiveControllers) return;
    m_controllerArray[i]->OnDeactivate();
    --m_numActiveControllers;
    // Three active and index 0 leaving: the count drops to 2 and entries 0 and 2 trade places, so
    // the last active controller now updates first.
    std::swap(m_controllerArray[i], m_controllerArray[m_numActiveControllers]);
}

void CameraDirector::DeactivateController(int id) {
    int i = 0;
    while (i < m_numActiveControllers && m_controllerArray[i]->GetID() != id) ++i;
    DeactivateAt(i);
}

void CameraDirector::DeactivateController(CameraController* controller) {
    DeactivateAt(IndexOf(controller, m_numActiveControllers));
}

// Each pass removes index 0 and moves the last active entry there: A, B, C are deactivated in the
// order A, C, B.
void CameraDirector::DeactivateAll() {
    while (m_numActiveControllers > 0) DeactivateAt(0);
}

void CameraDirector::UpdateActiveControllers() {
    for (int i = 0; i < m_numActiveControllers; ++i) m_controllerArray[i]->Update();
}
