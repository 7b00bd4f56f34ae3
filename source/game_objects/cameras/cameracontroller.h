// Camera controllers: a camera with up to six behaviours, and the director base that keeps a
// list of controllers with the active ones at its front.
#pragma once

#include <cstdint>

#include "source/game_objects/cameras/camera.h"

// Computes one part of a camera every step. Behaviours hold no pointer to their controller: they
// get the camera on every call and reach the director through it.
class CameraBehavior {
public:
    virtual ~CameraBehavior() {}
    virtual void Update(camera& cam) = 0;
    // When the controller becomes active.
    virtual void Activate(camera& cam) { (void)cam; }
};

class CameraController {
public:
    enum Slot { kPosition, kLookAt, kFOV, kClip, kUpVector, kTransformation, kNumSlots };

    CameraController();
    // The behaviours are owned: deleted here, in slot order.
    virtual ~CameraController();
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Every behaviour in slot order: later ones see what earlier ones wrote this step.
    virtual void Update();
    // Every behaviour's Activate, in slot order.
    void Reset();

    camera& GetCamera() { return m_camera; }
    CameraBehavior* GetBehavior(Slot slot) const { return m_behaviors[slot]; }
    // The controller takes ownership; a behaviour already in the slot is deleted.
    void SetBehavior(Slot slot, CameraBehavior* behavior);
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }

    camera m_camera;
    CameraBehavior* m_behaviors[kNumSlots];
    int32_t m_id = -1;
};

class CameraDirector {
public:
    CameraDirector();
    explicit CameraDirector(int capacity);
    // Frees the array, not the controllers.
    virtual ~CameraDirector();
    CameraDirector(const CameraDirector&) = delete;
    CameraDirector& operator=(const CameraDirector&) = delete;

    virtual void Update() = 0;
    virtual camera* GetActiveCamera() = 0;
    virtual void CreateControllers() = 0;
    virtual void DestroyControllers() = 0;

    void AllocateControllerArray(int capacity);
    // False, after an assert, when the array is full: the controller is not stored.
    bool AddController(CameraController* controller);
    CameraController* FindController(int id) const;
    // Keeps the order of the others. A controller that is not in the list changes nothing.
    void RemoveController(CameraController* controller);
    // The removed controller (the caller deletes it), or null.
    CameraController* RemoveControllerById(int id);
    void ActivateController(int id);
    void ActivateController(CameraController* controller);
    void DeactivateController(int id);
    void DeactivateController(CameraController* controller);
    void DeactivateAll();
    void UpdateActiveControllers();

    int GetNumControllers() const { return m_numControllers; }
    int GetNumActiveControllers() const { return m_numActiveControllers; }
    CameraController* GetController(int index) const {
        return index >= 0 && index < m_numControllers ? m_controllerArray[index] : nullptr;
    }

protected:
    CameraController** m_controllerArray;
    int32_t m_numControllers;
    int32_t m_maxNumControllers;
    int32_t m_numActiveControllers;

private:
    int IndexOf(const CameraController* controller, int limit) const;
    void ActivateAt(int index);
    void DeactivateAt(int index);
};
