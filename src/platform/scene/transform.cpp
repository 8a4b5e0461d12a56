/*
 * Computes world poses on demand from local position, rotation and scale by walking the parent
 * links; no world value is stored, so moving a parent needs no update of its children. World
 * setters convert back to local values through the parent. SetParent keeps the parent pointer and
 * the child lists in step and refuses cycles, because the upward walks and recursions here end
 * only when they reach a null parent.
 */
#include "platform/scene/transform.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// A zero scale cannot be undone; treat it as 1 so that inverse transforms stay finite.
float SafeInverse(float s)
{
    // The limit also catches values very near zero: 0.5 gives 2, while 1e-13 gives 1.
    return std::fabs(s) < 1e-12f ? 1.0f : 1.0f / s;
}

} // namespace

Vector3 Transform::position() const
{
    return _parent != nullptr ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world)
{
    _localPosition = _parent != nullptr ? _parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const
{
    return _parent != nullptr ? _parent->rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quaternion world)
{
    // World rotation is parent * local, so the parent's inverse goes on the left. With a parent
    // turned 90 degrees about y, a world turn of 120 about y is stored as 30.
    Quaternion local = _parent != nullptr ? Quaternion::Inverse(_parent->rotation()) * world : world;
    SetLocalRotation(local);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q)
{
    // The order is free, since neither setter reads what the other writes.
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetForward(Vector3 direction)
{
    // The limit is on the squared length, so directions shorter than about 1e-5 leave the rotation
    // unchanged.
    if (direction.sqrMagnitude() < 1e-10f)
    {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction));
}

Vector3 Transform::lossyScale() const
{
    Vector3 s = _localScale;
    for (const Transform* p = _parent; p != nullptr; p = p->_parent)
    {
        // Multiplies axis by axis and ignores rotation: (1,3,1) under (2,1,1) gives (2,3,1).
        s = Vector3::Scale(s, p->_localScale);
    }
    return s;
}

Matrix4x4 Transform::localToWorldMatrix() const
{
    Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    return _parent != nullptr ? _parent->localToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 local) const
{
    // Scale, then rotate, then move, before passing the point up to the parent. Unrotated at x = 1
    // with scale 2, local x = 3 becomes 7.
    Vector3 inParent = _localPosition + _localRotation * Vector3::Scale(_localScale, local);
    return _parent != nullptr ? _parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const
{
    // Undoes TransformPoint in reverse: the ancestors first, then this object's move, rotation and
    // scale. For the same example, (7 - 1) / 2 gives back 3.
    Vector3 inParent = _parent != nullptr ? _parent->InverseTransformPoint(world) : world;
    Vector3 unrotated = Quaternion::Inverse(_localRotation) * (inParent - _localPosition);
    return Vector3(unrotated.x * SafeInverse(_localScale.x), unrotated.y * SafeInverse(_localScale.y),
                   unrotated.z * SafeInverse(_localScale.z));
}

Vector3 Transform::TransformVector(Vector3 local) const
{
    // Like TransformPoint but without the positions, so moving an object does not change the
    // result.
    Vector3 inParent = _localRotation * Vector3::Scale(_localScale, local);
    return _parent != nullptr ? _parent->TransformVector(inParent) : inParent;
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees)
{
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the pivot is turned, so the distance to the pivot stays the same. Below, q
    // stands on the left to turn about the world axis; on the right it would turn about the
    // object's own.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp)
{
    Vector3 direction = worldTarget - position();
    if (direction.sqrMagnitude() < 1e-10f)
    {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    // Setting the same parent again changes nothing, not even the place among the siblings.
    if (newParent == _parent)
    {
        return;
    }
    if (newParent == this || (newParent != nullptr && newParent->IsChildOf(*this)))
    {
        Log::Error("Transform.SetParent: '" + name() +
                   "' cannot become a child of itself or of its own child; "
                   "the parent is left unchanged.");
        return;
    }
    // Pose and active state must be read before the links change, as both are worked out through
    // the current parent.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    bool wasActive = gameObject().activeInHierarchy();
    if (_parent != nullptr)
    {
        std::erase(_parent->_children, this);
    }
    _parent = newParent;
    if (_parent != nullptr)
    {
        // The object becomes the last child of its new parent.
        _parent->_children.push_back(this);
    }
    // Only position and rotation are restored; the local scale is kept, so the world scale can
    // change. An object at world x = 5 moved under an unrotated, unscaled parent at x = 3 gets
    // local x = 2.
    if (worldPositionStays)
    {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
    // The scene is told last, when links and pose are final, and only if the state really changed.
    bool isActive = gameObject().activeInHierarchy();
    if (wasActive != isActive)
    {
        scene().OnHierarchyActiveChanged(gameObject(), isActive);
    }
}

Transform* Transform::Find(const std::string& path) const
{
    const Transform* current = this;
    std::size_t start = 0;
    // Using <= lets an empty last part be looked up too: "Arm/" searches Arm for a child with an
    // empty name, and an empty path does the same on this object.
    while (start <= path.size())
    {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (const Transform* child : current->_children)
        {
            if (child->name() == part)
            {
                // The first child with the name is taken and the search never goes back. If two
                // children are called "Arm" and only the second has "Hand", "Arm/Hand" gives null.
                next = child;
                break;
            }
        }
        if (next == nullptr)
        {
            return nullptr;
        }
        current = next;
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::root()
{
    Transform* t = this;
    while (t->_parent != nullptr)
    {
        t = t->_parent;
    }
    return t;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // The walk starts at the object itself, so a transform counts as its own child; SetParent uses
    // this to refuse cycles.
    for (const Transform* t = this; t != nullptr; t = t->_parent)
    {
        if (t == &other)
        {
            return true;
        }
    }
    return false;
}

int Transform::GetSiblingIndex() const
{
    if (_parent == nullptr)
    {
        // Roots have no child list to search here, so each of them reports 0.
        return 0;
    }
    auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return static_cast<int>(it - _parent->_children.begin());
}

// Known by name so that links can say "obj:ID/Transform"; files never add one, every object has its own.
[[maybe_unused]] static const bool transformRegistered = TypeRegistry::Instance().RegisterOther<Transform>("Transform");

} // namespace Wistmoor::Platform
