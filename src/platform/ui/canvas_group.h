#pragma once

#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class Reflector;

/// One alpha value (and press handling) shared by an interface object and everything below it.
class CanvasGroup : public Component
{
public:
    /// Whether the elements below accept presses; false makes every button and slider below ignore them.
    bool interactable = true;
    /// Whether the elements below are hit by presses at all; false lets presses through to what lies beneath.
    bool blocksRaycasts = true;

    /// 0 transparent to 1 opaque.
    float alpha() const { return _alpha; }

    float GetAlpha() const { return _alpha; }

    /// Sets the alpha, clamped to 0..1 (NaN reads as 0).
    void SetAlpha(float value);

    void Awake() override { SetAlpha(_alpha); }

    /// The product of the alphas of every group on this object and above it; 1 without groups.
    static float EffectiveAlpha(const GameObject& object);

    /// False when a group on this object or above it is not interactable.
    static bool GroupsAllowInteraction(const GameObject& object);

    /// False when a group on this object or above it does not block raycasts.
    static bool GroupsBlockRaycasts(const GameObject& object);

    static void Reflect(Reflector& r);

private:
    float _alpha = 1;
};

} // namespace Wistmoor::Platform
