/*
 * Tests references that read either a constant of their own or a shared variable asset, the JSON
 * forms they can be read from, and the sharing of one variable between two components. A linked
 * reference goes to the variable at every read, so a write shows up without any copying or
 * notification. The `TestWorld` owns the assets and collects the log that the error test counts.
 */
#include "core/references.h"
#include "platform/reflection/type_registry.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(References, ReadTheirConstantOrTheirVariableAtEveryRead)
{
    TestWorld w;
    auto& speed = w.Asset<FloatVariable>("Speed");
    speed.value = 3;

    FloatReference untouched;
    // A new reference uses its own constant, which starts at 0, so it can be read without any
    // variable.
    EXPECT_EQ(untouched.value(), 0);

    FloatReference unique;
    unique.UniqueValue = 1.5f;
    unique.Variable = &speed;
    EXPECT_EQ(unique.value(), 1.5f) << "a unique reference ignores its variable";

    FloatReference linked;
    // `UseUnique` is true by default, so setting `Variable` alone would leave the reference
    // reading its constant.
    linked.UseUnique = false;
    linked.Variable = &speed;
    EXPECT_EQ(linked.value(), 3);
    speed.value = 8;
    EXPECT_EQ(linked.value(), 8) << "no copy between writes and reads";

    IntReference count;
    count.UseUnique = false;
    auto& state = w.Asset<IntVariable>("State");
    count.Variable = &state;
    state.value = 2;
    EXPECT_EQ(count.value(), 2);
}

TEST(References, AMissingVariableReadsZeroAndNamesItsOwnerOnce)
{
    TestWorld w;
    w.LoadAssets(R"({"type": "FloatVariable", "name": "Gone", "value": 5})");
    FloatReference empty;
    empty.UseUnique = false;
    empty.SetOwner("Movement on 'Player', field 'walkSpeed'");
    EXPECT_EQ(empty.value(), 0);
    // The second read gives 0 again but must not log again. The owner text opens the message, so
    // the log tells which field lacks its variable.
    EXPECT_EQ(empty.value(), 0);
    EXPECT_EQ(w.CountLog(LogType::Error, "Movement on 'Player', field 'walkSpeed': UseUnique is false"), 1);
}

TEST(References, FilesGiveAConstantALinkOrTheFullForm)
{
    TestWorld w;
    w.LoadAssets(R"({"type": "IntVariable", "name": "Radius", "value": 6})");

    struct Case
    {
        const char* json;
        int expected;
        const char* name;
    };

    // A bare number becomes the constant, and a bare link makes the reference read its variable.
    // The full form may carry both, and `UseUnique` then decides: the same constant 1 and variable
    // 6 read as 6 when it is false and as 1 when it is true.
    const Case cases[] = {
        {"4", 4, "bare number"},
        {"\"asset:Radius\"", 6, "link"},
        {R"({"UseUnique": false, "UniqueValue": 1, "Variable": "asset:Radius"})", 6, "full form, linked"},
        {R"({"UseUnique": true, "UniqueValue": 1, "Variable": "asset:Radius"})", 1, "full form, unique"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntReference r;
        FieldReadContext ctx;

        struct Resolver : LinkResolver
        {
            AssetStore* store;

            Object* ResolveLink(const std::string& link, std::string& error) override
            {
                // Cuts off the six characters of "asset:", so "asset:Radius" looks up "Radius".
                // `substr` throws for a link shorter than six characters.
                Asset* a = store->Find(link.substr(6));
                if (a == nullptr)
                {
                    error = "missing";
                }
                return a;
            }
        } resolver;

        // The pointer has no initial value, so it must be set before `ReadField` can meet a link.
        resolver.store = &w.assets();
        ctx.resolver = &resolver;
        ASSERT_TRUE(IntReference::ReadField(ParseJson(c.json, "t").value, r, ctx)) << ctx.error;
        EXPECT_EQ(r.value(), c.expected);
    }
}

TEST(SharedVariables, TwoComponentsLinkedToOneVariableSeeOneValue)
{
    TestWorld w;
    w.LoadAssets(R"({"type": "BoolVariable", "name": "AtOrb"})");

    struct Writer : Component
    {
        Ref<BoolVariable> flag;

        void Update() override { flag->value = true; }

        static void Reflect(Reflector& r) { r.Field("flag", &Writer::flag); }
    };

    struct Reader : Component
    {
        Ref<BoolVariable> flag;
        // Keeps what the reader saw during its own `Update`. Looking at the flag after the frame
        // would not show when the write became visible.
        bool seen = false;

        void Update() override { seen = flag->value; }

        static void Reflect(Reflector& r) { r.Field("flag", &Reader::flag); }
    };

    auto& writer = w.CreateWith<Writer>("W");
    auto& reader = w.CreateWith<Reader>("R");
    writer.flag = w.assets().Find<BoolVariable>("AtOrb");
    reader.flag = w.assets().Find<BoolVariable>("AtOrb");
    EXPECT_FALSE(reader.flag->value) << "an unwritten variable reads the asset's default";
    // With a single frame, `seen` can only become true if the writer updates before the reader.
    // The writer is created first.
    w.StepFrames(1);
    EXPECT_TRUE(reader.seen) << "a write is read by the other component in the same frame";
}

} // namespace Wistmoor::Testing
