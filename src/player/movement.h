#pragma once

#include "core/callback_list.h"
#include "core/references.h"
#include "core/shared_variables.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/layers.h"
#include "player/path_prediction.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Animator;
class CapsuleCollider;
class Input;
class PhysicsMaterial;
class RectTransform;
class Reflector;
class Rigidbody;
struct Touch;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

/// The player character's controller: the left-half joystick walks, sneaks and runs, a right-half tap jumps and a
/// swipe pushes; each physics step turns and moves the body, finds ledges and landings and publishes the speed and
/// the movement state (0 idle, 1 sneak, 2 walk, 3 run).
class Movement : public Platform::Component
{
public:
    /// Units per second above which a step's displacement counts as the body being put somewhere, not moving: the
    /// measured speed keeps its value of the step before.
    static constexpr float teleportSpeed = 50;

    //--- Settings. Distances in units, speeds in units per second, angles in degrees, screen positions in pixels.

    /// The player's sound manager; may be empty (no sounds are posted).
    Platform::Ref<Platform::Component> playerSoundManager;
    /// Fraction of the gap between measured and target speed closed on each physics step.
    float accelerationFactor = 0.1f;
    /// True while the player stands in a memory orb's trigger.
    Platform::Ref<BoolVariable> atOrbTrigger;
    /// The joystick's knob and its base; hidden while no finger holds the joystick.
    Platform::Ref<Platform::RectTransform> stick;
    Platform::Ref<Platform::RectTransform> stickLimit;
    FloatReference sneakSpeed;
    FloatReference walkSpeed;
    FloatReference runSpeed;
    /// Upper bound of the turn rate.
    FloatReference rotationSpeed;
    /// Upward impulse of a jump, newton-seconds.
    FloatReference jumpHeight;
    /// Gravity multiplier while falling in a jump.
    FloatReference fallMultiplier;
    /// Reach of a push from the nearest point of an object's bounds.
    FloatReference attackRange;
    /// Joystick radius in pixels: the knob never leaves this circle around the base.
    IntReference radius;
    /// Full opening angle of the push cone.
    IntReference attackDegree;
    /// Minimum length of a swipe in pixels.
    IntReference swipePixelDistance;
    /// Length of a push in physics steps; no new push starts before it has run out.
    IntReference attackCoolDown;
    /// Reach of the downward ground probes of jumps and landings.
    FloatReference ghostJumpHeight;
    /// Horizontal impulse of a jump per unit of direction.
    FloatReference jumpLength;
    /// The measured speed, written here every frame.
    Platform::Ref<FloatVariable> currentSpeed;
    /// The movement state, written here every physics step.
    Platform::Ref<IntVariable> moveState;
    /// Markers of the heels and toes; the ground probes start at them.
    Platform::Ref<Platform::Transform> leftHeelPos;
    Platform::Ref<Platform::Transform> rightHeelPos;
    Platform::Ref<Platform::Transform> rightToePos;
    Platform::Ref<Platform::Transform> leftToePos;
    /// Fractions of `radius`: drag lengths below which the joystick counts as idle, sneaking, walking.
    float idleThreshold = 0.1f;
    float sneakThreshold = 0;
    float runThreshold = 0;
    /// Inside a sneak zone: the drag length below which the player sneaks rather than walks.
    float zoneSneakThreshold = 0;
    /// Tags of the objects a push can reach.
    std::vector<std::string> tagsToInteractWith;
    /// Tags of jump platforms; the platforms found are appended to `jumpPlatforms` on the first frame.
    std::vector<std::string> jumpPlatformTag;
    std::vector<Platform::Ref<Platform::GameObject>> jumpPlatforms;
    /// The ground layers of every downward probe.
    Platform::LayerMask _layerMask;

    //--- Run-time state.

    Platform::Ref<Platform::Rigidbody> playerRB;
    Platform::Ref<Platform::CapsuleCollider> _collider;
    Platform::Ref<Platform::Animator> animator;

    /// A left finger holds the joystick.
    bool canMove = false;
    bool canJump = true;
    bool canPush = true;
    /// A push lunge is running.
    bool isPushing = false;
    bool moveFrozen = false;
    /// An enemy holds the player.
    bool isAttacked = false;
    /// The joystick was dragged since it was last released.
    bool touchMoved = false;
    /// A jump is requested and not yet landed.
    bool touchEndedJump = false;

    /// Current signed turn rate.
    float rotationSpeedCurrent = 0;
    float rotationAccelerationFactor = 0.1f;
    float pushRotationAccelerationFactor = 0.7f;
    float rotationAngleReactionFactor = 0.1f;
    float pushRotationAngleReactionFactor = 0.7f;

    /// The speed the body accelerates toward, units per second.
    float targetSpeed = 0;
    /// Airborne after a jump or a ledge, until landing.
    bool isJumping = false;
    bool inSneakZone = false;
    Platform::Quaternion lookRotation;
    Platform::Quaternion pushRotation;
    /// The requested walking direction; from the joystick its length is at most 1 and its y is 0.
    Platform::Vector3 direction;
    /// Direction of the current push: unit length, y = 0.
    Platform::Vector3 pushDirection;
    Platform::Vector2 swipeStartPos;
    Platform::Vector2 swipeDirection;
    Platform::Ref<Platform::PhysicsMaterial> _jumpMaterial;
    /// Finger ids owning the joystick and the swipe; 99 and 98 mean none (real ids are accepted below 50).
    int leftTouch = 99;
    int rightTouch = 98;
    /// Physics steps left in the current push.
    int attackCooldown = 0;
    /// Body position at the start of the latest physics step.
    Platform::Vector3 _previousPosition;
    /// The highest body height of the current time in the air (the body's height while on the ground).
    float _airTop = 0;
    /// The objects a push can reach, gathered on the first frame.
    std::vector<Platform::Ref<Platform::GameObject>> interactableObjects;
    /// Raised after every push test.
    CallbackList<> attack;

    static constexpr int noLeftTouch = 99;
    static constexpr int noRightTouch = 98;

    //--- Operations.

    /// One physics step of turning toward and moving along `_direction`.
    void movePlayer(Platform::Vector3 _direction);

    /// Holds (true) or releases (false) the player; new joystick and swipe touches are ignored while held.
    void Frozen(bool move);

    /// True: walking constraints, free to move, jump and push. False: held in place with jumps and pushes off.
    void SetActive(bool isActive);

    bool GetIsAttacked() const { return isAttacked; }

    /// Marks the player as held by an enemy; pushing is off while attacked.
    void SetIsAttacked(bool attacked);

    /// Allows or forbids jumping and pushing together (scene responses).
    void memorySettings(bool memoryactive);

    /// The measured speed in units per second.
    float GetSpeed() const;

    /// The predicted path of the coming physics steps in `shape`: point k after 1 + k × `framesBetweenPoints` steps,
    /// in world space.
    Trajectory GetMovementTrajectory(TrajectoryShape shape) const;

    /// The push animation's contact event: runs the push test unless the player is at a memory orb.
    void AttackTriggerAnimation();

    /// True when turning from `a` toward `b` about the vertical is clockwise seen from above (or straight ahead).
    static bool CrossProductPositive(Platform::Vector3 a, Platform::Vector3 b);

    /// Picks the target speed from the squared drag length in pixels²; nothing while pushing.
    void PlayerMoveRequest(float dragDist);

    /// Classifies the measured speed into the movement state and publishes it.
    void SetState();

    /// Jumps when on the ground: an impulse of up × `jumpHeight` + `direction` × `jumpLength`.
    void playerJump(Platform::Vector3 direction, float jumpHeight);

    /// Tells every interactable in reach and inside the push cone around `direction` to interact.
    void playerAttack(Platform::Vector3 direction);

    //--- Engine calls.

    void Awake() override;

    void Start() override;

    void Update() override;

    void FixedUpdate() override;

    void OnTriggerEnter(Platform::Collider& other) override;

    void OnTriggerExit(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);

private:
    void HandleTouch(const Platform::Touch& touch, int screenWidth);
    void ReleaseJoystick();
    /// Casts down from each marker that is set, stopping at the first hit.
    bool ProbeFeet(float length) const;
    bool ProbeDown(Platform::Vector3 origin, float length) const;
    void SetJumpMaterial(bool on);
    void SetTrigger(const char* trigger);
    void SetConstraints(bool holding);
    Platform::Vector3 BodyPosition() const;
    static void TraceAction(const char* action);

    /// Where the base and knob stand when the scene gives no interface elements for them, pixels.
    Platform::Vector2 _basePosition;
    Platform::Vector2 _knobPosition;
    /// The movement state last written to the trace.
    int _tracedState = 0;
};

} // namespace Wistmoor
