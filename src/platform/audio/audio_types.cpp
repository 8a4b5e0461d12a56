/*
 * Translates between the audio enums and links and their text: it reads callback masks and by-name
 * links from JSON, gives enum values printable names, and shapes fades. The four ReadField
 * functions take a JSON value and report bad input through the read context; the link readers
 * first extract the names with a shared helper and then hash them into ids, so an id is set only
 * once its text has been accepted. Enum spellings are registered during static initialisation,
 * before anything here is called. Apart from that registration and constant tables, the code keeps
 * no state between calls.
 */
#include "platform/audio/audio_types.h"

#include "platform/math/trig.h"
#include "platform/reflection/field_codec.h"
#include "platform/reflection/type_registry.h"

#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

constexpr float pi = 3.14159265358979f;

struct CallbackName
{
    AudioCallbackType type;
    const char* name;
};

// Serves both directions, type to name and name to mask bit, so a new callback type needs an entry
// here to be readable and printable.
constexpr CallbackName callbackNames[] = {
    {AudioCallbackType::EndOfEvent, "EndOfEvent"},
    {AudioCallbackType::EndOfDynamicSequenceItem, "EndOfDynamicSequenceItem"},
    {AudioCallbackType::Marker, "Marker"},
    {AudioCallbackType::Duration, "Duration"},
};

// The lambda runs once, as the initialiser of a constant nobody reads; it exists for its side
// effect on the registry. The numbers are written out by hand and must match the enumerators'
// values in the header.
[[maybe_unused]] const bool enumNames = []
{
    TypeRegistry::Instance().RegisterEnumNames<AudioActionType>(
        {{"Stop", 0}, {"Pause", 1}, {"Resume", 2}, {"Break", 3}, {"ReleaseEnvelope", 4}});
    TypeRegistry::Instance().RegisterEnumNames<AudioCurve>({{"Linear", 0},
                                                            {"Log1", 1},
                                                            {"Log3", 2},
                                                            {"Exp1", 3},
                                                            {"Exp3", 4},
                                                            {"Sine", 5},
                                                            {"SineRecip", 6},
                                                            {"SCurve", 7},
                                                            {"InvSCurve", 8}});
    return true;
}();

/// Reads a text, or an object's member of that name; the shared shape of the by-name links.
bool ReadName(const Json& j, const char* member, std::string& out, FieldReadContext& ctx)
{
    if (j.is_string())
    {
        out = j.get<std::string>();
        return true;
    }
    if (j.is_object() && j.contains(member) && j[member].is_string())
    {
        out = j[member].get<std::string>();
        return true;
    }
    return ctx.Fail(std::string("expected a name or {\"") + member + "\": NAME}, found " + JsonKindName(j));
}

// Accepts "GROUP/VALUE" text or an object with a "group" member. An empty group is refused in both
// forms; an absent or empty value is refused only when `valueRequired` is set, which separates
// switches from states.
bool ReadGroupValue(const Json& j, const char* valueMember, bool valueRequired, std::string& group, std::string& value,
                    FieldReadContext& ctx)
{
    if (j.is_string())
    {
        const std::string s = j.get<std::string>();
        const auto slash = s.find('/');
        group = s.substr(0, slash);
        // Splits at the first slash only: "Surface/Grass/Wet" gives group "Surface" and value
        // "Grass/Wet". Without a slash the whole text is the group.
        value = slash == std::string::npos ? std::string() : s.substr(slash + 1);
    }
    else if (j.is_object() && j.contains("group") && j["group"].is_string())
    {
        group = j["group"].get<std::string>();
        if (j.contains(valueMember))
        {
            if (!j[valueMember].is_string())
            {
                return ctx.Fail(std::string("member \"") + valueMember + "\" must be a name");
            }
            value = j[valueMember].get<std::string>();
        }
    }
    else
    {
        return ctx.Fail(std::string("expected \"GROUP/") + valueMember + "\" or {\"group\": ..., \"" + valueMember +
                        "\": ...}, found " + JsonKindName(j));
    }
    if (group.empty())
    {
        return ctx.Fail("the group name is empty");
    }
    if (valueRequired && value.empty())
    {
        return ctx.Fail(std::string("the ") + valueMember + " name is missing");
    }
    return true;
}

} // namespace

const char* AudioCallbackTypeName(AudioCallbackType type)
{
    for (const CallbackName& c : callbackNames)
    {
        if (c.type == type)
        {
            return c.name;
        }
    }
    return "Unknown";
}

bool AudioCallbackMask::ReadField(const Json& j, AudioCallbackMask& out, FieldReadContext& ctx)
{
    if (j.is_number_integer() || j.is_number_unsigned())
    {
        // Keeps the low 32 bits without checking them against the known types, so -1 sets every
        // bit and 5 means EndOfEvent plus Marker.
        out.bits = static_cast<std::uint32_t>(j.get<std::int64_t>());
        return true;
    }
    if (!j.is_array())
    {
        return ctx.Expected("a callback mask (a number or a list of callback type names)", j);
    }
    // A list replaces the mask's previous bits, so an empty list asks for no callbacks. Repeated
    // names are harmless because the bits are OR-ed.
    out.bits = 0;
    for (const Json& item : j)
    {
        bool found = false;
        if (item.is_string())
        {
            for (const CallbackName& c : callbackNames)
            {
                if (item.get<std::string>() == c.name)
                {
                    out.bits |= static_cast<std::uint32_t>(c.type);
                    found = true;
                }
            }
        }
        // Reached for a non-text item as well as an unmatched name; matching is case-sensitive,
        // and one bad item rejects the whole list.
        if (!found)
        {
            return ctx.Fail("unknown callback type " + DumpJson(item) +
                            "; use EndOfEvent, EndOfDynamicSequenceItem, Marker or Duration");
        }
    }
    return true;
}

// Lower-case words that differ from the registered spellings: ReleaseEnvelope becomes "release".
const char* AudioActionTypeName(AudioActionType type)
{
    switch (type)
    {
        case AudioActionType::Stop:
            return "stop";
        case AudioActionType::Pause:
            return "pause";
        case AudioActionType::Resume:
            return "resume";
        case AudioActionType::Break:
            return "break";
        case AudioActionType::ReleaseEnvelope:
            return "release";
    }
    return "unknown";
}

const char* AudioCurveName(AudioCurve curve)
{
    // Indexed by the enum's value, so the order must follow AudioCurve, and the bound 9 below must
    // grow with the list.
    static const char* const names[] = {"Linear", "Log1",      "Log3",   "Exp1",     "Exp3",
                                        "Sine",   "SineRecip", "SCurve", "InvSCurve"};
    const int i = static_cast<int>(curve);
    return i >= 0 && i < 9 ? names[i] : "Linear";
}

float EvaluateAudioCurve(AudioCurve curve, float t)
{
    // NaN needs its own test, since it fails both comparisons and would otherwise pass through the
    // clamp.
    t = std::isnan(t) ? 0.0f : (t < 0 ? 0.0f : (t > 1 ? 1.0f : t));
    const float u = 1 - t;
    switch (curve)
    {
        case AudioCurve::Linear:
            return t;
        case AudioCurve::Log1:
            // Log curves rise fast and then level off, Exp curves do the reverse: at t = 0.5, Log1
            // gives 0.75, Log3 0.9375, Exp1 0.25 and Exp3 0.0625.
            return 1 - u * u;
        case AudioCurve::Log3:
            return 1 - u * u * u * u;
        case AudioCurve::Exp1:
            return t * t;
        case AudioCurve::Exp3:
            return t * t * t * t;
        case AudioCurve::Sine:
            return Trig::Sin(t * pi * 0.5f);
        case AudioCurve::SineRecip:
            return 1 - Trig::Cos(t * pi * 0.5f);
        case AudioCurve::SCurve:
            return 0.5f - 0.5f * Trig::Cos(t * pi);
        case AudioCurve::InvSCurve:
            // The inverse of SCurve, steep at both ends and flatter in the middle: t = 0.25 gives
            // 0.5 + asin(-0.5) / pi, about 0.33, where SCurve gives about 0.15.
            return 0.5f + Trig::Asin(2 * t - 1) / pi;
    }
    return t;
}

bool AudioEventRef::ReadField(const Json& j, AudioEventRef& out, FieldReadContext& ctx)
{
    if (!ReadName(j, "name", out.name, ctx))
    {
        return false;
    }
    // An empty name must be mapped to 0 explicitly: hashing no characters yields the nonzero
    // offset basis, and IsValid would then accept the link.
    out.id = out.name.empty() ? 0 : AudioIdOf(out.name);
    return true;
}

bool AudioParameterRef::ReadField(const Json& j, AudioParameterRef& out, FieldReadContext& ctx)
{
    if (!ReadName(j, "name", out.name, ctx))
    {
        return false;
    }
    out.id = out.name.empty() ? 0 : AudioIdOf(out.name);
    return true;
}

bool AudioStateRef::ReadField(const Json& j, AudioStateRef& out, FieldReadContext& ctx)
{
    if (!ReadGroupValue(j, "state", false, out.group, out.value, ctx))
    {
        return false;
    }
    out.groupId = AudioIdOf(out.group);
    // A value id of 0 marks a link to the group alone, as "GameState" without a state gives.
    out.valueId = out.value.empty() ? 0 : AudioIdOf(out.value);
    return true;
}

bool AudioSwitchRef::ReadField(const Json& j, AudioSwitchRef& out, FieldReadContext& ctx)
{
    if (!ReadGroupValue(j, "switch", true, out.group, out.value, ctx))
    {
        return false;
    }
    out.groupId = AudioIdOf(out.group);
    // No empty check is needed here, because the helper was told to require the switch name.
    out.valueId = AudioIdOf(out.value);
    return true;
}

} // namespace Wistmoor::Platform
