#pragma once
// Room on the machine stack for recursive grammars. A recursive parser
// checks, before it recurses, how much of the current stack is left; when
// little is, the call continues on a fresh stack segment taken from the
// heap, so nesting is bounded by memory rather than by the stack size.

#include <exception>
#include <optional>
#include <utility>

namespace parsing::detail {

/// Lowest address the current stack may reach before a fresh segment is
/// taken; set up on first use in each thread.
char* stackFloor();
extern __thread char* tlsStackFloor;

/// Runs `fn(arg)` on a fresh stack segment and returns when it is done.
/// `fn` must not let an exception escape.
void runOnFreshStack(void (*fn)(void*), void* arg);

/// Runs `f` on a fresh stack segment, handing back its result or its
/// exception.
template <class F>
auto onFreshStack(F& f) -> decltype(f()) {
  using R = decltype(f());
  std::optional<R> result;
  std::exception_ptr ex;
  auto body = [&] {
    try {
      result.emplace(f());
    } catch (...) {
      ex = std::current_exception();
    }
  };
  runOnFreshStack([](void* a) { (*static_cast<decltype(body)*>(a))(); }, &body);
  if (ex) std::rethrow_exception(ex);
  return std::move(*result);
}

/// Runs `f`, on a fresh stack segment when the current one runs low.
template <class F>
inline auto withStack(F&& f) -> decltype(f()) {
  char* floor = tlsStackFloor ? tlsStackFloor : stackFloor();
  if (static_cast<char*>(__builtin_frame_address(0)) > floor) return f();
  return onFreshStack(f);
}

}  // namespace parsing::detail
