/*
 * Checks how a layer's weight fades over physics steps, both from direct ChangeLayerWeight calls
 * and from the animator state hook. A world is built on a 30-row database and stepped once so the
 * controller enters its default states; then a fade is requested and the weight sampled after each
 * step. The component holds one fade at a time (flag, layer index, target, step counter), so a new
 * request takes over the running one.
 */
#include "motion_matching_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Wistmoor::MotionMatching;
using namespace Wistmoor::MotionMatching::Testing;

namespace
{

const std::string& Database()
{
    static const std::string file = FeatureFile(StandingClip("A", 30, 0));
    return file;
}

// The weights of a layer after each of `steps` physics steps.
std::vector<float> Weights(MotionMatchingWorld& f, int layer, int steps)
{
    std::vector<float> weights;
    for (int i = 0; i < steps; ++i)
    {
        f.w.StepFrames(1);
        weights.push_back(f.animator->GetLayerWeight(layer));
    }
    return weights;
}

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "step " << i;
    }
    // EXPECT_FLOAT_EQ tolerates a few units in the last place, so the final weight is compared
    // again without tolerance. back() needs a non-empty list.
    EXPECT_EQ(actual.back(), expected.back()) << "the fade lands on its target exactly";
}

TEST(LayerWeightFade, FadesReachTheirTargetOnTheSixthStepAlongTheFactorsZeroToOne)
{
    MotionMatchingWorld f(Database().c_str());
    // This step enters layer 1's default state, whose hook starts a fade there with the counter
    // still at 0. The call below redirects it to layer 2, so that fade also begins at factor 0.
    f.w.StepFrames(1);
    f.mm->ChangeLayerWeight(2, 0);
    // Each step interpolates from the current weight, not the starting one, so the factors
    // compound: 0.8 * (1 - 0.4) = 0.48, then 0.48 * (1 - 0.6) = 0.192.
    ExpectWeights(Weights(f, 2, 6), {1, 0.8f, 0.48f, 0.192f, 0.0384f, 0});
    EXPECT_FALSE(f.mm->changeAnimLayer);
    EXPECT_EQ(f.mm->_fixedUpdateChangeAnimLayerCounter, 0);

    f.mm->ChangeLayerWeight(2, 1);
    ExpectWeights(Weights(f, 2, 6), {0, 0.2f, 0.52f, 0.808f, 0.9616f, 1});
    EXPECT_FALSE(f.mm->changeAnimLayer);
}

TEST(LayerWeightFade, AFadeTowardTheWeightTheLayerHasEndsOnItsFirstStep)
{
    MotionMatchingWorld f(Database().c_str());
    f.w.StepFrames(1);
    f.mm->ChangeLayerWeight(2, 1);
    ExpectWeights(Weights(f, 2, 1), {1});
    EXPECT_FALSE(f.mm->changeAnimLayer);
}

TEST(LayerWeightFade, ASecondFadeKeepsTheStepCountAndLandsWhenTheFirstWouldHave)
{
    MotionMatchingWorld f(Database().c_str());
    f.w.StepFrames(1);
    f.mm->ChangeLayerWeight(2, 0);
    ExpectWeights(Weights(f, 2, 2), {1, 0.8f});
    f.mm->ChangeLayerWeight(2, 1);
    EXPECT_EQ(f.mm->_fixedUpdateChangeAnimLayerCounter, 2);
    // From 0.8 with the factors 0.4, 0.6, 0.8 and 1.
    ExpectWeights(Weights(f, 2, 4), {0.88f, 0.952f, 0.9904f, 1});
    EXPECT_FALSE(f.mm->changeAnimLayer);
}

TEST(LayerWeightFade, ALengthThatIsNoWholeNumberStillLandsOnTheTarget)
{
    struct Case
    {
        // Text, not a number, because it is spliced into the component's JSON.
        const char* length;
        int steps;
        const char* name;
    };

    // With 2.5 the factors run 0, 0.4, 0.8 and then would pass 1; a length of 0 would divide by zero.
    const Case cases[] = {{"2.5", 4, "2.5 steps"}, {"0", 1, "no steps"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionMatchingWorld f(Database().c_str(), std::string("\"animLayerWeightChange\": ") + c.length);
        f.w.StepFrames(1);
        f.mm->ChangeLayerWeight(2, 0);
        const std::vector<float> weights = Weights(f, 2, c.steps);
        EXPECT_EQ(weights.back(), 0.0f);
        EXPECT_FALSE(f.mm->changeAnimLayer);
    }
}

TEST(AnimationStateHandler, EnteringTheMotionMatchingStateFadesItsLayerOutAndLeavingItFadesItBackIn)
{
    MotionMatchingWorld f(Database().c_str());
    // The first animation step enters the layer's default state "MotionMatching".
    f.w.StepFrames(1);
    ASSERT_TRUE(f.mm->changeAnimLayer);
    EXPECT_EQ(f.mm->_changeLayerIndex, 1);
    ExpectWeights(Weights(f, 1, 6), {1, 0.8f, 0.48f, 0.192f, 0.0384f, 0});

    // "Other" carries the hook too, but only the state named "MotionMatching" counts.
    f.animator->Play("Other", 1);
    // The state is left during this step, which only requests the fade; the first sampled step
    // then has factor 0 and still reads 0.
    f.w.StepFrames(1);
    EXPECT_EQ(f.mm->_changeLayerDesiredWeight, 1);
    ExpectWeights(Weights(f, 1, 6), {0, 0.2f, 0.52f, 0.808f, 0.9616f, 1});
    EXPECT_FALSE(f.mm->changeAnimLayer);
    EXPECT_EQ(f.w.CountLog(Wistmoor::Platform::LogType::Error, ""), 0);
}

} // namespace
