#pragma once

#include "platform/math/math.h"

namespace Wistmoor::Platform
{

/// An axis-aligned box in world units, by its centre and half size.
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    Bounds() = default;

    /// A box of full size `size` around `center`.
    Bounds(Vector3 center, Vector3 size)
        : center(center)
        , extents(size * 0.5f)
    {
    }

    Vector3 size() const { return extents * 2.0f; }

    Vector3 min() const { return center - extents; }

    Vector3 max() const { return center + extents; }

    /// Grows the box to take in `point`.
    void Encapsulate(Vector3 point);

    /// True when `point` lies inside or on the box.
    bool Contains(Vector3 point) const;

    /// `point` itself when inside, else the nearest point of the box's surface.
    Vector3 ClosestPoint(Vector3 point) const;

    /// A box spanning two corners.
    static Bounds FromMinMax(Vector3 min, Vector3 max);
};

} // namespace Wistmoor::Platform
