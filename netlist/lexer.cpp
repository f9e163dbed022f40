#include "netlist/lexer.h"
// STUB: to be written.
namespace netlist {
int lookahead = 0;
int read_token(int& length, int, char* buffer) { length = 0; buffer[0] = 0; return -1; }
int read_unsigned(unsigned& value) { value = 0; return -1; }
int read_number(double& value) { value = 0; return -1; }
void reset_lexer() { lookahead = 0; }
}  // namespace netlist
