// The front end as a whole program, callable in-process: the command line
// in, the exit status out, the results on standard output and the messages
// on standard error. main() is only this call; the fuzz target calls it too.
#pragma once

namespace frontend {

// Parses the command line and runs what it asks for. Every failure ends
// in the program's own message and a nonzero status; nothing is thrown.
[[nodiscard]] int front_end_main(int argc, char** argv);

}  // namespace frontend
