#include "textio/StartingSignals.h"

namespace textio {
namespace {

enum class Noted : unsigned char { Untouched, Default, Ignored };

// Written at start-up only, before any command is started.
Noted startingAction[NSIG] = {};
sigset_t startingMask;
bool maskNoted = false;

}  // namespace

void noteStartingAction(int sig, bool ignored) noexcept {
  if (sig <= 0 || sig >= NSIG || startingAction[sig] != Noted::Untouched) return;
  startingAction[sig] = ignored ? Noted::Ignored : Noted::Default;
}

void noteStartingMask(const sigset_t& mask) noexcept {
  startingMask = mask;
  maskNoted = true;
}

void restoreStartingSignals() noexcept {
  // No handler of the process may run while the actions change: every
  // signal waits until the noted mask is in place.
  sigset_t all;
  sigfillset(&all);
  sigset_t current;
  sigprocmask(SIG_SETMASK, &all, &current);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (startingAction[sig] == Noted::Untouched) continue;
    sa.sa_handler = startingAction[sig] == Noted::Ignored ? SIG_IGN : SIG_DFL;
    sigaction(sig, &sa, nullptr);
  }
  sigprocmask(SIG_SETMASK, maskNoted ? &startingMask : &current, nullptr);
}

}  // namespace textio
