#pragma once

#include "platform/core/json.h"
#include "platform/core/object.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Wistmoor::Platform
{

class GameObject;
struct FieldReadContext;

/// The id of an audio event, state group, state, switch group, switch, game parameter or bus: the 32-bit FNV-1a hash
/// of its name in lower case, so names are case-insensitive and ids can be stored (saved games keep state ids).
using AudioId = std::uint32_t;

/// One playing instance of a posted event; 0 means the post failed.
using PlayingId = std::uint32_t;

/// FNV-1a, 32 bits (offset basis 2166136261, prime 16777619), over the ASCII-lower-cased bytes of the name.
constexpr AudioId AudioIdOf(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (char ch : name)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

/// What a callback reports; one bit each so that a post can ask for several.
enum class AudioCallbackType : std::uint32_t
{
    EndOfEvent = 0x1,
    EndOfDynamicSequenceItem = 0x2,
    Marker = 0x4,
    Duration = 0x8,
};

/// A set of callback types, in files a number or a list of names (["EndOfEvent", "Marker"]).
struct AudioCallbackMask
{
    std::uint32_t bits = 0;

    bool Has(AudioCallbackType type) const { return (bits & static_cast<std::uint32_t>(type)) != 0; }

    static AudioCallbackMask Of(std::initializer_list<AudioCallbackType> types)
    {
        AudioCallbackMask m;
        for (AudioCallbackType t : types)
        {
            m.bits |= static_cast<std::uint32_t>(t);
        }
        return m;
    }

    static bool ReadField(const Json& j, AudioCallbackMask& out, FieldReadContext& ctx);
};

/// "EndOfEvent", "Marker", ...
const char* AudioCallbackTypeName(AudioCallbackType type);

/// What a callback carries; the fields that do not apply to its type are left empty.
struct AudioCallbackInfo
{
    PlayingId playingId = 0;
    AudioId eventId = 0;
    std::string eventName;
    /// The object the event was posted on; empty for global posts or once the object is gone.
    Ref<GameObject> gameObject;
    /// Marker: its label and its time from the start of the sound, in seconds.
    std::string markerLabel;
    std::uint32_t markerIdentifier = 0;
    float markerPosition = 0;
    /// Duration: the length of one play of the sound in seconds, and whether it loops.
    float duration = 0;
    bool looping = false;
};

/// The game's callback: cookie as given to the post, the type, and the details. Runs on the main thread in the frame.
using AudioCallback = std::function<void(void* cookie, AudioCallbackType type, const AudioCallbackInfo& info)>;

/// What an action does to the playing instances of an event.
enum class AudioActionType
{
    /// Fade out over the transition, then end.
    Stop = 0,
    /// Fade out over the transition, then hold the position.
    Pause = 1,
    /// Continue from the held position, fading in over the transition.
    Resume = 2,
    /// Stop looping: the current play runs to its end.
    Break = 3,
    /// Stop looping and fade out over the event's release time (or the transition if longer), then end.
    ReleaseEnvelope = 4,
};

const char* AudioActionTypeName(AudioActionType type);

/// The shape of a fade; each rises from 0 at the start to 1 at the end (a fade-out runs it backwards).
enum class AudioCurve
{
    Linear = 0,
    Log1,
    Log3,
    Exp1,
    Exp3,
    Sine,
    SineRecip,
    SCurve,
    InvSCurve,
};

const char* AudioCurveName(AudioCurve curve);

/// The curve's value at `t` in 0..1 (clamped): 0 at 0, 1 at 1, rising monotonically.
float EvaluateAudioCurve(AudioCurve curve, float t);

/// A link to an audio event in a scene file: its name (a text), or {"name": ...}; the id follows from the name.
struct AudioEventRef
{
    std::string name;
    AudioId id = 0;

    bool IsValid() const { return id != 0; }

    static bool ReadField(const Json& j, AudioEventRef& out, FieldReadContext& ctx);
};

/// A game parameter in a scene file, by name.
struct AudioParameterRef
{
    std::string name;
    AudioId id = 0;

    bool IsValid() const { return id != 0; }

    static bool ReadField(const Json& j, AudioParameterRef& out, FieldReadContext& ctx);
};

/// A state group alone ("GameState"), or with one of its states: {"group": "GameState", "state": "Menu"} or
/// "GameState/Menu".
struct AudioStateRef
{
    std::string group;
    std::string value;
    AudioId groupId = 0;
    AudioId valueId = 0;

    bool IsValid() const { return groupId != 0; }

    static bool ReadField(const Json& j, AudioStateRef& out, FieldReadContext& ctx);
};

/// A switch group with one of its switches: {"group": "Surface", "switch": "Grass"} or "Surface/Grass".
struct AudioSwitchRef
{
    std::string group;
    std::string value;
    AudioId groupId = 0;
    AudioId valueId = 0;

    bool IsValid() const { return groupId != 0; }

    static bool ReadField(const Json& j, AudioSwitchRef& out, FieldReadContext& ctx);
};

} // namespace Wistmoor::Platform
