#pragma once

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/preferences.h"
#include "player/movement.h"
#include "save/save_point.h"
#include "save/save_point_manager.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>

namespace Wistmoor::Testing
{

/// Notes what "loadGameOnAwake" held on its first frame, as the level events and scenery offsets read it.
class LoadFlagReader : public Platform::Component
{
public:
    int seen = -1;

    void Start() override { seen = engine().preferences().GetInt("loadGameOnAwake"); }
};

/// A level at build index 1: a weightless player at the origin, a coordinator with the save points 1 at (10, 0, 0)
/// and 2 at (20, 0, 0) listed and an unlisted third, and a reader of "loadGameOnAwake" after the coordinator.
struct SavePointFixture
{
    TestWorld w;

    static std::string Level(const std::string& extraObjects = "", const std::string& coordinatorFields = "")
    {
        auto point = [](int id, int x)
        {
            return std::string(R"({ "id": "p)") + std::to_string(id) + R"(", "name": "SavePoint)" + std::to_string(id) +
                   R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
                { "type": "BoxCollider", "isTrigger": true, "size": [1, 2, 1] },
                { "type": "SavePoint", "thisID": )" +
                   std::to_string(id) + " } ] }";
        };
        return R"({ "name": "Level", "objects": [
            { "id": "player", "name": "Player", "tag": "Player", "components": [
                { "type": "Rigidbody", "useGravity": false },
                { "type": "CapsuleCollider", "radius": 0.3, "height": 2, "center": [0, 1, 0] },
                { "type": "Movement" } ] },
            { "id": "sp", "name": "SavePoints", "components": [
                { "type": "SavePointManager", "savePoints": ["obj:p1", "obj:p2"])" +
               coordinatorFields + R"( } ],
              "children": [ )" +
               point(1, 10) + ", " + point(2, 20) + ", " + point(3, 30) + R"( ] },
            { "id": "reader", "name": "Reader", "components": [ { "type": "LoadFlagReader" } ] })" +
               extraObjects + " ] }";
    }

    /// Loads the level (again) and runs its first frame.
    void Enter(const std::string& text = Level())
    {
        const auto loaded = w.engine().sceneManager().LoadSceneFromText(text, "Level", 1);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        w.StepFrames(1);
    }

    /// An object by its scene-file id, active or not.
    Platform::GameObject& Object(const std::string& id) { return *w.scene().FindById(id); }

    Platform::GameObject& Player() { return *w.scene().FindWithTag("Player"); }

    SaveLoadSystem::SavePointManager& Coordinator()
    {
        return *w.scene().FindObjectOfType<SaveLoadSystem::SavePointManager>();
    }

    SaveLoadSystem::SavePoint& Point(int id)
    {
        return *Object("p" + std::to_string(id)).GetComponent<SaveLoadSystem::SavePoint>();
    }

    /// Puts the player inside save point `id`'s volume (slightly off its centre) and runs two frames.
    void WalkInto(int id, Platform::Vector3 offset = {0.3f, 0, 0.2f})
    {
        Player().transform().SetPosition(Point(id).transform().position() + offset);
        w.StepFrames(2);
    }

    /// Moves the player out of every volume.
    void WalkAway(Platform::Vector3 to = {0, 0, -5})
    {
        Player().transform().SetPosition(to);
        w.StepFrames(2);
    }
};

} // namespace Wistmoor::Testing
