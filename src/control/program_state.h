#pragma once
// Everything one run keeps, made afresh for each run by whoever runs the program, which then works on it
// until Shutdown: what start-up establishes, the screen's and keyboard's state, the record store with the
// channel table's memory and the table's state, and the editor's.
#include "channels/record_store.h"
#include "channels/table_state.h"
#include "editor/editor_state.h"
#include "platform/pc/pc.h"
#include "run/run_state.h"
#include "screen/screen_state.h"

namespace tolvex::control {

struct ProgramState {
  explicit ProgramState(platform::Pc& pc) : store(pc.Memory()) {}

  run::RunState run;
  screen::ScreenState screen;
  channels::RecordStore store;
  channels::TableState table;
  editor::EditorState editing;
};

}  // namespace tolvex::control
