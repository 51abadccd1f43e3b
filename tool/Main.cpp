// The corvel command: renames the function symbols and variables of one
// COPS problem against those of another and writes it back.

#include "textio/Decode.h"
#include "tool/Flow.h"

int main(int argc, char** argv) {
  tool::holdClosedStandardDescriptors();
  textio::useEnvironmentLocale();
  tool::installSignalHandling();
  return tool::run(argc, argv);
}
