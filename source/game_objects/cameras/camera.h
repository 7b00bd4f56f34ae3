// One camera of the game: eye, look-at point, up vector, field of view and clip distances. Its
// behaviours write it every step; the renderer and the audio read it.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"

class CameraDirector;

class camera {
public:
    camera();
    ~camera();

    void SetPosition(const Vec3& p) { m_position = p; }
    void GetPosition(Vec3& out) const { out = m_position; }
    const Vec3& GetPosition() const { return m_position; }
    void SetLookAt(const Vec3& p) { m_lookAt = p; }
    void GetLookAt(Vec3& out) const { out = m_lookAt; }
    const Vec3& GetLookAt() const { return m_lookAt; }
    void SetUpVector(const Vec3& v) { m_upVector = v; }
    void GetUpVector(Vec3& out) const { out = m_upVector; }
    const Vec3& GetUpVector() const { return m_upVector; }
    camera* SetFOV(float degrees) {
        m_fov = degrees;
        return this;
    }
    float GetFOV() const { return m_fov; }
    void SetBaseFOV(float degrees) { m_baseFOV = degrees; }
    float GetBaseFOV() const { return m_baseFOV; }
    float GetAspect() const { return m_aspect; }
    void SetNearClip(float d) { m_nearClip = d; }
    float GetNearClip() const { return m_nearClip; }
    void SetFarClip(float d) { m_farClip = d; }
    float GetFarClip() const { return m_farClip; }
    void SetCameraID(int id) { m_cameraID = id; }
    int GetCameraID() const { return m_cameraID; }
    void SetDirector(CameraDirector* director) { m_director = director; }
    CameraDirector* GetDirector() const { return m_director; }

    // The base field of view of each screen layout (0 one player, 1 and 2 split screen).
    void StoreBaseFOV(int set);
    void RestoreBaseFOV(int set);

    // From a 4x4 transform with the translation in its last row.
    void SetFromMatrix(const float* m);
    void GetAxes(Vec3& right, Vec3& up, Vec3& forward) const;
    // Rows right, up, forward.
    void GetOrientationMatrix(float* out) const;
    // The 4x4 view transform; mirrored on mirrored tracks. A camera that stands on its look-at
    // point has no view direction and keeps the matrix of its last good call.
    void GetViewMatrix(float* out) const;
    // Where the audio listens: the followed car for the bumper camera, else the eye.
    void GetHearingPosition(Vec3& out) const;

    // Not offered: each asserts and answers a neutral value.
    void SetOrientationMatrix(const float* m);
    void SetEulerAngles(float a, float b, float c);
    void GetQuaternion(float* out) const;
    void GetEulerAngler(float* a, float* b, float* c) const;
    void GetOrientationMatrix4(float* out) const;
    void GetProjectionMatrix(float* out) const;
    void GetViewProjectionMatrix(float* out) const;

    CameraDirector* m_director;
    Vec3 m_position;
    Vec3 m_lookAt;
    float m_fov;
    float m_baseFOV;
    float m_storedBaseFOV[3];
    float m_aspect;
    float m_nearClip;
    float m_farClip;
    Vec3 m_upVector;
    int32_t m_cameraID;
    mutable float m_lastView[16];
};
