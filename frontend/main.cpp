// brantel: the engineer's front end (see program.h).
#include "frontend/program.h"

int main(int argc, char** argv) { return frontend::front_end_main(argc, argv); }
