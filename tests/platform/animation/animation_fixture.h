#pragma once

#include "platform/animation/animator.h"
#include "platform/reflection/type_registry.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// What animation tests watch: a float clips drive, operations events call, and the hooks' enter and exit calls.
class AnimProbe : public Platform::Component
{
public:
    float glow = 0;
    int steps = 0;
    std::vector<std::string> calls;

    void Step() { ++steps; }

    void Say(std::string word) { calls.push_back(word); }

    static void Reflect(Platform::Reflector& r)
    {
        r.FloatProperty("glow", &AnimProbe::glow);
        r.Method("Step", &AnimProbe::Step);
        r.Method("Say", &AnimProbe::Say);
    }
};

/// A state hook that writes "enter Walk 0" and "exit Walk 0" into a journal every test clears.
class AnimJournalHook : public Platform::StateHook
{
public:
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> journal;
        return journal;
    }

    void OnStateEnter(Platform::Animator&, const std::string& state, int layer) override
    {
        Journal().push_back("enter " + state + " " + std::to_string(layer));
    }

    void OnStateExit(Platform::Animator&, const std::string& state, int layer) override
    {
        Journal().push_back("exit " + state + " " + std::to_string(layer));
    }
};

/// Loads asset JSON (clips and a controller named "Test") and makes an animated object with a probe.
inline Platform::Animator& MakeAnimated(TestWorld& w, const std::string& assetsJson,
                                        const std::string& name = "Subject")
{
    EXPECT_TRUE(w.LoadAssets(assetsJson)) << (w.assets().errors().empty() ? "" : w.assets().errors().back());
    Platform::GameObject& go = w.Create(name);
    go.AddComponent<AnimProbe>();
    auto& animator = go.AddComponent<Platform::Animator>();
    animator.SetController(w.assets().Find<Platform::AnimatorController>("Test"));
    AnimJournalHook::Journal().clear();
    return animator;
}

/// A clip that holds the object at x = `x`: {"type": "AnimationClip", ...}.
inline std::string HoldX(const std::string& clipName, float x, float length = 1)
{
    return R"({"type": "AnimationClip", "name": ")" + clipName + R"(", "length": )" + std::to_string(length) +
           R"(, "loop": true, "curves": [{"property": "position", "keys": [[0, )" + std::to_string(x) +
           R"(, 0, 0]]}]})";
}

} // namespace Wistmoor::Testing
