// The term algebra of one function: unit correction and its merges,
// cancellation of common factors, numeric values, and the listing of one
// polynomial body.
#include "output_fixture.h"

#include <algorithm>

namespace {

namespace bit = ground::trace_bit;

constexpr int V = 0, Wijkl = 1;

// Column p of a store as "coefficient*symbol^exponent..." per listed term.
std::vector<std::string> column(const trees::term_store& store, int p) {
  std::vector<std::string> terms;
  for (int k = 0; k < store.power_count[p]; ++k) {
    const trees::term_row& row = trees::row_of(store, store.poly[k][p]);
    std::string text = std::to_string(row.coefficient);
    for (int l = 0; l < store.row_counters; ++l) {
      if (row.exponents[l] == 0) continue;
      text += std::string("*") + netlist::name_of(l);
      if (row.exponents[l] != 1) text += "^" + std::to_string(row.exponents[l]);
    }
    terms.push_back(text);
  }
  return terms;
}

using Column = std::vector<std::string>;

void copy_and_correct() {
  ASSERT_EQ(output::copy_term_store(+1, trees::numerator_slot, Wijkl), 0);
  ASSERT_EQ(output::copy_term_store(+1, trees::denominator_slot, V), 0);
  output::eval_branchtag(trees::numerator_store());
  output::eval_branchtag(trees::denominator_store());
  ASSERT_EQ(output::correctunits(trees::numerator_store()), 0);
  ASSERT_EQ(output::correctunits(trees::denominator_store()), 0);
}

// R1*L1 + C1 over L1 + R1, with two cancelled numerator terms: R1^2, which
// the correction moves to s^1 with a negative exponent, and L1^2, whose
// corrected power would be -1 and which is therefore dropped.
TEST_F(OutputTest, CorrectionOfTheFixupExample) {
  name_symbols({"R1", "L1", "C1"});
  add(Wijkl, 1, {"R1", "L1"});
  add(Wijkl, 1, {"C1"});
  add(Wijkl, 0, {"R1", "R1"});
  add(Wijkl, 0, {"L1", "L1"});
  add(V, 1, {"L1"});
  add(V, 1, {"R1"});
  copy_and_correct();
  EXPECT_EQ(netlist::ohm_unit_factors[symbol("R1")], 1);
  EXPECT_EQ(netlist::ohm_unit_factors[symbol("L1")], 1);
  const trees::term_store& num = trees::numerator_store();
  const trees::term_store& den = trees::denominator_store();
  EXPECT_EQ(column(num, 0), Column({"1"}));
  EXPECT_EQ(column(num, 1), Column({"0*R1^-1*L1"}));
  EXPECT_EQ(column(num, 2), Column({"1*R1*L1*C1"}));
  EXPECT_EQ(column(den, 0), Column({"1*R1"}));
  EXPECT_EQ(column(den, 1), Column({"1*L1"}));
  for (int p = 3; p < limits::powers; ++p) EXPECT_EQ(num.power_count[p] + den.power_count[p], 0);
  trees::free_term_store(trees::numerator_store());
  trees::free_term_store(trees::denominator_store());

  // The cancelled terms print nothing.
  netlist::ohm_unit_factors.fill(0);
  out.clear();
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "\n Numerator:\n"
            "\n + s^0  (\n         1\n        )"
            "\n + s^2  (\n         1 R1    L1    C1   \n        )\n"
            "\n Denominator:\n"
            "\n + s^0  (\n         1 R1   \n        )"
            "\n + s^1  (\n         1 L1   \n        )\n"
            "\n End:\n\n");
}

// Equal products filed under different powers (only a store built by hand
// has them) meet in one column: a term moving down merges into the corrected
// term already there; one moving up lands behind the uncorrected term and is
// merged by the search of the second pass.
TEST_F(OutputTest, CorrectionMergesEqualProducts) {
  name_symbols({"G1", "G2", "C1"});
  add_at(Wijkl, 1, 0, {"G1"});
  add_at(Wijkl, -1, 1, {"G1"});
  add(Wijkl, 1, {"G1", "C1"});
  add(Wijkl, 3, {"G2", "C1"});
  add_at(Wijkl, 2, 0, {"G2", "C1"});
  add(V, 1, {"G1"});
  copy_and_correct();
  const trees::term_store& num = trees::numerator_store();
  EXPECT_EQ(column(num, 0), Column({"0*G1"}));
  EXPECT_EQ(column(num, 1), Column({"1*G1*C1", "5*G2*C1"}));
}

TEST_F(OutputTest, CommonSignDivisorSymbolsAndPowerAreCancelled) {
  name_symbols({"G1", "G2", "C1"});
  add(Wijkl, 2, {"G1", "C1"});
  add(Wijkl, -4, {"G1", "G2", "C1", "C1"});
  add(V, 6, {"G1", "G1", "C1"});
  ground::trace_bitmap = bit::common_factors;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  const char* const listing = "common factors to cancel in all terms of both num and denom:\n+2  G1    C1   \n";
  EXPECT_EQ(out, std::string("Topological formula:  (Wijkl, 2-trees) / (V, 1-trees)\n") + listing + listing +
                     "\n Numerator:\n"
                     "\n + s^0  (\n         1\n        )"
                     "\n + s^1  (\n         -2 G2    C1   \n        )\n"
                     "\n Denominator:\n"
                     "\n + s^0  (\n         3 G1   \n        )\n"
                     "\n End:\n\n");
  EXPECT_EQ(output::cancel_gcd, 2);
  EXPECT_EQ(output::cancel_sign, 1);
  EXPECT_EQ(output::lowest_power, 1);
}

TEST_F(OutputTest, AllNegativeCoefficientsChangeSign) {
  name_symbols({"G1", "G2"});
  add(Wijkl, -2, {"G1", "G1"});
  add(V, -4, {"G1", "G1", "G2"});
  ground::trace_bitmap = bit::common_factors;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  const char* const listing = "common factors to cancel in all terms of both num and denom:\n-2  G1^2 \n";
  EXPECT_EQ(out, std::string("Topological formula:  (Wijkl, 2-trees) / (V, 1-trees)\n") + listing + listing +
                     "\n Numerator:\n"
                     "\n + s^0  (\n         1\n        )\n"
                     "\n Denominator:\n"
                     "\n + s^0  (\n         2 G2   \n        )\n"
                     "\n End:\n\n");
}

TEST_F(OutputTest, NothingLeftToCancelListsNoSymbol) {
  name_symbols({"G1"});
  add(Wijkl, 0, {"G1"});
  add(V, 0, {"G1"});
  ground::trace_bitmap = bit::common_factors;
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  const char* const listing = "common factors to cancel in all terms of both num and denom:\n-1 \n";
  EXPECT_EQ(out, std::string("Topological formula:  (Wijkl, 2-trees) / (V, 1-trees)\n") + listing + listing +
                     "\n Numerator:\n\n        0\n"
                     "\n Denominator:\n\n        0\n"
                     "\n End:\n\n");
}

// Values go into the printed number and the symbol leaves the term; terms
// equal in their remaining symbols are merged; a value of 0 is no value.
TEST_F(OutputTest, NumericValuesMergeTermsAndLeaveTheSymbols) {
  name_symbols({"G1", "G2", "C1"});
  value("G1", 2.0);
  value("G2", 0.5);
  value("C1", 0.0);
  add(Wijkl, 1, {"G1"});
  add(Wijkl, 1, {"G2"});
  add(Wijkl, 1, {"G1", "C1"});
  add(V, 1, {"G1", "G2"});
  add(V, 1, {"G2", "G2", "C1"});
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "\n Numerator:\n"
            "\n + s^0  (\n         2.5\n        )"
            "\n + s^1  (\n         2 C1   \n        )\n"
            "\n Denominator:\n"
            "\n + s^0  (\n         1\n        )"
            "\n + s^1  (\n         0.25 C1   \n        )\n"
            "\n End:\n\n");
}

TEST_F(OutputTest, ValuedSymbolsLeaveTheSortKey) {
  name_symbols({"G1", "G2"});
  value("G1", 3.0);
  add(Wijkl, 1, {"G1", "G1"});  // first as stored, last once G1 is a number
  add(Wijkl, 1, {"G2"});
  add(V, 1, {"G1"});
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "\n Numerator:\n"
            "\n + s^0  (\n         1 G2   \n         9\n        )\n"
            "\n Denominator:\n"
            "\n + s^0  (\n         3\n        )\n"
            "\n End:\n\n");
}

TEST_F(OutputTest, ValuesSummingToZeroLeaveNoTerm) {
  name_symbols({"G1", "G2"});
  value("G1", 2.0);
  value("G2", 2.0);
  add(Wijkl, 1, {"G1"});
  add(Wijkl, -1, {"G2"});
  add(V, 1, {"G1"});
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 0);
  EXPECT_EQ(out,
            "\n Numerator:\n\n        0\n"
            "\n Denominator:\n"
            "\n + s^0  (\n         2\n        )\n"
            "\n End:\n\n");
}

// print_poly on a store laid out by hand, as the evaluation leaves it.
class PolyListing : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    name_symbols({"G1", "G2"});
    ASSERT_EQ(trees::alloc_term_store(store()), 0);
    put(0, 2, -2.0, {{"G1", 3}, {"G2", 12}});
    put(1, 2, 0.5, {});
    put(2, 2, 0.0, {{"G1", 1}});
    put(3, 12, 1234567.0, {{"G1", 1}});
    put(4, 5, 0.0, {});
  }
  static trees::term_store& store() { return trees::numerator_store(); }
  static void put(int row, int p, double v, std::initializer_list<std::pair<const char*, int>> exponents) {
    trees::term_store& s = store();
    for (const auto& [name, e] : exponents) trees::row_of(s, row).exponents[symbol(name)] = e;
    s.termvalue[row] = v;
    s.poly[s.power_count[p]++][p] = row;
  }
};

TEST_F(PolyListing, DefaultForm) {
  output::lowest_power = 0;
  output::print_poly(store());
  EXPECT_EQ(out,
            "\n + s^2  (\n         -2 G1^3  G2^12\n         0.5\n        )"
            "\n + s^12 (\n         1.23457e+06 G1   \n        )\n");
}

TEST_F(PolyListing, RationalForm) {
  ground::trace_bitmap = bit::rational;
  output::lowest_power = 0;
  output::print_poly(store());
  EXPECT_EQ(out,
            "\n + s^2  * (\n         -2 *  G1^3  *  G2^12\n         +0.5\n        )"
            "\n + s^12 * (\n         +1.23457e+06 *  G1   \n        )\n");
}

TEST_F(PolyListing, PowersAreLoweredByTheCommonPower) {
  output::lowest_power = 2;
  output::print_poly(store());
  EXPECT_EQ(out,
            "\n + s^0  (\n         -2 G1^3  G2^12\n         0.5\n        )"
            "\n + s^10 (\n         1.23457e+06 G1   \n        )\n");
}

TEST_F(PolyListing, StoreWithoutPrintableTermIsZero) {
  store().power_count.fill(0);
  output::print_poly(store());
  EXPECT_EQ(out, "\n        0\n");
}

// A copy that takes the source's blocks over has what a plain copy has:
// the same columns and the sign applied, with the source left empty; it
// requests its three blocks all the same, so a refused one fails it alike.
TEST_F(OutputTest, TakingTheBlocksOverGivesThePlainCopy) {
  name_symbols({"R1", "L1", "C1"});
  add(Wijkl, 1, {"R1", "L1"});
  add(Wijkl, 2, {"C1"});
  add(Wijkl, 1, {"L1", "C1"});
  ASSERT_EQ(output::copy_term_store(-1, trees::numerator_slot, Wijkl), 0);
  std::vector<Column> plain;
  for (int p = 0; p < 3; ++p) plain.push_back(column(trees::numerator_store(), p));
  Column negated = plain[1];
  std::sort(negated.begin(), negated.end());
  EXPECT_EQ(negated, Column({"-1*R1*L1", "-2*C1"}));
  trees::free_term_store(trees::numerator_store());

  const long before = memory::requests();
  ASSERT_EQ(output::copy_term_store(-1, trees::numerator_slot, Wijkl, true), 0);
  EXPECT_EQ(memory::requests() - before, 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(column(trees::numerator_store(), p), plain[static_cast<std::size_t>(p)]);
  EXPECT_EQ(trees::numerator_store().termvalue[trees::numerator_store().term_count], 0.0);
  const trees::term_store& source = trees::term_stores[Wijkl];
  EXPECT_EQ(source.term_count, 0);
  for (int p = 0; p < limits::powers; ++p) EXPECT_EQ(source.power_count[p], 0);
  ASSERT_NE(source.termlist, nullptr);
  trees::free_term_store(trees::numerator_store());

  memory::fail_from(2);
  EXPECT_EQ(output::copy_term_store(-1, trees::numerator_slot, Wijkl, true), 1);
  EXPECT_NE(out.find("can't allocate space for termvalue"), std::string::npos);
  memory::reset_failures();
}

}  // namespace
