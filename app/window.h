#pragma once

#include "runner.h"

namespace Wistmoor::App
{

/// What RunWindow returns when no window could be opened (the reason is printed); the caller may run headless.
constexpr int noWindow = -1;

/// Runs the game in a window until it is closed, the game quits, or --seconds of real time have passed; returns
/// the process status, or `noWindow`.
int RunWindow(const RunOptions& options);

} // namespace Wistmoor::App
