// Where the search's edges are all ordinary or forced and no two ordinary
// edges carry one symbol, every tree is a term of its own, and the
// collection stores each as a new row without looking it up. The output
// must be what looking every term up gives, on one thread and split on
// several, for networks where that holds and for networks whose trees give
// equal terms, each for another reason (the same name on several elements,
// generated unit elements "a" from the expansion of controlled sources and
// gyrators and from the embedding of the scattering functions). Equal terms
// stored apart would be merged by the later passes all the same; what shows
// them is the store's growth, which trace bit 64 prints, and a network of
// many trees and few terms makes it show.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "ground/workers.h"
#include "support/networks.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"
#include "trees/enumeration.h"
#include "trees/parallel_search.h"
#include "trees/parallel_collection.h"
#include "trees/sort_keys.h"
#include "trees/term_collection.h"
#include "trees/term_store.h"

namespace {

namespace bit = ground::trace_bit;

struct network_case {
  const char* name;
  const char* input;
};

void PrintTo(const network_case& c, std::ostream* out) { *out << c.name; }

std::string run_with(const std::string& input, bool look_up, int threads) {
  trees::test_controls controls;
  controls.lookups_forced = look_up;
  if (threads > 1) controls.split_after = 1;
  workers::set_limit(threads);
  // Addresses differ from run to run.
  static const std::regex address("0x[0-9a-f]{8}");
  const std::string output =
      std::regex_replace(test_support::mask_timing(test_support::run(input, controls)), address, "0x#");
  workers::set_limit(0);
  return output;
}

class EveryTermNew : public ::testing::TestWithParam<network_case> {};

TEST_P(EveryTermNew, SameOutputAsLookingEveryTermUp) {
  const std::string looked_up = run_with(GetParam().input, true, 1);
  ASSERT_NE(looked_up.find("Denominator"), std::string::npos) << looked_up;
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(run_with(GetParam().input, false, threads), looked_up);
    EXPECT_EQ(run_with(GetParam().input, true, threads), looked_up);
  }
  const std::string traced = test_support::trace_statement(bit::resources) + GetParam().input;
  EXPECT_EQ(run_with(traced, false, 1), run_with(traced, true, 1));
}

TEST(EveryTermNew, ManyTreesOfFewTermsStoreFewRows) {
  // An RC ladder whose resistors all have one name and whose capacitors all
  // have another.
  const std::string traced =
      test_support::trace_statement(bit::resources) + test_networks::netlist("rc_ladder_shared_names", 10);
  const std::string known = run_with(traced, false, 1);
  // 10946 trees, more than a fresh store has rows for, in a few dozen terms.
  EXPECT_EQ(known.find("resizing"), std::string::npos) << known;
  EXPECT_EQ(known, run_with(traced, true, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Networks, EveryTermNew,
    ::testing::Values(
        network_case{"same_names_in_parallel",
                     "{one name, two resistors}\nr1 1 2\nr1 1 2\nc1 2 0\nc2 1 0\nr2 2 0\nf 1 0 2 0\np g21 p y11\nend\n"},
        network_case{"lattice", "{lattice}\nza 1 3\nza 2 4\nzb 1 4\nzb 2 3\nf 1 2 3 4\np z11 p z21\nend\n"},
        network_case{"gyrator_from_opamps",
                     "{gyrator from op-amps}\nr1 4 7\nr1 3 4\nr1 5 6\nr1 3 6\ng1 1 3\ng1 1 2\ng1 5 2\n"
                     "o 3 7 1 4\no 5 7 2 6\nf 1 7 2 7\np z11 p z21 p y12\nend\n"},
        network_case{"gyrator", "{gyrator}\ngy 1 7 2 7\nc1 1 7\nr2 2 7\nf 1 7 2 7\np z11 p z21 p y22\nend\n"},
        network_case{"transresistances",
                     "{transresistances}\nz11 1 3\nz22 2 4\nrm12 3 5 6 7\nrm21 4 6 5 7\nr5 5 7\nr6 6 7\n"
                     "f 1 7 2 7\np z11 p z12 p y21\nend\n"},
        network_case{"rc_ladder_scattering",
                     "{RC ladder}\nr1 1 2\nc1 2 0\nr2 2 3\nc2 3 0\nr3 3 4\nc3 4 0\nf 1 0 4 0\np g21 p s21 p s11\nend\n"},
        network_case{"hybrid_pi",
                     "{hybrid-pi}\nrs 100 1\nrp1 1 0\ncp1 1 0\ncu1 1 2\nro1 2 0\ngm1 2 0 1 0\n"
                     "rp2 2 0\ncp2 2 0\ncu2 2 3\nro2 3 0\ngm2 3 0 2 0\nf 100 0 3 0\np g21 p y11\nend\n"}),
    [](const ::testing::TestParamInfo<network_case>& info) { return std::string(info.param.name); });

}  // namespace
