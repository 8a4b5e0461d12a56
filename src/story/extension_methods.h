#pragma once

namespace Wistmoor
{

namespace Platform
{
class Transform;
}

/// Free operations on scene transforms.
namespace ExtensionMethods
{

/// Puts the transform at the world origin with the identity rotation and a local scale of one.
void Reset(Platform::Transform& transform);

} // namespace ExtensionMethods

} // namespace Wistmoor
