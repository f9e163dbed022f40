// brantel: symbolic analysis of linear networks, a filter from standard input
// to standard output. It takes no arguments.
#include "app/driver.h"

int main() { return app::run_program(); }
