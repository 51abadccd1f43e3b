#pragma once
// Working storage that each thread keeps from one use to the next, so that
// a reader or a document builder run again allocates only what it returns.

#include <cstddef>
#include <memory>

namespace text {

/// Lends the thread's `T` for as long as it lives, or a fresh `T` while the
/// thread's is lent out; the thread's is handed to `T::recycle()` (which
/// empties it for the next use) when it comes back.
template <class T>
class Scratch {
 public:
  Scratch() {
    Slot& slot = threadSlot();
    if (slot.lent) {
      own_ = std::make_unique<T>();
      s_ = own_.get();
    } else {
      slot.lent = true;
      s_ = &slot.value;
    }
  }
  ~Scratch() {
    if (own_) return;
    s_->recycle();
    threadSlot().lent = false;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  T& operator*() const { return *s_; }
  T* operator->() const { return s_; }

 private:
  struct Slot {
    T value;
    bool lent = false;
  };
  static Slot& threadSlot() {
    thread_local Slot slot;
    return slot;
  }

  std::unique_ptr<T> own_;
  T* s_;
};

/// Gives back the memory of `c` when it has room for more than `most`
/// elements, so that one very large use does not keep it.
template <class C>
void releaseAbove(C& c, std::size_t most) {
  if (c.capacity() > most) C().swap(c);
}

}  // namespace text
