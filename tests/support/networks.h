// The netlists of the network families that the bench measures and the
// tests share (RC ladders, Sallen-Key cascades, gm-C ladders, hybrid-pi
// amplifiers, lattices), as tests/support/network_families.py writes them
// into the generated table at build time.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "test_networks_table.h"

namespace test_networks {

// The family's network of the given size, then `selection` (whole lines,
// each ended; "" evaluates all 32 functions), then the end statement. A
// family or size the table lacks throws, which fails the calling test.
inline std::string netlist(std::string_view family, int size, std::string_view selection = "p g21\n") {
  for (const network_body& body : network_bodies)
    if (family == body.family && size == body.size) return std::string(body.text) + std::string(selection) + "end\n";
  throw std::invalid_argument("no network " + std::string(family) + " of size " + std::to_string(size) +
                              " in network_families.py");
}

}  // namespace test_networks
