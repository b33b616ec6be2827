/*
 * Holds the position that the editor's commands and drawing share, and the flags that end its
 * loop.
 */
#pragma once
#include <cstdint>

namespace tolvex::editor {

struct EditorState {
  std::int16_t CurrentChannel = 1;
  std::int16_t ActiveColumn = 1;
  std::int16_t PageTop = 1;
  bool AbortRequested = false;
  bool ExitRequested = false;
};

}  // namespace tolvex::editor
