// The program's one message loop. The window's resting loop and every wait
// of a job run through it; only what each does with an event differs.
#pragma once

#include <functional>

#include "platform/gui.h"

namespace qv {

/// Hands every event to `handle` until it returns false. With `program`,
/// its end arrives as an event too (kProgramEnded).
void PumpEvents(Gui& gui, Program* program,
                const std::function<bool(const Event&)>& handle);

}  // namespace qv
