#pragma once

#include "core/game_events.h"
#include "enemies/enemy_sounds.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/layers.h"
#include "platform/timing/sequence.h"

namespace Wistmoor
{
class Movement;
}

namespace Wistmoor::Platform
{
class Animator;
class Light;
class MeshRenderer;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::Enemies
{

/// The big enemy: a stationary watcher that appears when the player comes near, looks out along its eye with a
/// cone light, turns toward a player it spots and kills them when the line of sight still holds after `aggroTime`.
/// Distances in units, times in seconds, angles in degrees.
class Big : public Platform::Component
{
public:
    /// The visible cone; its material's "_Emission" follows the cone colour.
    Platform::Ref<Platform::MeshRenderer> VisionMesh;
    /// The `Sound::EnemySoundManager`; optional (see `SoundCue`).
    Platform::Ref<Platform::Component> enemySoundManager;
    /// The cone light; optional.
    Platform::Ref<Platform::Light> fieldOfViewLight;
    /// Raised when an attack ends.
    Platform::Ref<VoidEvent> playerDiedEvent;
    /// The eye: origin and forward axis of the view test, origin of the line-of-sight ray; required.
    Platform::Ref<Platform::GameObject> visionGameObject;
    /// Editor drawing switch; no effect in play.
    bool drawGizmos = true;
    /// Appears nearer than this; disappears farther than this + 5.
    float spawnActivationDistance = 25;
    /// Full view angle; the view test allows (fieldOfView + 4) / 2 on either side. Also the light's spot angle.
    float fieldOfView = 65;
    /// Length of the line-of-sight ray; also the light's range.
    float viewDistance = 20;
    /// Seconds an appear or disappear takes.
    float changeStateTime = 3;
    /// Seconds from spotting to the decision to attack.
    float aggroTime = 2;
    Platform::Color normalConeColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    Platform::Color aggroConeColor{1, 0, 0, 1};
    /// Seconds from the attack to raising the death channel.
    float animAttackTime = 3.6f;

    /// Hides the big enemy again with nothing pending; the distance check makes it appear when the player is near.
    void ResetBig();

    //--- Read-outs for the level tools and tests.

    bool isActive() const { return _active; }

    bool isAggro() const { return _isAggro; }

    bool isSpawned() const { return _isSpawned; }

    bool isChangingState() const { return _isChangingState; }

    bool returning() const { return _returnAnim; }

    //--- Engine calls.

    void Awake() override;

    void Start() override;

    void FixedUpdate() override;

    static void Reflect(Platform::Reflector& r);

private:
    void DistanceCheckerLoop();
    void ViewTest();
    bool PlayerInSight() const;
    void UpdateFOVLight(bool on, bool aggro);
    void CancelAggro();
    void ReturnTimer();
    void Report(const char* state);

    Platform::Sequence ChangeState(bool isActive);
    Platform::Sequence Aggro();
    Platform::Sequence PlayerDied();

    Platform::Ref<Platform::GameObject> _player;
    Platform::Ref<Movement> _playerMovement;
    Platform::Ref<Platform::Animator> _playerAnimator;
    Platform::Ref<Platform::Animator> _animator;
    Platform::LayerMask _layerMask;
    bool _active = false;
    bool _isAggro = false;
    bool _isSpawned = false;
    bool _lightOn = false;
    bool _isChangingState = false;
    bool _returnAnim = false;
    float _calcActivationDist = 0;
    Platform::Quaternion _defaultRotation;
    Platform::Wait _stateChangeWait;
    Platform::Wait _aggroTimeWait;
    Platform::Wait _animTimeWait;
};

} // namespace Wistmoor::Enemies
