// Stand-in for the numeric side until it is built: every operation reports
// that it is not available, so the options that need it fail cleanly.
#include "frontend/numeric.h"

namespace frontend::numeric {

int parse_sweep(const std::string&, sweep&, std::string& error) {
  error = "frequency sweeps are not available in this build";
  return 1;
}
std::vector<double> sweep_frequencies(const sweep&) { return {}; }
std::string ac_csv(const std::vector<named_function>&, const sweep&) { return {}; }
std::string roots_report(const std::vector<named_function>&, bool, bool) {
  return "poles and zeros are not available in this build\n";
}
int write_bode_plot(const std::string&, const std::vector<named_function>&, const sweep&, std::string& error) {
  error = "plots are not available in this build";
  return 1;
}

}  // namespace frontend::numeric
