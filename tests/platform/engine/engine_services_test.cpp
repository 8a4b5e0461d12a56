/*
 * Checks engine-wide services through a TestWorld: messages sent by name, the quality level, the
 * startup logo and quit flag, and the report of undisposed native arrays. Messages find their
 * methods through the names a component reflects, so the small component here is reflected and
 * registered before use. Ending a world shuts its engine down, and the array test relies on this
 * by closing the world's scope before it reads the collected errors.
 */
#include "platform/engine/application.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/native_array.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

class Bell : public Component
{
public:
    int rings = 0;
    float lastVolume = 0;

    void Ring() { ++rings; }

    void SetVolume(float v) { lastVolume = v; }

    static void Reflect(Reflector& r)
    {
        // The string is the name a message is matched by, so it has to agree with the text passed
        // to SendMessage below.
        r.Method("Ring", &Bell::Ring);
        r.Method("SetVolume", &Bell::SetVolume);
    }
};

WISTMOOR_REGISTER_COMPONENT(Bell);

} // namespace

TEST(Messages, AMessageReachesEveryComponentWithThatOperation)
{
    TestWorld w;
    auto& go = w.Create("Tower");
    auto& a = go.AddComponent<Bell>();
    auto& b = go.AddComponent<Bell>();
    EXPECT_TRUE(go.SendMessage("Ring"));
    EXPECT_TRUE(go.SendMessage("SetVolume", 0.5f));
    EXPECT_EQ(a.rings + b.rings, 2);
    EXPECT_FLOAT_EQ(b.lastVolume, 0.5f);

    EXPECT_FALSE(go.SendMessage("Explode"));
    EXPECT_EQ(w.CountLog(LogType::Error, "SendMessage Explode has no receiver on 'Tower'"), 1);
    // Passing false as the third argument keeps a missing receiver out of the log, so the count
    // below stays at 1 from the earlier call.
    EXPECT_FALSE(go.SendMessage("Explode", {}, false));
    EXPECT_EQ(w.CountLog(LogType::Error, "SendMessage Explode"), 1);
}

TEST(Quality, LevelsAreClampedAndNamed)
{
    TestWorld w;
    Quality& q = w.engine().quality();
    q.SetQualityLevel(9);
    // Levels run from 0 to 5, so 9 becomes 5 and -2 becomes 0.
    EXPECT_EQ(q.GetQualityLevel(), 5);
    q.SetQualityLevel(-2);
    EXPECT_EQ(q.GetQualityLevel(), 0);
    EXPECT_STREQ(Quality::LevelName(0), "Very Low");
    EXPECT_STREQ(Quality::LevelName(5), "Ultra");
}

TEST(Application, TheStartupLogoFinishesAfterItsRealTimeAndQuitIsRemembered)
{
    TestWorld w;
    Application& app = w.engine().application();
    EXPECT_TRUE(app.IsStartupLogoFinished());
    app.SetStartupLogoSeconds(0.5f);
    w.time().SetTimeScale(0);
    // A default step lasts 0.02 s: 20 frames make 0.4 s, short of the 0.5 s asked for, and 5 more
    // reach it.
    w.StepFrames(20);
    EXPECT_FALSE(app.IsStartupLogoFinished());
    w.StepFrames(5);
    EXPECT_TRUE(app.IsStartupLogoFinished()) << "the logo runs on real time, paused or not";
    EXPECT_FALSE(app.quitRequested());
    app.Quit();
    EXPECT_TRUE(app.quitRequested());
}

TEST(NativeArrays, AnArrayNeverDisposedIsReportedWhenTheEngineShutsDown)
{
#ifndef WISTMOOR_CHECKED
    GTEST_SKIP() << "undisposed arrays are reported in debug and sanitizer builds";
#else
    NativeAllocations::Reset();
    std::vector<std::string> errors;
    int hook = Log::AddHook(
        [&](const std::string& message, const std::string&, LogType type)
        {
            if (type == LogType::Error)
                errors.push_back(message);
        });
    {
        TestWorld w;
        // Declared after the world, so it goes out of scope first; that does not count as
        // disposing it, and the shutdown still reports it.
        NativeArray<float> kept(16, Allocator::Persistent);
        NativeArray<int> disposed(4, Allocator::TempJob);
        disposed.Dispose();
    }
    // The hook writes into a local vector by reference, so it must be gone before that vector is.
    Log::RemoveHook(hook);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("of length 16 (Persistent) was never disposed"), std::string::npos) << errors[0];
    NativeAllocations::Reset();
#endif
}

} // namespace Wistmoor::Testing
