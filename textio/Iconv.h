#pragma once
// An open iconv conversion, closed with its owner.

#include <iconv.h>

#include <memory>

namespace textio {

/// Owns one conversion descriptor of iconv.
struct IconvHandle {
  explicit IconvHandle(iconv_t c) : cd(c) {}
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  ~IconvHandle() { iconv_close(cd); }
  iconv_t cd;
};

}  // namespace textio
