#pragma once
// What went wrong, in one line of plain words that names the file; thrown to the top, where the program's
// name goes in front and the run ends with status 2.
#include <string>

namespace tolvex::nme {

struct Failure {
  std::string message;
};

// A host error (an errno value) in plain words, such as "the disk is full".
std::string HostErrorText(int error);

}  // namespace tolvex::nme
