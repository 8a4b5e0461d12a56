#pragma once

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

#include <iosfwd>

namespace Wistmoor::Platform
{

/// A 4x4 transform acting on column vectors (M * v), stored column-major: m[col * 4 + row], the layout OpenGL
/// uploads without transposing. Default-constructed it is all zeros; use identity().
///
/// Spaces: world and view space are left-handed (+x right, +y up, +z forward); LookAt gives a view in which the
/// camera looks along +z. Perspective and Ortho map view space to OpenGL clip space: x and y to [-1, 1] with +y up,
/// depth zNear..zFar along +z to NDC z -1..1, clip w = view z for Perspective.
struct Matrix4x4
{
    float m[16] = {};

    constexpr Matrix4x4() = default;

    /// The matrix with the given columns.
    constexpr Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
    {
        SetColumn(0, column0);
        SetColumn(1, column1);
        SetColumn(2, column2);
        SetColumn(3, column3);
    }

    /// Element at row and column [Limit: 0..3 each].
    constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }

    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

    constexpr Vector4 GetColumn(int col) const { return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]}; }

    constexpr Vector4 GetRow(int row) const { return {m[row], m[4 + row], m[8 + row], m[12 + row]}; }

    constexpr void SetColumn(int col, Vector4 v)
    {
        m[col * 4] = v.x;
        m[col * 4 + 1] = v.y;
        m[col * 4 + 2] = v.z;
        m[col * 4 + 3] = v.w;
    }

    constexpr void SetRow(int row, Vector4 v)
    {
        m[row] = v.x;
        m[4 + row] = v.y;
        m[8 + row] = v.z;
        m[12 + row] = v.w;
    }

    static constexpr Matrix4x4 identity() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

    static constexpr Matrix4x4 zero() { return {}; }

    /// Scale, then rotate, then translate: Translate(pos) * Rotate(rot) * Scale(scale).
    static Matrix4x4 TRS(Vector3 pos, Quaternion rot, Vector3 scale);

    static constexpr Matrix4x4 Translate(Vector3 v)
    {
        return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {v.x, v.y, v.z, 1}};
    }

    /// The rotation matrix of the unit quaternion q.
    static Matrix4x4 Rotate(Quaternion q);

    static constexpr Matrix4x4 Scale(Vector3 v)
    {
        return {{v.x, 0, 0, 0}, {0, v.y, 0, 0}, {0, 0, v.z, 0}, {0, 0, 0, 1}};
    }

    /// Left-handed perspective projection to OpenGL clip space (see the type's comment). fovDegrees: the vertical
    /// field of view [Limit: 0 < fov < 180]; aspect: width / height; 0 < zNear < zFar, metres.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);

    /// Left-handed orthographic projection of the view box [left, right] x [bottom, top] x [zNear, zFar] to OpenGL
    /// clip space.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    /// The view matrix (world to view) of a camera at eye looking at target with up as close to `up` as possible:
    /// eye maps to the origin and target onto +z. The camera's orientation is Quaternion::LookRotation, so a
    /// degenerate target or up behaves as it does there.
    static Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up);

    /// p transformed as a point, divided by the resulting w (which is left alone when it is 0).
    Vector3 MultiplyPoint(Vector3 p) const;

    /// p transformed as a point by an affine matrix: the bottom row is taken as (0, 0, 0, 1). Faster than
    /// MultiplyPoint.
    constexpr Vector3 MultiplyPoint3x4(Vector3 p) const
    {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }

    /// v transformed as a direction: rotated and scaled, not translated.
    constexpr Vector3 MultiplyVector(Vector3 v) const
    {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    /// The general inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;

    constexpr Matrix4x4 transpose() const
    {
        Matrix4x4 t;
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                t.m[row * 4 + col] = m[col * 4 + row];
            }
        }
        return t;
    }

    float determinant() const;

    /// The translation column.
    constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    /// The rotation of a TRS matrix without shear (a mirroring scale is taken as a negative x scale).
    Quaternion rotation() const;

    /// The lengths of the first three columns, x negated when the matrix mirrors; exact for a TRS without shear.
    Vector3 lossyScale() const;
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            r.m[col * 4 + row] = a.m[row] * b.m[col * 4] + a.m[4 + row] * b.m[col * 4 + 1] +
                                 a.m[8 + row] * b.m[col * 4 + 2] + a.m[12 + row] * b.m[col * 4 + 3];
        }
    }
    return r;
}

constexpr Vector4 operator*(const Matrix4x4& a, Vector4 v)
{
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

/// Approximate, column by column as Vector4 ==.
constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    return a.GetColumn(0) == b.GetColumn(0) && a.GetColumn(1) == b.GetColumn(1) && a.GetColumn(2) == b.GetColumn(2) &&
           a.GetColumn(3) == b.GetColumn(3);
}

constexpr bool operator!=(const Matrix4x4& a, const Matrix4x4& b)
{
    return !(a == b);
}

/// Writes the four rows, one a line.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& matrix);

} // namespace Wistmoor::Platform
