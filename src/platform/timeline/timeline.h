#pragma once

#include "platform/animation/animation_clip.h"
#include "platform/assets/asset.h"
#include "platform/core/json.h"
#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"
#include "platform/systems/engine_system.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

struct FieldReadContext;
class Reflector;

/// A scripted sequence: a duration, tracks that drive scene objects, and signal markers.
///
/// Asset file:
///     { "type": "TimelineAsset", "name": "Opening", "duration": 30,
///       "tracks": [
///         { "type": "activation", "target": "Fireflies", "active": [[0, 5], [10, 12]] },
///         { "type": "transform", "target": "Cart", "position": [[0, 0, 0, 0], [5, 10, 0, 0]],
///           "rotation": [[0, 0, 0, 0], [5, 0, 90, 0]] },
///         { "type": "animator", "target": "Player", "triggers": [[2.5, "Wave"]] },
///         { "type": "camera", "shots": [[0, 5, "CutCam1"], [5, 30, "CutCam2"]] } ],
///       "signals": [ { "time": 29, "name": "MemoryEnded", "target": "Orb", "call": "MemoryTimeLineEnded" } ] }
/// Targets name a binding of the player, a child of the player's object (a path), or an object of the scene.
class TimelineAsset : public Asset
{
public:
    enum class TrackKind
    {
        /// The target is active while the time lies in one of `spans` [start, end).
        Activation,
        /// The target's local position and rotation follow the curves.
        Transform,
        /// Triggers are set on the target's animator as the time passes them.
        AnimatorTriggers,
        /// During each shot its camera object is active and the track's other cameras are not.
        CameraSwitch,
    };

    struct Marker
    {
        float time = 0;
        std::string name;
    };

    struct Shot
    {
        float start = 0;
        float end = 0;
        std::string camera;
    };

    struct Track
    {
        TrackKind kind = TrackKind::Activation;
        std::string target;
        std::vector<std::pair<float, float>> spans;
        AnimationCurve position;
        AnimationCurve rotation;
        /// Trigger names at their times, sorted.
        std::vector<Marker> triggers;
        std::vector<Shot> shots;
    };

    struct Signal
    {
        float time = 0;
        std::string name;
        std::string target;
        std::string call;
        MethodArg arg;
    };

    /// Seconds [Limit: > 0].
    float duration = 1;
    std::vector<Track> tracks;
    /// Sorted by time.
    std::vector<Signal> signals;

    /// Reads a timeline; on failure it is left as it was and `ctx` names the place.
    static bool ReadJson(TimelineAsset& timeline, const Json& j, FieldReadContext& ctx);
};

/// A name that a timeline's targets use, bound to a scene object.
struct TimelineBinding
{
    std::string name;
    Ref<GameObject> object;

    template <class V>
    void VisitFields(V& v)
    {
        v("name", name);
        v("object", object);
    }
};

/// The scene's answer to a named signal.
struct TimelineSignalResponse
{
    std::string signal;
    CallList responses;

    template <class V>
    void VisitFields(V& v)
    {
        v("signal", signal);
        v("responses", responses);
    }
};

/// Plays a timeline asset in game time: tracks act while it plays; signals and triggers fire as time passes them.
class TimelinePlayer : public Component
{
public:
    Ref<TimelineAsset> timeline;
    /// Starts playing when first enabled.
    bool playOnAwake = false;
    std::vector<TimelineBinding> bindings;
    std::vector<TimelineSignalResponse> signalResponses;

    static void Reflect(Reflector& r);

    /// Starts from the current time; a request while playing leaves it playing. Without a timeline, nothing.
    void Play();

    /// Stops and rewinds to 0 without firing anything.
    void Stop();

    /// Seconds from the start of the timeline.
    double time() const { return _time; }

    /// Jumps to `seconds` (clamped to 0..duration); signals and triggers between the old and new time do not fire.
    void SetTime(double seconds);

    /// The timeline's length in seconds; 0 without one.
    double duration() const;

    bool isPlaying() const { return _playing; }

    /// True from the moment it played to its end until the next Play.
    bool reachedEnd() const { return _reachedEnd; }

    /// One step of `deltaSeconds` of game time; the timeline system calls it every frame.
    void Advance(double deltaSeconds);

    void OnEnable() override;

    void OnDisable() override;

private:
    GameObject* Resolve(const std::string& target);
    void Evaluate(double at);
    void Fire(double from, double to, bool includeEnd);

    double _time = 0;
    bool _playing = false;
    bool _reachedEnd = false;
    bool _awakePlayed = false;
    std::set<std::string> _warned;
    /// Targets found so far; looked up again once their object is gone.
    std::map<std::string, Ref<GameObject>> _resolved;
};

/// Advances every playing timeline once a frame, in creation order, after the animators.
class TimelineSystem : public EngineSystem
{
public:
    explicit TimelineSystem(Engine& engine);

    void Animate(float deltaSeconds) override;

    void Add(TimelinePlayer& player);

    void Remove(TimelinePlayer& player);

private:
    std::vector<Ref<TimelinePlayer>> _players;
    bool _sorted = true;
};

} // namespace Wistmoor::Platform
