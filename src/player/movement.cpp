#include "player/movement.h"

#include "platform/animation/animator.h"
#include "platform/assets/asset_store.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_material.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"

namespace Wistmoor
{

using namespace Platform;

namespace
{

// Real finger ids stay below this, so they never meet the "no finger" markers 98 and 99.
constexpr int fingerIdLimit = 50;
// A touch that lands this close left of the screen's middle belongs to neither half.
constexpr int deadBandPixels = 10;
// Ledge probes: the foot markers reach a little below the sole, the body probe from hip height past the feet.
constexpr float footLedgeProbe = 0.3f;
constexpr float bodyProbeRaise = 1.0f;
constexpr float bodyLedgeProbe = 1.3f;
// Push reach in height: only objects whose bounds come this close to the player's chest height count.
constexpr float pushHeightTolerance = 0.3f;

constexpr RigidbodyConstraints walkingConstraints =
    RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
constexpr RigidbodyConstraints holdingConstraints =
    walkingConstraints | RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;

Quaternion LookAlong(Vector3 v)
{
    return v == Vector3::zero() ? Quaternion::identity() : Quaternion::LookRotation(v, Vector3::up());
}

// The interactables a push reaches and the player's sound manager live in folders above this one; the controller
// calls their operations by name, so it needs none of their definitions and a scene without them runs.

/// Calls an operation by name on a component when it is there; false when it is missing or has no such operation.
bool CallIfPresent(Component* target, const char* operation, const MethodArg& arg = {})
{
    return target != nullptr && InvokeMethod(*target, operation, arg);
}

/// The first component of the object whose type offers `Interact()` (its interactable), or null.
Component* FindInteractable(const GameObject& object)
{
    for (const auto& c : object.components())
    {
        const TypeInfo* info = TypeRegistry::Instance().Of(*c);
        if (info != nullptr && info->FindMethod("Interact") != nullptr)
        {
            return c.get();
        }
    }
    return nullptr;
}

} // namespace

//--- Engine calls

void Movement::Awake()
{
    playerRB = GetComponent<Rigidbody>();
    animator = GetComponent<Animator>();
    _collider = GetComponent<CapsuleCollider>();
    if (moveState)
    {
        moveState->value = 0;
    }
    _tracedState = 0;
    // Before the first physics step the speed is measured against where the body stands, not the world origin.
    _previousPosition = BodyPosition();

    // One shared frictionless surface; a reloaded level finds the one made before.
    AssetStore& store = engine().assets();
    PhysicsMaterial* material = store.Find<PhysicsMaterial>("Jump_Material");
    if (material == nullptr)
    {
        material = store.Create<PhysicsMaterial>("Jump_Material");
    }
    if (material != nullptr)
    {
        material->bounciness = 0;
        material->dynamicFriction = 0;
        material->staticFriction = 0;
        material->frictionCombine = PhysicMaterialCombine::Average;
        material->bounceCombine = PhysicMaterialCombine::Average;
    }
    _jumpMaterial = material;

    // The joystick shows only under a finger.
    if (stick)
    {
        stick->gameObject().SetActive(false);
    }
    if (stickLimit)
    {
        stickLimit->gameObject().SetActive(false);
    }
}

void Movement::Start()
{
    interactableObjects.clear();
    for (const std::string& tag : tagsToInteractWith)
    {
        for (GameObject* object : scene().FindGameObjectsWithTag(tag))
        {
            interactableObjects.emplace_back(object);
        }
    }
    for (const std::string& tag : jumpPlatformTag)
    {
        for (GameObject* object : scene().FindGameObjectsWithTag(tag))
        {
            jumpPlatforms.emplace_back(object);
        }
    }
}

void Movement::Update()
{
    if (currentSpeed)
    {
        const float measured = Vector3::Distance(BodyPosition(), _previousPosition) / time().fixedDeltaTime();
        // A body that covered more than this in one step was put somewhere (a reset volume, a teleport, a reload)
        // rather than travelling there; as a speed it would fling the player on from the new place, so the speed
        // of the step before stands.
        if (measured > teleportSpeed)
        {
            _previousPosition = BodyPosition();
        }
        else
        {
            currentSpeed->value = measured;
        }
        if (animator && animator->HasController())
        {
            animator->SetFloat("Speed", currentSpeed->value);
        }
    }
    lookRotation = LookAlong(direction);

    Input* input = engine().GetSystem<Input>();
    if (input == nullptr)
    {
        return;
    }
    // A copy: handlers may reach code that queues more input, and the list must not change under the loop.
    std::vector<Touch> touches = input->touches();
    for (const Touch& touch : touches)
    {
        if (!touch.onInterface)
        {
            HandleTouch(touch, input->screenWidth());
        }
    }
}

void Movement::HandleTouch(const Touch& touch, int screenWidth)
{
    const int half = screenWidth / 2;
    const bool moving = touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary;
    // A system interruption cancels touches; the joystick must not stay held by a finger that is gone.
    const bool lifted = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;

    if (touch.phase == TouchPhase::Began && !moveFrozen)
    {
        if (touch.position.x < static_cast<float>(half - deadBandPixels) && touch.fingerId < fingerIdLimit)
        {
            // A second left finger takes the joystick over: the base jumps to it.
            if (stick)
            {
                stick->gameObject().SetActive(true);
            }
            if (stickLimit)
            {
                stickLimit->gameObject().SetActive(true);
                stickLimit->SetScreenPosition(touch.position);
            }
            _basePosition = touch.position;
            leftTouch = touch.fingerId;
            canMove = true;
        }
        else if (touch.position.x > static_cast<float>(half) && touch.fingerId < fingerIdLimit)
        {
            rightTouch = touch.fingerId;
            swipeStartPos = touch.position;
        }
        return;
    }

    if (moving && touch.fingerId == leftTouch && canMove && !moveFrozen)
    {
        Vector2 base = stickLimit ? stickLimit->screenPosition() : _basePosition;
        Vector2 knob = stick ? stick->screenPosition() : _knobPosition;
        Vector2 drag = touch.position - base;
        direction = Vector3::ClampMagnitude(Vector3(drag.x, 0, drag.y), 1);
        float dragDist = (knob - base).sqrMagnitude();
        Vector2 offset = Vector2::ClampMagnitude(drag, static_cast<float>(radius.value()));
        PlayerMoveRequest(dragDist);
        touchMoved = true;
        _knobPosition = base + offset;
        if (stick)
        {
            stick->SetScreenPosition(_knobPosition);
        }
        return;
    }

    if (lifted && touch.fingerId == leftTouch)
    {
        ReleaseJoystick();
        return;
    }

    if (touch.fingerId != rightTouch)
    {
        return;
    }
    if (touch.phase == TouchPhase::Canceled)
    {
        // An interrupted swipe is no gesture: it neither jumps nor pushes.
        rightTouch = noRightTouch;
        return;
    }
    if (touch.phase != TouchPhase::Ended || (atOrbTrigger && atOrbTrigger->value))
    {
        return;
    }
    rightTouch = noRightTouch;
    Vector2 swipe = touch.position - swipeStartPos;
    swipeDirection = swipe.normalized();
    const float minimum = static_cast<float>(swipePixelDistance.value());
    if (swipe.sqrMagnitude() > minimum * minimum && canPush)
    {
        if (attackCooldown <= 0)
        {
            pushDirection = Vector3(swipeDirection.x, 0, swipeDirection.y);
            pushRotation = LookAlong(pushDirection);
            isPushing = true;
            attackCooldown = attackCoolDown.value();
            SetTrigger("Attack");
            TraceAction("push");
        }
    }
    else if (!moveFrozen && canJump)
    {
        touchEndedJump = true;
    }
}

void Movement::ReleaseJoystick()
{
    leftTouch = noLeftTouch;
    if (stick)
    {
        stick->gameObject().SetActive(false);
    }
    if (stickLimit)
    {
        stickLimit->gameObject().SetActive(false);
    }
    canMove = false;
    touchMoved = false;
    // The target speed is kept: the next drag accelerates from where the last one left off.
    direction = Vector3::zero();
}

void Movement::FixedUpdate()
{
    _previousPosition = BodyPosition();
    _airTop = isJumping ? Mathf::Max(_airTop, _previousPosition.y) : _previousPosition.y;

    if (playerRB && isJumping && playerRB->velocity().y <= 0.05f)
    {
        // The falling half of a jump or fall pulls harder than gravity alone, for a snappier arc.
        float dt = time().deltaTime();
        playerRB->SetVelocity(playerRB->velocity() +
                              Vector3::up() * (Physics::gravity().y * (fallMultiplier.value() - 1) * dt));
        const float reach = ghostJumpHeight.value();
        if (ProbeFeet(reach) || ProbeDown(BodyPosition() + Vector3::up() * bodyProbeRaise, reach + bodyProbeRaise))
        {
            isJumping = false;
            touchEndedJump = false;
            SetTrigger("Land");
            SetJumpMaterial(false);
            CallIfPresent(playerSoundManager.get(), "LandEvent", Mathf::Max(_airTop - BodyPosition().y, 0.0f));
            TraceAction("land");
        }
    }

    // A held player is not walked by a finger that was already down: at a memory orb the walking constraints stay on
    // and the orb drives the walk itself, so the stale joystick direction would carry the player on through the orb.
    if (touchMoved && !moveFrozen)
    {
        movePlayer(direction);
    }
    if (touchEndedJump)
    {
        playerJump(direction, jumpHeight.value());
    }
    SetState();

    if (isPushing)
    {
        if (attackCooldown <= 0)
        {
            isPushing = false;
            return;
        }
        // The lunge runs at run speed in the swipe direction; the joystick cannot slow it meanwhile.
        targetSpeed = runSpeed.value();
        movePlayer(pushDirection);
    }
    if (attackCooldown > 0)
    {
        --attackCooldown;
    }
}

void Movement::OnTriggerEnter(Collider& other)
{
    if (other.CompareTag("Sneakzone"))
    {
        inSneakZone = true;
    }
}

void Movement::OnTriggerExit(Collider& other)
{
    // Zones are not counted: leaving any of them ends sneaking, even inside an overlapping one.
    if (other.CompareTag("Sneakzone"))
    {
        inSneakZone = false;
    }
}

//--- Operations

void Movement::movePlayer(Vector3 _direction)
{
    if (atOrbTrigger && atOrbTrigger->value)
    {
        targetSpeed = walkSpeed.value();
    }
    const float dt = time().deltaTime();
    Transform& body = transform();

    Vector3 forward = body.forward();
    const float sign = CrossProductPositive(forward, _direction) ? 1.0f : -1.0f;
    const float reaction = isPushing ? pushRotationAngleReactionFactor : rotationAngleReactionFactor;
    const float accel = isPushing ? pushRotationAccelerationFactor : rotationAccelerationFactor;
    // The turn rate chases a goal that shrinks with the remaining angle, so the body eases into its heading.
    const float goal = sign * Mathf::Min(rotationSpeed.value(), Vector3::Angle(forward, _direction) * reaction);
    rotationSpeedCurrent += (goal - rotationSpeedCurrent) * accel;
    body.SetRotation(Quaternion::Slerp(body.rotation(), isPushing ? pushRotation : lookRotation,
                                       dt * Mathf::Abs(rotationSpeedCurrent)));

    forward = body.forward();
    Vector3 displacement;
    if (isJumping)
    {
        displacement = _direction * targetSpeed * dt;
    }
    else
    {
        const float measured = GetSpeed();
        // Walking goes along the bisector of heading and request, so a sharp turn curves rather than strafes.
        displacement = (_direction + forward).normalized() *
                       (measured + (targetSpeed - measured) * accelerationFactor) * time().fixedDeltaTime();
    }
    const Vector3 position = BodyPosition();
    if (playerRB)
    {
        playerRB->MovePosition(position + displacement);
    }
    else
    {
        body.SetPosition(position + displacement);
    }

    if (!isJumping && !ProbeFeet(footLedgeProbe) &&
        !ProbeDown(position + Vector3::up() * bodyProbeRaise, bodyLedgeProbe))
    {
        isJumping = true;
        CallIfPresent(playerSoundManager.get(), "MiniJumpEvent");
        SetTrigger("Jump");
        TraceAction("fall");
    }
}

void Movement::Frozen(bool move)
{
    moveFrozen = move;
    if (!atOrbTrigger)
    {
        return;
    }
    SetConstraints(move && !atOrbTrigger->value);
}

void Movement::SetActive(bool isActive)
{
    SetConstraints(!isActive);
    moveFrozen = !isActive;
    canJump = isActive;
    canPush = isActive;
}

void Movement::SetIsAttacked(bool attacked)
{
    isAttacked = attacked;
    canPush = !attacked;
}

void Movement::memorySettings(bool memoryactive)
{
    canJump = memoryactive;
    canPush = memoryactive;
}

float Movement::GetSpeed() const
{
    return currentSpeed ? currentSpeed->value : 0.0f;
}

bool Movement::CrossProductPositive(Vector3 a, Vector3 b)
{
    return TurnsClockwise(a, b);
}

void Movement::PlayerMoveRequest(float dragDist)
{
    if (isPushing)
    {
        return;
    }
    const float r = static_cast<float>(radius.value());
    auto bound = [r](float threshold) { return (threshold * r) * (threshold * r); };
    const float idleBound = bound(idleThreshold);
    if (inSneakZone)
    {
        // In a sneak zone letting go stops the player, and running is impossible.
        if (dragDist < idleBound)
        {
            targetSpeed = 0;
        }
        else if (dragDist < bound(zoneSneakThreshold))
        {
            targetSpeed = sneakSpeed.value();
        }
        else
        {
            targetSpeed = walkSpeed.value();
        }
        return;
    }
    // Outside, the idle circle keeps the last target speed: a thumb drifting back to the centre does not stop.
    if (dragDist < idleBound)
    {
        return;
    }
    if (dragDist < bound(sneakThreshold))
    {
        targetSpeed = sneakSpeed.value();
    }
    else if (dragDist < bound(runThreshold))
    {
        targetSpeed = walkSpeed.value();
    }
    else
    {
        targetSpeed = runSpeed.value();
    }
}

void Movement::SetState()
{
    const float s = GetSpeed();
    int state;
    if (s <= 0.01f)
    {
        state = 0;
    }
    else if (s <= sneakSpeed.value() + 0.05f)
    {
        state = 1;
    }
    else if (s <= walkSpeed.value() + 0.05f)
    {
        state = 2;
    }
    else
    {
        state = 3;
    }
    if (moveState)
    {
        moveState->value = state;
    }
    if (state != _tracedState)
    {
        _tracedState = state;
        Trace::Emit("player", Json{{"moveState", state}});
    }
    CallIfPresent(playerSoundManager.get(), "MotionStateUpdate", state);
}

void Movement::playerJump(Vector3 jumpDirection, float height)
{
    if (isJumping)
    {
        return;
    }
    // No ground under the feet: the request stays pending and is tried again on the next physics step.
    if (!ProbeFeet(ghostJumpHeight.value()))
    {
        return;
    }
    // Frictionless until landing, so the player slides off walls and platform edges instead of sticking to them.
    SetJumpMaterial(true);
    if (playerRB)
    {
        playerRB->AddForce(Vector3::up() * height + jumpDirection * jumpLength.value(), ForceMode::Impulse);
    }
    isJumping = true;
    SetTrigger("Jump");
    CallIfPresent(playerSoundManager.get(), "JumpEvent");
    TraceAction("jump");
}

void Movement::playerAttack(Vector3 pushDir)
{
    const Vector3 origin = BodyPosition();
    const float range = attackRange.value();
    const float rangeSquared = range * range;
    const float halfCone = static_cast<float>(attackDegree.value() / 2);
    const Vector3 chest = origin + Vector3::up();
    for (const Ref<GameObject>& ref : interactableObjects)
    {
        GameObject* object = ref.get();
        if (object == nullptr)
        {
            continue;
        }
        Collider* collider = object->GetComponent<Collider>();
        if (collider == nullptr)
        {
            continue;
        }
        // Reach is measured to the nearest point of the bounds, so large objects are reached at their edge.
        const Vector3 p = collider->ClosestPointOnBounds(origin);
        if ((p - origin).sqrMagnitude() > rangeSquared)
        {
            continue;
        }
        const Vector3 h = collider->ClosestPointOnBounds(chest);
        if (Mathf::Abs(h.y - chest.y) >= pushHeightTolerance)
        {
            continue;
        }
        Vector3 flat = p - origin;
        flat.y = 0;
        if (Vector3::Angle(flat, pushDir) <= halfCone)
        {
            CallIfPresent(FindInteractable(*object), "Interact");
            CallIfPresent(playerSoundManager.get(), "AttackEvent");
        }
    }
    if (!attack.empty())
    {
        attack.Invoke();
    }
}

void Movement::AttackTriggerAnimation()
{
    if (atOrbTrigger && atOrbTrigger->value)
    {
        return;
    }
    playerAttack(pushDirection);
}

Trajectory Movement::GetMovementTrajectory(TrajectoryShape shape) const
{
    PathStart start;
    start.position = BodyPosition();
    start.rotation = transform().rotation();
    start.turnRate = rotationSpeedCurrent;
    start.turnRateLimit = rotationSpeed.value();
    start.speed = GetSpeed();
    start.targetSpeed = targetSpeed;
    start.direction = direction;
    start.lookRotation = lookRotation;
    return PredictPath(start, shape, time().fixedDeltaTime());
}

//--- Helpers

bool Movement::ProbeDown(Vector3 origin, float length) const
{
    return Physics::Raycast(origin, Vector3::down(), length, _layerMask);
}

bool Movement::ProbeFeet(float length) const
{
    for (const Ref<Transform>* marker : {&leftToePos, &rightToePos, &leftHeelPos, &rightHeelPos})
    {
        if (Transform* t = marker->get(); t != nullptr && ProbeDown(t->position(), length))
        {
            return true;
        }
    }
    return false;
}

void Movement::SetJumpMaterial(bool on)
{
    PhysicsMaterial* material = on ? _jumpMaterial.get() : nullptr;
    if (_collider)
    {
        _collider->material = material;
    }
    for (const Ref<GameObject>& platform : jumpPlatforms)
    {
        if (GameObject* object = platform.get())
        {
            if (Collider* collider = object->GetComponent<Collider>())
            {
                collider->material = material;
            }
        }
    }
}

void Movement::SetTrigger(const char* trigger)
{
    if (animator && animator->HasController())
    {
        animator->SetTrigger(trigger);
    }
}

void Movement::SetConstraints(bool holding)
{
    if (playerRB)
    {
        playerRB->constraints = holding ? holdingConstraints : walkingConstraints;
    }
}

Vector3 Movement::BodyPosition() const
{
    return transform().position();
}

void Movement::TraceAction(const char* action)
{
    if (Trace::enabled())
    {
        Trace::Emit("player", Json{{"action", action}});
    }
}

//--- Reflection

void Movement::Reflect(Reflector& r)
{
    r.Field("playerSoundManager", &Movement::playerSoundManager);
    r.Field("accelerationFactor", &Movement::accelerationFactor);
    r.Field("atOrbTrigger", &Movement::atOrbTrigger);
    r.Field("stick", &Movement::stick);
    r.Field("stickLimit", &Movement::stickLimit);
    r.Field("sneakSpeed", &Movement::sneakSpeed);
    r.Field("walkSpeed", &Movement::walkSpeed);
    r.Field("runSpeed", &Movement::runSpeed);
    r.Field("rotationSpeed", &Movement::rotationSpeed);
    r.Field("jumpHeight", &Movement::jumpHeight);
    r.Field("fallMultiplier", &Movement::fallMultiplier);
    r.Field("attackRange", &Movement::attackRange);
    r.Field("radius", &Movement::radius);
    r.Field("attackDegree", &Movement::attackDegree);
    r.Field("swipePixelDistance", &Movement::swipePixelDistance);
    r.Field("attackCoolDown", &Movement::attackCoolDown);
    r.Field("ghostJumpHeight", &Movement::ghostJumpHeight);
    r.Field("jumpLength", &Movement::jumpLength);
    r.Field("currentSpeed", &Movement::currentSpeed);
    r.Field("moveState", &Movement::moveState);
    r.Field("leftHeelPos", &Movement::leftHeelPos);
    r.Field("rightHeelPos", &Movement::rightHeelPos);
    r.Field("rightToePos", &Movement::rightToePos);
    r.Field("leftToePos", &Movement::leftToePos);
    r.Field("idleThreshold", &Movement::idleThreshold);
    r.Field("sneakThreshold", &Movement::sneakThreshold);
    r.Field("runThreshold", &Movement::runThreshold);
    r.Field("zoneSneakThreshold", &Movement::zoneSneakThreshold);
    r.Field("tagsToInteractWith", &Movement::tagsToInteractWith);
    r.Field("jumpPlatformTag", &Movement::jumpPlatformTag);
    r.Field("jumpPlatforms", &Movement::jumpPlatforms);
    r.Field("_layerMask", &Movement::_layerMask);
    // Public run-time fields that level scripts may preset.
    r.Field("targetSpeed", &Movement::targetSpeed);
    r.Field("inSneakZone", &Movement::inSneakZone);
    r.Field("direction", &Movement::direction);

    r.Method("Frozen", &Movement::Frozen);
    r.Method("SetActive", &Movement::SetActive);
    r.Method("GetIsAttacked", &Movement::GetIsAttacked);
    r.Method("SetIsAttacked", &Movement::SetIsAttacked);
    r.Method("memorySettings", &Movement::memorySettings);
    r.Method("AttackTriggerAnimation", &Movement::AttackTriggerAnimation);
    r.Method("PlayerMoveRequest", &Movement::PlayerMoveRequest);
    r.Method("SetState", &Movement::SetState);
    r.FloatProperty("targetSpeed", &Movement::targetSpeed);
}

WISTMOOR_REGISTER_COMPONENT(Movement);

} // namespace Wistmoor
