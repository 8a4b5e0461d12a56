#pragma once

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class RectTransform;
class Reflector;
} // namespace Platform

/// Scrolls the credits text upward by a fixed step per physics step until its anchored y reaches 11200.
class CreditsScroll : public Platform::Component
{
public:
    /// The text is scrolling.
    bool startScroll = false;
    /// The anchored position restored whenever the text is enabled; computed on creation.
    Platform::Vector2 startPos;
    /// Distance per physics step along the text's own up axis. Usually 0.1.
    float scrollSpeed = 0.1f;
    /// The text's layout rectangle; found on creation.
    Platform::Ref<Platform::RectTransform> rectTransform;

    /// The anchored y at which the scroll stops.
    static constexpr float endY = 11200;

    /// Records `startPos`: the anchored position raised by the text's world height.
    void Awake() override;

    /// Puts the text back at `startPos`.
    void OnEnable() override;

    void FixedUpdate() override { TextScroll(); }

    /// One physics step of the scroll.
    void TextScroll();

    /// Starts or stops the scroll.
    void SetActiveScroll(bool scrollStart) { startScroll = scrollStart; }

    static void Reflect(Platform::Reflector& r);
};

/// Clears the previous-game marker at the end of the game, so that the menu no longer offers to continue.
class EndCredit : public Platform::Component
{
public:
    /// Stores "previousGame" = 0.
    void ResetSaves();

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
