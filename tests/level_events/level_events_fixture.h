#pragma once

#include "level_events/collider_checker.h"
#include "level_events/event_manager.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// The target of level-event responses: notes the game time of every call.
class ResponseProbe : public Platform::Component
{
public:
    std::vector<float> times;

    void Hit() { times.push_back(time().time()); }

    static void Reflect(Platform::Reflector& r) { r.Method("Hit", &ResponseProbe::Hit); }
};

/// A level with one event manager built in code; its events respond by calling the probe.
struct EventsFixture
{
    TestWorld w;
    ResponseProbe& probe = w.CreateWith<ResponseProbe>("Probe");
    EventManager* manager = nullptr;
    /// Game time of the manager's first frame, from which its 0.3 s set-up delay counts.
    float startTime = -1;

    /// An event whose response calls the probe.
    ThisEventSystem Event(const std::string& name, myFuncEnum function, float delay = 0, float cooldown = 0)
    {
        ThisEventSystem e;
        e.eventName = name;
        e.function = function;
        e.delayForFire = delay;
        e.fireCooldown = cooldown;
        EXPECT_TRUE(e.eventToFire.AddCall(probe, "Hit"));
        return e;
    }

    /// Creates the manager with these events and runs its first frame.
    EventManager& Begin(std::vector<ThisEventSystem> events)
    {
        manager = &w.CreateWith<EventManager>("Manager");
        manager->events = std::move(events);
        w.StepFrames(1);
        startTime = w.time().time();
        return *manager;
    }

    /// Runs frames until game time reaches `t` seconds after the manager's first frame.
    void RunUntil(float t)
    {
        while (w.time().time() < startTime + t - 1e-4f)
        {
            w.StepFrames(1);
        }
    }

    /// The probe's call times, counted from the manager's first frame.
    std::vector<float> Fired() const
    {
        std::vector<float> relative;
        for (float t : probe.times)
        {
            relative.push_back(t - startTime);
        }
        return relative;
    }
};

/// Compares call times within one 0.02 s frame.
inline void ExpectTimes(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 0.021f) << "call " << i;
    }
}

} // namespace Wistmoor::Testing
