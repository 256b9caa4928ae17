/*
 * Keeps a camera as plain member values, stored as given with no normalising and no range check.
 * The vector accessors share one copy helper, so a null pointer turns the call into a no-op and
 * the earlier value stays.
 */
#pragma once

#include "threedio/materials/C3DCamera.h"

#include <string>

namespace OrvalisSDK {

// Starts at the origin looking down -Z with +Y up, 45 degrees, aspect 1, planes 1 and 200.
class C3DCameraImpl : public C3DCamera {
public:
    void SetName(const char* name) override;
    // The pointer leads into m_name, so it holds until the next SetName or the end of the camera.
    const char* GetName() const override { return m_hasName ? m_name.c_str() : nullptr; }
    void SetPosition(const float* xyz) override { Copy(xyz, m_position); }
    void SetDirection(const float* xyz) override { Copy(xyz, m_direction); }
    void SetUp(const float* xyz) override { Copy(xyz, m_up); }
    void GetPosition(float* xyz) const override { Copy(m_position, xyz); }
    void GetDirection(float* xyz) const override { Copy(m_direction, xyz); }
    void GetUp(float* xyz) const override { Copy(m_up, xyz); }
    void SetFieldOfView(float degrees) override { m_fieldOfView = degrees; }
    void SetAspectRatio(float ratio) override { m_aspectRatio = ratio; }
    void SetNearPlane(float distance) override { m_near = distance; }
    void SetFarPlane(float distance) override { m_far = distance; }
    float GetFieldOfView() const override { return m_fieldOfView; }
    float GetAspectRatio() const override { return m_aspectRatio; }
    float GetNearPlane() const override { return m_near; }
    float GetFarPlane() const override { return m_far; }

private:
    // Serves both directions: setters pass the member as the target, getters pass it as the
    // source.
    static void Copy(const float* from, float* to);

    std::string m_name;
    // A std::string cannot hold null, so this flag tells an unnamed camera from one with an empty
    // name.
    bool m_hasName = false;
    float m_position[3] = {0, 0, 0};
    float m_direction[3] = {0, 0, -1};
    float m_up[3] = {0, 1, 0};
    float m_fieldOfView = 45;
    float m_aspectRatio = 1;
    float m_near = 1;
    float m_far = 200;
};

}  // namespace OrvalisSDK
