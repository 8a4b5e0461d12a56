/*
 * Checks how clips and controllers are read from JSON and how a state finds a clip that the JSON
 * does not define. Malformed assets must fail to load with an error that names the file, the asset
 * and the exact field. A clip known only by name is fetched from the animation folder, and a name
 * that cannot be resolved is logged once while the animator carries on.
 */
#include "animation_fixture.h"

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(AnimationFiles, MistakesInClipsAndControllersNameTheFileTheAssetAndThePlace)
{
    struct Case
    {
        const char* json;
        // A fragment that has to occur somewhere in the message, so the wording around it may
        // change without breaking the case.
        const char* error;
    };

    // Indices in the expected paths count from 0. In the scale case both keys have time 0, and the
    // error names keys[1], the first key that fails to come later than the one before it.
    const Case cases[] = {
        {R"({"type": "AnimationClip", "name": "C", "length": 0})",
         "asset 'C': field 'length': the length must be more"},
        {R"({"type": "AnimationClip", "name": "C", "curves": [{"property": "colour", "keys": [[0, 1]]}]})",
         "asset 'C': field 'curves[0].property': unknown property \"colour\""},
        {R"({"type": "AnimationClip", "name": "C", "curves": [{"property": "position", "keys": [[0, 1, 2]]}]})",
         "asset 'C': field 'curves[0].keys[0]': expected a key [time, x, y, z]"},
        {R"({"type": "AnimationClip", "name": "C", "curves": [{"property": "scale", "keys": [[0, 1, 1, 1], [0, 2, 2, 2]]}]})",
         "field 'curves[0].keys[1]': key times must increase"},
        {R"({"type": "AnimationClip", "name": "C", "length": 1, "events": [{"time": 2, "function": "F"}]})",
         "field 'events[0].time': the time must lie within the clip"},
        {R"({"type": "AnimationClip", "name": "C", "speed": 2})", "asset 'C': unknown member 'speed'"},
        {R"({"type": "AnimatorController", "name": "K", "layers": [{"states": []}]})",
         "asset 'K': field 'layers[0]': a layer needs at least one state"},
        {R"({"type": "AnimatorController", "name": "K", "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
         "field 'layers[0].transitions[0].to': no state named \"B\" on this layer"},
        {R"({"type": "AnimatorController", "name": "K", "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "any", "to": "A"}]}]})",
         "field 'layers[0].transitions[0]': a transition needs conditions or an exit time"},
        {R"({"type": "AnimatorController", "name": "K", "parameters": [{"name": "Speed"}],
             "layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
             "conditions": [{"parameter": "Sped", "mode": "greater", "value": 1}]}]}]})",
         "field 'layers[0].transitions[0].conditions[0].parameter': no parameter named \"Sped\""},
        {R"({"type": "AnimatorController", "name": "K", "parameters": [{"name": "Speed"}],
             "layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
             "conditions": [{"parameter": "Speed", "mode": "equals", "value": 1}]}]}]})",
         "conditions[0].mode': a float condition's mode is greater or less"},
        {R"({"type": "AnimatorController", "name": "K", "layers": [{"states": [{"name": "A", "hooks": ["Animator"]}]}]})",
         "field 'layers[0].states[0].hooks[0]': \"Animator\" is not a registered state hook type"},
        {R"({"type": "AnimatorController", "name": "K", "parameters": [{"name": "P", "type": "vector"}]})",
         "field 'parameters[0].type': unknown parameter type \"vector\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        // A new world for each case keeps errors and assets of earlier cases out, so names such as
        // "C" and "K" can be reused.
        TestWorld w;
        EXPECT_FALSE(w.LoadAssets(c.json, "anim.json"));
        // Stops the test here if nothing was logged, because calling back() on an empty list is
        // undefined.
        ASSERT_FALSE(w.assets().errors().empty());
        const std::string& error = w.assets().errors().back();
        // rfind with position 0 can match only at the very start, so this demands the file name as
        // a prefix and not just somewhere in the text.
        EXPECT_EQ(error.rfind("anim.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(AnimationFiles, AClipNamedByAStateIsReadFromTheAnimationFolderOnce)
{
    TestWorld w;
    GameObject& door = w.Create("Door");
    Animator& a = MakeAnimated(w, R"({"type": "AnimatorController", "name": "Test",
        "layers": [{"states": [{"name": "Idle"}, {"name": "Open", "clip": "SampleDoorOpen"}]}]})");
    // The door has no animator of its own. It is made a child of the animated object before "Open"
    // plays, so that the clip can turn it from there.
    door.transform().SetParent(&a.transform());
    a.Play("Open");
    w.StepFrames(30);
    // The angle is read back as Euler degrees, which brings rounding, hence the tolerance of a
    // hundredth of a degree.
    EXPECT_NEAR(door.transform().localEulerAngles().y, 90, 1e-2);
    EXPECT_EQ(a.GetComponent<AnimProbe>()->calls, std::vector<std::string>{"opened"});
    // The JSON above defines only the controller, so finding the clip among the assets shows that
    // playing the state brought it in.
    EXPECT_NE(w.assets().Find<AnimationClip>("SampleDoorOpen"), nullptr);
}

TEST(AnimationFiles, AMissingOrBrokenClipFileIsLoggedOnceAndTheStatePlaysNothing)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, R"({"type": "AnimatorController", "name": "Test",
        "layers": [{"states": [{"name": "A", "clip": "NoSuchClip"}, {"name": "B", "clip": "../secrets"}]}]})");
    Animator& b = w.Create("Other").AddComponent<Animator>();
    // The second animator shares the controller that MakeAnimated has loaded, so that call has to
    // come first. With two users of the same states, a message per animator would raise the counts
    // below to more than one.
    b.SetController(w.assets().Find<AnimatorController>("Test"));
    // The clip name of state "B" climbs out of its folder with "..", which leads to the
    // refused-path error instead of the missing-clip one.
    a.Play("B");
    // Several frames are stepped so that a lookup repeated on each frame would show up as repeated
    // messages.
    w.StepFrames(3);
    EXPECT_EQ(w.CountLog(LogType::Error, "no animation clip named \"NoSuchClip\""), 1);
    EXPECT_EQ(w.CountLog(LogType::Error, "refused the path"), 1);
    // A state whose clip could not be loaded is still entered and stays current.
    EXPECT_EQ(a.GetCurrentStateName(), "B");
}

} // namespace Wistmoor::Testing
