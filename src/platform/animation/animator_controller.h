#pragma once

#include "platform/assets/asset.h"
#include "platform/core/json.h"

#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

struct FieldReadContext;
struct TypeInfo;
class StateHook;

enum class AnimatorParameterType
{
    Float,
    Int,
    Bool,
    /// A bool that a transition consumes when it fires.
    Trigger,
};

struct AnimatorParameter
{
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    /// The starting value: a float, an int, or 0/1 for bools and triggers.
    float defaultValue = 0;
};

enum class AnimatorConditionMode
{
    Greater,
    Less,
    Equals,
    NotEqual,
    /// A bool is true, or a trigger is set.
    If,
    IfNot,
};

struct AnimatorCondition
{
    int parameter = 0;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition
{
    /// The source state's index on the layer, or -1 for "any state".
    int from = -1;
    int to = 0;
    /// Cross-fade length in seconds.
    float duration = 0;
    /// The destination starts this many seconds into its clip.
    float offset = 0;
    bool hasExitTime = false;
    /// Fraction of the source's clip length that must have played.
    float exitTime = 1;
    /// An any-state transition may restart the state it leads to.
    bool canTransitionToSelf = false;
    std::vector<AnimatorCondition> conditions;
};

/// A hook of a state: its registered type and the settings its instances are made with.
struct StateHookSetup
{
    const TypeInfo* type = nullptr;
    Json fields;
    std::string where;
};

struct AnimatorState
{
    std::string name;
    /// The clip's name (an AnimationClip asset, or resources/animation/NAME.json); empty plays nothing.
    std::string clip;
    /// Playback rate; 1 plays the clip at its own speed.
    float speed = 1;
    std::vector<StateHookSetup> hooks;
};

struct AnimatorLayer
{
    std::string name;
    /// Blend weight 0..1 over the layers below.
    float defaultWeight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    /// The state's index, or -1.
    int FindState(const std::string& stateName) const;
};

/// An animation state machine: parameters, layers of states with clips, and transitions between them.
///
/// Asset file:
///     { "type": "AnimatorController", "name": "Enemy",
///       "parameters": [ { "name": "Speed", "type": "float" }, { "name": "Attack", "type": "trigger" } ],
///       "layers": [ { "name": "Base", "weight": 1, "defaultState": "Idle",
///           "states": [ { "name": "Idle", "clip": "EnemyIdle", "speed": 1, "hooks": ["RandomOffset"] }, ... ],
///           "transitions": [
///               { "from": "Idle", "to": "Walk", "duration": 0.25,
///                 "conditions": [ { "parameter": "Speed", "mode": "greater", "value": 0.1 } ] },
///               { "from": "any", "to": "Attack", "duration": 0.1, "conditions": [ { "parameter": "Attack" } ] },
///               { "from": "Attack", "to": "Idle", "duration": 0.2, "exitTime": 0.9 } ] } ] }
/// Condition modes: greater, less, equals, notEqual (numbers), true, false (bools); triggers need no mode.
/// A hook is a registered type name, or { "type": NAME, fields... }.
class AnimatorController : public Asset
{
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    /// The parameter's index, or -1.
    int FindParameter(const std::string& parameterName) const;

    /// Reads a controller; on failure it is left as it was and `ctx` names the place.
    static bool ReadJson(AnimatorController& controller, const Json& j, FieldReadContext& ctx);

    /// Makes the hooks of a state for one animator; a hook that cannot be made is logged and left out.
    static std::vector<std::unique_ptr<StateHook>> MakeHooks(const AnimatorState& state);
};

} // namespace Wistmoor::Platform
