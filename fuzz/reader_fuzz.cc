// The problem readers on arbitrary bytes, read from a file as corvel reads
// its problems, in the locale's character set (UTF-8). The exact reader
// decodes as its grammar asks for more: well-formed text must read exactly
// as the same text held in memory does, problem or error, and ill-formed
// text must never read as a problem; read whole before the grammar runs,
// the file must give the same. The fast reader, which corvel tries
// first, must vouch only for what the exact reader reads, and then give
// its problem; from the file and from memory it must give the same.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/ParseCompact.h"
#include "fuzz/Fuzz.h"
#include "testing/ProblemReadBack.h"
#include "testing/ReaderAgreement.h"

namespace {

using namespace rewriting::problem;

// The input's file: a file in memory, so that nothing is left behind,
// however the run ends, and nothing waits for a disk; named through /proc.
int fileFd = -1;
std::string filePath;

void writeInput(std::string_view bytes) {
  if (::ftruncate(fileFd, 0) != 0) fuzz::fail("cannot empty the input file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fileFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) fuzz::fail("cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
}

std::string describe(const ProblemResult& r) {
  return r.ok() ? rewriting::show(r.value()) : errorText(r.error());
}

std::string describe(const textio::Result<ProblemResult>& r) {
  return r ? describe(r.value()) : "failed: " + r.error().text();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useUtf8Locale();
  fileFd = ::memfd_create("corvel-reader-fuzz", MFD_CLOEXEC);
  if (fileFd < 0) fuzz::fail("cannot make the input file");
  filePath = "/proc/self/fd/" + std::to_string(fileFd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  writeInput(bytes);
  auto fromDisk = fromFile(filePath);
  auto fastFromDisk = rewriting::compact::tryReadProblemFile(filePath);
  // Read whole before the grammar runs, as corvel reads it, the file gives
  // the same problem, report or failure.
  auto readWhole = fromTextReader(filePath, textio::TextReader::readFile(filePath));
  if (describe(readWhole) != describe(fromDisk))
    fuzz::fail("read whole and read as it goes differ:\n  " + describe(readWhole) + "\n  " + describe(fromDisk));

  if (!fuzz::isWellFormedUtf8(bytes)) {
    if (fromDisk && fromDisk.value().ok())
      fuzz::fail("ill-formed UTF-8 read as a problem: " + rewriting::show(fromDisk.value().value()));
    if (fastFromDisk) fuzz::fail("the fast reader vouches for ill-formed UTF-8");
    return 0;
  }
  if (!fromDisk) fuzz::fail("well-formed UTF-8 failed to read: " + fromDisk.error().text());
  auto inMemory = fromCharStream("<file " + filePath + ">", bytes);
  const ProblemResult& disk = fromDisk.value();
  if (disk.ok() != inMemory.ok())
    fuzz::fail("file and memory disagree:\n  " + describe(disk) + "\n  " + describe(inMemory));
  if (disk.ok()) {
    auto d = rewriting::testing::problemDifference(disk.value(), inMemory.value());
    if (!d.empty()) fuzz::fail("file and memory read different problems: " + d);
  } else if (errorText(disk.error()) != errorText(inMemory.error())) {
    fuzz::fail("file and memory give different errors:\n  " + describe(disk) + "\n  " + describe(inMemory));
  }

  auto readers = rewriting::compact::compareReaders(bytes);
  if (!readers.fault.empty()) fuzz::fail(readers.fault);
  if (fastFromDisk.has_value() != readers.fastReads)
    fuzz::fail("the fast reader vouches for the text in one of file and memory only");
  if (fastFromDisk) {
    auto d = rewriting::testing::problemDifference(disk.value(), rewriting::compact::toTextProblem(*fastFromDisk));
    if (!d.empty()) fuzz::fail("the fast reader reads the file otherwise: " + d);
  }
  return 0;
}
