/*
 * Breaks a pose cost into its terms and turns a finished search into trace JSON and overlay lines.
 * The record holds candidates by id alone, so ToJson and Lines look up clips, frames and paths in
 * the database they are given; it must be the one searched, or the ids point at other entries. An
 * id outside it does no harm: ToJson writes an empty clip name and frame 0, and Lines skips the
 * candidate.
 */
#include "motion_matching/search_record.h"

#include <cstddef>
#include <string>

namespace Wistmoor::MotionMatching
{

using Platform::Color;
using Platform::DebugLine;
using Platform::Json;
using Platform::Vector3;

namespace
{

// Repeats the formula of the pose job's own Term. The two must change together, or the recorded
// terms no longer add up to the cost the job compared.
float Term(float weight, Vector3 a, Vector3 b)
{
    const float t = weight * (a - b).sqrMagnitude() + 1.0f;
    return t * t;
}

// Writes each point as [x, y, z]; an empty path gives an empty array.
Json Points(const std::vector<Vector3>& points)
{
    Json list = Json::array();
    for (const Vector3& p : points)
    {
        list.push_back(Json::array({p.x, p.y, p.z}));
    }
    return list;
}

// Adds one tick per point and one segment per neighbouring pair, so 4 points give 7 lines and an
// empty path gives none.
void AddPath(std::vector<DebugLine>& lines, const std::vector<Vector3>& path, Color color)
{
    const Vector3 lift(0, 0.05f, 0);
    const Vector3 tick(0, 0.15f, 0);
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        // A tick at every point, so that a path of one point shows too.
        lines.push_back({path[i], path[i] + tick, color});
        if (i + 1 < path.size())
        {
            lines.push_back({path[i] + lift, path[i + 1] + lift, color});
        }
    }
}

} // namespace

std::array<float, 7> PoseTerms(const MMPose& query, const MMPose& candidate, const PoseWeights& w)
{
    return {Term(w.rootVel, candidate.GetRootVelocity(), query.GetRootVelocity()),
            Term(w.feetVel, candidate.GetLeftFootVelocity(), query.GetLeftFootVelocity()),
            Term(w.feetVel, candidate.GetRightFootVelocity(), query.GetRightFootVelocity()),
            Term(w.neckVel, candidate.GetNeckVelocity(), query.GetNeckVelocity()),
            Term(w.feetPos, candidate.GetLeftFootPos(), query.GetLeftFootPos()),
            Term(w.feetPos, candidate.GetRightFootPos(), query.GetRightFootPos()),
            Term(w.neckPos, candidate.GetNeckPos(), query.GetNeckPos())};
}

Json SearchRecord::ToJson(const std::vector<FeatureVector>& database) const
{
    // Paired by index with the array PoseTerms returns; reordering either one alone would put
    // costs under the wrong feature names.
    static const char* features[7] = {"rootVel", "lFootVel", "rFootVel", "neckVel", "lFootPos", "rFootPos", "neckPos"};
    Json list = Json::array();
    for (const Candidate& c : candidates)
    {
        Json pose = Json::object();
        for (std::size_t f = 0; f < c.poseTerms.size(); ++f)
        {
            pose[features[f]] = c.poseTerms[f];
        }
        const bool known = c.id >= 0 && static_cast<std::size_t>(c.id) < database.size();
        list.push_back(Json{{"id", c.id},
                            {"clip", known ? database[static_cast<std::size_t>(c.id)].GetClipName() : std::string()},
                            {"frame", known ? database[static_cast<std::size_t>(c.id)].GetFrame() : 0},
                            {"trajectory", c.trajectoryCost},
                            {"pose", pose}});
    }
    return Json{{"chosen", chosen},   {"playedOn", playedOn},           {"banned", banned},
                {"candidates", list}, {"predicted", Points(predicted)}, {"matched", Points(matched)}};
}

std::vector<DebugLine> SearchRecord::Lines(const std::vector<FeatureVector>& database,
                                           const Platform::Matrix4x4& character) const
{
    std::vector<DebugLine> lines;
    for (const Candidate& c : candidates)
    {
        // The chosen entry is left out because its path is drawn from `matched` below. When the
        // chosen id is not among the candidates, they all stay faint.
        if (c.id < 0 || static_cast<std::size_t>(c.id) >= database.size() || c.id == chosen)
        {
            continue;
        }
        std::vector<Vector3> path;
        for (const TrajectoryPoint& p : database[static_cast<std::size_t>(c.id)].GetTrajectory().GetTrajectoryPoints())
        {
            // Stored points are relative to the character, so they are moved to world space here;
            // `predicted` and `matched` are in world space already and are added untransformed.
            path.push_back(character.MultiplyPoint3x4(p.GetPoint()));
        }
        AddPath(lines, path, Color{0.7f, 0.7f, 0.9f, 0.35f});
    }
    AddPath(lines, predicted, Color{0.2f, 1.0f, 0.3f, 1.0f});
    AddPath(lines, matched, Color{1.0f, 0.55f, 0.1f, 1.0f});
    return lines;
}

} // namespace Wistmoor::MotionMatching
