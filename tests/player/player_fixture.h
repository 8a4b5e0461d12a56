#pragma once

#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/layers.h"
#include "platform/ui/rect_transform.h"
#include "player/movement.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// Stands in for the player's sound manager: notes every call by name ("MotionStateUpdate:2").
class RecordingSoundManager : public Platform::Component
{
public:
    std::vector<std::string> calls;

    void JumpEvent() { calls.emplace_back("JumpEvent"); }

    void MiniJumpEvent() { calls.emplace_back("MiniJumpEvent"); }

    void AttackEvent() { calls.emplace_back("AttackEvent"); }

    void MotionStateUpdate(int state) { calls.push_back("MotionStateUpdate:" + std::to_string(state)); }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const auto& c : calls)
        {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    static void Reflect(Platform::Reflector& r)
    {
        r.Method("JumpEvent", &RecordingSoundManager::JumpEvent);
        r.Method("MiniJumpEvent", &RecordingSoundManager::MiniJumpEvent);
        r.Method("AttackEvent", &RecordingSoundManager::AttackEvent);
        r.Method("MotionStateUpdate", &RecordingSoundManager::MotionStateUpdate);
    }
};

/// Stands in for an interactable: counts its `Interact()` calls.
class CountingInteractable : public Platform::Component
{
public:
    int interactions = 0;

    void Interact() { ++interactions; }

    static void Reflect(Platform::Reflector& r) { r.Method("Interact", &CountingInteractable::Interact); }
};

/// Speeds and thresholds of the player used throughout the tests.
struct PlayerTuning
{
    static constexpr float sneak = 1;
    static constexpr float walk = 2;
    static constexpr float run = 4;
    static constexpr int radius = 100;
};

/// A floor whose top is at y = 0 around the origin, and a player standing on it at the origin facing +z, with foot
/// markers, joystick elements, shared variables and a recording sound manager. The screen is 1280 × 720 pixels.
struct PlayerFixture
{
    TestWorld w;
    InputDriver touches{w};
    FloatVariable& speed = w.Asset<FloatVariable>("PlayerSpeed");
    IntVariable& state = w.Asset<IntVariable>("PlayerMoveState");
    BoolVariable& atOrb = w.Asset<BoolVariable>("AtOrbTrigger");
    Platform::GameObject& player;
    Platform::Rigidbody* body = nullptr;
    Movement* movement = nullptr;
    RecordingSoundManager* sounds = nullptr;
    Platform::RectTransform* knob = nullptr;
    Platform::RectTransform* base = nullptr;

    static constexpr int groundLayer = 10;

    explicit PlayerFixture(Platform::Vector3 start = {0, 0, 0}, bool withFloor = true)
        : player(w.Create("Player"))
    {
        using namespace Platform;
        touches.input().SetScreenSize(1280, 720);
        if (withFloor)
        {
            AddFloor({0, -0.5f, 0}, {40, 1, 40});
        }
        GameObject& canvas = w.Create("Canvas");
        canvas.AddComponent<Canvas>();
        knob = &w.Create("Stick", &canvas.transform()).AddComponent<RectTransform>();
        base = &w.Create("StickLimit", &canvas.transform()).AddComponent<RectTransform>();

        // Built inactive so that every field is in place before Awake, as a scene file would have it.
        player.SetActive(false);
        player.tag = "Player";
        player.layer = Layers::NameToLayer("Player");
        player.transform().SetPosition(start);
        body = &player.AddComponent<Rigidbody>();
        body->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        auto& capsule = player.AddComponent<CapsuleCollider>();
        capsule.center = {0, 1, 0};
        capsule.radius = 0.3f;
        capsule.height = 2;
        sounds = &player.AddComponent<RecordingSoundManager>();
        movement = &player.AddComponent<Movement>();
        Movement& m = *movement;
        m.playerSoundManager = sounds;
        m.atOrbTrigger = &atOrb;
        m.stick = knob;
        m.stickLimit = base;
        m.sneakSpeed = PlayerTuning::sneak;
        m.walkSpeed = PlayerTuning::walk;
        m.runSpeed = PlayerTuning::run;
        m.rotationSpeed = 10;
        m.jumpHeight = 5;
        m.fallMultiplier = 2;
        m.attackRange = 1.5f;
        m.radius = PlayerTuning::radius;
        m.attackDegree = 91;
        m.swipePixelDistance = 50;
        m.attackCoolDown = 10;
        m.ghostJumpHeight = 0.2f;
        m.jumpLength = 1;
        m.currentSpeed = &speed;
        m.moveState = &state;
        m.sneakThreshold = 0.4f;
        m.runThreshold = 0.8f;
        m.zoneSneakThreshold = 0.6f;
        m.tagsToInteractWith = {"Interactable"};
        m._layerMask.value = 1 << groundLayer;
        m.leftToePos = &Marker("LeftToe", {-0.1f, 0.05f, 0.1f});
        m.rightToePos = &Marker("RightToe", {0.1f, 0.05f, 0.1f});
        m.leftHeelPos = &Marker("LeftHeel", {-0.1f, 0.05f, -0.1f});
        m.rightHeelPos = &Marker("RightHeel", {0.1f, 0.05f, -0.1f});
    }

    /// Activates the player (Awake) and runs one frame (Start).
    void Begin()
    {
        player.SetActive(true);
        w.StepFrames(1);
    }

    Platform::BoxCollider& AddFloor(Platform::Vector3 center, Platform::Vector3 size, const std::string& name = "Floor")
    {
        Platform::GameObject& g = w.Create(name);
        g.layer = groundLayer;
        g.transform().SetPosition(center);
        auto& box = g.AddComponent<Platform::BoxCollider>();
        box.size = size;
        return box;
    }

    /// A tiny interactable box at `position`, tagged "Interactable".
    CountingInteractable& AddInteractable(const std::string& name, Platform::Vector3 position,
                                          Platform::Vector3 size = {0.002f, 0.002f, 0.002f})
    {
        Platform::GameObject& g = w.Create(name);
        g.tag = "Interactable";
        g.transform().SetPosition(position);
        g.AddComponent<Platform::BoxCollider>().size = size;
        return g.AddComponent<CountingInteractable>();
    }

    /// The "action" members of the player's trace events, in order.
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> actions;
        for (const auto& e : w.TraceOf("player"))
        {
            if (e.members.contains("action"))
            {
                actions.push_back(e.members["action"].get<std::string>());
            }
        }
        return actions;
    }

    /// A left-hand drag: the finger lands at `from` and moves by `drag` pixels in the next frame.
    void Drag(int finger, Platform::Vector2 from, Platform::Vector2 drag)
    {
        touches.Down(finger, from.x, from.y);
        w.StepFrames(1);
        touches.Move(finger, from.x + drag.x, from.y + drag.y);
        w.StepFrames(1);
    }

    /// A right-hand gesture that ends `delta` pixels from where it began; a zero delta is a tap.
    void Swipe(int finger, Platform::Vector2 delta, Platform::Vector2 from = {1000, 300})
    {
        touches.Down(finger, from.x, from.y);
        w.StepFrames(1);
        touches.Up(finger, from.x + delta.x, from.y + delta.y);
        w.StepFrames(1);
    }

private:
    Platform::Transform& Marker(const std::string& name, Platform::Vector3 local)
    {
        Platform::Transform& t = w.Create(name, &player.transform()).transform();
        t.SetLocalPosition(local);
        return t;
    }
};

} // namespace Wistmoor::Testing
