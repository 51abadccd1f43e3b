#pragma once
// The signal dispositions and the signal mask the process was started
// with, for the commands it starts: they get what its parent chose, not
// what the process set up for itself.

#include <signal.h>

namespace textio {

/// Notes, before the process first changes the action of `sig`, whether
/// it was started with `sig` ignored.
void noteStartingAction(int sig, bool ignored) noexcept;

/// Notes the signal mask the process was started with.
void noteStartingMask(const sigset_t& mask) noexcept;

/// Gives the calling process the noted actions (ignored, or the default
/// for a signal that was not ignored) and the noted mask; meant for a
/// child between fork and exec. Safe to call from a signal handler.
void restoreStartingSignals() noexcept;

}  // namespace textio
