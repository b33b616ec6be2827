#pragma once
// The channel table with everything under it, on the virtual PC and real files, without a whole run.
// A fatal exit throws ExitTaken instead of ending a run, so a test can see which exit was taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "channels/channel_table.h"
#include "channels/file_services.h"
#include "channels/record_store.h"
#include "platform/host/host_files.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "run/exits.h"
#include "run/run_state.h"
#include "support/temp_dir.h"

namespace tolvex::testing {

struct ExitTaken {
  std::string exit;  // "ECode", "ErrorReport", "Setmem" or "Shutdown"
};

class ThrowingExits final : public run::Exits {
 public:
  [[noreturn]] void ECodeErrorExit() override { throw ExitTaken{"ECode"}; }
  [[noreturn]] void ErrorReportExit() override { throw ExitTaken{"ErrorReport"}; }
  [[noreturn]] void SetmemExit() override { throw ExitTaken{"Setmem"}; }
  [[noreturn]] void Shutdown() override { throw ExitTaken{"Shutdown"}; }
};

class TableFixture : public ::testing::Test {
 protected:
  explicit TableFixture(platform::HostFileSystem* host = nullptr)
      : pc(front, host ? *host : posix),
        store(pc.Memory()),
        files(pc.Files()),
        table(store, files, pc.Heap(), run, tableState, exits) {
    run.TableCapacity = channels::kLastChannel;
    run.ChangeFlags.assign(6145, 0);
  }

  // Allocates and fills the table, then opens and loads the files named (file 2 only when given).
  void Load(const std::string& one, const std::string& two = "") {
    run.FileName1 = run.typedName1 = one;
    run.FileName2 = run.typedName2 = two;
    run.CompareMode = !two.empty();
    table.AllocateChannelTable();
    table.InitChannelTable();
    table.OpenChannelFile(1);
    table.LoadChannelFile(1);
    if (run.CompareMode) {
      table.OpenChannelFile(2);
      table.LoadChannelFile(2);
    }
  }
  std::string Entry(int channel) { return table.Entry(static_cast<std::int16_t>(channel)); }
  // Replaces file f's half of a channel's entry and flags it changed, as the editor does.
  void Change(int channel, int file, const std::string& half) {
    std::string entry = Entry(channel);
    entry.replace(file == 1 ? 0 : 11, 11, half);
    table.SetEntry(static_cast<std::int16_t>(channel), entry);
    run.ChangeFlags.Mark(static_cast<std::size_t>(channel), static_cast<std::int16_t>(file));
  }
  // Which exit a step takes ("" when it returns).
  template <typename Step>
  std::string ExitOf(Step step) {
    try {
      step();
    } catch (const ExitTaken& taken) {
      return taken.exit;
    }
    return "";
  }

  TempDir dir;
  platform::VirtualFront front;
  platform::PosixFileSystem posix;
  platform::Pc pc;
  channels::RecordStore store;
  channels::FileServices files;
  run::RunState run;
  channels::TableState tableState;
  ThrowingExits exits;
  channels::ChannelTable table;
};

// An entry's half: a name padded with zero characters to 11.
inline std::string Half(const std::string& name) { return name + std::string(11 - name.size(), '\0'); }

}  // namespace tolvex::testing
