/*
 * Emits particles from a cone and moves them in world space. Update passes the frame's time to
 * Simulate, which ages and moves the live particles first and then, while playing, emits what the
 * bursts and the rate call for. New particles all come from Emit. Play resets the cycle, the
 * emission credit and the random state but keeps live particles; Clear removes those without
 * stopping emission.
 */
#include "platform/render/particle_system.h"

#include "platform/math/trig.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/color_properties.h"
#include "platform/scene/transform.h"
#include "platform/timing/time.h"

#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

constexpr float pi = 3.14159265358979f;
constexpr float gravity = 9.81f;
// Frames of 0.02 s add up to 0.49999999 s after 25 frames, not 0.5: times this close count as reached.
constexpr double timeTolerance = 1e-5;

} // namespace

// A xorshift generator: a state of 0 would stay 0, which is why Play replaces seed 0 with 1. The
// top 24 bits fit a float exactly, so dividing by 2^24 gives at least 0 and less than 1.
float ParticleSystem::Random01()
{
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    return static_cast<float>(_random >> 8) / 16777216.0f;
}

void ParticleSystem::Play()
{
    _playing = true;
    _cycleTime = 0;
    _emitCredit = 0;
    _random = randomSeed != 0 ? randomSeed : 1;
    // Bursts at the very start of a cycle go out with the call, as a player expects of "play".
    for (const ParticleBurst& b : bursts)
    {
        if (b.time <= 0 && emissionEnabled)
        {
            Emit(b.count);
        }
    }
}

void ParticleSystem::Stop()
{
    _playing = false;
}

void ParticleSystem::Clear()
{
    _particles.clear();
}

void ParticleSystem::Emit(int count)
{
    const Transform& t = transform();
    const Vector3 origin = t.position();
    const Quaternion rotation = t.rotation();
    // Particles beyond maxParticles are dropped, not postponed.
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i)
    {
        // A random point of the cone's base disc, and a direction leaning out by up to the cone's angle.
        const float around = 2 * pi * Random01();
        // The square root spreads the points evenly over the disc: a quarter of them fall within
        // half the radius. The same value sets the lean, so with shapeAngle 25 a particle starting
        // halfway out leans 12.5 degrees.
        const float out = std::sqrt(Random01());
        const float lean = shapeAngle * pi / 180 * out;
        const Vector3 local{Trig::Sin(lean) * Trig::Cos(around), Trig::Sin(lean) * Trig::Sin(around), Trig::Cos(lean)};
        const Vector3 offset{shapeRadius * out * Trig::Cos(around), shapeRadius * out * Trig::Sin(around), 0};
        Particle p;
        p.position = origin + rotation * offset;
        p.velocity = rotation * local * startSpeed;
        p.lifetime = startLifetime > 0 ? startLifetime : 0.0f;
        p.size = startSize;
        p.color = startColor;
        _particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float seconds)
{
    if (seconds <= 0)
    {
        return;
    }
    for (Particle& p : _particles)
    {
        p.age += seconds;
        p.velocity.y -= gravity * gravityModifier * seconds;
        p.position = p.position + p.velocity * seconds;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!_playing)
    {
        return;
    }
    const double from = _cycleTime;
    _cycleTime += seconds;
    if (emissionEnabled)
    {
        for (const ParticleBurst& b : bursts)
        {
            // The window leaves out its start and includes its end, with the tolerance on both. A
            // burst at 0.5 so goes out in the frame that ends at 0.49999999, and not again in the
            // next.
            if (b.time > from + timeTolerance && b.time <= _cycleTime + timeTolerance)
            {
                Emit(b.count);
            }
        }
        // Fractions carry over between frames: 10 per second in steps of 0.02 s adds 0.2 each
        // time, so a particle comes every fifth frame.
        _emitCredit += static_cast<double>(rateOverTime) * seconds;
        const int whole = static_cast<int>(_emitCredit + timeTolerance);
        _emitCredit -= whole;
        Emit(whole);
    }
    if (duration > 0 && _cycleTime + timeTolerance >= duration)
    {
        if (looping)
        {
            // Keeps the overshoot: 5.01 in a cycle of 5 goes on at 0.01. fmax gives 0 where the
            // tolerance ended the cycle slightly early and the difference is negative.
            _cycleTime = std::fmax(0.0, _cycleTime - duration * std::floor((_cycleTime + timeTolerance) / duration));
            for (const ParticleBurst& b : bursts)
            {
                // The window above leaves out time 0, so these bursts are sent at the wrap, as
                // Play does at the start.
                if (b.time <= 0 && emissionEnabled)
                {
                    Emit(b.count);
                }
            }
        }
        else
        {
            _playing = false;
        }
    }
}

void ParticleSystem::Awake()
{
    if (playOnAwake)
    {
        Play();
    }
}

void ParticleSystem::Update()
{
    Simulate(time().deltaTime());
}

void ParticleSystem::Reflect(Reflector& r)
{
    r.Field("playOnAwake", &ParticleSystem::playOnAwake);
    r.Field("looping", &ParticleSystem::looping);
    r.Field("duration", &ParticleSystem::duration);
    r.Field("startLifetime", &ParticleSystem::startLifetime);
    r.Field("startSpeed", &ParticleSystem::startSpeed);
    r.Field("startSize", &ParticleSystem::startSize);
    r.Field("startColor", &ParticleSystem::startColor);
    r.Field("gravityModifier", &ParticleSystem::gravityModifier);
    r.Field("maxParticles", &ParticleSystem::maxParticles);
    r.Field("emissionEnabled", &ParticleSystem::emissionEnabled);
    r.Field("rateOverTime", &ParticleSystem::rateOverTime);
    r.Field("bursts", &ParticleSystem::bursts);
    r.Field("shapeAngle", &ParticleSystem::shapeAngle);
    r.Field("shapeRadius", &ParticleSystem::shapeRadius);
    r.Field("randomSeed", &ParticleSystem::randomSeed);
    r.Method("Play", &ParticleSystem::Play);
    r.Method("Stop", &ParticleSystem::Stop);
    r.Method("Clear", &ParticleSystem::Clear);
    r.Method("Emit", &ParticleSystem::Emit);
    r.FloatProperty("rateOverTime", &ParticleSystem::rateOverTime);
    // Writes reach particles emitted afterwards; live ones keep the colour Emit copied into them.
    AddColorProperties<ParticleSystem>(r, "startColor", [](ParticleSystem& p) { return &p.startColor; });
}

WISTMOOR_REGISTER_COMPONENT(ParticleSystem);

} // namespace Wistmoor::Platform
