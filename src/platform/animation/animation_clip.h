#pragma once

#include "platform/assets/asset.h"
#include "platform/core/json.h"
#include "platform/math/math.h"
#include "platform/reflection/method_arg.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

struct FieldReadContext;

/// What one curve of a clip drives.
enum class CurveTarget
{
    /// Local position of the object or of the child at `path`.
    Position,
    /// Local rotation of the object or of the child at `path`.
    Rotation,
    /// Local scale of the object or of the child at `path`.
    Scale,
    /// Local rotation of the skeleton joint `joint` in the animator's pose.
    JointRotation,
    /// The root position of the animator's pose.
    RootPosition,
    /// The registered float `property` of the first `component` of the object or child at `path`.
    Float,
};

/// Keys of one animated value, linearly interpolated (rotations by slerp); held at the first and last key.
struct AnimationCurve
{
    CurveTarget target = CurveTarget::Position;
    std::string path;
    std::string joint;
    std::string component;
    std::string property;
    /// Key times in seconds, strictly increasing.
    std::vector<float> times;
    /// One value per key: xyz for vectors, xyzw for rotations, x for floats.
    std::vector<Vector4> values;

    /// The value at `seconds` into the clip.
    Vector4 Sample(float seconds) const;
};

/// An operation called by name on the animated object's components when the clip passes `time`.
struct AnimationEvent
{
    float time = 0;
    std::string function;
    MethodArg arg;
};

/// A clip: a length, a frame rate, looping, curves and events.
///
/// File (under resources/animation, or inline as an asset of type "AnimationClip"):
///     { "length": 1, "frameRate": 50, "loop": true,
///       "curves": [ { "property": "position", "path": "Lid", "keys": [[0, 0, 0, 0], [1, 0, 1, 0]] },
///                   { "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]] },  // Euler degrees or x,y,z,w
///                   { "joint": "LeftUpLeg", "keys": [[0, 0, 0, 0, 1]] },
///                   { "property": "rootPosition", "keys": [[0, 0, 0, 0]] },
///                   { "component": "CanvasGroup", "property": "alpha", "keys": [[0, 1], [1, 0]] } ],
///       "events": [ { "time": 0.5, "function": "FootprintSpawnL" }, { "time": 1, "function": "Volume", "arg": 2 } ] }
class AnimationClip : public Asset
{
public:
    /// Seconds [Limit: > 0].
    float length = 1;
    /// Frames per second of the clip's source [Limit: > 0].
    float frameRate = 50;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    /// Sorted by time.
    std::vector<AnimationEvent> events;

    /// Reads a clip; on failure the clip is left as it was and `ctx` names the place.
    static bool ReadJson(AnimationClip& clip, const Json& j, FieldReadContext& ctx);
};

} // namespace Wistmoor::Platform
