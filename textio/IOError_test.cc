/*
 * Pins down the exact wording of error reports: how the parts of an error are joined, the fixed
 * text of each kind, and the kind and description chosen for common error numbers. Expected
 * strings are compared whole, so a change of separator or word fails here. The last test covers
 * how a Result is made from a value or an error and then queried.
 */
#include "textio/IOError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace textio {
namespace {

TEST(IOErrorText, PartsAppearOnlyWhenPresent) {
  struct Case {
    IOError error;
    const char* text;
  };
  // The initialisers follow the member order of IOError: kind, location, description, file name,
  // stream. Reordering two string members would still compile but change what the rows mean.
  const Case cases[] = {
      {{IOErrorKind::NoSuchThing, "openFile", "No such file or directory", "./12.trs", std::nullopt},
       "./12.trs: openFile: does not exist (No such file or directory)"},
      {{IOErrorKind::InappropriateType, "openFile", "is a directory", "./12.trs", std::nullopt},
       "./12.trs: openFile: inappropriate type (is a directory)"},
      {{IOErrorKind::InvalidArgument, "hGetContents", "invalid byte sequence", "./12.trs", std::nullopt},
       "./12.trs: hGetContents: invalid argument (invalid byte sequence)"},
      {{IOErrorKind::ResourceVanished, "hPutChar", "Broken pipe", std::nullopt, "<stdout>"},
       "{handle: <stdout>}: hPutChar: resource vanished (Broken pipe)"},
      // A file name wins over the stream's name.
      {{IOErrorKind::PermissionDenied, "openFile", "Permission denied", "out.trs", "<stdout>"},
       "out.trs: openFile: permission denied (Permission denied)"},
      {{IOErrorKind::UserError, "", "mzero", std::nullopt, std::nullopt}, "user error (mzero)"},
      {{IOErrorKind::OtherError, "", "", std::nullopt, std::nullopt}, "failed"},
      {{IOErrorKind::EndOfFile, "hGetLine", "", "f", std::nullopt}, "f: hGetLine: end of file"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(IOErrorText, EveryKindHasItsText) {
  // The table lists each enumerator by hand. A new kind has to be added here as well, since the
  // loop cannot notice one that is absent.
  const std::pair<IOErrorKind, const char*> kinds[] = {
      {IOErrorKind::AlreadyExists, "already exists"},
      {IOErrorKind::NoSuchThing, "does not exist"},
      {IOErrorKind::ResourceBusy, "resource busy"},
      {IOErrorKind::ResourceExhausted, "resource exhausted"},
      {IOErrorKind::EndOfFile, "end of file"},
      {IOErrorKind::IllegalOperation, "illegal operation"},
      {IOErrorKind::PermissionDenied, "permission denied"},
      {IOErrorKind::UserError, "user error"},
      {IOErrorKind::UnsatisfiedConstraints, "unsatisfied constraints"},
      {IOErrorKind::SystemError, "system error"},
      {IOErrorKind::ProtocolError, "protocol error"},
      {IOErrorKind::OtherError, "failed"},
      {IOErrorKind::InvalidArgument, "invalid argument"},
      {IOErrorKind::InappropriateType, "inappropriate type"},
      {IOErrorKind::HardwareFault, "hardware fault"},
      {IOErrorKind::UnsupportedOperation, "unsupported operation"},
      {IOErrorKind::TimeExpired, "timeout"},
      {IOErrorKind::ResourceVanished, "resource vanished"},
      {IOErrorKind::Interrupted, "interrupted"},
  };
  // kindText yields a string_view, so this compares characters, not pointers.
  for (auto [kind, text] : kinds) EXPECT_EQ(kindText(kind), text);
}

TEST(IOErrorFromErrno, KindAndSystemDescription) {
  struct Case {
    int err;
    const char* text;
  };
  // The words in parentheses are the C library's own. They are its English messages, which hold
  // while the process stays in the "C" locale for messages, as it does when nothing calls
  // setlocale.
  const Case cases[] = {
      {ENOENT, "f: openFile: does not exist (No such file or directory)"},
      {EACCES, "f: openFile: permission denied (Permission denied)"},
      {EISDIR, "f: openFile: inappropriate type (Is a directory)"},
      {EEXIST, "f: openFile: already exists (File exists)"},
      {EBUSY, "f: openFile: resource busy (Device or resource busy)"},
      {ENOSPC, "f: openFile: resource exhausted (No space left on device)"},
      {EMFILE, "f: openFile: resource exhausted (Too many open files)"},
      {EINVAL, "f: openFile: invalid argument (Invalid argument)"},
      {EPIPE, "f: openFile: resource vanished (Broken pipe)"},
  };
  // The third argument becomes the file name and the stream is left at its default, so each line
  // starts with "f: ".
  for (const auto& c : cases) EXPECT_EQ(fromErrno(c.err, "openFile", "f").text(), c.text);
  // An explicit nullopt fills the file name's place; without it "<stdout>" would be taken as a
  // file and printed without "{handle: ...}".
  EXPECT_EQ(fromErrno(EPIPE, "commitBuffer", std::nullopt, "<stdout>").text(),
            "{handle: <stdout>}: commitBuffer: resource vanished (Broken pipe)");
}

TEST(IOErrorStream, StreamNameStandsForTheFileName) {
  // The same number, location and name as in the stream case of the test above, but here the name
  // is stored as the file name, so the braces disappear.
  EXPECT_EQ(streamError(EPIPE, "commitBuffer", "<stdout>").text(),
            "<stdout>: commitBuffer: resource vanished (Broken pipe)");
}

// With an empty location and no names, the line begins directly with the kind.
TEST(IOErrorUser, MzeroText) { EXPECT_EQ(userError("mzero").text(), "user error (mzero)"); }

TEST(IOResult, HoldsValueOrError) {
  Result<int> ok = 3;
  // An IOError converts to a failed Result just as a plain value converts to a good one, which is
  // what lets functions return either directly.
  Result<int> bad = userError("x");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), 3);
  // A Result tests as true on success, so this checks the same thing as ok() in its shorter form.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "user error (x)");
  // A default-constructed Result<void> means success; the `return {};` statements in Output rely
  // on that.
  Result<void> done;
  Result<void> failed = userError("y");
  EXPECT_TRUE(done);
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace textio
