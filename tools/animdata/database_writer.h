#pragma once

#include "locomotion.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Wistmoor::AnimData
{

/// The feature file's header: the 28 column labels joined by commas.
std::string CsvHeader();

/// Appends one row per frame of `clip`: pose positions relative to the root in the character's frame at that frame,
/// velocities by central differences (metres per second, same frame), root positions and forwards in the clip's
/// starting frame.
void AppendCsvRows(const GeneratedClip& clip, std::string& out);

/// Called after each clip with the frames written so far and the total.
using Progress = std::function<void(int done, int total)>;

/// The whole feature file of a database of exactly `frames` rows, deterministic in `seed`.
std::string GenerateDatabaseCsv(int frames, std::uint32_t seed, const Progress& progress = {});

/// The seed the game's own database is made with.
constexpr std::uint32_t defaultSeed = 20261222;

/// Writes `text` to `path` through a temporary file beside it, so that a reader never sees half a file; creates the
/// folder. False with `error` set on failure.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

} // namespace Wistmoor::AnimData
