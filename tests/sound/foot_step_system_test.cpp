/*
 * Drives a foot component with touches and reads back the steps it posts and the surface value it
 * writes. The touched object's name, or a terrain's first texture, is searched for keywords, and
 * the place of the matching keyword in the list becomes the surface. A touch that counts also
 * starts a rest during which further touches are lost, so a test that expects two steps from one
 * foot must let time pass between them. Most tests call the trigger handler directly; the last one
 * leaves the contact to the physics.
 */
#include "character_sound_fixture.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/terrain.h"
#include "sound/foot_step_system.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Sound::FootStepSystem;

namespace
{

/// A foot with the keywords grass, wood and stone (in this order), the "Step" event and the "Surface" parameter.
struct FootFixture : CharacterSoundFixture
{
    // Can be initialised from the world here because the base class, which holds it, is complete
    // before the members of this struct are.
    GameObject& footObject = w.Create("LeftFoot");
    FootStepSystem* foot = nullptr;

    /// `configure` edits the settings before the foot's creation call.
    template <class F>
    explicit FootFixture(F configure)
    {
        footObject.SetActive(false);
        foot = &footObject.AddComponent<FootStepSystem>();
        // The order gives the surface values: grass 0, wood 1, stone 2. The upper-case letters
        // matter too, since names are compared in lower case and these would not match unless
        // lower-cased on activation.
        foot->materialTypes = {"Grass", "wood", "STONE"};
        foot->footStepEvent = Event("Step");
        foot->materialRTPC = Parameter("Surface");
        // Runs after the defaults and before activation, so it can take any of them away and the
        // foot wakes up without it.
        configure(*foot);
        footObject.SetActive(true);
    }

    FootFixture()
        : FootFixture([](FootStepSystem&) {})
    {
    }

    /// Something the foot can touch: a static box with this name and tag.
    Collider& Thing(const std::string& name, const std::string& tag = "Untagged")
    {
        GameObject& g = w.Create(name);
        g.tag = tag;
        return g.AddComponent<BoxCollider>();
    }

    // Goes past the physics: the touch takes effect at once and no time passes, so rests can be
    // measured from this call.
    void Touch(Collider& other) { foot->OnTriggerEnter(other); }

    int Steps() const
    {
        int n = 0;
        for (const std::string& p : Posts())
        {
            // Compares event and object together, so a step posted on another object would not
            // count.
            n += p == "Step@LeftFoot" ? 1 : 0;
        }
        return n;
    }
};

} // namespace

TEST(FootStepSurfaces, TheFirstKeywordInListOrderFoundInTheTouchedNameSetsTheSurface)
{
    struct Case
    {
        const char* touched;
        bool sounds;
        float surface;
        const char* name;
    };

    // The surface is the keyword's index in the list, and 9 is the project's default, so 9 means
    // that nothing was written. In "Path_Stone_Wood" stone stands first in the name, but wood
    // stands first in the list and gives 1.
    const Case cases[] = {
        {"Old_Wooden_Bridge", true, 1, "a keyword inside the name"},
        {"Path_Stone_Wood", true, 1, "wood comes before stone in the list"},
        {"Sand", false, 9, "no keyword: silent, the surface untouched"},
        {"GRASS_PATCH", true, 0, "the name is compared in lower case"},
        {"cobblestone", true, 2, "keywords are lower-cased on creation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new foot for each row; with a shared one, the rest after the first touch would swallow
        // the next.
        FootFixture f;
        EXPECT_TRUE(f.foot->active());
        f.Touch(f.Thing(c.touched));
        EXPECT_EQ(f.Steps(), c.sounds ? 1 : 0);
        EXPECT_EQ(f.Global("Surface"), c.surface);
    }
}

TEST(FootStepSurfaces, ATerrainIsKnownByTheTextureOfItsFirstLayerOnly)
{
    struct Case
    {
        std::vector<std::string> textures;
        bool sounds;
        float surface;
        const char* name;
    };

    // The texture is searched for keywords just as a name is: "Textures/WoodPlanks_Diffuse"
    // contains wood, hence 1. In the other rows the object's name would have given 0, but the
    // result is silence and the untouched 9.
    const Case cases[] = {
        {{"Textures/WoodPlanks_Diffuse", "Textures/Stone_01"}, true, 1, "the first layer stands for the terrain"},
        {{"Textures/Mud", "Textures/Grass_01"}, false, 9, "a later layer is never looked at"},
        {{}, false, 9, "a terrain without layers is silent, whatever its name says"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FootFixture f;
        // The object's own name would give grass: the terrain's texture has to win over it.
        Collider& ground = f.Thing("GrassTerrain");
        auto& terrain = ground.gameObject().AddComponent<Terrain>();
        for (const std::string& t : c.textures)
        {
            terrain.layers.push_back(TerrainLayer{t, {15, 15}});
        }
        f.Touch(ground);
        EXPECT_EQ(f.Steps(), c.sounds ? 1 : 0);
        EXPECT_EQ(f.Global("Surface"), c.surface);
    }
}

TEST(FootStepSurfaces, WithoutTheMatchEveryTouchPlaysAPlainStepAndLeavesTheSurfaceAlone)
{
    struct Case
    {
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*configure)(FootStepSystem&);
        bool active;
        const char* name;
    };

    const Case cases[] = {
        {[](FootStepSystem& s) { s.checkMaterial = false; }, true, "checkMaterial off"},
        {[](FootStepSystem& s) { s.materialRTPC = {}; }, false, "no surface parameter"},
        {[](FootStepSystem& s) { s.materialTypes.clear(); }, false, "no keywords"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FootFixture f(c.configure);
        // A foot without keywords or surface parameter reports itself inactive and still plays its
        // plain step, so this flag alone does not mean silence.
        EXPECT_EQ(f.foot->active(), c.active);
        f.Touch(f.Thing("Sand"));
        // Longer than the rest of 0.4 s; otherwise the second touch would be lost and only one
        // step counted.
        f.w.StepSeconds(0.5f);
        f.Touch(f.Thing("Old_Wooden_Bridge"));
        EXPECT_EQ(f.Steps(), 2);
        // The second touch was on a wooden bridge, which would have written 1 had the match been
        // running.
        EXPECT_EQ(f.Global("Surface"), 9);
    }

    FootFixture byName;
    // Found by its name through the type registry, so renaming the method breaks this call without
    // a compile error. Afterwards even "Sand", which matches no keyword, gives a step.
    EXPECT_TRUE(InvokeMethod(*byName.foot, "DisableMaterialCheck"));
    byName.Touch(byName.Thing("Sand"));
    EXPECT_EQ(byName.Steps(), 1) << "a scene may turn the match off";
}

TEST(FootStepSurfaces, TheSurfaceSwitchFollowsTheMatchedKeywordSoEachSurfacePlaysItsOwnCase)
{
    // The step event chooses its sound by the switch on the foot; the game parameter alone cannot choose it.
    CharacterSoundFixture f;
    // Takes the place of the fixture's Step event with one that has a case for wood and a switch
    // group to choose it by.
    ASSERT_TRUE(f.audio().LoadProjectText(R"({
      "parameters": { "Surface": { "min": 0, "max": 16, "default": 9 } },
      "switches": { "Ground": { "switches": ["Grass", "Wood", "Stone"], "default": "Grass" } },
      "events": { "Step": { "switchGroup": "Ground", "sound": { "type": "noise", "duration": 0.1 },
                            "cases": { "Wood": { "type": "tone", "duration": 0.1 } } } } })",
                                          "surface-project.json"));
    GameObject& footObject = f.w.Create("LeftFoot");
    footObject.SetActive(false);
    auto& foot = footObject.AddComponent<FootStepSystem>();
    // The fourth keyword has no switch of that name in the group, which the last row below needs.
    foot.materialTypes = {"grass", "wood", "stone", "moss"};
    foot.footStepEvent = CharacterSoundFixture::Event("Step");
    foot.materialRTPC = CharacterSoundFixture::Parameter("Surface");
    foot.surfaceSwitch = "Ground";
    footObject.SetActive(true);

    struct Case
    {
        const char* touched;
        const char* surface;
        int switchesSoFar;
        const char* name;
    };

    // The counts are running totals: wood makes 1, more wood adds nothing, stone makes 2, sand
    // adds nothing, and moss makes 3 by going back to Grass.
    const Case cases[] = {
        {"Old_Wooden_Bridge", "Wood", 1, "wood sets its switch before the step"},
        {"Wooden_Plank", "Wood", 1, "the same surface again is not told twice"},
        {"Flagstone_Stone", "Stone", 2, "stone"},
        {"Sand", "Stone", 2, "no keyword: no step and the switch stays"},
        {"Moss_Bank", "Grass", 3, "a keyword the group has no switch for falls back to the default"},
    };
    const AudioId ground = AudioIdOf("Ground");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& thing = f.w.Create(c.touched);
        foot.OnTriggerEnter(thing.AddComponent<BoxCollider>());
        f.w.StepSeconds(0.5f);
        // Asked for on the foot's object, since the switch is set there and not globally.
        EXPECT_EQ(f.audio().GetSwitch(ground, &footObject), AudioIdOf(c.surface));
        int switches = 0;
        for (const TraceEntry& e : f.w.TraceOf("audio"))
        {
            switches += e.members.value("op", std::string()) == "switch" ? 1 : 0;
        }
        EXPECT_EQ(switches, c.switchesSoFar);
    }
    // Five touches, of which only "Sand" was silent.
    EXPECT_EQ(f.PostCount(), 4);
    // Falling back to the default for moss must not raise a warning either.
    EXPECT_EQ(f.w.CountLog(LogType::Warning, ""), 0);
}

TEST(FootStepSurfaces, AFootWithoutAStepEventNeverSounds)
{
    FootFixture f([](FootStepSystem& s) { s.footStepEvent = {}; });
    EXPECT_FALSE(f.foot->active());
    f.Touch(f.Thing("Old_Wooden_Bridge"));
    // Goes around the touch and its rest, so the missing event alone has to keep the foot silent.
    f.foot->FootStepRaise("Old_Wooden_Bridge");
    EXPECT_EQ(f.PostCount(), 0);
}

TEST(FootStepRest, AStepRestsTheFootForFourTenthsOfASecondAndTouchesMeanwhileAreLost)
{
    FootFixture f;
    Collider& bridge = f.Thing("Old_Wooden_Bridge");
    f.Touch(f.Thing("Sand"));
    EXPECT_TRUE(f.foot->footStepCooldown()) << "a silent surface rests the foot too";
    f.w.StepSeconds(0.2f);
    // This lost touch must not start the rest anew. If it did, the foot would rest until 0.6 s and
    // the touch at 0.42 s would be lost as well.
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 0);
    f.w.StepSeconds(0.16f);
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 0) << "0.36 s after the first touch";
    f.w.StepSeconds(0.06f);
    EXPECT_FALSE(f.foot->footStepCooldown());
    EXPECT_EQ(f.Steps(), 0) << "lost touches are not played when the rest ends";
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 1) << "0.42 s after the first touch";
    f.w.StepSeconds(0.5f);
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 2) << "0.5 s after the second";
}

TEST(FootStepRest, NoRestPassesWhileTheGameIsPaused)
{
    FootFixture f;
    Collider& bridge = f.Thing("Old_Wooden_Bridge");
    f.Touch(bridge);
    // The rest is counted in game time, which stands still at scale 0 however many frames are
    // stepped.
    f.w.time().SetTimeScale(0);
    f.w.StepSeconds(2);
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 1);
    f.w.time().SetTimeScale(1);
    // Almost the whole rest is still to come, because the pause began at the moment of the touch;
    // 0.42 s is just enough to end it.
    f.w.StepSeconds(0.42f);
    f.Touch(bridge);
    EXPECT_EQ(f.Steps(), 2);
}

TEST(FootStepRest, TheCharactersOwnBodiesNeitherSoundNorRestTheFoot)
{
    for (const char* tag : {"Player", "Enemy"})
    {
        SCOPED_TRACE(tag);
        FootFixture f;
        // Named like a surface, so only the tag keeps it quiet.
        f.Touch(f.Thing("Old_Wooden_Bridge_Body", tag));
        EXPECT_EQ(f.Steps(), 0);
        EXPECT_FALSE(f.foot->footStepCooldown());
        // No time has passed since the touch of the body, so this step can sound only if that
        // touch started no rest.
        f.Touch(f.Thing("Old_Wooden_Bridge"));
        EXPECT_EQ(f.Steps(), 1) << "the next real touch sounds at once";
    }
}

TEST(FootStepContacts, AFootTriggerSettlingOnABridgePlaysOneStepThroughThePhysics)
{
    CharacterSoundFixture f;
    GameObject& bridge = f.w.Create("Old_Wooden_Bridge");
    // The box is 1 high, so the bridge's upper face lies at y = 0.
    bridge.transform().SetPosition({0, -0.5f, 0});
    bridge.AddComponent<BoxCollider>().size = {4, 1, 4};
    // The character's own capsule, which the foot overlaps all the time.
    GameObject& body = f.w.Create("PlayerBody");
    body.tag = "Player";
    body.transform().SetPosition({0, 1, 0});
    body.AddComponent<CapsuleCollider>();

    GameObject& footObject = f.w.Create("LeftFoot");
    footObject.SetActive(false);
    footObject.transform().SetPosition({0, 1, 0});
    auto& rb = footObject.AddComponent<Rigidbody>();
    // Kinematic and without gravity, the foot stays where the test puts it and does not fall onto
    // the bridge by itself.
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& sphere = footObject.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 0.1f;
    auto& foot = footObject.AddComponent<FootStepSystem>();
    foot.materialTypes = {"grass", "wood", "stone"};
    foot.footStepEvent = CharacterSoundFixture::Event("Step");
    foot.materialRTPC = CharacterSoundFixture::Parameter("Surface");
    footObject.SetActive(true);

    f.w.StepFrames(5);
    EXPECT_EQ(f.PostCount(), 0) << "inside the body only";
    // The sphere has a radius of 0.1 and its centre is now at 0.05, so it reaches 0.05 below the
    // bridge's upper face and overlaps it.
    footObject.transform().SetPosition({0, 0.05f, 0});
    // Thirty frames of 0.02 s are 0.6 s, longer than the rest of 0.4 s. If staying in contact
    // counted as touching again, a second step would be heard.
    f.w.StepFrames(30);
    EXPECT_EQ(f.Posts(), std::vector<std::string>{"Step@LeftFoot"}) << "staying on the bridge is one touch";
    EXPECT_EQ(f.Global("Surface"), 1);
}

} // namespace Wistmoor::Testing
