#pragma once
// The character source of a run: decoded code points in one buffer that
// every saved state shares by index. The buffer is either given whole or
// filled on demand by a pull function, which can also fail; a failure
// stops the whole run (see `run`), whatever parser asked for the character.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace parsing {

/// Decoded input, shared by every state of a run.
class Source {
 public:
  /// What a pull function is handed: it adds characters, or says that the
  /// input has ended, or that it failed with a payload.
  class Feed {
   public:
    /// Adds one character.
    void put(char32_t c) { src_.own_.push_back(c); }
    /// Adds characters.
    void put(std::u32string_view s) { src_.own_.append(s); }
    /// No character follows those added so far.
    void end() { src_.state_ = Ended; }
    /// Reading failed after the characters added so far; `payload` is what
    /// the run reports.
    void fail(std::any payload) {
      src_.state_ = Failed;
      src_.failure_ = std::move(payload);
    }

   private:
    friend class Source;
    explicit Feed(Source& s) : src_(s) {}
    Source& src_;
  };

  /// Called when a parser needs a character beyond those read so far. It
  /// must add at least one character, or end, or fail; a call that does
  /// none of these ends the input.
  using Pull = std::function<void(Feed&)>;

  /// The given text, then the end.
  explicit Source(std::u32string text) : own_(std::move(text)), state_(Ended) { refresh(); }
  /// UTF-8 text decoded once, then the end.
  static Source fromUtf8(std::string_view text);
  /// Characters obtained from `pull` as they are needed.
  explicit Source(Pull pull) : pull_(std::move(pull)), state_(Open) { refresh(); }

  Source(Source&& o) noexcept { *this = std::move(o); }
  Source& operator=(Source&& o) noexcept {
    own_ = std::move(o.own_);
    pull_ = std::move(o.pull_);
    state_ = o.state_;
    failure_ = std::move(o.failure_);
    refresh();
    return *this;
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  /// The character at `i`, or -1 where the input has ended. Where the
  /// source failed, stops the run (throws `Abort`, which `run` catches).
  std::int32_t at(std::size_t i) {
    if (i < size_) return static_cast<std::int32_t>(data_[i]);
    return slowAt(i);
  }

  /// Whether reading failed; `failure()` is the payload then.
  bool failed() const { return state_ == Failed; }
  const std::any& failure() const { return failure_; }
  /// Takes the failure payload out.
  std::any takeFailure() { return std::move(failure_); }

  /// The characters read so far.
  std::u32string_view read() const { return {data_, size_}; }

  /// Thrown by `at` where the source failed; caught by `run`.
  struct Abort {};

 private:
  enum State : std::uint8_t { Open, Ended, Failed };

  std::int32_t slowAt(std::size_t i);
  void refresh() {
    data_ = own_.data();
    size_ = own_.size();
  }

  std::u32string own_;
  Pull pull_;
  State state_ = Ended;
  std::any failure_;
  const char32_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace parsing
