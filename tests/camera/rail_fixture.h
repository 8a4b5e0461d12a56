#pragma once

#include "camera/camera_look.h"
#include "camera/camera_movement.h"
#include "platform/render/camera.h"
#include "platform/track/track.h"
#include "player/movement.h"
#include "support/test_world.h"

#include <vector>

namespace Wistmoor::Testing
{

/// A rail along world x: a track object at x = 10 with way points at local x 0, 5, 10, 15 (world 10 to 25), a rail
/// marker at height 2 and depth -6 that the tests place by hand, a player with a `Movement`, and the camera.
/// Everything is built inactive; `Begin` activates it and runs the first frame without a physics step.
struct RailFixture
{
    TestWorld w;
    FloatVariable& speed = w.Asset<FloatVariable>("PlayerSpeed");
    Platform::GameObject& player = w.Create("Player");
    Platform::GameObject& rail = w.Create("Rail");
    Platform::GameObject& marker = w.Create("RailMarker");
    Platform::GameObject& cameraObject = w.Create("Camera");
    Movement* movement = nullptr;
    Platform::Track* track = nullptr;
    CameraLook* look = nullptr;
    Platform::Camera* camera = nullptr;
    CameraMovement* rig = nullptr;

    static constexpr float trackX = 10;
    static constexpr float first = 10;
    static constexpr float last = 25;

    RailFixture()
    {
        using namespace Platform;
        for (GameObject* g : {&player, &rail, &marker, &cameraObject})
        {
            g->SetActive(false);
        }
        player.tag = "Player";
        player.transform().SetPosition({15, 0, 0});
        movement = &player.AddComponent<Movement>();
        movement->currentSpeed = &speed;

        rail.transform().SetPosition({trackX, 0, 0});
        track = &rail.AddComponent<Track>();
        track->wayPoints = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}};
        look = &rail.AddComponent<CameraLook>();

        marker.tag = "RailCamera";
        marker.transform().SetPosition({15, 2, -6});

        camera = &cameraObject.AddComponent<Camera>();
        rig = &cameraObject.AddComponent<CameraMovement>();
        rig->heightDistanceFactor = 0.5f;
        rig->camLookSpeed = 5;
        rig->camMoveTime = 10;
        rig->focusRange = 3;
    }

    /// Activates everything and runs the first frame, which is too short for a physics step.
    void Begin()
    {
        for (Platform::GameObject* g : {&player, &rail, &marker, &cameraObject})
        {
            g->SetActive(true);
        }
        w.StepFrames(1, 0.001f);
    }

    void PlaceMarker(float x) { marker.transform().SetPosition({x, 2, -6}); }

    void PlacePlayer(float x) { player.transform().SetPosition({x, 0, 0}); }

    Platform::Vector3 cameraPosition() const { return cameraObject.transform().position(); }
};

} // namespace Wistmoor::Testing
