#pragma once
// nme::Main run in-process over files in memory, as the fuzz targets run it: no signal ever arrives, there
// is no standard input and no editor.
#include <span>
#include <string>
#include <string_view>

#include "memory_host.h"
#include "nme/nme.h"
#include "support/string_out.h"

namespace tolvex::fuzzing {

class NoSignals final : public platform::TerminationSignals {
 public:
  void Hold() override {}
  int Release() override { return 0; }
};

struct NmeResult {
  int status = -1;
  std::string out, err;
};

inline NmeResult RunNme(MemoryHost& host, std::span<const std::string_view> arguments) {
  NoSignals signals;
  testing::StringOut out, err;
  nme::Io io{host, signals, out, err, MemoryHost::kDirectory, -1};
  NmeResult result;
  result.status = nme::Main(arguments, io);
  result.out = out.Text();
  result.err = err.Text();
  return result;
}

}  // namespace tolvex::fuzzing
