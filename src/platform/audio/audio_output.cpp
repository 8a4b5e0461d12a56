// What the audio engine sends to the mixer: variation, position, occlusion, ducking, stems and the captured output.
// None of it feeds back into an event's timing or callbacks; it runs only while there is a mixer to hear it.

#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Wistmoor::Platform
{

namespace
{

/// Output seconds between two occlusion rays of one voice: walls do not move, and the glide hides the steps.
constexpr double raySeconds = 0.1;
/// Hz of the low-pass behind a wall, and how much quieter it is there.
constexpr float occludedCutoff = 700;
constexpr float occludedGain = 0.55f;
/// Sounds are heard from a little above the ground, and rays aim at the emitter's middle, not its feet.
constexpr float emitterHeight = 0.9f;

float Smooth(float from, float to, double dt, float seconds)
{
    if (seconds <= 0)
    {
        return to;
    }
    const float k = 1.0f - std::exp(-static_cast<float>(dt) / seconds);
    return from + (to - from) * k;
}

} // namespace

void AudioEngine::Vary(Voice& v)
{
    const EventDef& e = *v.event;
    if (e.variants > 1 || e.pitchVariation > 0 || e.volumeVariation > 0)
    {
        auto next = [this]
        {
            _variation ^= _variation << 13;
            _variation ^= _variation >> 17;
            _variation ^= _variation << 5;
            return static_cast<float>(_variation) / 4294967296.0f;
        };
        v.variant = std::min(static_cast<int>(next() * static_cast<float>(e.variants)), e.variants - 1);
        const float semitones = (2 * next() - 1) * e.pitchVariation;
        const float decibels = (2 * next() - 1) * e.volumeVariation;
        v.pitch = std::exp2(semitones / 12.0f);
        v.variation = std::pow(10.0f, decibels / 20.0f);
    }
    for (const ParameterCurve& c : e.curves)
    {
        if (c.target == ParameterTarget::Pitch)
        {
            v.pitch *= std::exp2(c.Evaluate(GetRTPCValue(c.parameter, v.object.get())) / 12.0f);
        }
    }
}

void AudioEngine::StartMix(Voice& v, double cursor)
{
    const MixTarget target = TargetFor(v, FindListener(), _engine.time().timeScale() <= 0, 0);
    // An event made of stems times itself with a silent sound; only its stems are heard.
    if (v.sound->kind != SoundKind::Silence)
    {
        std::shared_ptr<const SampleBuffer> buffer = SamplesFor(v);
        _mixer->Start(v.id, 0, buffer, target, cursor * buffer->rate);
    }
}

AudioEngine::Listener AudioEngine::FindListener() const
{
    Listener l;
    if (Camera* camera = Camera::main())
    {
        const Transform& t = camera->transform();
        l.present = true;
        l.position = t.position();
        l.right = t.right();
        l.forward = t.forward();
    }
    return l;
}

void AudioEngine::Occlude(Voice& v, const Listener& listener, Vector3 emitter, float distance, double dt)
{
    v.nextRay -= dt;
    if (v.nextRay <= 0)
    {
        v.nextRay = raySeconds;
        v.occlusionTarget = 0;
        static const int walls = Layers::GetMask({"Default", "Ground", "Wall"});
        RaycastHit hit;
        const Vector3 toEmitter = emitter - listener.position;
        // A hit near the emitter is the emitter's own ground or body, not a wall between.
        if (distance > 0.6f && Physics::Raycast(listener.position, toEmitter, hit, distance - 0.5f, walls))
        {
            GameObject* source = v.object.get();
            const bool own = source != nullptr && hit.collider != nullptr &&
                             hit.collider->transform().root() == source->transform().root();
            v.occlusionTarget = own ? 0.0f : 1.0f;
        }
    }
    v.occlusion = Smooth(v.occlusion, v.occlusionTarget, dt, 0.12f);
}

MixTarget AudioEngine::TargetFor(Voice& v, const Listener& listener, bool gamePaused, double dt)
{
    const EventDef& e = *v.event;
    MixTarget t;
    t.gain = OutputGain(v) * v.variation;
    t.pitch = v.pitch;
    t.paused = v.paused || (gamePaused && !e.realTime);
    t.looping = v.looping;
    const BusDef* bus = v.project->FindBus(e.bus);
    t.reverb = e.reverb >= 0 ? e.reverb : (bus != nullptr ? bus->reverb : 0.0f);
    if (bus != nullptr && bus->ducked)
    {
        t.gain *= _duck;
    }
    for (const ParameterCurve& c : e.curves)
    {
        const float value = c.Evaluate(GetRTPCValue(c.parameter, v.object.get()));
        if (c.target == ParameterTarget::Volume)
        {
            t.gain *= std::max(value, 0.0f);
        }
        else if (c.target == ParameterTarget::LowPass)
        {
            t.lowpass = std::min(t.lowpass, value);
        }
    }
    GameObject* object = v.object.get();
    if (e.range > 0 && object != nullptr && listener.present)
    {
        const Vector3 at = object->transform().position() + Vector3(0, emitterHeight, 0);
        const Vector3 offset = at - listener.position;
        const float d = offset.magnitude();
        const float k = std::clamp((d - e.minDistance) / std::max(e.range - e.minDistance, 1e-3f), 0.0f, 1.0f);
        // Quadratic toward the edge of the range: near sounds stay present, far ones fade without a step.
        t.gain *= (1 - k) * (1 - k);
        if (d > 1e-3f)
        {
            const Vector3 dir = offset / d;
            // Close sounds spread over both sides; a guard off to one side is clearly on that side.
            const float spread = std::clamp(d / 4.0f, 0.0f, 1.0f);
            t.pan = 0.85f * spread * Vector3::Dot(dir, listener.right);
            // Behind the camera the highs fall a little, so front and back can be told apart.
            const float behind = std::max(0.0f, -Vector3::Dot(dir, listener.forward));
            t.lowpass = std::min(t.lowpass, 20000.0f - 14000.0f * behind * spread);
        }
        if (d < e.range)
        {
            Occlude(v, listener, at, d, dt);
        }
        t.gain *= 1 - (1 - occludedGain) * v.occlusion;
        t.lowpass = std::min(t.lowpass, 20000.0f * std::pow(occludedCutoff / 20000.0f, v.occlusion));
    }
    return t;
}

void AudioEngine::UpdateStems(Voice& v, const MixTarget& base, double dt)
{
    const EventDef& e = *v.event;
    const Scene* scene = _engine.activeScene();
    const AudioId sceneId = scene != nullptr ? AudioIdOf(scene->name()) : 0;
    // A stem that comes in while another sounds waits for that one's next bar line.
    double toBar = -1;
    for (std::size_t i = 0; i < e.stems.size(); ++i)
    {
        const Voice::Stem& s = v.stems[i];
        if (s.playing && s.gain > 0.05f && e.stems[i].bar > 0)
        {
            toBar = e.stems[i].bar - std::fmod(s.position, static_cast<double>(e.stems[i].bar));
            break;
        }
    }
    for (std::size_t i = 0; i < e.stems.size(); ++i)
    {
        const StemDef& def = e.stems[i];
        Voice::Stem& s = v.stems[i];
        const bool wanted = (def.scene.empty() || AudioIdOf(def.scene) == sceneId) &&
                            (def.stateGroup == 0 || GetState(def.stateGroup) == def.state);
        float level = wanted ? def.volume : 0.0f;
        if (wanted && !def.levels.empty())
        {
            for (const ParameterCurve& c : def.levels)
            {
                level *= std::clamp(c.Evaluate(GetRTPCValue(c.parameter, v.object.get())), 0.0f, 1.0f);
            }
            s.peakAge += dt;
            if (level >= s.peak || s.peakAge > def.hold)
            {
                s.peak = level;
                s.peakAge = 0;
            }
            level = s.peak;
        }
        if (!s.playing && wanted)
        {
            if (s.wait < 0)
            {
                s.wait = toBar > 0 ? toBar : 0;
            }
            s.wait -= dt;
            if (s.wait > 0)
            {
                continue;
            }
            s.wait = -1;
            s.playing = true;
            s.position = 0;
            s.gain = 0;
            _mixer->Start(v.id, static_cast<int>(i) + 1,
                          SamplesFor(def.sound, v.event->id + static_cast<AudioId>(i), 0), base, 0);
        }
        if (!s.playing)
        {
            s.wait = -1;
            continue;
        }
        const float step = static_cast<float>(dt) / std::max(level > s.gain ? def.rise : def.fall, 1e-3f);
        s.gain = level > s.gain ? std::min(level, s.gain + step) : std::max(level, s.gain - step);
        if (!base.paused)
        {
            s.position += dt;
        }
        if (!wanted && s.gain <= 0)
        {
            s.playing = false;
            _mixer->End(v.id, static_cast<int>(i) + 1);
            continue;
        }
        MixTarget t = base;
        t.gain *= s.gain;
        t.looping = true;
        _mixer->Set(v.id, static_cast<int>(i) + 1, t);
    }
}

void AudioEngine::UpdateOutput(double real, double game, bool gamePaused)
{
    const Listener listener = FindListener();
    float duckTarget = 1;
    for (const Voice& v : _voices)
    {
        if (!v.ended && !v.paused && v.event->duck > 0)
        {
            duckTarget = std::min(duckTarget, 1 - v.event->duck);
        }
    }
    // Music dips quickly under a cue and comes back slowly after it.
    _duck = Smooth(_duck, duckTarget, real, duckTarget < _duck ? 0.05f : 0.8f);
    for (Voice& v : _voices)
    {
        const double dt = v.event->realTime ? real : (gamePaused ? 0.0 : game);
        const MixTarget target = TargetFor(v, listener, gamePaused, dt);
        _mixer->Set(v.id, 0, target);
        if (!v.stems.empty())
        {
            UpdateStems(v, target, dt);
        }
    }
    if (_capturing && _device == 0)
    {
        const auto before = static_cast<long long>(std::llround(_captureSeconds * audioSampleRate));
        _captureSeconds += real;
        const auto after = static_cast<long long>(std::llround(_captureSeconds * audioSampleRate));
        const int frames = static_cast<int>(after - before);
        if (frames > 0)
        {
            const std::size_t at = _captured.size();
            _captured.resize(at + 2 * static_cast<std::size_t>(frames));
            _mixer->Render(_captured.data() + at, frames);
        }
    }
}

void AudioEngine::StartCapture()
{
    if (_device != 0 || _capturing)
    {
        return;
    }
    EnsureProject();
    _capturing = true;
    _captureSeconds = 0;
    _captured.clear();
    if (!_mixer)
    {
        _mixer = std::make_unique<Mixer>();
        for (Voice& v : _voices)
        {
            if (!v.ended)
            {
                StartMix(v, v.position);
            }
        }
    }
}

bool AudioEngine::WriteCapture(const std::string& path, std::string& error) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = EncodeWav(_captured, audioSampleRate);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        error = "cannot write the audio file " + path;
        return false;
    }
    return true;
}

} // namespace Wistmoor::Platform
