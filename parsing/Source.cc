/*
 * Serves positions beyond the buffer by calling the pull function until enough characters have
 * arrived or the source has closed.
 */
#include "parsing/Source.h"

#include "text/Utf8.h"

namespace parsing {

Source Source::fromUtf8(std::string_view text) { return Source(text::fromUtf8(text)); }

std::int32_t Source::slowAt(std::size_t i) {
  while (i >= size_ && state_ == Open) {
    std::size_t before = own_.size();
    Feed feed(*this);
    pull_(feed);
    if (own_.size() == before && state_ == Open) state_ = Ended;
    // Appending may move the buffer, so the cached pointer and size are reloaded.
    refresh();
  }
  if (i < size_) return static_cast<std::int32_t>(data_[i]);
  if (state_ == Failed) throw Abort{};
  return -1;
}

}  // namespace parsing
