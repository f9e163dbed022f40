// Complete printed text of one function from two stores: both output forms
// with their frames, the trace lines and the failure paths of the copies and
// of the unit correction.
#include "output_fixture.h"
#include "support/run_capture.h"

namespace {

namespace bit = ground::trace_bit;

constexpr int V = 0, Wijkl = 1;

// Numerator R1*L1 + C1 (both at s^1), denominator L1 (s^1) + R1 (s^0), in
// tree-admittance form. Corrected by R1 and L1 this is 1 + R1 L1 C1 s^2
// over R1 + L1 s.
class FixupExample : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    name_symbols({"R1", "L1", "C1"});
    add(Wijkl, 1, {"R1", "L1"});
    add(Wijkl, 1, {"C1"});
    add(V, 1, {"L1"});
    add(V, 1, {"R1"});
  }
};

const char* const corrected_default =
    "\n Numerator:\n"
    "\n + s^0  (\n         1\n        )"
    "\n + s^2  (\n         1 R1    L1    C1   \n        )\n"
    "\n Denominator:\n"
    "\n + s^0  (\n         1 R1   \n        )"
    "\n + s^1  (\n         1 L1   \n        )\n"
    "\n End:\n\n";

TEST_F(FixupExample, DefaultFormPrintsCorrectedQuotient) {
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out, corrected_default);
  EXPECT_EQ(trees::numerator_store().termlist, nullptr);
  EXPECT_EQ(trees::denominator_store().termlist, nullptr);
}

TEST_F(FixupExample, RationalFormAddsSignsAndProducts) {
  ground::trace_bitmap = bit::rational;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "\n Function =\n  ((\n"
            "\n + s^0  * (\n         +1\n        )"
            "\n + s^2  * (\n         +1 *  R1    *  L1    *  C1   \n        )\n"
            "\n )/(\n"
            "\n + s^0  * (\n         +1 *  R1   \n        )"
            "\n + s^1  * (\n         +1 *  L1   \n        )\n"
            "\n ))\n\n"
            "\n End:\n\n");
}

TEST_F(FixupExample, NegativeSignChangesOnlyTheNumerator) {
  ground::trace_bitmap = bit::rational | bit::resources;
  EXPECT_EQ(output::print_tree_buf(-1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "Topological formula: -(Wijkl, 2-trees) / (V, 1-trees)\n"
            "\n Function =\n  ((\n"
            "\n + s^0  * (\n         -1\n        )"
            "\n + s^2  * (\n         -1 *  R1    *  L1    *  C1   \n        )\n"
            "\n )/(\n"
            "\n + s^0  * (\n         +1 *  R1   \n        )"
            "\n + s^1  * (\n         +1 *  L1   \n        )\n"
            "\n ))\n\n"
            "\n End:\n\n");
  // The source store is read, not changed.
  EXPECT_EQ(trees::row_of(trees::term_stores[Wijkl], trees::term_stores[Wijkl].poly[0][1]).coefficient, 1);
}

TEST_F(FixupExample, TraceLinesComeInOrderBeforeEachStepsOutput) {
  ground::trace_bitmap = bit::entries | bit::ohm_units | bit::common_factors;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  // Bit 16 lists the factors and clears them, so the function is printed in
  // tree-admittance form.
  EXPECT_EQ(out,
            "print_tree_buf entered\n"
            "Topological formula:  (Wijkl, 2-trees) / (V, 1-trees)\n"
            "copy numerator called\n"
            "copy denominator called\n"
            "combineinit called\n"
            "fixup called\n"
            "fixup entered, eval_branchtag for numerator called\n"
            "eval_branchtag for denominator called\n"
            "these ohm-unit factors modify all terms of both num and denom:\n"
            " R1    L1   \n"
            "note that s*L, s*M, and R represent s/L, s/M, and 1/R in the following function:\n"
            "correctunits for numerator called\n"
            "correctunits for denominator called\n"
            "makecancellationlist for numerator called\n"
            "makecancellationlist for denominator called\n"
            "evaluateliterals for numerator called\n"
            "common factors to cancel in all terms of both num and denom:\n+1 \n"
            "evaluateliterals for denominator called\n"
            "common factors to cancel in all terms of both num and denom:\n+1 \n"
            "\n Numerator:\n"
            "\n + s^1  (\n         1 R1    L1   \n         1 C1   \n        )\n"
            "\n Denominator:\n"
            "\n + s^0  (\n         1 R1   \n        )"
            "\n + s^1  (\n         1 L1   \n        )\n"
            "\n End:\n\n");
  for (int f : netlist::ohm_unit_factors) EXPECT_EQ(f, 0);
}

TEST_F(FixupExample, FactorsStayForTheNextFunctionWithoutBit16) {
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(netlist::ohm_unit_factors[symbol("R1")], 1);
  EXPECT_EQ(netlist::ohm_unit_factors[symbol("L1")], 1);
  out.clear();
  // The same function again: the same text.
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out, corrected_default);
}

TEST_F(FixupExample, Bit512PrintsOnlyTheEnd) {
  ground::trace_bitmap = bit::no_terms;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out, "\n End:\n\n");
  out.clear();
  ground::trace_bitmap = bit::no_terms | bit::raw_trees;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out, "Topological formula:  (Wijkl, 2-trees) / (V, 1-trees)\n\n End:\n\n");
  EXPECT_EQ(trees::numerator_store().termlist, nullptr);
  EXPECT_EQ(trees::denominator_store().termlist, nullptr);
  for (int f : netlist::ohm_unit_factors) EXPECT_EQ(f, 0);
}

// Each of the six blocks of the two copies refused in turn: the message of
// that block, nothing more, and no block left held (the sanitizer build
// checks the leaks).
TEST_F(FixupExample, RefusedCopyBlockPrintsItsMessageAndReleasesTheCopies) {
  const char* const messages[] = {"can't allocate space for termlist\n", "can't allocate space for termvalue\n",
                                  "can't allocate space for poly\n"};
  for (long request = 1; request <= 6; ++request) {
    SCOPED_TRACE(request);
    out.clear();
    ground::trace_bitmap = bit::entries;
    memory::fail_from(request);
    EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 1);
    memory::reset_failures();
    std::string expected = "print_tree_buf entered\ncopy numerator called\n";
    if (request > 3) expected += "copy denominator called\n";
    expected += messages[(request - 1) % 3];
    EXPECT_EQ(out, expected);
    for (int slot : {trees::numerator_slot, trees::denominator_slot}) {
      EXPECT_EQ(trees::term_stores[slot].termlist, nullptr);
      EXPECT_EQ(trees::term_stores[slot].termvalue, nullptr);
      EXPECT_EQ(trees::term_stores[slot].poly, nullptr);
    }
  }
}

TEST_F(OutputTest, CopyKeepsCapacitiesAndRowsInUse) {
  name_symbols({"G1"});
  add(V, 3, {"G1"});
  add(V, 2, {"G1", "G1"});
  trees::term_store& source = trees::term_stores[V];
  ASSERT_EQ(output::copy_term_store(-1, trees::numerator_slot, V), 0);
  const trees::term_store& copy = trees::numerator_store();
  EXPECT_EQ(copy.termlist_size, source.termlist_size);
  EXPECT_EQ(copy.poly_size, source.poly_size);
  EXPECT_EQ(copy.term_count, 2);
  EXPECT_EQ(copy.power_count, source.power_count);
  EXPECT_EQ(copy.symbol_span, source.symbol_span);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(trees::row_of(copy, r).coefficient, -trees::row_of(source, r).coefficient);
    EXPECT_EQ(0, std::memcmp(trees::row_of(copy, r).exponents, trees::row_of(source, r).exponents, sizeof(trees::exponent_value) * static_cast<std::size_t>(source.row_counters)));
    EXPECT_EQ(copy.poly[r][0], source.poly[r][0]);
  }
  // Values past the rows in use read as 0, as the unit correction expects.
  for (int r = 0; r < copy.termlist_size; ++r) ASSERT_EQ(copy.termvalue[r], 0.0);
  EXPECT_EQ(trees::row_of(source, 0).coefficient, 3);
}

// A column filled up by the terms the correction moves into it must grow
// poly; when that is refused the function gets the memory message and the
// empty default-form frame in either output form.
class CrowdedColumn : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    crowd_one_column(Wijkl, V);
  }
};

TEST_F(CrowdedColumn, CorrectionGrowsPoly) {
  ASSERT_EQ(output::copy_term_store(+1, trees::numerator_slot, Wijkl), 0);
  ASSERT_EQ(output::copy_term_store(+1, trees::denominator_slot, V), 0);
  output::combineinit();
  ground::trace_bitmap = bit::resources;
  EXPECT_EQ(output::fixup(), 0);
  const trees::term_store& numerator = trees::numerator_store();
  EXPECT_EQ(numerator.poly_size, 208);
  EXPECT_EQ(numerator.power_count[0], 0);
  EXPECT_EQ(numerator.power_count[1], 104);
  EXPECT_EQ(numerator.power_count[2], 0);
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing poly\n"
            "  orig size =104, orig  ptr =0x########\n"
            "  new size =208, pointer  =0x########\n");
}

TEST_F(CrowdedColumn, RefusedGrowthPrintsTheEmptyFrame) {
  for (std::uint32_t bits : {0u, bit::rational}) {
    SCOPED_TRACE(bits);
    out.clear();
    ground::trace_bitmap = bits;
    memory::fail_from(7);  // the six copy blocks are granted, every growth refused
    EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 1);
    memory::reset_failures();
    EXPECT_EQ(out,
              "resize failed for insufficient memory\n"
              "insufficient memory to complete processing\n"
              "\n Numerator:\n\n Denominator:\n\n End:\n\n");
    EXPECT_EQ(trees::numerator_store().poly, nullptr);
    EXPECT_EQ(trees::denominator_store().poly, nullptr);
  }
}

// A term whose corrected power has no column: a cancelled one is dropped, a
// live one stops the function.
TEST_F(OutputTest, CorrectedPowerBeyondTheColumns) {
  name_symbols({"L1", "C1", "G1"});
  add(Wijkl, 1, {"L1"});
  std::vector<const char*> c42(42, "C1");
  add(Wijkl, 1, c42);  // gains L1: s^43
  add(V, 1, {"G1"});
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 1);
  EXPECT_EQ(out,
            "power of s out of range; function not printed\n"
            "\n Numerator:\n\n Denominator:\n\n End:\n\n");
  EXPECT_EQ(trees::numerator_store().termlist, nullptr);
  EXPECT_EQ(trees::denominator_store().termlist, nullptr);
}

}  // namespace
