/*
 * Pure interface for writing and reading back a camera's placement and lens settings; storage and
 * starting values belong to the implementing class. Vectors pass through arrays the caller owns,
 * each with room for three floats, in both directions.
 */
#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

// A perspective camera as a model file describes it. Vectors are three floats.
class C3DCamera : public C3DNonCopyable {
public:
    virtual void SetName(const char* name) = 0;
    // Null means that no name was given, which is different from an empty one.
    virtual const char* GetName() const = 0;
    virtual void SetPosition(const float* xyz) = 0;
    virtual void SetDirection(const float* xyz) = 0;
    virtual void SetUp(const float* xyz) = 0;
    virtual void GetPosition(float* xyz) const = 0;
    virtual void GetDirection(float* xyz) const = 0;
    virtual void GetUp(float* xyz) const = 0;
    // Degrees.
    virtual void SetFieldOfView(float degrees) = 0;
    virtual void SetAspectRatio(float ratio) = 0;
    virtual void SetNearPlane(float distance) = 0;
    virtual void SetFarPlane(float distance) = 0;
    virtual float GetFieldOfView() const = 0;
    virtual float GetAspectRatio() const = 0;
    virtual float GetNearPlane() const = 0;
    virtual float GetFarPlane() const = 0;
};

}  // namespace OrvalisSDK
