/*
 * Loads scenes, prefabs and assets from JSON and checks the objects, links and error messages that
 * come out. SceneProbe is a registered component that the scene texts fill in, so each kind of
 * field can be compared with what the text said. The fixture points Resources at the test data
 * folder, where the prefab paths are looked up, and gives each of its tests a world of its own.
 * Failed loads are checked for their message as well as for leaving the current scene alone. The
 * last test builds a call list in code to see what a destroyed argument turns into.
 */
#include "core/game_events.h"
#include "core/references.h"
#include "platform/reflection/call_list.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/layers.h"
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

/// A component with one field of each kind a scene file sets.
class SceneProbe : public Component
{
public:
    float speed = 0;
    int count = 0;
    bool flag = false;
    std::string label;
    Vector3 offset;
    Color tint;
    std::vector<Ref<Transform>> points;
    Ref<GameObject> target;
    // Takes either a plain number or a link to a FloatVariable asset; value() reads the same way
    // for both.
    FloatReference tuning;
    LayerMask mask;
    CallList onPoke;
    // Not reflected, so a scene file cannot set it and only Poke changes it.
    int poked = 0;

    // Adds the amount instead of counting calls, so a test can tell that the argument arrived.
    void Poke(int amount) { poked += amount; }

    // The names given here are the keys a scene file uses. Fields can be set from it, and methods
    // can be named by the "call" of a call list. A key that is not listed makes the load fail.
    static void Reflect(Reflector& r)
    {
        r.Field("speed", &SceneProbe::speed);
        r.Field("count", &SceneProbe::count);
        r.Field("flag", &SceneProbe::flag);
        r.Field("label", &SceneProbe::label);
        r.Field("offset", &SceneProbe::offset);
        r.Field("tint", &SceneProbe::tint);
        r.Field("points", &SceneProbe::points);
        r.Field("target", &SceneProbe::target);
        r.Field("tuning", &SceneProbe::tuning);
        r.Field("mask", &SceneProbe::mask);
        r.Field("onPoke", &SceneProbe::onPoke);
        r.Method("Poke", &SceneProbe::Poke);
    }
};

// Makes the type known by name, so scene texts can ask for "SceneProbe" without any setup in the
// tests.
WISTMOOR_REGISTER_COMPONENT(SceneProbe);

namespace
{

class SceneFiles : public ::testing::Test
{
protected:
    void SetUp() override { Resources::SetRoot(WISTMOOR_TEST_DATA_DIR); }

    void TearDown() override { Resources::SetRoot(""); }

    // GoogleTest builds a new fixture for each test, so no scene, asset or log entry carries over
    // through this world.
    TestWorld w;
};

} // namespace

TEST_F(SceneFiles, FieldsLinksAndObjectKeysAreSetFromTheFile)
{
    // The asset has to exist before the scene loads, because a link to an asset that cannot be
    // found fails the load.
    w.LoadAssets(R"({"assets": [{"type": "FloatVariable", "name": "Speed", "value": 4}]})");
    // Alpha links to "obj:b", which appears later in the text, so links can be resolved only once
    // the objects have been built. "obj:a/Arm" starts at an id and goes on by child name, which
    // reaches a child that has no id.
    auto result = w.LoadScene(R"({
      "name": "Probe",
      "settings": {"navigation": {"agentRadius": 0.4}},
      "objects": [
        {"id": "a", "name": "Alpha", "tag": "Player", "layer": "Enemies", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "SceneProbe", "speed": 2.5, "count": 3, "flag": true, "label": "hi",
                         "offset": [1, 0, -1], "tint": "#FF000080", "points": ["obj:b", "obj:a/Arm"],
                         "target": "obj:b", "tuning": "asset:Speed", "mask": ["Player", "Ground"],
                         "onPoke": [{"target": "obj:b/SceneProbe", "call": "Poke", "arg": 2},
                                    {"target": "obj:b", "call": "SetActive", "arg": false}]}],
         "children": [{"name": "Arm", "position": [0, 1, 0]}]},
        {"id": "b", "name": "Beta", "components": [{"type": "SceneProbe", "enabled": false, "tuning": 7}]}
      ]})");
    ASSERT_TRUE(result.ok) << result.error;
    GameObject& a = *w.scene().FindById("a");
    GameObject& b = *w.scene().FindById("b");
    auto& probe = *a.GetComponent<SceneProbe>();
    EXPECT_EQ(a.name(), "Alpha");
    EXPECT_EQ(a.tag, "Player");
    EXPECT_EQ(a.layer, Layers::NameToLayer("Enemies"));
    EXPECT_EQ(a.transform().position(), Vector3(1, 2, 3));
    // A turn of 90 degrees about y takes forward from +z to +x.
    EXPECT_EQ(a.transform().forward(), Vector3::right());
    EXPECT_FLOAT_EQ(probe.speed, 2.5f);
    EXPECT_EQ(probe.count, 3);
    EXPECT_TRUE(probe.flag);
    EXPECT_EQ(probe.label, "hi");
    // The last byte of #FF000080 is the alpha: hex 80 is 128, about 0.502 of 255.
    EXPECT_NEAR(probe.tint.a, 128.0f / 255.0f, 1e-6);
    ASSERT_EQ(probe.points.size(), 2u);
    EXPECT_EQ(probe.points[0].get(), &b.transform());
    EXPECT_EQ(probe.points[1]->name(), "Arm");
    EXPECT_EQ(probe.target.get(), &b);
    // The linked asset holds 4, while Beta's probe below was given the number 7 directly.
    EXPECT_FLOAT_EQ(probe.tuning.value(), 4);
    EXPECT_TRUE(probe.mask.Contains(Layers::NameToLayer("Ground")));
    // Enemies is Alpha's own layer, but the mask holds just the layers listed for it.
    EXPECT_FALSE(probe.mask.Contains(Layers::NameToLayer("Enemies")));
    EXPECT_FLOAT_EQ(b.GetComponent<SceneProbe>()->tuning.value(), 7);
    EXPECT_FALSE(b.GetComponent<SceneProbe>()->enabled());
    EXPECT_FLOAT_EQ(w.scene().settings()["navigation"]["agentRadius"].get<float>(), 0.4f);

    // Runs both calls of the list: Poke with 2 on Beta's probe and SetActive with false on Beta
    // itself. The probe is disabled in the file, yet the call still reaches it.
    probe.onPoke.Invoke();
    EXPECT_EQ(b.GetComponent<SceneProbe>()->poked, 2);
    EXPECT_FALSE(b.activeSelf());
}

TEST_F(SceneFiles, PrefabInstancesKeepTheirOwnIdsAndTakeOverrides)
{
    // Override keys name a component, with the path of a child in front if it is not on the root:
    // "Eyes/SceneProbe" is the probe on the child Eyes.
    auto result = w.LoadScene(R"({"objects": [
        {"id": "g1", "prefab": "prefabs/guard.json", "position": [5, 0, 0],
         "overrides": {"SceneProbe": {"speed": 3}, "Eyes/SceneProbe": {"label": "left"}}},
        {"id": "g2", "prefab": "prefabs/guard.json", "name": "Second"},
        {"id": "watcher", "components": [{"type": "SceneProbe", "target": "obj:g2"}]}
      ]})");
    ASSERT_TRUE(result.ok) << result.error;
    GameObject& g1 = *w.scene().FindById("g1");
    GameObject& g2 = *w.scene().FindById("g2");
    // Without a name of its own, an instance keeps the one in the prefab.
    EXPECT_EQ(g1.name(), "Guard");
    EXPECT_EQ(g2.name(), "Second");
    EXPECT_EQ(g1.tag, "Enemy");
    EXPECT_FLOAT_EQ(g1.GetComponent<SceneProbe>()->speed, 3);
    // The second instance keeps the prefab's own speed, so the override on the first did not
    // change the shared prefab.
    EXPECT_FLOAT_EQ(g2.GetComponent<SceneProbe>()->speed, 1.5f);
    // Links inside a prefab point into the same instance.
    auto* eyes1 = g1.transform().Find("Eyes");
    ASSERT_NE(eyes1, nullptr);
    EXPECT_EQ(g1.GetComponent<SceneProbe>()->target.get(), &eyes1->gameObject());
    EXPECT_EQ(eyes1->GetComponent<SceneProbe>()->target.get(), &g1);
    EXPECT_EQ(eyes1->GetComponent<SceneProbe>()->label, "left");
    // The instance's position of 5 along x is added to the child's local height of 1.6.
    EXPECT_EQ(eyes1->position(), Vector3(5, 1.6f, 0));
    // An instance can be linked to by the id it was given in the scene, just like a plain object.
    EXPECT_EQ(w.scene().FindById("watcher")->GetComponent<SceneProbe>()->target.get(), &g2);
}

TEST_F(SceneFiles, PrefabsInstantiateAtRunTimeWithAwake)
{
    Prefab prefab;
    std::string error;
    ASSERT_TRUE(Prefab::Load("prefabs/guard.json", prefab, error)) << error;
    GameObject* made = w.scene().Instantiate(prefab, Vector3(1, 0, 1), Quaternion::identity());
    ASSERT_NE(made, nullptr);
    // No frame has been stepped, so Awake must have run before Instantiate returned.
    EXPECT_TRUE(made->GetComponent<SceneProbe>()->awoken());
    EXPECT_EQ(made->transform().position(), Vector3(1, 0, 1));
    GameObject* second = w.scene().Instantiate(prefab, Vector3(2, 0, 2), Quaternion::identity());
    ASSERT_NE(second, nullptr);
    // The target must be a child of this second object. A link shared between instances would lead
    // to the first one's child.
    EXPECT_EQ(second->GetComponent<SceneProbe>()->target->transform().parent(), &second->transform());
}

TEST_F(SceneFiles, ErrorsNameTheFileTheObjectAndTheField)
{
    struct Case
    {
        const char* text;
        const char* message;
        const char* name;
    };

    // The truncated text is 13 characters long, so its error points at column 14, just past the
    // end. Indices in field paths count from zero: points[1] is the second link, the first being
    // valid. Nested objects are named by their path, as in 'p/c'.
    const Case cases[] = {
        {R"({"objects": [)", "Broken:1:14: malformed JSON", "truncated file"},
        {R"([1, 2])", "Broken: a scene file holds one object", "not an object"},
        {R"({"objects": [{"id": "x", "components": [{"type": "NoSuchThing"}]}]})",
         "Broken: object 'x', component NoSuchThing: unknown component type \"NoSuchThing\"", "unknown type"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "sped": 1}]}]})",
         "object 'x', component SceneProbe: unknown field 'sped'", "unknown field"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "speed": "fast"}]}]})",
         "object 'x', component SceneProbe: field 'speed': expected a number, found string", "wrong kind"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "points": ["obj:x", "obj:nobody"]}]}]})",
         "field 'points[1]': no object with id \"nobody\"", "dangling link"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "onPoke": [{"target": "obj:x/SceneProbe", "call": "Explode"}]}]}]})",
         "field 'onPoke[0].call': the target has no operation \"Explode\"", "unknown operation"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "onPoke": [{"target": "obj:x/SceneProbe", "call": "Poke"}]}]}]})",
         "\"Poke\" takes a whole number but this list passes nothing", "missing argument"},
        {R"({"objects": [{"id": "x", "components": [{"type": "SceneProbe", "tuning": "asset:Missing"}]}]})",
         "field 'tuning': no asset named \"Missing\"", "missing asset"},
        {R"({"objects": [{"id": "x"}, {"id": "x"}]})", "object 'x': field 'id': \"x\" is used twice", "duplicate id"},
        {R"({"objects": [{"id": "x", "layer": "Nowhere"}]})", "object 'x': field 'layer': unknown layer", "bad layer"},
        {R"({"objects": [{"id": "x", "position": [1, 2]}]})", "object 'x': field 'position': expected [x, y, z]",
         "short vector"},
        {R"({"objects": [{"id": "p", "children": [{"id": "c", "colour": 1}]}]})",
         "object 'p/c': unknown member 'colour'", "nested object"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/none.json"}]})", "object 'x': prefab \"prefabs/none.json\"",
         "missing prefab"},
        {R"({"objects": [{"id": "x", "prefab": "../secret.json"}]})", "object 'x': prefab \"../secret.json\"",
         "prefab outside resources"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/guard.json", "overrides": {"Eyes/Rigidbody": {}}}]})",
         "override \"Eyes/Rigidbody\": the prefab has no component Rigidbody", "override of a missing component"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same world serves all cases. The second argument is the name that the messages begin
        // with.
        auto result = w.LoadScene(c.text, "Broken");
        EXPECT_FALSE(result.ok);
        // Messages are matched anywhere in the error, so a case can leave out the leading part.
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

TEST_F(SceneFiles, ChildrenNestedTooDeepAreRefusedWithTheDepth)
{
    // 12 000 levels used to run the builder off the end of the stack.
    auto nested = [](int depth)
    {
        // Each level wraps one more object with a children list around an empty innermost object:
        // a depth of 1 gives {"objects": [{"children": [{}]}]}.
        std::string text = R"({"objects": [)";
        for (int i = 0; i < depth; ++i)
        {
            text += R"({"children": [)";
        }
        text += "{}";
        for (int i = 0; i < depth; ++i)
        {
            text += "]}";
        }
        return text + "]}";
    };
    // 256 levels is the deepest nesting that is still accepted.
    EXPECT_TRUE(w.LoadScene(nested(256), "Deep").ok);
    auto result = w.LoadScene(nested(12000), "Deeper");
    EXPECT_FALSE(result.ok);
    // Objects without an id are shown by their index, here #0 at each level. The output is cut to
    // 80 characters because such a path can grow very long.
    EXPECT_EQ(result.error.rfind("Deeper: object '#0/#0/", 0), 0u) << result.error.substr(0, 80);
    EXPECT_NE(result.error.find("children nest more than 256 levels deep"), std::string::npos);
}

TEST_F(SceneFiles, AFailedLoadLeavesTheCurrentSceneAsItWas)
{
    ASSERT_TRUE(w.LoadScene(R"({"objects": [{"id": "keep", "name": "Keep"}]})", "Good").ok);
    auto result = w.LoadScene(R"({"objects": [{"id": "x", "components": [{"type": "Nope"}]}]})", "Bad");
    EXPECT_FALSE(result.ok);
    // The failing scene had its own name, so seeing "Good" here shows that nothing of it replaced
    // the current scene.
    EXPECT_EQ(w.scene().name(), "Good");
    EXPECT_NE(w.scene().Find("Keep"), nullptr);
}

TEST_F(SceneFiles, ObjectsKeptAcrossLoadsMoveIntoTheNextScene)
{
    ASSERT_TRUE(w.LoadScene(R"({"objects": [{"id": "m", "name": "Master", "keepAcrossLoads": true,
                                "components": [{"type": "SceneProbe"}]}, {"name": "Gone"}]})",
                            "One")
                    .ok);
    // The reference is taken before the second load, so the checks below follow this very
    // component and not a new one of the same name.
    Ref<SceneProbe> probe(w.scene().Find("Master")->GetComponent<SceneProbe>());
    ASSERT_TRUE(w.LoadScene(R"({"objects": [{"name": "New"}]})", "Two").ok);
    EXPECT_TRUE(probe);
    // The component must report the new scene as its own; being merely alive is not enough.
    EXPECT_EQ(&probe->scene(), &w.scene());
    EXPECT_NE(w.scene().Find("Master"), nullptr);
    // This object did not ask to be kept, so it goes with its scene.
    EXPECT_EQ(w.scene().Find("Gone"), nullptr);
}

TEST(AssetFiles, AssetsLoadWithLinksAndErrorsNameTheFile)
{
    TestWorld w;
    EXPECT_TRUE(w.LoadAssets(R"({"assets": [{"type": "FloatVariable", "name": "A", "value": 0.5},
                                            {"type": "VoidEvent", "name": "Died"}]})"));
    EXPECT_FLOAT_EQ(w.assets().Find<FloatVariable>("A")->value, 0.5f);
    EXPECT_NE(w.assets().Find<VoidEvent>("Died"), nullptr);

    struct Case
    {
        const char* text;
        const char* message;
    };

    // The first text is 35 characters long, so the error is at column 36. A single asset without a
    // name is called after its file, here 'bad', but in a list each one needs its own. The last
    // case clashes with the FloatVariable loaded above, so names are shared across asset types.
    const Case cases[] = {
        {R"({"type": "FloatVariable", "value": )", "bad.json:1:36: malformed JSON"},
        {R"({"type": "Nope"})", "bad.json: asset 'bad': unknown asset type \"Nope\""},
        {R"({"type": "FloatVariable", "value": true})", "asset 'bad': field 'value': expected a number"},
        {R"({"assets": [{"type": "IntVariable"}]})", "bad.json: assets[0]: every asset of a list needs a \"name\""},
        {R"({"assets": [{"type": "IntVariable", "name": "A"}]})", "the name \"A\" is taken"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clearing the log ensures that a message found below came from this case.
        w.ClearLog();
        EXPECT_FALSE(w.LoadAssets(c.text, "bad.json"));
        // LoadAssets returns only success or failure, so the reason is read from the log. The
        // empty check keeps back() from being called on an empty log.
        EXPECT_TRUE(w.LogContains(c.message)) << (w.log().empty() ? "" : w.log().back().message);
    }
    // The refused duplicate must not have replaced or changed the asset that already had the name.
    EXPECT_FLOAT_EQ(w.assets().Find<FloatVariable>("A")->value, 0.5f);
}

} // namespace Wistmoor::Testing

namespace Wistmoor::Testing
{

TEST(ResponseLists, AFixedObjectArgumentThatWasDestroyedArrivesAsNull)
{
    struct Taker : Component
    {
        int calls = 0;
        // Starts as a non-null marker that is never dereferenced, so a null can only come from a
        // call to Take.
        Object* last = reinterpret_cast<Object*>(1);

        void Take(Transform* t)
        {
            ++calls;
            last = t;
        }

        static void Reflect(Reflector& r) { r.Method("Take", &Taker::Take); }
    };

    // Registration ties the name "Take" to the method, which AddCall relies on when it looks it up
    // on the taker.
    TypeRegistry::Instance().RegisterComponent<Taker>("ResponseListTaker");
    TestWorld w;
    auto& taker = w.CreateWith<Taker>("Taker");
    auto& panel = w.Create("Panel");
    CallList list;
    // The argument is stored as a plain Object pointer, although Take expects a Transform.
    ASSERT_TRUE(list.AddCall(taker, "Take", MethodArg(static_cast<Object*>(&panel.transform()))));
    list.Invoke();
    EXPECT_EQ(taker.last, &panel.transform());
    w.scene().Destroy(panel);
    // The frame lets the destruction of the panel take effect before the list runs again.
    w.StepFrames(1);
    list.Invoke();
    // The second call must still happen: a destroyed argument is passed as null and does not cause
    // the call to be skipped.
    EXPECT_EQ(taker.calls, 2);
    EXPECT_EQ(taker.last, nullptr);
}

} // namespace Wistmoor::Testing
