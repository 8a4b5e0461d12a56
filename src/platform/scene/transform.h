#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

/// Position, rotation and scale of an object relative to its parent; every object has exactly one.
class Transform final : public Component
{
public:
    Vector3 localPosition() const { return _localPosition; }

    void SetLocalPosition(Vector3 p) { _localPosition = p; }

    Quaternion localRotation() const { return _localRotation; }

    void SetLocalRotation(Quaternion q) { _localRotation = q.normalized(); }

    Vector3 localScale() const { return _localScale; }

    void SetLocalScale(Vector3 s) { _localScale = s; }

    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }

    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    /// World position in units.
    Vector3 position() const;

    void SetPosition(Vector3 world);

    /// World rotation.
    Quaternion rotation() const;

    void SetRotation(Quaternion world);

    /// World rotation as Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }

    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }

    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    /// World +z of the object.
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    /// Turns the object so that its +z points along `direction` (nothing for a zero direction).
    void SetForward(Vector3 direction);

    Vector3 right() const { return rotation() * Vector3::right(); }

    Vector3 up() const { return rotation() * Vector3::up(); }

    /// The product of the scales up the hierarchy (exact without rotated non-uniform parents).
    Vector3 lossyScale() const;

    Matrix4x4 localToWorldMatrix() const;

    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    /// Local point to world point.
    Vector3 TransformPoint(Vector3 local) const;

    Vector3 InverseTransformPoint(Vector3 world) const;

    /// Local direction to world direction: rotation only.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }

    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    /// Local vector to world vector: rotation and scale.
    Vector3 TransformVector(Vector3 local) const;

    /// Moves by `offset` in world space.
    void Translate(Vector3 offset) { SetPosition(position() + offset); }

    /// Rotates by Euler angles in degrees about the object's own axes.
    void Rotate(Vector3 eulerDegrees) { SetLocalRotation(_localRotation * Quaternion::Euler(eulerDegrees)); }

    /// Rotates by `degrees` about a world axis.
    void RotateAround(Vector3 point, Vector3 axis, float degrees);

    /// Turns +z toward a world point.
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());

    Transform* parent() const { return _parent; }

    /// Reparents; with `worldPositionStays` the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(_children.size()); }

    Transform* GetChild(int index) const { return _children.at(static_cast<std::size_t>(index)); }

    /// A descendant by a path of names ("Arm/Hand"), or null.
    Transform* Find(const std::string& path) const;

    Transform* root();

    bool IsChildOf(const Transform& other) const;

    int GetSiblingIndex() const;

private:
    friend class Scene;

    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
};

} // namespace Wistmoor::Platform

namespace Wistmoor::Platform
{

//--- GameObject and Component templates that walk the hierarchy need the complete Transform.

template <class T>
T* GameObject::GetComponent() const
{
    for (const auto& c : _components)
    {
        if (auto* t = dynamic_cast<T*>(c.get()))
        {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const
{
    std::vector<T*> found;
    for (const auto& c : _components)
    {
        if (auto* t = dynamic_cast<T*>(c.get()))
        {
            found.push_back(t);
        }
    }
    return found;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const
{
    if (!includeInactive && !activeInHierarchy())
    {
        return nullptr;
    }
    if (T* own = GetComponent<T>())
    {
        return own;
    }
    for (int i = 0; i < _transform->childCount(); ++i)
    {
        if (T* found = _transform->GetChild(i)->gameObject().template GetComponentInChildren<T>(includeInactive))
        {
            return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> found;
    if (!includeInactive && !activeInHierarchy())
    {
        return found;
    }
    for (T* t : GetComponents<T>())
    {
        found.push_back(t);
    }
    for (int i = 0; i < _transform->childCount(); ++i)
    {
        for (T* t : _transform->GetChild(i)->gameObject().template GetComponentsInChildren<T>(includeInactive))
        {
            found.push_back(t);
        }
    }
    return found;
}

template <class T>
T* GameObject::GetComponentInParent() const
{
    for (const Transform* t = _transform; t != nullptr; t = t->parent())
    {
        if (T* found = t->gameObject().template GetComponent<T>())
        {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const
{
    return _gameObject->GetComponent<T>();
}

template <class T>
std::vector<T*> Component::GetComponents() const
{
    return _gameObject->GetComponents<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const
{
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}

template <class T>
T* Component::GetComponentInParent() const
{
    return _gameObject->GetComponentInParent<T>();
}

} // namespace Wistmoor::Platform
