#include "parsing/Stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "parsing/Core.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVEL_ADDRESS_SANITIZER 1
#endif
#ifdef CORVEL_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace parsing::detail {
namespace {

// What a frame may still use below the floor: the code between two checks
// and whatever runs at the deepest point (allocation, exceptions).
constexpr std::size_t kRedZone = 256 * 1024;
constexpr std::size_t kSegmentSize = 16 * 1024 * 1024;

struct Segment {
  char* base;
  std::size_t size;
};

thread_local std::vector<Segment> spare;

struct Pending {
  void (*fn)(void*);
  void* arg;
};
thread_local Pending pending;

// AddressSanitizer keeps its own account of the stack in use: every switch
// between segments is announced to it, or it takes the frames of one
// segment for overruns of another.
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef CORVEL_ADDRESS_SANITIZER
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** oldBottom,
                  [[maybe_unused]] std::size_t* oldSize) {
#ifdef CORVEL_ADDRESS_SANITIZER
  __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
#endif
}

void trampoline() {
  Pending p = pending;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
  finishSwitch(nullptr, &callerBottom, &callerSize);
  p.fn(p.arg);
  // The segment is left for good when this returns.
  startSwitch(nullptr, callerBottom, callerSize);
}

// Kept out of line, as release is: runOnFreshStack calls getcontext, which
// returns twice, and the locals of these functions inlined there may be
// clobbered (GCC warns -Wclobbered).
__attribute__((noinline)) Segment acquire() {
  if (!spare.empty()) {
    Segment s = spare.back();
    spare.pop_back();
    return s;
  }
  void* m = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                 -1, 0);
  if (m == MAP_FAILED) throw InternalFault{"parsing: no memory left for nested input"};
  // A guard page at the low end turns an overrun into a fault, not a
  // silent overwrite.
  mprotect(m, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
  return {static_cast<char*>(m), kSegmentSize};
}

__attribute__((noinline)) void release(Segment s) {
  if (spare.size() < 4)
    spare.push_back(s);
  else
    munmap(s.base, s.size);
}

}  // namespace

__thread char* tlsStackFloor = nullptr;

char* stackFloor() {
  char* here = static_cast<char*>(__builtin_frame_address(0));
  char* floor = nullptr;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 2 * kRedZone)
      floor = static_cast<char*>(addr) + kRedZone;
    pthread_attr_destroy(&attr);
  }
  // Unknown or implausible: assume a small stack below this point.
  if (!floor || floor >= here || static_cast<std::size_t>(here - floor) > (std::size_t(1) << 34))
    floor = here - 512 * 1024;
  tlsStackFloor = floor;
  return floor;
}

void runOnFreshStack(void (*fn)(void*), void* arg) {
  Segment seg = acquire();
  ucontext_t caller;
  ucontext_t callee;
  getcontext(&callee);
  callee.uc_stack.ss_sp = seg.base;
  callee.uc_stack.ss_size = seg.size;
  callee.uc_link = &caller;
  makecontext(&callee, trampoline, 0);
  pending = {fn, arg};
  char* outer = tlsStackFloor;
  tlsStackFloor = seg.base + kRedZone;
  void* fakeStack = nullptr;
  startSwitch(&fakeStack, seg.base, seg.size);
  swapcontext(&caller, &callee);
  finishSwitch(fakeStack, nullptr, nullptr);
  tlsStackFloor = outer;
  release(seg);
}

}  // namespace parsing::detail
