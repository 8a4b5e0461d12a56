/*
 * Turns small structs into JSON text and back through JsonRecord, and checks the text written, the
 * values read and the error messages. The structs hand their members to a visitor through
 * VisitFields, and that one list drives both directions. FullSave builds the richest record: the
 * round trip compares it with what was read back, and the malformed-text test uses it as the
 * record that a failed read must leave unchanged.
 */
#include "platform/math/math.h"
#include "platform/services/json_record.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace Wistmoor::Platform;

namespace
{

// The values skip 1 on purpose of the test: Alert is expected in the text as the number 2, not as
// its name or its position in the list. Renumbering an enumerator therefore changes what existing
// text means.
enum class Mood
{
    Calm = 0,
    Alert = 2,
};

struct Waypoint
{
    Vector3 position;
    float wait = 1.0f;

    // The visitor receives a key and a reference to the member, so it can read the value out or
    // store one into it. The order of the calls is the order of the keys in the written text.
    template <class V>
    void VisitFields(V& v)
    {
        v("position", position);
        v("wait", wait);
    }
};

// Holds one member for each kind of value under test, from strings and bytes to lists of structs.
// A member added here also needs a line in VisitFields; without it the member is neither written
// nor read, and the checks that compare ToJson texts would not notice.
struct EnemySave
{
    std::string name;
    Vector3 position;
    bool behaviorInactive = false;
    int lives = 0;
    Quaternion rotation;
    Color tint;
    Vector2 uv;
    Vector4 extra;
    double playTime = 0.0;
    Mood mood = Mood::Calm;
    std::uint8_t alarmLevel = 0;
    std::vector<Waypoint> patrol;
    std::vector<int> keys;
    // std::vector<bool> packs its elements and yields proxy objects instead of bool&, so code that
    // handles the other lists element by element by reference does not fit this one.
    std::vector<bool> doorsOpen;

    template <class V>
    void VisitFields(V& v)
    {
        v("name", name);
        v("position", position);
        v("behaviorInactive", behaviorInactive);
        v("lives", lives);
        v("rotation", rotation);
        v("tint", tint);
        v("uv", uv);
        v("extra", extra);
        v("playTime", playTime);
        v("mood", mood);
        v("alarmLevel", alarmLevel);
        v("patrol", patrol);
        v("keys", keys);
        v("doorsOpen", doorsOpen);
    }
};

// Short enough for its whole JSON text to be spelled out in an expectation. The tests
// brace-initialise it by position, so reordering the members breaks them.
struct Small
{
    std::string name;
    Vector3 position;
    bool behaviorInactive = false;
    int lives = 0;

    template <class V>
    void VisitFields(V& v)
    {
        v("name", name);
        v("position", position);
        v("behaviorInactive", behaviorInactive);
        v("lives", lives);
    }
};

EnemySave FullSave()
{
    EnemySave save;
    // JSON has to escape the quotes and the newline, while \xc3\xa4 is one non-ASCII letter as two
    // UTF-8 bytes. The hex escape ends there because the following r is not a hex digit.
    save.name = "Warden \"Old\" M\xc3\xa4rta\n";
    save.position = Vector3(0.1f, 2.0f, -3.25f);
    save.behaviorInactive = true;
    save.lives = -3;
    save.rotation = Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // 1/3 has no finite decimal form, so it comes back equal only if enough digits are written;
    // nine significant digits are enough for a float.
    save.tint = Color(1.0f, 0.5f, 1.0f / 3.0f, 1.0f);
    // The largest finite float and the smallest positive one, the two ends of the range a float
    // member must carry.
    save.uv = Vector2(std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min());
    // -0.0f compares equal to 0.0f, which is why the round trip checks this member with signbit
    // instead of EXPECT_EQ.
    save.extra = Vector4(1e-7f, -0.0f, 123456.79f, 7.0f);
    save.playTime = 1.0 / 3.0;
    save.mood = Mood::Alert;
    save.alarmLevel = 255;
    save.patrol = {Waypoint{Vector3(1, 0, 2), 0.5f}, Waypoint{Vector3(-4, 0, 8.5f), 3.0f}};
    save.keys = {3, 1, 4};
    save.doorsOpen = {true, false, true};
    return save;
}

// Compares the components exactly. Vector3's own == accepts small differences and would hide a
// digit lost in the text.
void ExpectSameVector(const Vector3& a, const Vector3& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

} // namespace

TEST(JsonRecord, WritesMembersInDeclarationOrderCompactly)
{
    Small small{"a", Vector3(0.1f, 2.0f, -3.5f), true, 3};
    // nlohmann prints an integral float with ".0" (2.0f as 2.0), so a float member always reads back as a number
    // with a fraction and never changes kind in the file.
    EXPECT_EQ(JsonRecord::ToJson(small),
              R"({"name":"a","position":{"x":0.1,"y":2.0,"z":-3.5},"behaviorInactive":true,"lives":3})");
}

TEST(JsonRecord, EveryMemberKindSurvivesARoundTrip)
{
    EnemySave original = FullSave();
    std::string text = JsonRecord::ToJson(original);

    EnemySave read;
    RecordResult result = JsonRecord::FromJson(text, read, "enemySave");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(read.name, original.name);
    ExpectSameVector(read.position, original.position);
    EXPECT_TRUE(read.behaviorInactive);
    EXPECT_EQ(read.lives, -3);
    EXPECT_EQ(read.rotation.y, original.rotation.y);
    EXPECT_EQ(read.rotation.w, original.rotation.w);
    EXPECT_EQ(read.tint.b, 1.0f / 3.0f);
    EXPECT_EQ(read.uv.x, std::numeric_limits<float>::max());
    EXPECT_EQ(read.uv.y, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(read.extra.x, 1e-7f);
    EXPECT_TRUE(std::signbit(read.extra.y));
    EXPECT_EQ(read.extra.z, 123456.79f);
    EXPECT_EQ(read.playTime, 1.0 / 3.0);
    EXPECT_EQ(read.mood, Mood::Alert);
    EXPECT_EQ(read.alarmLevel, 255);
    // Stops the test on a wrong size, since the next checks index patrol[1].
    ASSERT_EQ(read.patrol.size(), 2u);
    ExpectSameVector(read.patrol[1].position, original.patrol[1].position);
    EXPECT_EQ(read.patrol[1].wait, 3.0f);
    EXPECT_EQ(read.keys, original.keys);
    EXPECT_EQ(read.doorsOpen, original.doorsOpen);
    // Writing what was read gives the same text, byte for byte.
    EXPECT_EQ(JsonRecord::ToJson(read), text);
    // The double keeps sixteen digits; had it passed through a float, the text would show about
    // 0.33333334.
    EXPECT_NE(text.find(R"("playTime":0.3333333333333333)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("mood":2)"), std::string::npos) << text;
}

TEST(JsonRecord, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored)
{
    // The nested object is merged too, not replaced: position starts as (1, 2, 3), the text gives
    // y alone, and the result is (1, -1, 3).
    Small small{"kept", Vector3(1, 2, 3), true, 9};
    RecordResult result =
        JsonRecord::FromJson(R"({"lives":4,"position":{"y":-1},"retired":{"deep":[1,2]}})", small, "small");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(small.name, "kept");
    ExpectSameVector(small.position, Vector3(1, -1, 3));
    EXPECT_TRUE(small.behaviorInactive);
    EXPECT_EQ(small.lives, 4);
}

TEST(JsonRecord, NumbersConvertWhereNothingIsLost)
{
    EnemySave save;
    // What counts for an integer member is the value, not the notation: 3.0 becomes 3 and 1e2
    // becomes 100, which fits a byte. A value with a fraction, such as 2.5, is refused in the
    // malformed-text cases.
    RecordResult result = JsonRecord::FromJson(
        R"({"position":{"x":2,"y":-7},"lives":3.0,"playTime":5,"alarmLevel":1e2,"patrol":[{"wait":0}]})", save, "s");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(save.position.x, 2.0f);
    EXPECT_EQ(save.position.y, -7.0f);
    EXPECT_EQ(save.lives, 3);
    EXPECT_EQ(save.playTime, 5.0);
    EXPECT_EQ(save.alarmLevel, 100);
    // An element starts from its defaults: members it leaves out do not come from anywhere else.
    ASSERT_EQ(save.patrol.size(), 1u);
    EXPECT_EQ(save.patrol[0].wait, 0.0f);
    ExpectSameVector(save.patrol[0].position, Vector3());
}

TEST(JsonRecord, MalformedTextIsAnErrorWithItsPlaceAndLeavesTheRecordAlone)
{
    struct Case
    {
        // A std::string and not a C string, because one case carries a NUL byte in the middle of
        // its text.
        std::string text;
        // Looked up as a substring of the error, so a case can stop after the line number where
        // the exact column does not matter. Syntax errors carry line and column; errors about a
        // member carry its path, such as patrol[1].position.z.
        const char* expected;
        const char* name;
    };

    // Some cases need their exact numbers. 4294967296 is 2^32, which would turn into 0 if cut to
    // 32 bits. 1e39 fits a double but exceeds the largest float, about 3.4e38. The case that sets
    // name before a bad lives shows that members read before the error are not kept. The NUL case
    // passes its length, 14, because the constructor would otherwise stop at the NUL.
    const Case cases[] = {
        {"", "enemySave[2]:1:1: malformed JSON", "empty text"},
        {R"({"name":"a","position":{"x":1)", "enemySave[2]:1:", "truncated"},
        {"{\n  \"lives\": NaN\n}", "enemySave[2]:2:", "NaN, which JSON cannot hold"},
        {R"({"lives":1,})", "enemySave[2]:1:", "trailing comma"},
        {"[1,2]", "enemySave[2]:1:1: expected a JSON object, found array", "an array, not an object"},
        {"\n  \"text\"", "enemySave[2]:2:3: expected a JSON object, found string", "a string after a blank line"},
        {R"({"position":{"x":"1"}})", "enemySave[2]: member 'position.x': expected a number, found string",
         "string for a float"},
        {R"({"lives":2.5})", "enemySave[2]: member 'lives': expected an integer, found 2.5", "fraction for an int"},
        {R"({"lives":4294967296})", "member 'lives': the integer 4294967296 is out of range", "int overflow"},
        {R"({"alarmLevel":-1})", "member 'alarmLevel': the integer -1 is out of range (0 to 255)", "negative byte"},
        {R"({"behaviorInactive":1})", "member 'behaviorInactive': expected true or false, found number",
         "number for a bool"},
        {R"({"name":null})", "member 'name': expected a string, found null", "null for a string"},
        {R"({"position":[1,2,3]})", "member 'position': expected an object, found array", "array for a vector"},
        {R"({"keys":{"0":1}})", "member 'keys': expected an array, found object", "object for a list"},
        {R"({"patrol":[{"wait":1},{"position":{"z":true}}]})",
         "member 'patrol[1].position.z': expected a number, found boolean", "deep inside a list"},
        {R"({"doorsOpen":[true,0]})", "member 'doorsOpen[1]': expected true or false, found number",
         "element of a bool list"},
        {R"({"position":{"x":1e39}})", "enemySave[2]: malformed JSON", "too large for a float"},
        {R"({"name":"changed","lives":"three"})", "member 'lives': expected an integer, found string",
         "error after a member that was read"},
        {"{\"name\":" + std::string(100000, '['), "enemySave[2]:1:", "deeply nested and unterminated"},
        {std::string("{\"name\":\"a\0b\"}", 14), "enemySave[2]:1:", "NUL inside a string"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so a record damaged by one case cannot affect the next.
        EnemySave save = FullSave();
        std::string before = JsonRecord::ToJson(save);
        RecordResult result = JsonRecord::FromJson(c.text, save, "enemySave[2]");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
        EXPECT_EQ(JsonRecord::ToJson(save), before);
    }
}

TEST(JsonRecord, ANonFiniteFloatIsWrittenAsNullAndRefusedOnTheWayBack)
{
    // JSON has no NaN or infinity, so the writer puts null in their place. Reading then fails on
    // that member instead of quietly keeping the old value: a record holding a NaN can be written
    // but not loaded.
    Small small;
    small.position.x = std::numeric_limits<float>::quiet_NaN();
    std::string text = JsonRecord::ToJson(small);
    EXPECT_NE(text.find(R"("x":null)"), std::string::npos) << text;
    RecordResult result = JsonRecord::FromJson(text, small, "small");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "small: member 'position.x': expected a number, found null");
}
