#pragma once

#include "platform/audio/audio_project.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/mixer.h"
#include "platform/math/vector3.h"
#include "platform/systems/engine_system.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Wistmoor::Platform
{

class Engine;
class GameObject;

/// The interactive audio engine: events posted on objects, actions on their playing instances, global states,
/// per-object switches, global and per-object game parameters, and callbacks.
///
/// Every instance is timed on the main thread from the project's durations, in game time (or real time for events
/// marked so), whether or not a device plays it; callbacks are queued and delivered in the frame's late step. Sound
/// reaches the speakers only after `OpenOutputDevice`; until then (and always in tests) the engine is silent with the
/// same timing. The project is read from resources/audio/project.json on first use unless one was loaded before.
class AudioEngine : public EngineSystem
{
public:
    static constexpr int order = 60;

    explicit AudioEngine(Engine& engine);
    ~AudioEngine() override;

    //--- The project.

    /// Reads a project resource ("audio/project"); false with the error logged (it names the file and the member).
    bool LoadProject(const std::string& resourceName = "audio/project");

    /// Reads a project from text; `source` names it in errors. Every playing instance ends first, without callbacks.
    bool LoadProjectText(const std::string& text, const std::string& source);

    /// The loaded project (read on first use); empty when it could not be read.
    const AudioProject& project();

    //--- Events.

    /// Plays an event on an object (null: the global object). Callbacks of the types in `flags` reach `callback` with
    /// `cookie` on the main thread. Returns the instance's id, or 0 (with a warning) for an event the project lacks.
    PlayingId PostEvent(const std::string& eventName, GameObject* object, AudioCallbackMask flags = {},
                        AudioCallback callback = {}, void* cookie = nullptr);

    PlayingId PostEvent(AudioId eventId, GameObject* object, AudioCallbackMask flags = {}, AudioCallback callback = {},
                        void* cookie = nullptr);

    /// Acts on the playing instances of an event: those on `object`, or on every object when it is null, or only
    /// `playingId` when given. The transition is in milliseconds; false (with a warning) for an unknown event.
    bool ExecuteActionOnEvent(const std::string& eventName, AudioActionType action, GameObject* object = nullptr,
                              int transitionMs = 0, AudioCurve curve = AudioCurve::Linear, PlayingId playingId = 0);

    bool ExecuteActionOnEvent(AudioId eventId, AudioActionType action, GameObject* object = nullptr,
                              int transitionMs = 0, AudioCurve curve = AudioCurve::Linear, PlayingId playingId = 0);

    /// Ends every instance at once (on `object` only, when given); instances that asked for it get end-of-event.
    void StopAll(GameObject* object = nullptr);

    /// Stops every instance on an object without an end-of-event and forgets its switches and parameters.
    void UnregisterObject(GameObject& object);

    //--- States (global).

    /// Sets the state of a group; unknown groups or states are logged and ignored.
    void SetState(const std::string& group, const std::string& state);

    /// Sets a state by ids (a saved game keeps ids); unknown ids are logged and ignored.
    void SetState(AudioId groupId, AudioId stateId);

    /// The current state id of a group: its default until set; 0 for a group the project lacks.
    AudioId GetState(AudioId groupId);

    AudioId GetState(const std::string& group) { return GetState(AudioIdOf(group)); }

    //--- Switches (per object).

    void SetSwitch(const std::string& group, const std::string& value, GameObject* object);

    void SetSwitch(AudioId groupId, AudioId switchId, GameObject* object);

    /// The switch set on an object, or the group's default.
    AudioId GetSwitch(AudioId groupId, const GameObject* object);

    //--- Game parameters (global and per object).

    /// Sets a game parameter on an object, or its global value when `object` is null; clamped to its range.
    void SetRTPCValue(const std::string& name, float value, GameObject* object = nullptr);

    void SetRTPCValue(AudioId id, float value, GameObject* object = nullptr);

    /// The value on an object (its own if set there, else the global one), or the global value when `object` is null;
    /// the project's default until set. 0 (with a warning) for a parameter the project lacks.
    float GetRTPCValue(const std::string& name, const GameObject* object = nullptr);

    float GetRTPCValue(AudioId id, const GameObject* object = nullptr);

    /// Puts a parameter back to its default, on an object or globally.
    void ResetRTPCValue(AudioId id, GameObject* object = nullptr);

    //--- What is playing (for tests, the development panel and the renderer's meters).

    bool IsPlaying(PlayingId id) const;

    int playingCount() const { return static_cast<int>(_voices.size()); }

    /// The instance's current fade gain, 0..1 (1 when not fading); 0 when it is not playing.
    float FadeGain(PlayingId id) const;

    /// The bus's gain after its volume parameter, 0..1; 1 for a bus the project lacks.
    float BusGain(const std::string& bus);

    //--- Output.

    /// Opens the default SDL audio device and starts playing through it; false (logged as information) when there
    /// is none, after which the engine stays silent with the same timing.
    bool OpenOutputDevice();

    void CloseOutputDevice();

    bool outputOpen() const { return _device != 0; }

    /// Mixes the output into memory from now on, a frame's worth after each frame, timed by the frames' real-time
    /// steps (which a headless run scripts), so the same run always gives the same samples. Without a device only.
    void StartCapture();

    /// The captured output so far: interleaved stereo at `audioSampleRate`.
    const std::vector<float>& captured() const { return _captured; }

    /// Hands over the captured output and starts an empty capture (a long run need not hold all of it).
    std::vector<float> TakeCaptured() { return std::exchange(_captured, {}); }

    /// Writes the captured output as a 16-bit stereo WAV file; false with `error` naming the file.
    bool WriteCapture(const std::string& path, std::string& error) const;

    /// Where sounds are heard from: the main camera, else none (every sound then plays unpositioned).
    struct Listener
    {
        bool present = false;
        Vector3 position;
        Vector3 right;
        Vector3 forward;
    };

    //--- Engine steps.

    /// Advances every instance by the frame's game time (real time for real-time events) and delivers callbacks.
    void LateFrame(float deltaSeconds) override;

    /// The objects of a scene that goes are unregistered (their sounds stop, without an end-of-event); objects kept
    /// across the load keep playing.
    void OnSceneUnloading(Scene& scene) override;

    void Shutdown() override;

private:
    struct Fade
    {
        bool active = false;
        float from = 1;
        float to = 1;
        double elapsed = 0;
        double duration = 0;
        AudioCurve curve = AudioCurve::Linear;
        /// What happens when it completes.
        enum class Then
        {
            Nothing,
            End,
            Pause,
        } then = Then::Nothing;
    };

    struct Voice
    {
        PlayingId id = 0;
        std::shared_ptr<const AudioProject> project;
        const EventDef* event = nullptr;
        const SoundDef* sound = nullptr;
        Ref<GameObject> object;
        std::uint64_t objectId = 0;
        std::string objectName;
        AudioCallbackMask flags;
        AudioCallback callback;
        void* cookie = nullptr;
        /// Seconds into the current play of the sound.
        double position = 0;
        bool looping = false;
        bool paused = false;
        float gain = 1;
        Fade fade;
        bool ended = false;

        //--- Output only: nothing below changes when the event ends or what the game is told.
        int variant = 0;
        float pitch = 1;
        float variation = 1;
        /// 0 open .. 1 behind a wall, gliding; and the output seconds until the next ray.
        float occlusion = 0;
        float occlusionTarget = 0;
        double nextRay = 0;

        struct Stem
        {
            bool playing = false;
            float gain = 0;
            /// Seconds into the stem's loop; and seconds left before a waiting stem comes in.
            double position = 0;
            double wait = -1;
            /// The highest level within the stem's hold time, and its age in seconds.
            float peak = 0;
            double peakAge = 0;
        };

        std::vector<Stem> stems;
    };

    struct QueuedCallback
    {
        AudioCallback callback;
        void* cookie;
        AudioCallbackType type;
        AudioCallbackInfo info;
    };

    void EnsureProject();
    const EventDef* FindEvent(AudioId id, const std::string& nameForMessage);
    PlayingId Post(const EventDef& event, GameObject* object, AudioCallbackMask flags, AudioCallback callback,
                   void* cookie);
    void Act(Voice& v, AudioActionType action, double seconds, AudioCurve curve);
    void Advance(Voice& v, double seconds);
    void EndVoice(Voice& v, bool notify, bool ringOut = false);
    void Queue(const Voice& v, AudioCallbackType type, const MarkerDef* marker = nullptr);
    float OutputGain(const Voice& v);
    float NormalizedParameter(AudioId id, const GameObject* object);
    void TraceOp(const char* op, const std::string& eventName, const std::string& objectName);
    std::shared_ptr<const SampleBuffer> SamplesFor(const Voice& v);
    std::shared_ptr<const SampleBuffer> SamplesFor(const SoundDef& sound, AudioId seed, int variant);
    void Vary(Voice& v);
    void StartMix(Voice& v, double cursor);
    MixTarget TargetFor(Voice& v, const Listener& listener, bool gamePaused, double dt);
    void UpdateOutput(double real, double game, bool gamePaused);
    void UpdateStems(Voice& v, const MixTarget& base, double dt);
    void Occlude(Voice& v, const Listener& listener, Vector3 emitter, float distance, double dt);
    Listener FindListener() const;
    void RemoveEnded();
    bool WarnOnce(AudioId id, const std::string& message);
    std::string ProjectName() const;

    Engine& _engine;
    std::shared_ptr<const AudioProject> _project;
    bool _projectTried = false;
    std::vector<Voice> _voices;
    std::vector<QueuedCallback> _callbacks;
    PlayingId _nextId = 1;
    std::map<AudioId, AudioId> _states;
    std::map<std::uint64_t, std::map<AudioId, AudioId>> _switches;
    std::map<AudioId, float> _globalParameters;
    std::map<std::uint64_t, std::map<AudioId, float>> _objectParameters;
    std::set<AudioId> _warned;

    std::unique_ptr<Mixer> _mixer;
    std::map<std::pair<const SoundDef*, int>, std::shared_ptr<const SampleBuffer>> _samples;
    std::uint32_t _device = 0;
    /// Draws each post's variation; advanced only by posts, so the same run varies the same way.
    std::uint32_t _variation = 0x2545F491u;
    float _duck = 1;
    bool _capturing = false;
    double _captureSeconds = 0;
    std::vector<float> _captured;
};

} // namespace Wistmoor::Platform
