#pragma once

#include "core/references.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/timing/sequence.h"

#include <vector>

namespace Wistmoor
{

namespace Platform
{
class CanvasGroup;
class Reflector;
class TimelinePlayer;
class Track;
class VirtualCamera;
} // namespace Platform

/// The main menu's camera: glides along its rail between the menu pages, turns toward each page's target and fades
/// the pages' panels; a new game fades the panels out and plays the opening timeline.
class MenuCamera : public Platform::Component
{
public:
    /// The rail: the first way point is the main page's place, the last every other page's; the scene's first track
    /// when unset.
    Platform::Ref<Platform::Track> _rail;
    /// The camera whose height (y) and depth (z) the menu camera copies while it glides; the first one when unset.
    Platform::Ref<Platform::VirtualCamera> railCamera;
    /// One look target per page index.
    std::vector<Platform::Ref<Platform::GameObject>> lookAtTargets;
    /// One panel per page index.
    std::vector<Platform::Ref<Platform::CanvasGroup>> menuObjectsToSetActivate;
    /// The opening sequence of a new game; the first one when unset.
    Platform::Ref<Platform::TimelinePlayer> startingTimeline;
    /// Turning rate factor, per second.
    FloatReference camLookSpeed;
    /// Smoothing time of the glide, in frames of 1/50 s.
    FloatReference camMoveTime;
    /// Distance in units from the page's way point at which the page counts as reached.
    FloatReference activateMenuThreshold;
    /// Seconds of game time between leaving a place and starting to move.
    FloatReference waitBeforeMoving;
    /// Alpha change of the panel fades per 1/50 s (one late frame of the headless runner; a longer frame fades
    /// further, so that a page changes as fast in a slow window).
    float fadeAmount = 0.05f;

    /// Finds the missing links, subscribes to every menu controller and faces the first target.
    void Start() override;

    /// The page logic and the glide, or the fade-out of a new game.
    void LateUpdate() override;

    /// Goes to page `i`: the first way point for `i` <= 0, the last one otherwise.
    void ChangeLookAt(int i);

    /// The first call starts the panels' fade-out; every later one plays the opening timeline.
    void StartGame();

    /// Waits `waitBeforeMoving`, then picks the page to show on arrival and releases the glide.
    Platform::Sequence WaitForTextFade();

    int currentTargetIndex() const { return _currentTargetIndex; }

    int railIndex() const { return _railIndex; }

    int currentLookAt() const { return _currentLookAt; }

    bool moving() const { return _move; }

    bool startingGame() const { return _startingGame; }

    /// The fades' alpha change in this frame.
    float FadeStep() const;

    static void Reflect(Platform::Reflector& r);

private:
    void Glide(Platform::Vector3 place);

    int _currentTargetIndex = 0;
    int _railIndex = 0;
    int _currentLookAt = 0;
    Platform::Quaternion _targetRotation = Platform::Quaternion::identity();
    Platform::Vector3 _camMovement;
    bool _move = false;
    bool _startingGame = false;
};

} // namespace Wistmoor
