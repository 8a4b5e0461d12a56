/*
 * Loads a joint hierarchy, turns an animator's local joint rotations into positions and rotations
 * in one common space, and bends a two-bone limb towards a target. Names, parents and offsets are
 * parallel lists in file order, with parents ahead of their children; Load sets up that order and
 * Pose relies on it. SolveTwoBoneIk stands apart from the skeleton: it takes posed positions and
 * rotations and adjusts two local rotations in place.
 */
#include "platform/animation/skeleton.h"

#include "platform/core/json.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

// A failure gives an empty skeleton, even when some joints were already read, and a message if
// `error` is not null. On success `error` is not touched.
Skeleton Skeleton::Load(const std::string& resource, std::string* error)
{
    Skeleton k;
    const std::optional<std::string> text = Resources::LoadText(resource);
    const JsonParseResult parsed = ParseJson(text.value_or(""), resource);
    if (!text || !parsed.error.empty() || !parsed.value.contains("joints") || !parsed.value["joints"].is_array())
    {
        if (error != nullptr)
        {
            *error = !text                   ? resource + " is missing"
                     : !parsed.error.empty() ? parsed.error
                                             : resource + " has no \"joints\" list";
        }
        return k;
    }
    for (const Json& j : parsed.value["joints"])
    {
        const Json offset = j.value("offset", Json::array());
        if (!j.contains("name") || !j["name"].is_string() || !offset.is_array() || offset.size() != 3 ||
            !offset[0].is_number() || !offset[1].is_number() || !offset[2].is_number())
        {
            if (error != nullptr)
            {
                *error = resource + ", joint " + std::to_string(k.names.size()) +
                         ": needs a \"name\" and an \"offset\" of 3 numbers";
            }
            return Skeleton();
        }
        const std::string parent =
            j.contains("parent") && j["parent"].is_string() ? j["parent"].get<std::string>() : "";
        // The lookup sees only joints already read, so a parent index is below the joint's own. It
        // must come before the name is added, or a joint naming itself would become its own
        // parent.
        k.parents.push_back(k.Index(parent));
        k.names.push_back(j["name"].get<std::string>());
        k.offsets.push_back(Vector3(offset[0].get<float>(), offset[1].get<float>(), offset[2].get<float>()));
    }
    return k;
}

int Skeleton::Index(const std::string& name) const
{
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

void Skeleton::Pose(const AnimatorPose& pose, std::vector<Vector3>& positions, std::vector<Quaternion>& rotations) const
{
    positions.assign(names.size(), Vector3::zero());
    rotations.assign(names.size(), Quaternion::identity());
    // One forward pass is enough because a parent is finished before its children are reached.
    for (std::size_t j = 0; j < names.size(); ++j)
    {
        const JointPose* jp = pose.Find(names[j]);
        const Quaternion local = jp != nullptr ? jp->localRotation : Quaternion::identity();
        const int p = parents[j];
        if (p < 0)
        {
            // A root takes the pose's root position, and its own offset is not used.
            positions[j] = pose.rootPosition;
            rotations[j] = local;
            continue;
        }
        const auto parent = static_cast<std::size_t>(p);
        // With the parent at (0, 1, 0) turned 90 degrees about z, an offset of (1, 0, 0) puts the
        // joint at (0, 2, 0). A joint's own rotation moves only its descendants.
        positions[j] = positions[parent] + rotations[parent] * offsets[j];
        rotations[j] = rotations[parent] * local;
    }
}

namespace
{

float AngleBetween(Vector3 u, Vector3 v)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    return std::acos(std::clamp(Vector3::Dot(u.normalized(), v.normalized()), -1.0f, 1.0f));
}

Quaternion AroundRadians(float radians, Vector3 axis)
{
    return Quaternion::AngleAxis(radians * 57.2957795f, axis);
}

} // namespace

void SolveTwoBoneIk(Vector3 a, Vector3 b, Vector3 c, Vector3 target, Quaternion aRotation, Quaternion bRotation,
                    Quaternion& aLocal, Quaternion& bLocal)
{
    constexpr float eps = 1e-4f;
    const float lab = (b - a).magnitude();
    const float lcb = (b - c).magnitude();
    // A target out of reach is treated as one just short of full stretch, and the lower bound
    // keeps lat from being a zero divisor.
    const float lat = std::clamp((target - a).magnitude(), eps, lab + lcb - eps);
    // The angles at the hip and the knee now, and the ones that put the ankle at the target's distance.
    const float hip0 = AngleBetween(c - a, b - a);
    const float knee0 = AngleBetween(a - b, c - b);
    // Measured from the old ankle direction, which still holds later because the hip and knee
    // corrections change the ankle's distance but not its direction from a.
    const float toTarget = AngleBetween(c - a, target - a);
    // The law of cosines: with bones of 3 and 4 and a distance of 5, the cosines are 0.6 at the
    // hip and 0 at the knee, so about 53 and 90 degrees.
    const float hip1 = std::acos(std::clamp((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat), -1.0f, 1.0f));
    const float knee1 = std::acos(std::clamp((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb), -1.0f, 1.0f));
    Vector3 bend = Vector3::Cross(c - a, b - a);
    if (bend.sqrMagnitude() < 1e-12f)
    {
        return; // a straight leg has no plane to bend in; leave it
    }
    bend = bend.normalized();
    Vector3 swing = Vector3::Cross(c - a, target - a);
    const Quaternion aInverse = Quaternion::Inverse(aRotation);
    const Quaternion bInverse = Quaternion::Inverse(bRotation);
    // The corrections are multiplied on the right of the local rotations, so their axes have to be
    // given in each joint's own frame; the inverse rotations bring them there.
    const Quaternion r0 = AroundRadians(hip1 - hip0, aInverse * bend);
    const Quaternion r1 = AroundRadians(knee1 - knee0, bInverse * bend);
    const Quaternion r2 =
        swing.sqrMagnitude() > 1e-12f ? AroundRadians(toTarget, aInverse * swing.normalized()) : Quaternion::identity();
    // The hip and knee first set the distance within the leg's plane; then the whole leg swings to the target.
    aLocal = Quaternion::Normalize(aLocal * (r2 * r0));
    bLocal = Quaternion::Normalize(bLocal * r1);
}

} // namespace Wistmoor::Platform
