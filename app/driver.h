// The program driver: the outer loop over netlists. Only the program entry
// and the test harnesses include this header; it stands above every
// subsystem.
#pragma once

namespace app {

// Runs the whole program on the current console input; the result is the
// exit status (always 0).
int run_program();

// Puts every piece of process-wide state back to how the program starts:
// used by tests and the fuzz target between runs in one process.
void reset_process_state();

}  // namespace app
