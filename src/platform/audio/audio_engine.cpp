/*
 * Plays the events of an audio project as voices that run on the engine's clock, with or without
 * an open sound device. PostEvent adds a Voice to _voices, or carries out the action of an action
 * event. LateFrame advances the voices, drops the ended ones, updates the output and then delivers
 * queued callbacks. While a device is open, voices are also started in a Mixer that SDL pulls
 * sound from, and EndVoice refers to them there by id. States, switches and game parameters are
 * kept in maps by id and checked against the loaded project before they are stored.
 */
#include "platform/audio/audio_engine.h"

#include "platform/audio/sound_synth.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Only the side effect of the call matters: it registers the factory during static initialisation.
[[maybe_unused]] const bool registered =
    EngineSystemRegistry::Register(AudioEngine::order, [](Engine& e) { return std::make_unique<AudioEngine>(e); });

/// Positions within this of a sound's end count as the end: frames of 0.02 s add up to 0.99999994 s, not 1.
constexpr double endTolerance = 1e-6;

// No object maps to 0, the key under which switches set without an object are stored.
std::uint64_t ObjectKey(const GameObject* object)
{
    return object != nullptr ? object->instanceId() : 0;
}

std::string IdText(AudioId id)
{
    return "#" + std::to_string(id);
}

// SDL calls this from its audio thread. It passes bytes, while the mixer counts stereo frames of
// two floats: 4096 bytes are 512 frames.
void SDLCALL FillAudio(void* mixer, Uint8* stream, int bytes)
{
    static_cast<Mixer*>(mixer)->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

} // namespace

AudioEngine::AudioEngine(Engine& engine)
    : _engine(engine)
{
}

AudioEngine::~AudioEngine()
{
    // Does nothing if Shutdown has closed the device already.
    CloseOutputDevice();
}

//--- Project

bool AudioEngine::LoadProject(const std::string& resourceName)
{
    // Set before the attempt, so that EnsureProject does not try a failed load again on each call.
    _projectTried = true;
    std::optional<std::string> text = Resources::LoadText(resourceName);
    if (!text)
    {
        return false; // Resources has logged which name it could not read.
    }
    // The extension is optional: "music/main" and "music/main.json" are both reported as
    // "resources/music/main.json".
    const bool hasExtension = resourceName.size() > 5 && resourceName.ends_with(".json");
    return LoadProjectText(*text, "resources/" + resourceName + (hasExtension ? "" : ".json"));
}

bool AudioEngine::LoadProjectText(const std::string& text, const std::string& source)
{
    _projectTried = true;
    std::string error;
    std::optional<AudioProject> parsed = AudioProject::Parse(text, source, error);
    // On a parse error the current project, its voices and its settings stay untouched.
    if (!parsed)
    {
        Log::Error("Audio project not loaded: " + error);
        return false;
    }
    // Instances point into the old project's events; they end with it.
    for (Voice& v : _voices)
    {
        // No EndOfEvent is queued here, and callbacks still waiting from the old project are
        // dropped below.
        EndVoice(v, false);
    }
    RemoveEnded();
    _callbacks.clear();
    // The keys hold addresses of sounds in the old project, which the new one could happen to
    // reuse.
    _samples.clear();
    _states.clear();
    _switches.clear();
    _globalParameters.clear();
    _objectParameters.clear();
    _warned.clear();
    _project = std::make_shared<const AudioProject>(std::move(*parsed));
    return true;
}

// Guarantees that _project is set afterwards. If loading fails, an empty project takes its place,
// so lookups find nothing instead of meeting null.
void AudioEngine::EnsureProject()
{
    if (!_projectTried)
    {
        LoadProject();
    }
    if (!_project)
    {
        _project = std::make_shared<const AudioProject>();
    }
}

const AudioProject& AudioEngine::project()
{
    EnsureProject();
    return *_project;
}

// Logs the first time an id turns up, until a new project clears the set, and returns false either
// way.
bool AudioEngine::WarnOnce(AudioId id, const std::string& message)
{
    // A footstep or a speed parameter is posted many times a minute; one line per missing name is enough.
    if (_warned.insert(id).second)
    {
        Log::Warning(message);
    }
    return false;
}

std::string AudioEngine::ProjectName() const
{
    return _project && !_project->source().empty() ? _project->source() : "the audio project";
}

//--- Events

const EventDef* AudioEngine::FindEvent(AudioId id, const std::string& name)
{
    EnsureProject();
    const EventDef* e = _project->FindEvent(id);
    if (e == nullptr)
    {
        WarnOnce(id, "Audio: no event '" + name + "' in " + ProjectName() + "; nothing plays");
    }
    return e;
}

// Both overloads end in the same Post; the name is hashed to an id here and otherwise serves the
// warning. An unknown event gives 0.
PlayingId AudioEngine::PostEvent(const std::string& eventName, GameObject* object, AudioCallbackMask flags,
                                 AudioCallback callback, void* cookie)
{
    const EventDef* e = FindEvent(AudioIdOf(eventName), eventName);
    return e != nullptr ? Post(*e, object, flags, std::move(callback), cookie) : 0;
}

PlayingId AudioEngine::PostEvent(AudioId eventId, GameObject* object, AudioCallbackMask flags, AudioCallback callback,
                                 void* cookie)
{
    const EventDef* e = FindEvent(eventId, IdText(eventId));
    return e != nullptr ? Post(*e, object, flags, std::move(callback), cookie) : 0;
}

// Starts a voice, or carries out an action event at once. Both return a fresh id, though an action
// leaves no voice that IsPlaying could find.
PlayingId AudioEngine::Post(const EventDef& event, GameObject* object, AudioCallbackMask flags, AudioCallback callback,
                            void* cookie)
{
    Voice v;
    v.id = _nextId++;
    // The id 0 means that nothing was posted, so a counter that wraps round skips it.
    if (_nextId == 0)
    {
        _nextId = 1;
    }
    // Holding the project keeps the event and sound definitions alive that the voice points into.
    v.project = _project;
    v.event = &event;
    v.object = Ref<GameObject>(object);
    // Actions match voices by this number, without needing the object itself.
    v.objectId = ObjectKey(object);
    v.objectName = object != nullptr ? object->name() : std::string();
    v.flags = flags;
    v.callback = std::move(callback);
    v.cookie = cookie;
    TraceOp("post", event.name, v.objectName);

    if (event.isAction)
    {
        // A target for all objects is passed as null, which matches any voice of the event. The
        // fade goes over in milliseconds: 0.25 s becomes 250.
        ExecuteActionOnEvent(event.target, event.action, event.allObjects ? nullptr : object,
                             static_cast<int>(std::lround(event.fadeSeconds * 1000)), event.curve);
        // An action event has nothing to play: it is over as soon as it has acted.
        if (flags.Has(AudioCallbackType::EndOfEvent))
        {
            Queue(v, AudioCallbackType::EndOfEvent);
        }
        return v.id;
    }

    // The event's own sound is the fallback when no switch case matches.
    v.sound = &event.sound;
    if (event.switchGroup != 0)
    {
        // The switch is read at posting time; if several cases name the same switch, the last one
        // wins.
        const AudioId sw = GetSwitch(event.switchGroup, object);
        for (const SwitchCase& c : event.cases)
        {
            if (c.switchId == sw)
            {
                v.sound = &c.sound;
            }
        }
    }
    // A looping sound of no length would loop forever within one frame.
    v.looping = event.loop && v.sound->duration > endTolerance;
    // Queued only now because Queue copies the sound's duration and the looping flag, which have
    // to be settled first.
    if (flags.Has(AudioCallbackType::Duration))
    {
        Queue(v, AudioCallbackType::Duration);
    }
    // Markers at the very start must be queued here. Advance tests each time less 1e-6, so a
    // marker at 0 would lie before the first span, which begins at 0.
    for (const MarkerDef& m : event.markers)
    {
        if (m.time <= 0)
        {
            Queue(v, AudioCallbackType::Marker, &m);
        }
    }
    Vary(v);
    v.stems.resize(event.stems.size());
    if (_mixer)
    {
        StartMix(v, 0);
    }
    _voices.push_back(std::move(v));
    // `v` has been moved from, so the id is read from the stored voice.
    return _voices.back().id;
}

bool AudioEngine::ExecuteActionOnEvent(const std::string& eventName, AudioActionType action, GameObject* object,
                                       int transitionMs, AudioCurve curve, PlayingId playingId)
{
    const EventDef* e = FindEvent(AudioIdOf(eventName), eventName);
    // Only the name lookup differs; the overload by id does the work.
    return e != nullptr && ExecuteActionOnEvent(e->id, action, object, transitionMs, curve, playingId);
}

bool AudioEngine::ExecuteActionOnEvent(AudioId eventId, AudioActionType action, GameObject* object, int transitionMs,
                                       AudioCurve curve, PlayingId playingId)
{
    const EventDef* e = FindEvent(eventId, IdText(eventId));
    if (e == nullptr)
    {
        return false;
    }
    // A negative transition counts as an immediate one.
    const int ms = std::max(transitionMs, 0);
    if (Trace::enabled())
    {
        Json members = Json::object();
        members["op"] = AudioActionTypeName(action);
        members["event"] = e->name;
        members["object"] = object != nullptr ? object->name() : std::string();
        members["fade"] = ms;
        members["curve"] = AudioCurveName(curve);
        Trace::Emit("audio", members);
    }
    const std::uint64_t key = ObjectKey(object);
    for (Voice& v : _voices)
    {
        // Null for the object and 0 for the playing id each mean "no restriction".
        if (!v.ended && v.event->id == e->id && (object == nullptr || v.objectId == key) &&
            (playingId == 0 || v.id == playingId))
        {
            Act(v, action, ms / 1000.0, curve);
        }
    }
    // Voices are only marked as ended in the loop; erasing them there would invalidate it.
    RemoveEnded();
    // True says that the event exists, not that a voice was affected.
    return true;
}

// Applies one action to one voice. Without a transition time it takes effect at once; otherwise it
// starts a fade, and Advance carries out `then` when the fade is over.
void AudioEngine::Act(Voice& v, AudioActionType action, double seconds, AudioCurve curve)
{
    auto fadeTo = [&](float to, Fade::Then then, double duration)
    {
        v.fade.active = true;
        // Starting from the current gain avoids a jump when a fade is interrupted: a resume at
        // gain 0.4 climbs from 0.4 to 1.
        v.fade.from = v.gain;
        v.fade.to = to;
        v.fade.elapsed = 0;
        v.fade.duration = duration;
        v.fade.curve = curve;
        v.fade.then = then;
    };
    switch (action)
    {
        case AudioActionType::Stop:
            if (seconds <= 0)
            {
                EndVoice(v, true);
            }
            else
            {
                fadeTo(0, Fade::Then::End, seconds);
            }
            break;
        case AudioActionType::Pause:
            if (v.paused)
            {
                break;
            }
            if (seconds <= 0)
            {
                v.paused = true;
                v.gain = 0;
                v.fade.active = false;
            }
            else
            {
                fadeTo(0, Fade::Then::Pause, seconds);
            }
            break;
        case AudioActionType::Resume:
            // Leaves alone a voice that is neither paused nor fading towards a pause, so Resume
            // does not cancel the stop fade of a playing voice.
            if (!v.paused && !(v.fade.active && v.fade.then == Fade::Then::Pause))
            {
                break;
            }
            // Cleared before the fade in, so the position moves on while the gain rises.
            v.paused = false;
            if (seconds <= 0)
            {
                v.gain = 1;
                v.fade.active = false;
            }
            else
            {
                fadeTo(1, Fade::Then::Nothing, seconds);
            }
            break;
        case AudioActionType::Break:
            // The current pass still plays out; Advance ends the voice when it reaches the end.
            v.looping = false;
            break;
        case AudioActionType::ReleaseEnvelope:
        {
            v.looping = false;
            // The longer time wins: a release of 0.3 s with a transition of 100 ms fades for 0.3
            // s.
            const double release = std::max(seconds, static_cast<double>(v.event->release));
            if (release <= 0)
            {
                EndVoice(v, true);
            }
            else if (!(v.fade.active && v.fade.then == Fade::Then::End))
            {
                // Reached only if no fade to the end is running, so a repeated release does not
                // draw the sound out.
                fadeTo(0, Fade::Then::End, release);
            }
            break;
        }
    }
}

// Ends the object's voices at once, or all voices for null, and queues EndOfEvent for those that
// asked for it.
void AudioEngine::StopAll(GameObject* object)
{
    if (Trace::enabled())
    {
        Json members = Json::object();
        members["op"] = "stopAll";
        members["object"] = object != nullptr ? object->name() : std::string();
        Trace::Emit("audio", members);
    }
    const std::uint64_t key = ObjectKey(object);
    for (Voice& v : _voices)
    {
        if (!v.ended && (object == nullptr || v.objectId == key))
        {
            EndVoice(v, true);
        }
    }
    RemoveEnded();
    if (_mixer && object == nullptr)
    {
        _mixer->EndAll(); // the tails of sounds that have already ended, too
    }
}

// Ends the object's voices without an EndOfEvent and forgets its switches and parameters, which
// are stored under its instance id.
void AudioEngine::UnregisterObject(GameObject& object)
{
    const std::uint64_t key = ObjectKey(&object);
    for (Voice& v : _voices)
    {
        if (!v.ended && v.objectId == key)
        {
            EndVoice(v, false);
        }
    }
    RemoveEnded();
    _switches.erase(key);
    _objectParameters.erase(key);
}

void AudioEngine::OnSceneUnloading(Scene& scene)
{
    if (_voices.empty())
    {
        return;
    }
    for (GameObject* object : scene.objects())
    {
        // Objects that survive the scene change keep their sounds and settings.
        if (!object->keepAcrossLoads())
        {
            UnregisterObject(*object);
        }
    }
}

//--- Timing

void AudioEngine::Advance(Voice& v, double dt)
{
    // Moves one voice on by dt seconds: first the position with its markers and loops, then the
    // fade. With dt at 0 both stand still.
    if (v.ended || dt <= 0)
    {
        return;
    }
    if (!v.paused)
    {
        const double d = v.sound->duration;
        double remaining = dt;
        // One long frame can cross the end several times: a looping sound of 0.5 s advanced by 1.2
        // s from the start wraps twice and stops at 0.2. Post lets only sounds longer than
        // endTolerance loop, so each pass uses up time.
        while (remaining > 0)
        {
            const double toEnd = d - v.position;
            const double from = v.position;
            if (remaining < toEnd - endTolerance)
            {
                v.position += remaining;
                remaining = 0;
            }
            else
            {
                // The lower bound of 0 keeps a position past the end from adding time.
                remaining -= std::max(toEnd, 0.0);
                v.position = d;
            }
            for (const MarkerDef& m : v.event->markers)
            {
                // Half-open spans [from, position) of consecutive frames meet without overlap: each marker fires once.
                const double at = m.time - endTolerance;
                // A marker placed exactly at the sound's end still fires, because `at` lies just
                // before it.
                if (from <= at && at < v.position)
                {
                    Queue(v, AudioCallbackType::Marker, &m);
                }
            }
            if (v.position < d)
            {
                break;
            }
            if (!v.looping)
            {
                // The sound has run out by itself, so the mixer may play its tail. Returning here
                // skips the fade of a voice that is over.
                EndVoice(v, true, true);
                return;
            }
            v.position = 0;
            // The span test cannot catch markers at the start, so they are queued again for each
            // new pass, as in Post.
            for (const MarkerDef& m : v.event->markers)
            {
                if (m.time <= 0)
                {
                    Queue(v, AudioCallbackType::Marker, &m);
                }
            }
        }
    }
    // Outside the pause check on purpose of the flow: a fade to the end set on a paused voice
    // still runs and ends it.
    if (v.fade.active)
    {
        v.fade.elapsed += dt;
        // A fade of no length counts as finished instead of dividing by zero.
        const double t = v.fade.duration > 0 ? v.fade.elapsed / v.fade.duration : 1.0;
        if (t >= 1 - endTolerance)
        {
            v.gain = v.fade.to;
            v.fade.active = false;
            if (v.fade.then == Fade::Then::End)
            {
                EndVoice(v, true);
            }
            else if (v.fade.then == Fade::Then::Pause)
            {
                v.paused = true;
            }
        }
        else
        {
            const float k = EvaluateAudioCurve(v.fade.curve, static_cast<float>(t));
            // With a fade from 1 to 0, a curve value of 0.25 gives a gain of 0.75.
            v.gain = v.fade.from + (v.fade.to - v.fade.from) * k;
        }
    }
}

// Only marks the voice, so callers can go on walking _voices and call RemoveEnded afterwards. A
// second call does nothing, which keeps EndOfEvent from being queued twice.
void AudioEngine::EndVoice(Voice& v, bool notify, bool ringOut)
{
    if (v.ended)
    {
        return;
    }
    v.ended = true;
    // A sound that reaches its end on its own may ring on past the event's length (a breath, a reverberant hit);
    // the mixer drops it when it has played out. Stops cut it.
    if (_mixer && !ringOut)
    {
        _mixer->End(v.id);
    }
    if (notify && v.flags.Has(AudioCallbackType::EndOfEvent))
    {
        Queue(v, AudioCallbackType::EndOfEvent);
    }
}

void AudioEngine::RemoveEnded()
{
    std::erase_if(_voices, [](const Voice& v) { return v.ended; });
}

void AudioEngine::Queue(const Voice& v, AudioCallbackType type, const MarkerDef* marker)
{
    // Without the matching flag or a callback there is nothing to deliver.
    if (!v.flags.Has(type) || !v.callback)
    {
        return;
    }
    // Everything the callback needs is copied, because the voice may be gone by the time LateFrame
    // delivers it.
    QueuedCallback q;
    q.callback = v.callback;
    q.cookie = v.cookie;
    q.type = type;
    q.info.playingId = v.id;
    q.info.eventId = v.event->id;
    q.info.eventName = v.event->name;
    q.info.gameObject = v.object;
    if (marker != nullptr)
    {
        q.info.markerLabel = marker->label;
        q.info.markerIdentifier = marker->identifier;
        q.info.markerPosition = marker->time;
    }
    // An action event has no sound, so its duration and looping keep their defaults.
    if (v.sound != nullptr)
    {
        q.info.duration = v.sound->duration;
        q.info.looping = v.looping;
    }
    _callbacks.push_back(std::move(q));
}

void AudioEngine::LateFrame(float deltaSeconds)
{
    const double real = _engine.time().unscaledDeltaTime();
    const bool gamePaused = _engine.time().timeScale() <= 0;
    // Index loop: nothing here adds instances, but ending one must not disturb the walk.
    for (std::size_t i = 0; i < _voices.size(); ++i)
    {
        Voice& v = _voices[i];
        // Real-time events use the unscaled time and play on while the time scale is 0; the others
        // follow the game's time.
        Advance(v, v.event->realTime ? real : deltaSeconds);
    }
    RemoveEnded();
    if (_mixer)
    {
        UpdateOutput(real, deltaSeconds, gamePaused);
    }
    // Callbacks may post, act and stop; what they queue is delivered next frame.
    std::vector<QueuedCallback> due;
    // The swap leaves _callbacks empty, so a callback that queues more cannot disturb the list
    // being walked.
    due.swap(_callbacks);
    for (QueuedCallback& q : due)
    {
        // Caught one by one, so that an exception from one callback does not cost the others their
        // turn.
        try
        {
            q.callback(q.cookie, q.type, q.info);
        }
        catch (const std::exception& e)
        {
            Log::Exception(std::string("Audio callback (") + AudioCallbackTypeName(q.type) + " of '" +
                           q.info.eventName + "') threw: " + e.what());
        }
    }
}

void AudioEngine::Shutdown()
{
    CloseOutputDevice();
}

bool AudioEngine::IsPlaying(PlayingId id) const
{
    return std::any_of(_voices.begin(), _voices.end(), [&](const Voice& v) { return v.id == id && !v.ended; });
}

// Reports the gain of the voice's own fade, without event, bus or parameter volumes. An id that no
// longer plays gives 0, the same as a voice faded out completely.
float AudioEngine::FadeGain(PlayingId id) const
{
    for (const Voice& v : _voices)
    {
        if (v.id == id && !v.ended)
        {
            return v.gain;
        }
    }
    return 0;
}

//--- States and switches

void AudioEngine::SetState(const std::string& group, const std::string& state)
{
    EnsureProject();
    // Checked here as well as in the overload by id, so that the warning can show the group's name
    // instead of a number.
    const GroupDef* g = _project->FindStateGroup(AudioIdOf(group));
    if (g == nullptr)
    {
        WarnOnce(AudioIdOf(group), "Audio: no state group '" + group + "' in " + ProjectName());
        return;
    }
    SetState(g->id, AudioIdOf(state));
}

void AudioEngine::SetState(AudioId groupId, AudioId stateId)
{
    EnsureProject();
    const GroupDef* g = _project->FindStateGroup(groupId);
    if (g == nullptr)
    {
        WarnOnce(groupId, "Audio: no state group " + IdText(groupId) + " in " + ProjectName());
        return;
    }
    // A state must belong to its group; an unknown one leaves the current state in force.
    const std::string* name = g->NameOf(stateId);
    if (name == nullptr)
    {
        Log::Warning("Audio: state group '" + g->name + "' has no state " + IdText(stateId) + "; it stays as it is");
        return;
    }
    _states[groupId] = stateId;
    if (Trace::enabled())
    {
        Json members = Json::object();
        members["op"] = "state";
        members["group"] = g->name;
        members["state"] = *name;
        Trace::Emit("audio", members);
    }
}

AudioId AudioEngine::GetState(AudioId groupId)
{
    EnsureProject();
    const GroupDef* g = _project->FindStateGroup(groupId);
    if (g == nullptr)
    {
        return 0;
    }
    auto it = _states.find(groupId);
    // A group that was never set reports its default.
    return it != _states.end() ? it->second : g->defaultValue;
}

void AudioEngine::SetSwitch(const std::string& group, const std::string& value, GameObject* object)
{
    EnsureProject();
    if (_project->FindSwitchGroup(AudioIdOf(group)) == nullptr)
    {
        WarnOnce(AudioIdOf(group), "Audio: no switch group '" + group + "' in " + ProjectName());
        return;
    }
    SetSwitch(AudioIdOf(group), AudioIdOf(value), object);
}

void AudioEngine::SetSwitch(AudioId groupId, AudioId switchId, GameObject* object)
{
    EnsureProject();
    const GroupDef* g = _project->FindSwitchGroup(groupId);
    if (g == nullptr)
    {
        WarnOnce(groupId, "Audio: no switch group " + IdText(groupId) + " in " + ProjectName());
        return;
    }
    const std::string* name = g->NameOf(switchId);
    if (name == nullptr)
    {
        Log::Warning("Audio: switch group '" + g->name + "' has no switch " + IdText(switchId) + "; it stays as it is");
        return;
    }
    // Each object has its own set of switches, and a null object has one under key 0.
    _switches[ObjectKey(object)][groupId] = switchId;
    if (Trace::enabled())
    {
        Json members = Json::object();
        members["op"] = "switch";
        members["group"] = g->name;
        members["switch"] = *name;
        members["object"] = object != nullptr ? object->name() : std::string();
        Trace::Emit("audio", members);
    }
}

AudioId AudioEngine::GetSwitch(AudioId groupId, const GameObject* object)
{
    EnsureProject();
    const GroupDef* g = _project->FindSwitchGroup(groupId);
    if (g == nullptr)
    {
        return 0;
    }
    // There is no step from an object to the switches set without one: an object with no value of
    // its own gets the group's default.
    auto o = _switches.find(ObjectKey(object));
    if (o != _switches.end())
    {
        auto it = o->second.find(groupId);
        if (it != o->second.end())
        {
            return it->second;
        }
    }
    return g->defaultValue;
}

//--- Game parameters

void AudioEngine::SetRTPCValue(const std::string& name, float value, GameObject* object)
{
    EnsureProject();
    if (_project->FindParameter(AudioIdOf(name)) == nullptr)
    {
        WarnOnce(AudioIdOf(name), "Audio: no game parameter '" + name + "' in " + ProjectName());
        return;
    }
    SetRTPCValue(AudioIdOf(name), value, object);
}

void AudioEngine::SetRTPCValue(AudioId id, float value, GameObject* object)
{
    EnsureProject();
    const ParameterDef* p = _project->FindParameter(id);
    if (p == nullptr)
    {
        WarnOnce(id, "Audio: no game parameter " + IdText(id) + " in " + ProjectName());
        return;
    }
    // Clamping cannot repair a NaN, since its comparisons are all false, so the old value is kept.
    if (std::isnan(value))
    {
        return;
    }
    // In a range of 0 to 100, a value of 130 is stored as 100.
    const float clamped = std::clamp(value, p->min, p->max);
    if (object == nullptr)
    {
        _globalParameters[id] = clamped;
    }
    else
    {
        _objectParameters[ObjectKey(object)][id] = clamped;
    }
}

float AudioEngine::GetRTPCValue(const std::string& name, const GameObject* object)
{
    EnsureProject();
    if (_project->FindParameter(AudioIdOf(name)) == nullptr)
    {
        WarnOnce(AudioIdOf(name), "Audio: no game parameter '" + name + "' in " + ProjectName());
        return 0;
    }
    return GetRTPCValue(AudioIdOf(name), object);
}

// Looks from the narrowest value to the widest: the object's own, then the global one, then the
// project's default. An unknown parameter gives 0.
float AudioEngine::GetRTPCValue(AudioId id, const GameObject* object)
{
    EnsureProject();
    const ParameterDef* p = _project->FindParameter(id);
    if (p == nullptr)
    {
        WarnOnce(id, "Audio: no game parameter " + IdText(id) + " in " + ProjectName());
        return 0;
    }
    if (object != nullptr)
    {
        auto o = _objectParameters.find(ObjectKey(object));
        if (o != _objectParameters.end())
        {
            auto it = o->second.find(id);
            if (it != o->second.end())
            {
                return it->second;
            }
        }
    }
    auto it = _globalParameters.find(id);
    return it != _globalParameters.end() ? it->second : p->defaultValue;
}

// Removes the stored value rather than writing the default, so an object falls back to the global
// value if there is one.
void AudioEngine::ResetRTPCValue(AudioId id, GameObject* object)
{
    if (object == nullptr)
    {
        _globalParameters.erase(id);
        return;
    }
    auto o = _objectParameters.find(ObjectKey(object));
    if (o != _objectParameters.end())
    {
        o->second.erase(id);
    }
}

// Expects _project to be set. An unknown parameter gives 1, which leaves a product of gains
// unchanged.
float AudioEngine::NormalizedParameter(AudioId id, const GameObject* object)
{
    const ParameterDef* p = _project->FindParameter(id);
    return p != nullptr ? p->Normalized(GetRTPCValue(id, object)) : 1.0f;
}

float AudioEngine::BusGain(const std::string& bus)
{
    EnsureProject();
    const BusDef* b = _project->FindBus(AudioIdOf(bus));
    if (b == nullptr)
    {
        return 1;
    }
    // A bus volume of 0.8 with its parameter normalized to 0.5 gives 0.4.
    return b->volume * (b->volumeParameter != 0 ? NormalizedParameter(b->volumeParameter, nullptr) : 1.0f);
}

// Multiplies event volume, fade gain, bus and parameters. The bus comes from the voice's own
// project and its parameter is read globally, while the event's parameter is read for the voice's
// object.
float AudioEngine::OutputGain(const Voice& v)
{
    float gain = v.event->volume * v.gain;
    if (const BusDef* b = v.project->FindBus(v.event->bus))
    {
        gain *= b->volume * (b->volumeParameter != 0 ? NormalizedParameter(b->volumeParameter, nullptr) : 1.0f);
    }
    if (v.event->volumeParameter != 0)
    {
        gain *= NormalizedParameter(v.event->volumeParameter, v.object.get());
    }
    return gain;
}

void AudioEngine::TraceOp(const char* op, const std::string& eventName, const std::string& objectName)
{
    if (!Trace::enabled())
    {
        return;
    }
    Json members = Json::object();
    members["op"] = op;
    members["event"] = eventName;
    members["object"] = objectName;
    Trace::Emit("audio", members);
}

//--- Output

std::shared_ptr<const SampleBuffer> AudioEngine::SamplesFor(const Voice& v)
{
    return SamplesFor(*v.sound, v.event->id, v.variant);
}

// Renders a sound once per variant and returns the shared buffer afterwards. The cache goes by the
// sound's address, so it holds only as long as the project does.
std::shared_ptr<const SampleBuffer> AudioEngine::SamplesFor(const SoundDef& sound, AudioId seed, int variant)
{
    const auto key = std::make_pair(&sound, variant);
    auto it = _samples.find(key);
    if (it != _samples.end())
    {
        return it->second;
    }
    auto buffer = std::make_shared<SampleBuffer>();
    std::string error;
    // The seed depends only on its two inputs; variant 0 uses the given seed unchanged.
    if (!RenderSound(sound, seed + static_cast<AudioId>(variant) * 0x9E3779B9u, *buffer, error))
    {
        Log::Error("Audio: a sound plays silence: " + error);
        buffer->samples.clear();
    }
    // A failed sound is cached too, as an empty buffer, so the rendering and its error are not
    // repeated at each post.
    _samples[key] = buffer;
    return buffer;
}

bool AudioEngine::OpenOutputDevice()
{
    if (_device != 0)
    {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        Log::Info(std::string("Audio: no sound output (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    // Stays local until the device is open: on failure it is destroyed and _mixer remains null,
    // which the rest of the class takes as "no output".
    auto mixer = std::make_unique<Mixer>();
    SDL_AudioSpec want{};
    want.freq = audioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 10 ms a block at 48 kHz: short enough that a posted footstep is heard with its step.
    want.samples = 512;
    want.callback = FillAudio;
    // The pointer stays valid when the unique_ptr moves into _mixer below, because the Mixer
    // itself does not move.
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to the hardware's format itself, and FillAudio can
    // rely on stereo floats.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
    {
        Log::Info(std::string("Audio: no sound output (") + SDL_GetError() + "); the game plays silently");
        // Balances the SDL_InitSubSystem above, as CloseOutputDevice does for a device that did
        // open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    EnsureProject();
    _mixer = std::move(mixer);
    _device = device;
    // Voices posted before there was a device join in at their current position, not from the
    // start.
    for (Voice& v : _voices)
    {
        if (!v.ended)
        {
            StartMix(v, v.position);
        }
    }
    // SDL opens devices paused, so rendering begins only after the running voices have been handed
    // over.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void AudioEngine::CloseOutputDevice()
{
    if (_device == 0)
    {
        return;
    }
    // Has to come before the mixer is destroyed: once it returns, SDL no longer calls FillAudio,
    // which uses the mixer through a plain pointer.
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _device = 0;
    _mixer.reset();
}

} // namespace Wistmoor::Platform
