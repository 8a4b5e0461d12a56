#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <cstdint>
#include <vector>

namespace Wistmoor::Platform
{

class Reflector;

/// A number of particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst
{
    float time = 0;
    int count = 10;

    template <class V>
    void VisitFields(V& v)
    {
        v("time", time);
        v("count", count);
    }
};

/// One live particle, in world space.
struct Particle
{
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color = Color::white();
};

/// Emits particles from a cone along the object's +z and moves them in game time; the renderer draws them.
class ParticleSystem : public Component
{
public:
    bool playOnAwake = true;
    bool looping = true;
    /// Seconds of one emission cycle.
    float duration = 5;
    /// Seconds a particle lives.
    float startLifetime = 5;
    /// Units per second along its emission direction.
    float startSpeed = 5;
    /// Units across.
    float startSize = 1;
    Color startColor = Color::white();
    /// Multiplies gravity (9.81 units per second squared, down).
    float gravityModifier = 0;
    int maxParticles = 1000;
    /// Whether the system emits at all while playing.
    bool emissionEnabled = true;
    /// Particles per second while playing.
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    /// Half angle of the emission cone in degrees (0 emits straight along +z) and radius of its base in units.
    float shapeAngle = 25;
    float shapeRadius = 1;
    /// The same seed gives the same particles on every run.
    std::uint32_t randomSeed = 1;

    /// Starts (or restarts) a cycle of emission.
    void Play();

    /// Stops emitting; live particles finish their lives.
    void Stop();

    /// Removes every live particle.
    void Clear();

    /// Emits `count` particles now, playing or not.
    void Emit(int count);

    /// Emitting, or a non-looping cycle not yet over.
    bool isPlaying() const { return _playing; }

    bool isEmitting() const { return _playing && emissionEnabled; }

    int particleCount() const { return static_cast<int>(_particles.size()); }

    const std::vector<Particle>& particles() const { return _particles; }

    /// Advances emission and particles by `seconds`.
    void Simulate(float seconds);

    void Awake() override;

    void Update() override;

    static void Reflect(Reflector& r);

private:
    float Random01();

    std::vector<Particle> _particles;
    bool _playing = false;
    double _cycleTime = 0;
    double _emitCredit = 0;
    std::uint32_t _random = 1;
};

} // namespace Wistmoor::Platform
