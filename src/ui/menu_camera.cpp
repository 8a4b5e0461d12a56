#include "ui/menu_camera.h"

#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/timeline/timeline.h"
#include "platform/track/track.h"
#include "platform/ui/canvas_group.h"
#include "ui/ui_menu.h"

#include <cmath>
#include <cstddef>

namespace Wistmoor
{

namespace
{

const char* const waitSequence = "WaitForTextFade";

/// The frame length the fades and the glide are tuned for. Counting in these rather than in frames keeps the pages'
/// timing the same at every frame rate: a window at 10 frames a second otherwise took five times as long.
constexpr float referenceFrame = 0.02f;

/// Lowers the alpha by `step`; hides the panel once it is below `hideBelow`.
void FadeOutAndHide(Platform::CanvasGroup& panel, float step, float hideBelow)
{
    panel.SetAlpha(panel.alpha() - step);
    if (panel.alpha() < hideBelow)
    {
        panel.gameObject().SetActive(false);
    }
}

} // namespace

void MenuCamera::Start()
{
    if (!_rail)
    {
        _rail = Platform::Ref<Platform::Track>(scene().FindObjectOfType<Platform::Track>());
    }
    if (!railCamera)
    {
        railCamera = Platform::Ref<Platform::VirtualCamera>(scene().FindObjectOfType<Platform::VirtualCamera>());
    }
    if (!startingTimeline)
    {
        startingTimeline =
            Platform::Ref<Platform::TimelinePlayer>(scene().FindObjectOfType<Platform::TimelinePlayer>());
    }
    for (UIMenu* menu : scene().FindObjectsOfType<UIMenu>(true))
    {
        // A menu kept across loads may outlive the menu camera; its handlers then do nothing.
        const Platform::Ref<MenuCamera> self(this);
        menu->menuChangeEvent.Add(
            [self](int i)
            {
                if (MenuCamera* c = self.get())
                {
                    c->ChangeLookAt(i);
                }
            });
        menu->startGameEvent.Add(
            [self]
            {
                if (MenuCamera* c = self.get())
                {
                    c->StartGame();
                }
            });
    }
    if (!lookAtTargets.empty())
    {
        if (Platform::GameObject* first = lookAtTargets.front().get())
        {
            transform().LookAt(first->transform().position());
        }
    }
}

void MenuCamera::ChangeLookAt(int i)
{
    _move = false;
    _currentTargetIndex = i;
    const int last = _rail ? _rail->wayPointCount() - 1 : 0;
    _railIndex = (i <= 0 || last < 0) ? 0 : last;
}

void MenuCamera::StartGame()
{
    if (_startingGame)
    {
        if (Platform::TimelinePlayer* timeline = startingTimeline.get())
        {
            timeline->Play();
        }
    }
    _startingGame = true;
}

Platform::Sequence MenuCamera::WaitForTextFade()
{
    co_await Platform::Wait{waitBeforeMoving.value()};
    if (!_move)
    {
        // The page shown on arrival is the one asked for, even without a panel; the look target stays in range.
        _currentLookAt = _currentTargetIndex;
        const int lastTarget = static_cast<int>(lookAtTargets.size()) - 1;
        if (!lookAtTargets.empty() && _currentTargetIndex > lastTarget)
        {
            _currentTargetIndex = lastTarget;
        }
    }
    _move = true;
}

float MenuCamera::FadeStep() const
{
    const float frames = time().deltaTime() / referenceFrame;
    // A frame of the reference length is one step exactly, whatever the clock's rounding of it.
    return fadeAmount * (std::abs(frames - 1) < 1e-3f ? 1.0f : frames);
}

void MenuCamera::LateUpdate()
{
    const float step = FadeStep();
    if (_startingGame)
    {
        bool faded = false;
        for (const Platform::Ref<Platform::CanvasGroup>& p : menuObjectsToSetActivate)
        {
            Platform::CanvasGroup* panel = p.get();
            if (panel != nullptr && panel->gameObject().activeSelf())
            {
                panel->SetAlpha(panel->alpha() - step);
                faded = faded || panel->alpha() < fadeAmount;
            }
        }
        // Repeats on every later frame; the timeline keeps playing through repeated play requests.
        if (faded)
        {
            StartGame();
        }
        return;
    }

    Platform::Track* rail = _rail.get();
    if (rail == nullptr || _railIndex < 0 || _railIndex >= rail->wayPointCount())
    {
        return;
    }
    // The track object's rotation and scale are deliberately left out: the rail is laid out unrotated.
    const Platform::Vector3 place =
        rail->wayPoints[static_cast<std::size_t>(_railIndex)] + rail->transform().position();
    const float threshold = activateMenuThreshold.value();
    const bool reached = (transform().position() - place).sqrMagnitude() <= threshold * threshold;
    if (reached)
    {
        StopSequence(waitSequence);
        for (std::size_t k = 0; k < menuObjectsToSetActivate.size(); ++k)
        {
            Platform::CanvasGroup* panel = menuObjectsToSetActivate[k].get();
            if (panel == nullptr)
            {
                continue;
            }
            if (static_cast<int>(k) == _currentLookAt)
            {
                panel->gameObject().SetActive(true);
                panel->SetAlpha(panel->alpha() + step);
            }
            else
            {
                FadeOutAndHide(*panel, step, fadeAmount);
            }
        }
    }
    else
    {
        // One more wait per frame away from the place: the first to end releases the glide.
        StartSequence(waitSequence, WaitForTextFade());
        for (const Platform::Ref<Platform::CanvasGroup>& p : menuObjectsToSetActivate)
        {
            if (Platform::CanvasGroup* panel = p.get())
            {
                FadeOutAndHide(*panel, step, fadeAmount);
            }
        }
    }
    if (_move)
    {
        Glide(place);
    }
}

void MenuCamera::Glide(Platform::Vector3 place)
{
    Platform::Transform& t = transform();
    const float dt = time().deltaTime();
    Platform::Vector3 position = t.position();
    if (Platform::VirtualCamera* rig = railCamera.get())
    {
        const Platform::Vector3 rigPosition = rig->transform().position();
        position = {position.x, rigPosition.y, rigPosition.z};
        t.SetPosition(position);
    }
    // Only x glides: height and depth come from the rail camera.
    const Platform::Vector3 target{place.x, position.y, position.z};
    t.SetPosition(
        Platform::Vector3::SmoothDamp(position, target, _camMovement, camMoveTime.value() * referenceFrame, dt));

    const bool hasTarget = _currentTargetIndex >= 0 && _currentTargetIndex < static_cast<int>(lookAtTargets.size());
    Platform::GameObject* lookAt =
        hasTarget ? lookAtTargets[static_cast<std::size_t>(_currentTargetIndex)].get() : nullptr;
    if (lookAt == nullptr)
    {
        return;
    }
    const Platform::Vector3 direction = lookAt->transform().position() - t.position();
    _targetRotation = direction.sqrMagnitude() < 1e-10f ? Platform::Quaternion::identity()
                                                        : Platform::Quaternion::LookRotation(direction);
    t.SetRotation(Platform::Quaternion::Slerp(t.rotation(), _targetRotation, camLookSpeed.value() * dt));
}

void MenuCamera::Reflect(Platform::Reflector& r)
{
    r.Field("_rail", &MenuCamera::_rail);
    r.Field("railCamera", &MenuCamera::railCamera);
    r.Field("lookAtTargets", &MenuCamera::lookAtTargets);
    r.Field("menuObjectsToSetActivate", &MenuCamera::menuObjectsToSetActivate);
    r.Field("startingTimeline", &MenuCamera::startingTimeline);
    r.Field("camLookSpeed", &MenuCamera::camLookSpeed);
    r.Field("camMoveTime", &MenuCamera::camMoveTime);
    r.Field("activateMenuThreshold", &MenuCamera::activateMenuThreshold);
    r.Field("waitBeforeMoving", &MenuCamera::waitBeforeMoving);
    r.Field("fadeAmount", &MenuCamera::fadeAmount);
    r.Method("ChangeLookAt", &MenuCamera::ChangeLookAt);
    r.Method("StartGame", &MenuCamera::StartGame);
}

WISTMOOR_REGISTER_COMPONENT(MenuCamera);

} // namespace Wistmoor
