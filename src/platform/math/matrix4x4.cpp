/*
 * Builds transform, projection and view matrices and takes them apart again. TRS and LookAt both
 * start from Rotate, while rotation() starts from lossyScale(), so the two must agree on where a
 * mirroring sign goes. Elements are reached either as (row, col) or as m[col * 4 + row], and the
 * braced constructor takes columns, so a matrix literal here reads as the transpose of its usual
 * written form. The functions keep no state between calls.
 */
#include "platform/math/matrix4x4.h"

#include "platform/math/trig.h"

#include <ostream>

namespace Wistmoor::Platform
{

// Each braced group is a column, the image of one axis. For 90 degrees about z, zz and wz are both
// 0.5, so the first column becomes (0, 1, 0): right turns to up. The formula assumes a unit
// quaternion; another length would bring in scaling or skew.
Matrix4x4 Matrix4x4::Rotate(Quaternion q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f},
            {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f},
            {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f},
            {0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion rot, Vector3 scale)
{
    Matrix4x4 r = Rotate(rot);
    // Scaling the rotation's columns equals multiplying by a scale matrix on the right, so scale
    // acts before rotation, without a full matrix product.
    for (int row = 0; row < 3; ++row)
    {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    r.SetColumn(3, Vector4(pos, 1.0f));
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    const float cotangent = 1.0f / Trig::Tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    const float depth = zFar - zNear;
    Matrix4x4 p;
    p(0, 0) = cotangent / aspect;
    p(1, 1) = cotangent;
    // These two terms map zNear to -1 and zFar to 1 after the division by w. With zNear 1 and zFar
    // 3 they are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
    p(2, 2) = (zFar + zNear) / depth;
    p(2, 3) = -2.0f * zNear * zFar / depth;
    // Copies view z into w. The matrix started as all zeros, so (3, 3) stays 0 and w is exactly z.
    p(3, 2) = 1.0f;
    return p;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 p = identity();
    p(0, 0) = 2.0f / (right - left);
    p(1, 1) = 2.0f / (top - bottom);
    p(2, 2) = 2.0f / (zFar - zNear);
    // The offsets centre the box on the origin after scaling: for left 0 and right 10 the scale is
    // 0.2 and the offset -1, so x = 0 lands on -1 and x = 10 on 1.
    p(0, 3) = -(right + left) / (right - left);
    p(1, 3) = -(top + bottom) / (top - bottom);
    p(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return p;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 target, Vector3 up)
{
    // The inverse of the camera's rigid transform: the transposed rotation, then minus the eye.
    const Matrix4x4 rotation = Rotate(Quaternion::LookRotation(target - eye, up));
    Matrix4x4 view = identity();
    for (int axis = 0; axis < 3; ++axis)
    {
        // A column of the rotation is a camera axis in world space; as a row of the view it
        // projects points onto that axis. With the eye at (0, 0, -5) looking at the origin, the z
        // row ends in 5, which puts the target at (0, 0, 5).
        Vector3 basis(rotation(0, axis), rotation(1, axis), rotation(2, axis));
        view.SetRow(axis, Vector4(basis, -Vector3::Dot(basis, eye)));
    }
    return view;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    Vector4 r = *this * Vector4(p, 1.0f);
    // Projecting a point in the camera's own plane gives w = 0, where dividing would yield
    // infinities or NaN. The test is exact, so a tiny w still divides.
    if (r.w == 0.0f)
    {
        return Vector3(r);
    }
    return Vector3(r.x / r.w, r.y / r.w, r.z / r.w);
}

Matrix4x4 Matrix4x4::inverse() const
{
    // Cofactor expansion; the formulas hold for either storage order, as inverse and transpose commute.
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];

    // Reuses the cofactors already computed, the first entry of each inverse column group, instead
    // of calling determinant().
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 result;
    // Only an exact zero or a non-finite determinant returns the zero matrix; there is no
    // tolerance, so a uniform scale of 0.001, with a determinant near 1e-9, is still inverted.
    if (det == 0.0f || !std::isfinite(det))
    {
        return result;
    }
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
    {
        result.m[i] = inv[i] * invDet;
    }
    return result;
}

float Matrix4x4::determinant() const
{
    // Laplace expansion along the first column, with 2x2 minors of the bottom two rows shared.
    const Matrix4x4& a = *this;
    const float s0 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
    const float s1 = a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1);
    const float s2 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
    const float s3 = a(2, 0) * a(3, 3) - a(2, 3) * a(3, 0);
    const float s4 = a(2, 0) * a(3, 2) - a(2, 2) * a(3, 0);
    const float s5 = a(2, 0) * a(3, 1) - a(2, 1) * a(3, 0);
    // The top row's elements, with alternating signs, multiply 3x3 minors assembled from s0 to s5.
    // For the diagonal 2, 3, 4, 1, s0 is 4 and the result 2 * 3 * 4 = 24.
    return a(0, 0) * (a(1, 1) * s0 - a(1, 2) * s1 + a(1, 3) * s2) -
           a(0, 1) * (a(1, 0) * s0 - a(1, 2) * s3 + a(1, 3) * s4) +
           a(0, 2) * (a(1, 0) * s1 - a(1, 1) * s3 + a(1, 3) * s5) -
           a(0, 3) * (a(1, 0) * s2 - a(1, 1) * s4 + a(1, 2) * s5);
}

Vector3 Matrix4x4::lossyScale() const
{
    Vector3 c0 = MultiplyVector(Vector3::right());
    Vector3 c1 = MultiplyVector(Vector3::up());
    Vector3 c2 = MultiplyVector(Vector3::forward());
    Vector3 scale(c0.magnitude(), c1.magnitude(), c2.magnitude());
    // A negative triple product means the axes have changed handedness. Lengths cannot tell which
    // axis was flipped, so x takes the sign: a scale of (1, -1, 1) is reported as (-1, 1, 1), and
    // rotation() makes up the difference with a half turn about z.
    if (Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0.0f)
    {
        scale.x = -scale.x;
    }
    return scale;
}

Quaternion Matrix4x4::rotation() const
{
    Vector3 scale = lossyScale();
    Vector3 axes[3];
    int degenerate = -1;
    int degenerateCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = Vector3(m[i * 4], m[i * 4 + 1], m[i * 4 + 2]);
        if (Mathf::Abs(scale[i]) < 1e-7f)
        {
            degenerate = i;
            ++degenerateCount;
        }
        else
        {
            // Dividing by the signed scale also undoes the mirroring, leaving a proper rotation
            // for FromAxes.
            axes[i] /= scale[i];
        }
    }
    // One remaining axis does not fix a rotation, as any turn about it would fit.
    if (degenerateCount > 1)
    {
        return Quaternion::identity();
    }
    // A zero scale flattens one axis; the other two still give the rotation. Cross(right, up) is forward, and so
    // on round the cycle.
    if (degenerate >= 0)
    {
        // If y is flattened (index 1), this takes Cross(axes[2], axes[0]), forward with right,
        // which gives up.
        axes[degenerate] = Vector3::Cross(axes[(degenerate + 1) % 3], axes[(degenerate + 2) % 3]);
    }
    return Quaternion::FromAxes(axes[0], axes[1], axes[2]);
}

// Values are separated by tabs, and the last row ends in a newline too.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& matrix)
{
    for (int row = 0; row < 4; ++row)
    {
        os << matrix(row, 0) << '\t' << matrix(row, 1) << '\t' << matrix(row, 2) << '\t' << matrix(row, 3) << '\n';
    }
    return os;
}

} // namespace Wistmoor::Platform
