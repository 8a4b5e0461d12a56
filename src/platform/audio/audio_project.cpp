/*
 * Turns the JSON text of an audio project into typed parameters, buses, state and switch groups
 * and events, and answers lookups by id on the result. Parse runs the JSON parser, then hands the
 * tree to a reader that fills an empty project section by section; its helpers check one member
 * each and write to the definition being built. All of them share one error string, which must
 * start empty: the first failure fills it, false travels back up the call chain, and Parse drops
 * the half-filled project. Sections are read in dependency order, so a name can be checked against
 * what is already stored, while action targets wait until the last event is in. At run time,
 * curves and parameters turn plain values into interpolated or 0 to 1 results.
 */
#include "platform/audio/audio_project.h"

#include "platform/audio/sound_synth.h"
#include "platform/services/resources.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

// Maps a value to its place between min and max, clamped to 0 to 1. With min 0 and max 200, 50
// gives 0.25, and 250 gives 1.25, which is cut to 1.
float ParameterDef::Normalized(float value) const
{
    // A range with no width would divide by zero, and ReadParameter accepts min equal to max. Such
    // a parameter counts as fully up, whatever the value.
    if (max - min <= 1e-6f)
    {
        return 1;
    }
    const float t = (value - min) / (max - min);
    return t < 0 ? 0.0f : (t > 1 ? 1.0f : t);
}

// Linear interpolation between neighbouring points, held flat outside them. The points must be in
// rising order of x, which ReadCurve enforces. With (0, 0) and (10, 1), x = 2.5 gives 0.25, x = -3
// gives 0 and x = 12 gives 1.
float ParameterCurve::Evaluate(float x) const
{
    // No points means a neutral factor of 1, so multiplying by the result changes nothing.
    if (points.empty())
    {
        return 1;
    }
    // Handling the left end here lets the loop start at 1 and read points[i - 1] without a further
    // check.
    if (x <= points.front().first)
    {
        return points.front().second;
    }
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto& [x1, y1] = points[i];
        // The first point at or beyond x closes the segment, since earlier passes have ruled out
        // the ones before it. Two points with the same x make a jump: with (10, 1) and (10, 0.5),
        // x = 10 gives 1 and anything just above goes on to the second point.
        if (x <= x1)
        {
            const auto& [x0, y0] = points[i - 1];
            // Segments of 1e-6 or narrower take the right-hand value, which keeps the division
            // away from a near-zero width.
            return x1 - x0 <= 1e-6f ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return points.back().second;
}

// Returns the spelling stored for a value, or null if the group lacks it; the reader uses the null
// result as its membership test. The pointer leads into values, so it lasts only as long as that
// vector is neither changed nor destroyed.
const std::string* GroupDef::NameOf(AudioId value) const
{
    for (const auto& [id, name] : values)
    {
        if (id == value)
        {
            return &name;
        }
    }
    return nullptr;
}

/// Reads the project member by member; the first error stops it and names the member path.
class AudioProjectReader
{
public:
    // Keeps references to both arguments, so the project and the error string must outlive the
    // reader. The error must be empty on entry, because Fail and Choice both take a non-empty
    // string as a failure that has already happened.
    AudioProjectReader(AudioProject& project, std::string& error)
        : _p(project)
        , _error(error)
    {
    }

    // Returns true only if every section was read and every action target was found. On false the
    // project may hold the definitions read before the error, so the caller has to discard it.
    bool Read(const Json& root)
    {
        if (!root.is_object())
        {
            return Fail("", std::string("expected an object, found ") + JsonKindName(root));
        }
        // Unknown top-level members are refused before any section is read, so a misspelt section
        // name is reported instead of its content being skipped. A missing section is fine and
        // leaves its list empty.
        for (const auto& [key, value] : root.items())
        {
            if (key != "buses" && key != "parameters" && key != "states" && key != "switches" && key != "events")
            {
                return Fail(key, "unknown member; a project has buses, parameters, states, switches and events");
            }
        }
        // Events refer to buses, parameters and switch groups, so those come first whatever the file's order.
        return Section(root, "parameters",
                       [&](const std::string& path, const std::string& name, const Json& j)
                       { return ReadParameter(path, name, j); }) &&
               Section(root, "buses",
                       [&](const std::string& path, const std::string& name, const Json& j)
                       { return ReadBus(path, name, j); }) &&
               Section(root, "states",
                       [&](const std::string& path, const std::string& name, const Json& j)
                       { return ReadGroup(path, name, j, "states", _p._states); }) &&
               Section(root, "switches",
                       [&](const std::string& path, const std::string& name, const Json& j)
                       { return ReadGroup(path, name, j, "switches", _p._switches); }) &&
               Section(root, "events",
                       [&](const std::string& path, const std::string& name, const Json& j)
                       { return ReadEvent(path, name, j); }) &&
               ResolveActionTargets();
    }

private:
    // Records the message and returns false, so a caller can write "return Fail(...)". The text is
    // source, path and reason joined by colons, as in "<source>: buses.music.volume: the value 2
    // is outside 0 to 1"; an empty path drops the middle part.
    bool Fail(const std::string& path, const std::string& what)
    {
        // Only the first message is kept: a later call on the way out must not replace the precise
        // path with a vaguer one.
        if (_error.empty())
        {
            _error = _p._source + (path.empty() ? "" : ": " + path) + ": " + what;
        }
        return false;
    }

    // Walks one top-level object of named definitions and calls fn with the path, name and value
    // of each. Names are checked here, so the Read functions can rely on a non-empty name whose id
    // is new within the section.
    template <class Fn>
    bool Section(const Json& root, const char* key, Fn fn)
    {
        if (!root.contains(key))
        {
            return true;
        }
        const Json& section = root[key];
        if (!section.is_object())
        {
            return Fail(key, std::string("expected an object of names, found ") + JsonKindName(section));
        }
        // Local to one call, so a bus and an event may share a name while two events may not. The
        // search is linear, which makes the check quadratic in the number of names.
        std::vector<AudioId> seen;
        for (const auto& [name, value] : section.items())
        {
            const std::string path = std::string(key) + "." + name;
            if (name.empty())
            {
                return Fail(path, "a name is empty");
            }
            // Comparing ids rather than text catches names such as "Music" and "music". If both
            // were stored, the lookups by id would find only the first.
            const AudioId id = AudioIdOf(name);
            for (AudioId s : seen)
            {
                if (s == id)
                {
                    return Fail(path, "the name is given twice (names are compared without case)");
                }
            }
            seen.push_back(id);
            if (!fn(path, name, value))
            {
                return false;
            }
        }
        return true;
    }

    // Checks that j is an object with no members outside the allowed list. The readers call it
    // before the member helpers, which look up keys in j and depend on it being an object.
    // Required members are not its concern; each reader tests for those itself.
    bool Object(const std::string& path, const Json& j, std::initializer_list<const char*> allowed)
    {
        if (!j.is_object())
        {
            return Fail(path, std::string("expected an object, found ") + JsonKindName(j));
        }
        for (const auto& [key, value] : j.items())
        {
            bool known = false;
            std::string list;
            for (const char* a : allowed)
            {
                // Member names must match exactly, including case, unlike the values that go
                // through AudioIdOf. The loop runs on after a match so that list is complete when
                // an error message needs it.
                known = known || key == a;
                list += (list.empty() ? "" : ", ") + std::string(a);
            }
            if (!known)
            {
                return Fail(path + "." + key, "unknown member; expected one of " + list);
            }
        }
        return true;
    }

    // Reads an optional number in the closed range lo to hi. If the member is absent, out keeps
    // what the caller put there, which is how defaults work throughout the reader; on an error out
    // is also left as it was.
    bool Number(const std::string& path, const Json& j, const char* key, float& out, float lo, float hi)
    {
        if (!j.contains(key))
        {
            return true;
        }
        const Json& v = j[key];
        if (!v.is_number())
        {
            return Fail(path + "." + key, std::string("expected a number, found ") + JsonKindName(v));
        }
        const float f = v.get<float>();
        // The finite test is needed besides the range: a NaN compares false with both bounds and
        // would otherwise pass.
        if (!std::isfinite(f) || f < lo || f > hi)
        {
            std::ostringstream s;
            s << "the value " << f << " is outside " << lo << " to " << hi;
            return Fail(path + "." + key, s.str());
        }
        out = f;
        return true;
    }

    // Reads an optional flag, keeping the current value if it is absent. Numbers are not
    // converted, so 1 or 0 in place of true or false is an error.
    bool Bool(const std::string& path, const Json& j, const char* key, bool& out)
    {
        if (!j.contains(key))
        {
            return true;
        }
        if (!j[key].is_boolean())
        {
            return Fail(path + "." + key, std::string("expected true or false, found ") + JsonKindName(j[key]));
        }
        out = j[key].get<bool>();
        return true;
    }

    // Reads an optional string. An empty string passes and looks to the caller just like an absent
    // one if out started empty, so callers that need a name test for empty afterwards.
    bool Text(const std::string& path, const Json& j, const char* key, std::string& out)
    {
        if (!j.contains(key))
        {
            return true;
        }
        if (!j[key].is_string())
        {
            return Fail(path + "." + key, std::string("expected a name, found ") + JsonKindName(j[key]));
        }
        out = j[key].get<std::string>();
        return true;
    }

    // Maps an optional name to an enum value through the given table. An absent or empty name
    // succeeds and leaves out at its default. Names are matched by id, so case does not matter.
    template <class E>
    bool Choice(const std::string& path, const Json& j, const char* key, E& out,
                std::initializer_list<std::pair<const char*, E>> names)
    {
        std::string name;
        if (!Text(path, j, key, name) || name.empty())
        {
            // Two cases meet here. If Text failed, the error is set and this gives false; if the
            // name is absent or empty, there is no error and this gives true.
            return _error.empty();
        }
        std::string list;
        for (const auto& [n, v] : names)
        {
            if (AudioIdOf(n) == AudioIdOf(name))
            {
                out = v;
                return true;
            }
            list += (list.empty() ? "" : ", ") + std::string(n);
        }
        return Fail(path + "." + key, "unknown value \"" + name + "\"; use " + list);
    }

    /// A name that must be defined in another section: a parameter, bus or group.
    template <class Def>
    bool Link(const std::string& path, const Json& j, const char* key, const std::vector<Def>& defs, const char* what,
              AudioId& out)
    {
        std::string name;
        if (!Text(path, j, key, name))
        {
            return false;
        }
        if (name.empty())
        {
            return true;
        }
        for (const Def& d : defs)
        {
            if (d.id == AudioIdOf(name))
            {
                out = d.id;
                return true;
            }
        }
        return Fail(path + "." + key, std::string("no ") + what + " \"" + name + "\" in the project");
    }

    // Builds one parameter. Min and max are optional and fall back to the defaults in
    // ParameterDef, so giving only one of them can still fail the order check below.
    bool ReadParameter(const std::string& path, const std::string& name, const Json& j)
    {
        if (!Object(path, j, {"min", "max", "default"}))
        {
            return false;
        }
        ParameterDef d;
        d.name = name;
        d.id = AudioIdOf(name);
        const float big = 1e9f;
        if (!Number(path, j, "min", d.min, -big, big) || !Number(path, j, "max", d.max, -big, big))
        {
            return false;
        }
        // Equal bounds are allowed; Normalized has its own answer for them.
        if (d.max < d.min)
        {
            return Fail(path, "max is below min");
        }
        // The default starts at min, and is set only once min is final. A given default must then
        // lie within the parameter's own range: with min 10 and max 20, leaving it out gives 10
        // and writing 25 is an error.
        d.defaultValue = d.min;
        if (!Number(path, j, "default", d.defaultValue, d.min, d.max))
        {
            return false;
        }
        _p._parameters.push_back(d);
        return true;
    }

    // Builds one bus. Its volumeParameter is looked up among the stored parameters, which is why
    // Read takes the parameters section before the buses.
    bool ReadBus(const std::string& path, const std::string& name, const Json& j)
    {
        if (!Object(path, j, {"volume", "volumeParameter", "reverb", "ducked"}))
        {
            return false;
        }
        BusDef d;
        d.name = name;
        d.id = AudioIdOf(name);
        if (!Number(path, j, "volume", d.volume, 0, 1) || !Number(path, j, "reverb", d.reverb, 0, 1) ||
            !Bool(path, j, "ducked", d.ducked) ||
            !Link(path, j, "volumeParameter", _p._parameters, "parameter", d.volumeParameter))
        {
            return false;
        }
        _p._buses.push_back(d);
        return true;
    }

    // Shared by state and switch groups, which differ only in the member that holds their names
    // and in the vector they go to. The listKey serves as the allowed member, the lookup key and
    // the wording of errors.
    bool ReadGroup(const std::string& path, const std::string& name, const Json& j, const char* listKey,
                   std::vector<GroupDef>& into)
    {
        // A group called "states" under the states section has its names in an inner member of the
        // same word, so a path reads like "states.Combat.states[0]".
        if (!Object(path, j, {listKey, "default"}))
        {
            return false;
        }
        GroupDef g;
        g.name = name;
        // Both the group's id and its value ids come from AudioIdOf, so code that holds only a
        // name can reach either one.
        g.id = AudioIdOf(name);
        // Every group can be reset to "None", the value it has before anything is set.
        g.values.emplace_back(AudioIdOf("None"), "None");
        if (j.contains(listKey))
        {
            const Json& list = j[listKey];
            if (!list.is_array())
            {
                return Fail(path + "." + listKey, std::string("expected a list of names, found ") + JsonKindName(list));
            }
            for (std::size_t i = 0; i < list.size(); ++i)
            {
                const std::string at = path + "." + listKey + "[" + std::to_string(i) + "]";
                if (!list[i].is_string() || list[i].get<std::string>().empty())
                {
                    return Fail(at, "expected a name");
                }
                const std::string value = list[i].get<std::string>();
                // Since "None" is already in the list, writing it out in the file is reported as a
                // duplicate too, in any case.
                if (g.NameOf(AudioIdOf(value)) != nullptr)
                {
                    return Fail(at, "\"" + value + "\" is listed twice");
                }
                g.values.emplace_back(AudioIdOf(value), value);
            }
        }
        // The front entry is "None", so a group without a "default" member starts there. The entry
        // exists even if the file lists no names.
        g.defaultValue = g.values.front().first;
        std::string def;
        if (!Text(path, j, "default", def))
        {
            return false;
        }
        // A given default must be one of the values gathered above, so this has to follow the
        // list. "None" is accepted here.
        if (!def.empty())
        {
            if (g.NameOf(AudioIdOf(def)) == nullptr)
            {
                return Fail(path + ".default", "\"" + def + "\" is not one of the group's " + listKey);
            }
            g.defaultValue = AudioIdOf(def);
        }
        into.push_back(std::move(g));
        return true;
    }

    // Reads one sound for an event, a switch case or a stem. The order matters: the type decides
    // which members are allowed or required, gain and endFrequency take defaults from earlier
    // results, and the duration is settled last because it may come from the file or the score.
    bool ReadSound(const std::string& path, const Json& j, SoundDef& s)
    {
        if (!Object(path, j,
                    {"type", "duration", "frequency", "endFrequency", "waveform", "gain", "attack", "decay", "file",
                     "layers", "score", "tail", "crossfade"}))
        {
            return false;
        }
        // Choice would accept a missing type and keep the default kind, so its presence is tested
        // first.
        if (!j.contains("type"))
        {
            return Fail(path, "missing \"type\": tone, noise, chirp, layers, score, wav or silence");
        }
        if (!Choice(path, j, "type", s.kind,
                    {{"tone", SoundKind::Tone},
                     {"noise", SoundKind::Noise},
                     {"chirp", SoundKind::Chirp},
                     {"layers", SoundKind::Layers},
                     {"score", SoundKind::Score},
                     {"wav", SoundKind::Wav},
                     {"silence", SoundKind::Silence}}))
        {
            return false;
        }
        // Must run before "gain" is read below, so that 1 is only the default for these kinds and
        // a gain in the file still wins.
        if (s.kind == SoundKind::Layers || s.kind == SoundKind::Score)
        {
            s.gain = 1; // the layers and parts carry their own levels
        }
        // ReadLayers and ReadScore need s.kind, which is set by now. Both are called for every
        // kind, because they also refuse their member on a sound of another type.
        if (!ReadLayers(path, j, s) || !ReadScore(path, j, s) || !Number(path, j, "tail", s.tail, 0, 30) ||
            !Number(path, j, "crossfade", s.crossfade, 0, 30) ||
            !Choice(path, j, "waveform", s.waveform,
                    {{"sine", Waveform::Sine},
                     {"square", Waveform::Square},
                     {"triangle", Waveform::Triangle},
                     {"saw", Waveform::Saw}}) ||
            !Number(path, j, "duration", s.duration, 0, 3600) || !Number(path, j, "frequency", s.frequency, 1, 24000) ||
            !Number(path, j, "gain", s.gain, 0, 1) || !Number(path, j, "attack", s.attack, 0, 10) ||
            !Number(path, j, "decay", s.decay, 0, 3600) || !Text(path, j, "file", s.file))
        {
            return false;
        }
        // Without an endFrequency the sound stays at its start frequency. The copy has to wait
        // until "frequency" is read, or it would carry the default: a frequency of 880 alone gives
        // 880 at both ends.
        s.endFrequency = s.frequency;
        if (!Number(path, j, "endFrequency", s.endFrequency, 1, 24000))
        {
            return false;
        }
        if (s.kind == SoundKind::Wav)
        {
            if (s.file.empty())
            {
                return Fail(path, "a wav sound needs \"file\" (below resources/, such as \"audio/step.wav\")");
            }
            // A duration in the project takes precedence, and then the file is neither resolved
            // nor opened here. Otherwise the whole file is read into memory to work out its
            // length.
            if (!j.contains("duration"))
            {
                // The callbacks' timing comes from the project, so a file's length is read once, here.
                std::string error;
                std::string bytes;
                std::optional<std::string> full = Resources::ResolvePath(s.file, &error);
                if (full)
                {
                    std::ifstream in(*full, std::ios::binary);
                    std::ostringstream all;
                    all << in.rdbuf();
                    bytes = all.str();
                }
                // Either step may supply the local error text, which Fail then places behind the
                // path of the "file" member. If the stream cannot be opened, bytes stays empty and
                // the outcome rests with WavDuration.
                if (!full || !WavDuration(bytes, s.file, s.duration, error))
                {
                    return Fail(path + ".file", error);
                }
            }
        }
        else if (s.kind == SoundKind::Score && !j.contains("duration"))
        {
            // ReadScore has succeeded for this kind, so s.score is set. The sound lasts one pass
            // through the score unless the project gives a duration of its own.
            s.duration = s.score->LoopSeconds();
        }
        else if (!j.contains("duration"))
        {
            // Every remaining kind, silence and layers included, has no other source for its
            // length.
            return Fail(path, "missing \"duration\" (seconds)");
        }
        return true;
    }

    // Reads the layer list of a layers sound and requires at least one entry. On any other kind it
    // succeeds only if "layers" is absent, so a list that would have no effect is reported.
    bool ReadLayers(const std::string& path, const Json& j, SoundDef& s)
    {
        if (s.kind != SoundKind::Layers)
        {
            return !j.contains("layers") || Fail(path + ".layers", "only a sound of type \"layers\" has layers");
        }
        if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        {
            return Fail(path + ".layers", "a layers sound needs a list of one or more layers");
        }
        for (std::size_t i = 0; i < j["layers"].size(); ++i)
        {
            SynthLayer l;
            if (!ReadLayer(path + ".layers[" + std::to_string(i) + "]", j["layers"][i], l))
            {
                return false;
            }
            s.layers.push_back(std::move(l));
        }
        return true;
    }

    // Reads one synth layer. Every member is optional, "source" and "filter" included, and keeps
    // its SynthLayer default when absent.
    bool ReadLayer(const std::string& path, const Json& j, SynthLayer& l)
    {
        if (!Object(path, j,
                    {"source",        "frequency",      "endFrequency", "glide",       "fmRatio",      "fmIndex",
                     "fmDecay",       "partials",       "filter",       "cutoff",      "endCutoff",    "resonance",
                     "cutoffLfoRate", "cutoffLfoDepth", "attack",       "hold",        "decay",        "release",
                     "delay",         "length",         "gain",         "vibratoRate", "vibratoDepth", "tremoloRate",
                     "tremoloDepth",  "density",        "grainLength"}))
        {
            return false;
        }
        // The chain stops at the first member that fails, so later ones stay unread and the error
        // names the first problem in this order, not in the order of the file.
        const bool ok =
            Choice(path, j, "source", l.source,
                   {{"sine", SynthSource::Sine},
                    {"triangle", SynthSource::Triangle},
                    {"saw", SynthSource::Saw},
                    {"square", SynthSource::Square},
                    {"white", SynthSource::WhiteNoise},
                    {"pink", SynthSource::PinkNoise},
                    {"brown", SynthSource::BrownNoise},
                    {"fm", SynthSource::Fm},
                    {"modal", SynthSource::Modal},
                    {"pluck", SynthSource::Pluck},
                    {"bubbles", SynthSource::Bubbles}}) &&
            Choice(path, j, "filter", l.filter,
                   {{"none", SynthFilter::None},
                    {"lowpass", SynthFilter::LowPass},
                    {"highpass", SynthFilter::HighPass},
                    {"bandpass", SynthFilter::BandPass}}) &&
            Number(path, j, "frequency", l.frequency, 1, 24000) &&
            Number(path, j, "endFrequency", l.endFrequency, 0, 24000) && Number(path, j, "glide", l.glide, 0, 60) &&
            Number(path, j, "fmRatio", l.fmRatio, 0, 32) && Number(path, j, "fmIndex", l.fmIndex, 0, 100) &&
            Number(path, j, "fmDecay", l.fmDecay, 0, 60) && Number(path, j, "cutoff", l.cutoff, 10, 24000) &&
            Number(path, j, "endCutoff", l.endCutoff, 0, 24000) &&
            Number(path, j, "resonance", l.resonance, 0.3f, 20) &&
            Number(path, j, "cutoffLfoRate", l.cutoffLfoRate, 0, 100) &&
            Number(path, j, "cutoffLfoDepth", l.cutoffLfoDepth, 0, 8) && Number(path, j, "attack", l.attack, 0, 60) &&
            Number(path, j, "hold", l.hold, 0, 60) && Number(path, j, "decay", l.decay, 0, 600) &&
            Number(path, j, "release", l.release, 0, 60) && Number(path, j, "delay", l.delay, 0, 600) &&
            Number(path, j, "length", l.length, 0, 600) && Number(path, j, "gain", l.gain, 0, 4) &&
            Number(path, j, "vibratoRate", l.vibratoRate, 0, 100) &&
            Number(path, j, "vibratoDepth", l.vibratoDepth, 0, 24) &&
            Number(path, j, "tremoloRate", l.tremoloRate, 0, 200) &&
            Number(path, j, "tremoloDepth", l.tremoloDepth, 0, 1) && Number(path, j, "density", l.density, 0, 20000) &&
            Number(path, j, "grainLength", l.grainLength, 0.0001f, 10);
        // Covers both ways to finish early: a failure above returns false, and a layer without
        // partials returns true.
        if (!ok || !j.contains("partials"))
        {
            return ok;
        }
        const Json& partials = j["partials"];
        if (!partials.is_array())
        {
            return Fail(path + ".partials", "expected a list of [ratio, gain, decay]");
        }
        for (std::size_t i = 0; i < partials.size(); ++i)
        {
            const Json& p = partials[i];
            // The shape is tested before the elements are touched: p[0] to p[2] are read only once
            // the array is known to hold exactly three entries. An entry such as [2.0, 0.5, 1.5]
            // has ratio 2, gain 0.5 and a decay of 1.5 seconds.
            if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            {
                return Fail(path + ".partials[" + std::to_string(i) + "]", "expected [ratio, gain, decay seconds]");
            }
            l.partials.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        }
        return true;
    }

    // Reads the score of a score sound into a new shared ScoreDef, which is attached to the sound
    // only when everything in it is valid. On any other kind it succeeds only if "score" is
    // absent.
    bool ReadScore(const std::string& path, const Json& j, SoundDef& s)
    {
        if (s.kind != SoundKind::Score)
        {
            return !j.contains("score") || Fail(path + ".score", "only a sound of type \"score\" has a score");
        }
        const std::string at = path + ".score";
        if (!j.contains("score"))
        {
            return Fail(at, "a score sound needs \"score\"");
        }
        const Json& k = j["score"];
        auto score = std::make_shared<ScoreDef>();
        // Number writes floats, so the whole-number fields pass through float locals that start
        // from the ScoreDef defaults. If a member is absent, the conversion back restores the
        // default unchanged.
        float root = static_cast<float>(score->root);
        float bars = static_cast<float>(score->bars);
        float beats = static_cast<float>(score->beatsPerBar);
        float seed = 1;
        if (!Object(at, k, {"bpm", "root", "scale", "bars", "beatsPerBar", "chords", "parts", "seed"}) ||
            !Number(at, k, "bpm", score->bpm, 20, 300) || !Number(at, k, "root", root, 12, 96) ||
            !Number(at, k, "bars", bars, 1, 64) || !Number(at, k, "beatsPerBar", beats, 1, 16) ||
            !Number(at, k, "seed", seed, 0, 1e9f) || !Integers(at, k, "scale", score->scale, 0, 24) ||
            !Integers(at, k, "chords", score->chords, -14, 14))
        {
            return false;
        }
        score->root = static_cast<int>(root);
        // The casts drop any fraction, so 4.7 bars become 4. The lower bound of 1 is checked
        // before the cast, which means bars and beatsPerBar cannot end up as 0.
        score->bars = static_cast<int>(bars);
        score->beatsPerBar = static_cast<int>(beats);
        score->seed = static_cast<std::uint32_t>(seed);
        // Only an explicit empty list, or an empty default, leads here, since Integers leaves the
        // scale alone when the member is absent. An empty chords list is not refused.
        if (score->scale.empty())
        {
            return Fail(at + ".scale", "a scale needs at least one step");
        }
        if (k.contains("parts"))
        {
            if (!k["parts"].is_array())
            {
                return Fail(at + ".parts", "expected a list of parts");
            }
            for (std::size_t i = 0; i < k["parts"].size(); ++i)
            {
                ScorePart part;
                if (!ReadPart(at + ".parts[" + std::to_string(i) + "]", k["parts"][i], part))
                {
                    return false;
                }
                score->parts.push_back(part);
            }
        }
        s.score = std::move(score);
        return true;
    }

    // Reads one part of a score. As with the score's own fields, octave goes through a float and
    // loses its fraction towards zero, so -1.5 becomes -1.
    bool ReadPart(const std::string& at, const Json& j, ScorePart& part)
    {
        float octave = 0;
        if (!Object(at, j, {"role", "gain", "octave", "step", "density", "brightness"}) ||
            !Choice(at, j, "role", part.role,
                    {{"pad", ScoreRole::Pad},
                     {"arp", ScoreRole::Arp},
                     {"melody", ScoreRole::Melody},
                     {"pulse", ScoreRole::Pulse},
                     {"bass", ScoreRole::Bass},
                     {"bell", ScoreRole::Bell},
                     {"drum", ScoreRole::Drum},
                     {"tick", ScoreRole::Tick}}) ||
            !Number(at, j, "gain", part.gain, 0, 2) || !Number(at, j, "octave", octave, -3, 4) ||
            !Number(at, j, "step", part.step, 0.125f, 64) || !Number(at, j, "density", part.density, 0, 1) ||
            !Number(at, j, "brightness", part.brightness, 0, 1))
        {
            return false;
        }
        part.octave = static_cast<int>(octave);
        return true;
    }

    // Reads an optional list of whole numbers, each from lo to hi inclusive. A list in the file
    // replaces the defaults entirely rather than adding to them; an absent one keeps them.
    bool Integers(const std::string& path, const Json& j, const char* key, std::vector<int>& out, int lo, int hi)
    {
        if (!j.contains(key))
        {
            return true;
        }
        const Json& list = j[key];
        if (!list.is_array())
        {
            return Fail(path + "." + key, std::string("expected a list of whole numbers, found ") + JsonKindName(list));
        }
        out.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            // The type test comes first, so that a string or a fraction is refused before get<int>
            // is called on it.
            if (!list[i].is_number_integer() || list[i].get<int>() < lo || list[i].get<int>() > hi)
            {
                return Fail(path + "." + key + "[" + std::to_string(i) + "]",
                            "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            }
            out.push_back(list[i].get<int>());
        }
        return true;
    }

    // Builds one event of either form. The "action" member marks an event that acts on another
    // one; without it the event plays a sound. The two forms allow different members, so mixing
    // "action" with "sound" is an error.
    bool ReadEvent(const std::string& path, const std::string& name, const Json& j)
    {
        EventDef e;
        e.name = name;
        e.id = AudioIdOf(name);
        // The object test guards contains. Anything that is not an object falls through to the
        // second Object call, which reports it.
        if (j.is_object() && j.contains("action"))
        {
            if (!Object(path, j, {"action", "target", "fade", "curve", "allObjects"}))
            {
                return false;
            }
            e.isAction = true;
            if (!Choice(path, j, "action", e.action,
                        {{"Stop", AudioActionType::Stop},
                         {"Pause", AudioActionType::Pause},
                         {"Resume", AudioActionType::Resume},
                         {"Break", AudioActionType::Break},
                         {"ReleaseEnvelope", AudioActionType::ReleaseEnvelope}}) ||
                !Choice(path, j, "curve", e.curve,
                        {{"Linear", AudioCurve::Linear},
                         {"Log1", AudioCurve::Log1},
                         {"Log3", AudioCurve::Log3},
                         {"Exp1", AudioCurve::Exp1},
                         {"Exp3", AudioCurve::Exp3},
                         {"Sine", AudioCurve::Sine},
                         {"SineRecip", AudioCurve::SineRecip},
                         {"SCurve", AudioCurve::SCurve},
                         {"InvSCurve", AudioCurve::InvSCurve}}) ||
                !Number(path, j, "fade", e.fadeSeconds, 0, 600) || !Bool(path, j, "allObjects", e.allObjects))
            {
                return false;
            }
            std::string target;
            if (!Text(path, j, "target", target))
            {
                return false;
            }
            if (target.empty())
            {
                return Fail(path, "an action event needs \"target\": the event it acts on");
            }
            e.target = AudioIdOf(target);
            // The target may stand later in the file or simply not be stored yet, so only its id
            // is set here. The path and the original spelling are kept for the check in
            // ResolveActionTargets.
            _targets.emplace_back(path + ".target", target);
            _p._events.push_back(std::move(e));
            return true;
        }
        if (!Object(path, j,
                    {"sound", "bus", "loop", "volume", "release", "markers", "switchGroup", "cases", "volumeParameter",
                     "realTime", "variants", "pitchVariation", "volumeVariation", "curves", "range", "minDistance",
                     "duck", "reverb", "stems"}))
        {
            return false;
        }
        // Cases alone are enough; e.sound then keeps its default.
        if (!j.contains("sound") && !j.contains("cases"))
        {
            return Fail(path, "an event needs \"sound\" (or \"action\" and \"target\")");
        }
        if (j.contains("sound") && !ReadSound(path + ".sound", j["sound"], e.sound))
        {
            return false;
        }
        // The switchGroup link has to be made before the cases are read, because their names are
        // checked against that group.
        if (!Link(path, j, "bus", _p._buses, "bus", e.bus) || !Bool(path, j, "loop", e.loop) ||
            !Number(path, j, "volume", e.volume, 0, 1) || !Number(path, j, "release", e.release, 0, 600) ||
            !Link(path, j, "switchGroup", _p._switches, "switch group", e.switchGroup) ||
            !Link(path, j, "volumeParameter", _p._parameters, "parameter", e.volumeParameter) ||
            !Bool(path, j, "realTime", e.realTime) || !ReadOutput(path, j, e))
        {
            return false;
        }
        if (j.contains("cases"))
        {
            // The result is null if no switchGroup was given. The pointer stays good through the
            // loop below, which adds to the event and not to the project's switches.
            const GroupDef* group = _p.FindSwitchGroup(e.switchGroup);
            if (group == nullptr)
            {
                return Fail(path + ".cases", "cases need \"switchGroup\"");
            }
            if (!j["cases"].is_object())
            {
                return Fail(path + ".cases",
                            std::string("expected an object of switches, found ") + JsonKindName(j["cases"]));
            }
            for (const auto& [sw, sound] : j["cases"].items())
            {
                // "None" counts as a switch of every group, so a case may give the sound for a
                // group that has not been set.
                if (group->NameOf(AudioIdOf(sw)) == nullptr)
                {
                    return Fail(path + ".cases." + sw, "not a switch of group \"" + group->name + "\"");
                }
                SwitchCase c;
                c.switchId = AudioIdOf(sw);
                if (!ReadSound(path + ".cases." + sw, sound, c.sound))
                {
                    return false;
                }
                e.cases.push_back(std::move(c));
            }
        }
        if (j.contains("markers"))
        {
            const Json& markers = j["markers"];
            if (!markers.is_array())
            {
                return Fail(path + ".markers", std::string("expected a list, found ") + JsonKindName(markers));
            }
            for (std::size_t i = 0; i < markers.size(); ++i)
            {
                const std::string at = path + ".markers[" + std::to_string(i) + "]";
                MarkerDef m;
                if (!Object(at, markers[i], {"time", "label"}) || !Number(at, markers[i], "time", m.time, 0, 3600) ||
                    !Text(at, markers[i], "label", m.label))
                {
                    return false;
                }
                // Identifiers count from 1 in list order, so inserting a marker in the middle
                // shifts the numbers of those after it.
                m.identifier = static_cast<std::uint32_t>(i + 1);
                e.markers.push_back(std::move(m));
            }
        }
        _p._events.push_back(std::move(e));
        return true;
    }

    // Reads the members of a sound event that shape its playback: variation, distance, ducking,
    // reverb, curves and stems. It runs from ReadEvent after parameters and states are stored,
    // which the curves and stems need for their links.
    bool ReadOutput(const std::string& path, const Json& j, EventDef& e)
    {
        float variants = 1;
        if (!Number(path, j, "variants", variants, 1, 16) ||
            !Number(path, j, "pitchVariation", e.pitchVariation, 0, 12) ||
            !Number(path, j, "volumeVariation", e.volumeVariation, 0, 24) ||
            !Number(path, j, "range", e.range, 0, 1e4f) || !Number(path, j, "minDistance", e.minDistance, 0, 1e4f) ||
            !Number(path, j, "duck", e.duck, 0, 1) || !Number(path, j, "reverb", e.reverb, 0, 1))
        {
            return false;
        }
        // The range of 1 to 16 is checked on the float and the fraction is then dropped, so 3.9
        // gives 3 and the count is at least 1.
        e.variants = static_cast<int>(variants);
        if (j.contains("curves"))
        {
            if (!j["curves"].is_array())
            {
                return Fail(path + ".curves", "expected a list of curves");
            }
            for (std::size_t i = 0; i < j["curves"].size(); ++i)
            {
                ParameterCurve c;
                if (!ReadCurve(path + ".curves[" + std::to_string(i) + "]", j["curves"][i], true, c))
                {
                    return false;
                }
                e.curves.push_back(std::move(c));
            }
        }
        if (!j.contains("stems"))
        {
            return true;
        }
        if (!j["stems"].is_array())
        {
            return Fail(path + ".stems", "expected a list of stems");
        }
        for (std::size_t i = 0; i < j["stems"].size(); ++i)
        {
            StemDef stem;
            if (!ReadStem(path + ".stems[" + std::to_string(i) + "]", j["stems"][i], stem))
            {
                return false;
            }
            e.stems.push_back(std::move(stem));
        }
        return true;
    }

    // Reads one curve. Event curves pass withTarget as true and choose what they drive; stem
    // levels pass false, and the target then keeps its default.
    bool ReadCurve(const std::string& path, const Json& j, bool withTarget, ParameterCurve& c)
    {
        if (!Object(path, j, {"parameter", "target", "points"}) ||
            !Link(path, j, "parameter", _p._parameters, "parameter", c.parameter) ||
            (withTarget && !Choice(path, j, "target", c.target,
                                   {{"volume", ParameterTarget::Volume},
                                    {"lowpass", ParameterTarget::LowPass},
                                    {"pitch", ParameterTarget::Pitch}})))
        {
            return false;
        }
        // Link succeeds without a name and leaves the id at 0, so a missing parameter has to be
        // caught here.
        if (c.parameter == 0)
        {
            return Fail(path, "a curve needs \"parameter\"");
        }
        const Json* points = j.contains("points") ? &j["points"] : nullptr;
        if (points == nullptr || !points->is_array() || points->empty())
        {
            return Fail(path + ".points", "expected a list of [parameter value, target value]");
        }
        for (std::size_t i = 0; i < points->size(); ++i)
        {
            const Json& p = (*points)[i];
            // Equal x values are allowed and make a jump, while a falling one is refused, because
            // Evaluate takes the first point at or beyond x. The comparison uses the points
            // already stored, and so the first point has nothing to be checked against.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                (!c.points.empty() && p[0].get<float>() < c.points.back().first))
            {
                return Fail(path + ".points[" + std::to_string(i) + "]",
                            "expected [parameter value, target value], in rising order of the parameter");
            }
            c.points.emplace_back(p[0].get<float>(), p[1].get<float>());
        }
        return true;
    }

    // Reads one stem: a sound of its own, with optional conditions on scene and state and optional
    // level curves.
    bool ReadStem(const std::string& path, const Json& j, StemDef& stem)
    {
        if (!Object(path, j, {"sound", "scene", "state", "level", "rise", "fall", "hold", "volume"}) ||
            !Text(path, j, "scene", stem.scene) || !Number(path, j, "rise", stem.rise, 0, 60) ||
            !Number(path, j, "hold", stem.hold, 0, 60) || !Number(path, j, "fall", stem.fall, 0, 60) ||
            !Number(path, j, "volume", stem.volume, 0, 1))
        {
            return false;
        }
        if (!j.contains("sound") || !ReadSound(path + ".sound", j["sound"], stem.sound))
        {
            // A failed ReadSound has already set an error, while a missing "sound" has not, so the
            // empty string tells the two apart.
            return _error.empty() ? Fail(path, "a stem needs \"sound\"") : false;
        }
        // Only a score gives a bar length; for other kinds stem.bar keeps its default.
        if (stem.sound.score)
        {
            stem.bar = stem.sound.score->BarSeconds();
        }
        std::string state;
        if (!Text(path, j, "state", state))
        {
            return false;
        }
        if (!state.empty())
        {
            // "Group/State", as scene files name a state.
            const std::size_t slash = state.find('/');
            const GroupDef* g =
                slash == std::string::npos ? nullptr : _p.FindStateGroup(AudioIdOf(state.substr(0, slash)));
            // The order of the tests matters: without a slash g is null, so the substr after it is
            // never evaluated with npos.
            if (g == nullptr || g->NameOf(AudioIdOf(state.substr(slash + 1))) == nullptr)
            {
                return Fail(path + ".state", "\"" + state + "\" is not Group/State of a state group of the project");
            }
            // Both ids are stored together, and only after group and value are known to exist.
            // Without a state, both keep their defaults.
            stem.stateGroup = g->id;
            stem.state = AudioIdOf(state.substr(slash + 1));
        }
        if (!j.contains("level"))
        {
            return true;
        }
        // One curve, or a list of curves that multiply.
        const Json& level = j["level"];
        if (!level.is_array())
        {
            // The curve is added first and filled in place. If ReadCurve fails, an incomplete
            // curve stays behind, but the whole project is dropped with it.
            stem.levels.emplace_back();
            return ReadCurve(path + ".level", level, false, stem.levels.back());
        }
        // An empty list is accepted and leaves the stem with no level curves, the same as leaving
        // "level" out.
        for (std::size_t i = 0; i < level.size(); ++i)
        {
            stem.levels.emplace_back();
            if (!ReadCurve(path + ".level[" + std::to_string(i) + "]", level[i], false, stem.levels.back()))
            {
                return false;
            }
        }
        return true;
    }

    // Runs after all events are stored, so an action may name an event that appears anywhere in
    // the file. It checks only; the ids were set in ReadEvent.
    bool ResolveActionTargets()
    {
        for (const auto& [path, target] : _targets)
        {
            const EventDef* e = _p.FindEvent(AudioIdOf(target));
            if (e == nullptr)
            {
                return Fail(path, "no event \"" + target + "\" in the project");
            }
        }
        return true;
    }

    AudioProject& _p;
    std::string& _error;
    // The member path and target name of each action event, in reading order. The name is kept as
    // text because an id could not be turned back into the spelling the error shows.
    std::vector<std::pair<std::string, std::string>> _targets;
};

// Returns the finished project, or nothing with the reason in error. Source is used in messages
// and stored in the project; text holds the JSON itself.
std::optional<AudioProject> AudioProject::Parse(const std::string& text, const std::string& source, std::string& error)
{
    // A message left over from an earlier call would make Fail keep the old text and Choice report
    // failure for an absent member.
    error.clear();
    JsonParseResult parsed = ParseJson(text, source);
    if (!parsed.ok())
    {
        error = parsed.error;
        return std::nullopt;
    }
    AudioProject project;
    // Must be set before reading starts, since Fail takes the source name from the project.
    project._source = source;
    AudioProjectReader reader(project, error);
    if (!reader.Read(parsed.value))
    {
        return std::nullopt;
    }
    return project;
}

namespace
{

// Linear search by id, shared by the public lookups. It returns null if nothing matches; otherwise
// the pointer leads into the vector and lasts only while that vector is neither resized nor
// destroyed. Section keeps ids unique within a list, so the first match is the only one.
template <class Def>
const Def* FindById(const std::vector<Def>& defs, AudioId id)
{
    for (const Def& d : defs)
    {
        if (d.id == id)
        {
            return &d;
        }
    }
    return nullptr;
}

} // namespace

// Also used while reading, by ResolveActionTargets, once the event list has stopped growing.
const EventDef* AudioProject::FindEvent(AudioId id) const
{
    return FindById(_events, id);
}

const ParameterDef* AudioProject::FindParameter(AudioId id) const
{
    return FindById(_parameters, id);
}

// State and switch groups have the same type but separate lists, so a name found here need not
// exist in FindSwitchGroup, and the same name may stand for a different group in each.
const GroupDef* AudioProject::FindStateGroup(AudioId id) const
{
    return FindById(_states, id);
}

const GroupDef* AudioProject::FindSwitchGroup(AudioId id) const
{
    return FindById(_switches, id);
}

const BusDef* AudioProject::FindBus(AudioId id) const
{
    return FindById(_buses, id);
}

} // namespace Wistmoor::Platform
