#pragma once
// How a wait of the PC ends when the host takes the run away: the terminal went away, or a termination
// signal arrived. Any front may throw it out of a wait; the program catches it and drops the run.
namespace tolvex::platform {

struct HostTermination {
  int signal = 0;  // 0 when the terminal itself vanished
};

}  // namespace tolvex::platform
