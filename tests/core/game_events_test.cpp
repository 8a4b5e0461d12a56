/*
 * Tests how an event channel stores and notifies its listeners, how listener components turn a
 * raise into a list of calls, and how a callback list runs its handlers. The channel tests use
 * plain probes that share one log, so the order of the log is the order of notification. The
 * listener tests load channels and scenes from JSON, where each response names its target and a
 * reflected `Counter` method. Raises act at once: the expectations follow them directly, with no
 * frame stepped in between.
 */
#include "core/callback_list.h"
#include "core/game_events.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A plain listener that notes its name when raised and may run an action inside the raise.
template <class T>
struct Probe : IGameEventListener<T>
{
    // The log is kept by reference, so it must outlive the probe. Several probes share one log,
    // which is what makes their relative order visible.
    Probe(std::vector<std::string>& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }

    // The name is logged before the action runs, so a probe that unregisters itself during the
    // raise still shows that it was notified.
    void OnEventRaised(T) override
    {
        log.push_back(name);
        // Calling an empty `std::function` throws, so a probe without an action has to skip this
        // step.
        if (during)
        {
            during();
        }
    }

    std::vector<std::string>& log;
    std::string name;
    std::function<void()> during;
};

// The target of response lists in these tests.
class Counter : public Component
{
public:
    int hits = 0;
    float lastFloat = 0;
    int lastInt = 0;
    // Stays null in tests that only count hits. The vector belongs to the test, which shares it
    // between counters to compare their order.
    std::vector<std::string>* order = nullptr;

    // Logs the name of the counter's game object, which is why the order test gives its targets
    // the names "One" and "Two".
    void Hit()
    {
        ++hits;
        if (order != nullptr)
        {
            order->push_back(name());
        }
    }

    void TakeFloat(float v) { lastFloat = v; }

    void TakeInt(int v) { lastInt = v; }

    // Scene files refer to a method by these strings under "call", so a changed string must also
    // be changed in the JSON of the tests below.
    static void Reflect(Reflector& r)
    {
        r.Method("Hit", &Counter::Hit);
        r.Method("TakeFloat", &Counter::TakeFloat);
        r.Method("TakeInt", &Counter::TakeInt);
    }
};

// Registration is what lets the scenes below create the component from `"type": "Counter"`.
WISTMOOR_REGISTER_COMPONENT(Counter);

} // namespace

TEST(Channels, ListenersAreNotifiedNewestFirstAndOncePerRegistration)
{
    VoidEvent channel;
    std::vector<std::string> log;
    Probe<Void> a(log, "A"), b(log, "B"), c(log, "C");
    channel.RegisterListener(&a);
    channel.RegisterListener(&b);
    channel.RegisterListener(&c);
    // A second registration neither adds an entry nor moves the old one. Otherwise B would be
    // logged twice, or ahead of C.
    channel.RegisterListener(&b);
    channel.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));

    log.clear();
    channel.UnregisterListener(&b);
    // Removing a listener that is no longer registered has no effect on the others.
    channel.UnregisterListener(&b);
    channel.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
}

TEST(Channels, ChangesToTheListDuringARaiseDoNotDisturbIt)
{
    IntEvent channel;
    std::vector<std::string> log;
    Probe<std::int32_t> a(log, "A"), b(log, "B"), c(log, "C"), late(log, "Late");
    channel.RegisterListener(&a);
    channel.RegisterListener(&b);
    channel.RegisterListener(&c);
    // C is the newest and so runs first, which means it leaves the list while B and A are still to
    // be called.
    c.during = [&] { channel.UnregisterListener(&c); };
    // The newcomer joins in the middle of the raise but has to wait for the next one, where it
    // comes first as the newest.
    b.during = [&] { channel.RegisterListener(&late); };
    channel.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"})) << "self-removal and a newcomer leave the raise alone";

    log.clear();
    // B's action runs again here and registers `late` a second time, which changes nothing because
    // it is already in the list.
    channel.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Late", "B", "A"}));
}

TEST(Channels, AListenerThatRemovesOthersDuringARaiseDoesNotRunOffTheList)
{
    VoidEvent channel;
    std::vector<std::string> log;
    Probe<Void> a(log, "A"), b(log, "B"), c(log, "C");
    channel.RegisterListener(&a);
    channel.RegisterListener(&b);
    channel.RegisterListener(&c);
    // C runs first and empties the list, itself included. A listener removed before its turn is
    // not called, so A and B stay out of the log.
    c.during = [&]
    {
        channel.UnregisterListener(&a);
        channel.UnregisterListener(&b);
        channel.UnregisterListener(&c);
    };
    channel.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"C"}));
}

TEST(Channels, AChannelWithoutListenersIgnoresRaisesAndIsTraced)
{
    TestWorld w;
    auto& channel = w.Asset<FloatEvent>("Volume");
    channel.Raise(0.25f);
    auto raises = w.TraceOf("raise");
    ASSERT_EQ(raises.size(), 1u);
    // The trace names the channel by its asset name. The value 0.25 is exact in binary, so its
    // printed form can be compared as text.
    EXPECT_EQ(DumpJson(raises[0].members), R"({"channel":"Volume","value":0.25})");
}

TEST(Listeners, FollowTheirComponentsEnabledStateAndRegisterNewestFirst)
{
    TestWorld w;
    std::vector<std::string> order;
    // The channel is loaded before the scene so that the `asset:Died` links have something to
    // resolve to.
    ASSERT_TRUE(w.LoadAssets(R"({"type": "VoidEvent", "name": "Died"})"));
    auto result = w.LoadScene(R"({"objects": [
        {"id": "target1", "name": "One", "components": [{"type": "Counter"}]},
        {"id": "target2", "name": "Two", "components": [{"type": "Counter"}]},
        {"id": "l1", "components": [{"type": "VoidListener", "gameEvent": "asset:Died",
            "tesselEventResponse": [{"target": "obj:target1/Counter", "call": "Hit"}]}]},
        {"id": "l2", "components": [{"type": "VoidListener", "gameEvent": "asset:Died",
            "tesselEventResponse": [{"target": "obj:target2/Counter", "call": "Hit"}]}]}
      ]})");
    ASSERT_TRUE(result.ok) << result.error;
    auto* one = w.scene().FindById("target1")->GetComponent<Counter>();
    auto* two = w.scene().FindById("target2")->GetComponent<Counter>();
    one->order = &order;
    two->order = &order;
    auto& died = *w.assets().Find<VoidEvent>("Died");

    died.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"Two", "One"}));

    GameObject& l1 = *w.scene().FindById("l1");
    l1.SetActive(false);
    order.clear();
    died.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"Two"})) << "a disabled listener is not notified";

    // Activation registers the listener afresh. It was the older of the two and ran last; now it
    // is the newest and runs first, so the order turns from Two, One to One, Two.
    l1.SetActive(true);
    order.clear();
    died.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"One", "Two"})) << "re-enabled, it is now the newest";

    w.scene().Destroy(l1);
    // The count is taken after a frame has run, so the check does not depend on the destruction
    // taking effect at once. The entry that remains belongs to `l2`.
    w.StepFrames(1);
    EXPECT_EQ(died.listeners().size(), 1u) << "a destroyed listener has left the channel";
}

TEST(Listeners, PassThePayloadOrTheirFixedArgument)
{
    TestWorld w;
    ASSERT_TRUE(
        w.LoadAssets(R"({"assets": [{"type": "FloatEvent", "name": "F"}, {"type": "IntEvent", "name": "I"}]})"));
    auto result = w.LoadScene(R"({"objects": [
        {"id": "t", "components": [{"type": "Counter"}]},
        {"id": "f", "components": [{"type": "FloatListener", "gameEvent": "asset:F",
            "tesselEventResponse": [{"target": "obj:t/Counter", "call": "TakeFloat"},
                                    {"target": "obj:t/Counter", "call": "TakeInt", "arg": 9}]}]},
        {"id": "i", "components": [{"type": "IntListener", "gameEvent": "asset:I",
            "tesselEventResponse": [{"target": "obj:t/Counter", "call": "Hit"}]}]},
        {"id": "none", "components": [{"type": "VoidListener"}]},
        {"id": "silent", "components": [{"type": "FloatListener", "gameEvent": "asset:F"}]}
      ]})");
    ASSERT_TRUE(result.ok) << result.error;
    auto* counter = w.scene().FindById("t")->GetComponent<Counter>();
    w.assets().Find<FloatEvent>("F")->Raise(0.5f);
    EXPECT_FLOAT_EQ(counter->lastFloat, 0.5f);
    // A response with an "arg" passes that instead of the payload. One raise of 0.5 therefore
    // gives `TakeFloat` 0.5 and `TakeInt` 9, and an int method can hang on a float channel.
    EXPECT_EQ(counter->lastInt, 9);
    w.assets().Find<IntEvent>("I")->Raise(3);
    // `Hit` takes no parameter, so the payload 3 is dropped and the method still runs.
    EXPECT_EQ(counter->hits, 1);
    EXPECT_TRUE(w.log().empty()) << "an empty channel link or response list is no error";
}

TEST(Listeners, ChangingTheChannelLinkDoesNotMoveTheRegistration)
{
    TestWorld w;
    auto& first = w.Asset<VoidEvent>("First");
    auto& second = w.Asset<VoidEvent>("Second");
    auto& go = w.Create("L");
    // The listener registers on activation with the channel it links at that moment, so the object
    // stays inactive until the link is set.
    go.SetActive(false);
    auto& listener = go.AddComponent<VoidListener>();
    listener.SetGameEvent(&first);
    go.SetActive(true);
    listener.SetGameEvent(&second);
    EXPECT_EQ(first.listeners().size(), 1u);
    EXPECT_TRUE(second.listeners().empty());
    go.SetActive(false);
    EXPECT_EQ(first.listeners().size(), 1u) << "it unregisters from the channel it links now";
}

TEST(CallbackLists, CallEveryHandlerInTheOrderAdded)
{
    CallbackList<int> list;
    std::vector<int> seen;
    // Invoking an empty list is allowed and leaves `seen` empty.
    list.Invoke(1);
    // `Add` returns the id that `Remove` takes. Invoking with 2 gives 20 and then 200; once the
    // first handler is gone, invoking with 3 gives 300 and no 30.
    int first = list.Add([&](int v) { seen.push_back(v * 10); });
    list += [&](int v) { seen.push_back(v * 100); };
    list.Invoke(2);
    list.Remove(first);
    list.Invoke(3);
    EXPECT_EQ(seen, (std::vector<int>{20, 200, 300}));
}

} // namespace Wistmoor::Testing
