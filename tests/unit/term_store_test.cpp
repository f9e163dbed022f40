// The term store: sorted columns with merging under random insertions, the
// geometric growth of the term rows and of poly with cleared new rows, the
// back-off sequence when memory is short, and the whole failure path of a
// formula whose store cannot grow.
#include <gtest/gtest.h>

#include <random>

#include "catalogue/catalogue.h"
#include "support/run_capture.h"
#include "unit/tree_test_support.h"

namespace {

namespace bit = ground::trace_bit;

using namespace tree_test;

// Every test gets a freshly allocated store in slot 3, with edge numbers standing for symbols, so
// the edge lists given to insert_term can be compared directly with stored exponent vectors. A
// failed ASSERT in SetUp keeps the test body from running on a store without memory.
class TermStore : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    symbols_are_edge_numbers();
    ASSERT_EQ(trees::alloc_term_store(store()), 0);
  }
  void TearDown() override { reset_state(); }
  // Static, so that the captureless lambdas handed to captured() can call it.
  static trees::term_store& store() { return trees::term_stores[3]; }
};

TEST_F(TermStore, RandomInsertionsKeepSortedMergedColumns) {
  // The fixed seed repeats the same insertions on every run with the same standard library.
  std::mt19937 rng(4242);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::map<exponent_key, int> reference;
  for (int n = 1; n <= 3000; ++n) {
    const int power = pick(0, 4);
    const int sign = pick(0, 1) ? 1 : -1;
    int edges[6];
    const int count = pick(0, 5);
    std::vector<int> exponents(limits::symbols, 0);
    for (int k = 0; k < count; ++k) {
      edges[k] = pick(1, 9);  // few symbols: many merges, exponents above 1
      ++exponents[edges[k]];
    }
    ASSERT_EQ(trees::insert_term(sign, power, count, edges, store()), 0);
    // operator[] starts a new key at 0, so the first insertion stores its sign and later ones add
    // to it. A key that cancels stays in the map with 0, just as the store keeps its row.
    reference[{power, exponents}] += sign;
    // The full comparison is costly, so it runs six times; the last falls on n = 3000 and covers
    // the final state.
    if (n % 500 == 0) {
      ASSERT_TRUE(store_invariants_hold(store()));
      ASSERT_EQ(stored_terms(store()), reference);  // zero coefficients stay listed
      ASSERT_EQ(store().term_count, static_cast<int>(reference.size()));
    }
  }
  int zeros = 0;
  for (const auto& [key, coefficient] : reference) zeros += coefficient == 0;
  // Guards the test itself: without a cancelled term, the rule that zero coefficients stay listed
  // would go untested.
  EXPECT_GT(zeros, 0);
}

TEST_F(TermStore, ColumnOrderWorkedByHand) {
  // Vectors: A = {5: 1, 6: 5}, B = {5: 2}, C = {} and D = {3: 1}, rows 0..3.
  // Descending from counter 0: D (counter 3), then B before A (counter 5:
  // 2 > 1, whatever follows), and the empty vector last.
  const int a[] = {5, 6, 6, 6, 6, 6}, b[] = {5, 5}, d[] = {3};
  ASSERT_EQ(trees::insert_term(1, 2, 6, a, store()), 0);
  EXPECT_EQ(store().power_count[2], 1);
  EXPECT_EQ(store().poly[0][2], 0);
  ASSERT_EQ(trees::insert_term(1, 2, 2, b, store()), 0);
  ASSERT_EQ(trees::insert_term(-1, 2, 0, nullptr, store()), 0);
  ASSERT_EQ(trees::insert_term(1, 2, 1, d, store()), 0);
  // Term rows are numbered by insertion and never move; poly holds their numbers in sorted order,
  // so D, inserted last as row 3, comes first in column 2.
  const int order[] = {3, 1, 0, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(store().poly[k][2], order[k]);
  // B again with the opposite sign: merged to 0, still listed.
  ASSERT_EQ(trees::insert_term(-1, 2, 2, b, store()), 0);
  EXPECT_EQ(store().term_count, 4);
  EXPECT_EQ(store().power_count[2], 4);
  EXPECT_EQ(trees::row_of(store(), 1).coefficient, 0);
  EXPECT_EQ(trees::row_of(store(), 2).coefficient, -1);
}

TEST_F(TermStore, TermRowsDoubleWhenTheLastSpareRowIsWritten) {
  // Spreading the terms over 43 columns leaves 104 entries in columns 0 to 41 and 103 in column
  // 42. Poly therefore already grew to 208 rows during this untraced fill, and the next insertion
  // reports the growth of the term rows alone.
  for (int i = 0; i < 4471; ++i) ASSERT_EQ(insert_numbered(store(), i, i % 43), 0);
  EXPECT_EQ(store().term_count, 4471);
  EXPECT_EQ(store().termlist_size, 4472);
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 4471, 4471 % 43), 0); });
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing termlist and termvalue\n"
            "  orig size =4472, orig ptr1 =0x########, orig ptr2 =0x########\n"
            "  new  size =8944, pointer1 =0x########, pointer2 =0x########\n");
  EXPECT_EQ(store().term_count, 4472);
  EXPECT_EQ(store().termlist_size, 8944);
  // Rows 0 to 4471 are now in use; the added half must read as zero, including the termvalue
  // entry, which lives in a separate block.
  for (int r = 4472; r < 8944; ++r) {
    const trees::term_row& row = trees::row_of(store(), r);
    ASSERT_TRUE(std::all_of(row.exponents, row.exponents + store().row_counters, [](int x) { return x == 0; }));
    ASSERT_EQ(row.coefficient, 0);
    ASSERT_EQ(row.mark, 0);
    ASSERT_EQ(store().termvalue[r], 0.0);
  }
  EXPECT_TRUE(store_invariants_hold(store()));
  EXPECT_EQ(stored_terms(store()).size(), 4472u);
}

TEST_F(TermStore, PolyDoublesWhenAColumnReaches103Entries) {
  // Poly grows one entry earlier than the term rows do: at the 103rd entry of 104 rows, where the
  // term rows wait for the 4472nd of 4472.
  for (int i = 0; i < 102; ++i) ASSERT_EQ(insert_numbered(store(), i, 7), 0);
  EXPECT_EQ(store().poly_size, 104);
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 102, 7), 0); });
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing poly\n"
            "  orig size =104, orig  ptr =0x########\n"
            "  new size =208, pointer  =0x########\n");
  EXPECT_EQ(store().poly_size, 208);
  for (int r = 104; r < 208; ++r)
    for (int p = 0; p < limits::powers; ++p) ASSERT_EQ(store().poly[r][p], 0);
  EXPECT_TRUE(store_invariants_hold(store()));
  EXPECT_EQ(store().power_count[7], 103);
}

// Largest poly row count memory allows -> the row count the growth settles
// on: the candidates are 208, 156, 130, 117, 110, 107 and 105.
struct back_off_case {
  int allowed_rows;
  int expected_size;
  long requests;
};

// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of back_off_case.
void PrintTo(const back_off_case& c, std::ostream* os) { *os << c.allowed_rows << " rows allowed"; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from TermStore.
class PolyBackOff : public TermStore, public ::testing::WithParamInterface<back_off_case> {};

TEST_P(PolyBackOff, SettlesOnTheLargestCandidateThatFits) {
  const back_off_case& c = GetParam();
  for (int i = 0; i < 102; ++i) ASSERT_EQ(insert_numbered(store(), i, 0), 0);
  // Placed after the fill, so that the request count below covers the growth alone and not the
  // fixture's allocations.
  memory::reset_failures();
  // The limit is inclusive: with 208 rows allowed, the request for 208 rows is still granted.
  memory::fail_above(sizeof(trees::index_row) * static_cast<std::size_t>(c.allowed_rows));
  const std::string out = captured([] { insert_numbered(store(), 102, 0); });
  EXPECT_EQ(store().poly_size, c.expected_size);
  EXPECT_EQ(memory::requests(), c.requests);
  EXPECT_EQ(out, c.expected_size == 104 ? "resize failed for insufficient memory\n" : "");
}

// Each allowance after the first is one row below the preceding candidate, the tightest limit that
// refuses it: 207 refuses 208 and settles on 156. With 104, even 105 is refused, so all seven
// attempts fail and the old size stays.
INSTANTIATE_TEST_SUITE_P(Candidates, PolyBackOff,
                         ::testing::Values(back_off_case{208, 208, 1}, back_off_case{207, 156, 2},
                                           back_off_case{155, 130, 3}, back_off_case{129, 117, 4},
                                           back_off_case{116, 110, 5}, back_off_case{109, 107, 6},
                                           back_off_case{106, 105, 7}, back_off_case{104, 104, 7}));

TEST_F(TermStore, TermRowsTryThirteenCandidatesBeforeFailing) {
  for (int i = 0; i < 4471; ++i) ASSERT_EQ(insert_numbered(store(), i, i % 43), 0);
  memory::reset_failures();
  // Exactly the present size is allowed, so even the smallest candidate, 4473 rows, is too large.
  // Termlist is requested first, and its refusal means termvalue is not requested at all.
  memory::fail_above(trees::row_bytes_for(limits::symbols) * 4472);
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 4471, 0), 1); });
  EXPECT_EQ(out, "resize failed for insufficient memory\n");
  EXPECT_EQ(memory::requests(), 13);  // 8944 6708 5590 5031 4751 4611 4541 4506 4489 4480 4476 4474 4473
  EXPECT_EQ(store().termlist_size, 4472);
}

TEST_F(TermStore, SecondBlockRefusedMakesTheFirstTryTheNextCandidate) {
  for (int i = 0; i < 4471; ++i) ASSERT_EQ(insert_numbered(store(), i, i % 43), 0);
  memory::reset_failures();
  memory::fail_from(2);  // termlist at 8944 rows succeeds, everything after fails
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 4471, 0), 1); });
  EXPECT_EQ(out, "resize failed for insufficient memory\n");
  // 8944 (termlist, granted), 8944 (termvalue), then termlist at the 12 smaller candidates.
  EXPECT_EQ(memory::requests(), 14);
  // The granted termlist block alone does not change the size; both blocks must be obtained for
  // the same row count.
  EXPECT_EQ(store().termlist_size, 4472);
}

// One element per node pair, n(n - 1)/2 in all, each with its own name, so different spanning
// trees give different products and none merge.
std::vector<named_passive> complete_network(int nodes) {
  std::vector<named_passive> elements;
  for (int a = 1; a <= nodes; ++a)
    for (int b = a + 1; b <= nodes; ++b) elements.push_back({"r" + std::to_string(elements.size() + 1), a, b});
  return elements;
}

// No store is allocated here, unlike in TermStore: setup() makes the three first blocks itself,
// and they count as requests 1 to 3.
class StoreFailure : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

TEST_F(StoreFailure, PolyThatCannotGrowAbandonsTheFormula) {
  // K5 with ten different resistors: 125 different products, all of power 0;
  // the 103rd fills column 0 and poly must grow. The three allocations pass.
  install_network(5, complete_network(5), {}, {1, 2, 3, 4});
  memory::fail_from(4);
  const std::string out = captured([] { setup(catalogue::V); });
  // Both counters include the tree whose term was refused: 102 terms were stored and the 103rd
  // failed.
  EXPECT_EQ(out,
            "resize failed for insufficient memory\n"
            "insufficient memory for combining admittance terms\n"
            "raw i-trees  evaluated:      103\n"
            "qualified common trees:      103\n"
            "insufficient memory to buffer common trees; remainder of function evaluation skipped\n");
  // Three first blocks, then the seven poly candidates from 208 down to 105.
  EXPECT_EQ(memory::requests(), 3 + 7);
  EXPECT_EQ(trees::topofun_evaluated[catalogue::V], 0);
  // Abandoning the formula releases the whole store, including the blocks that had been allocated
  // successfully.
  EXPECT_EQ(trees::term_stores[catalogue::V].termlist, nullptr);
  EXPECT_EQ(trees::term_stores[catalogue::V].termvalue, nullptr);
  EXPECT_EQ(trees::term_stores[catalogue::V].poly, nullptr);
}

TEST_F(StoreFailure, TermRowsThatCannotGrowAbandonTheFormula) {
  // K7, 21 different resistors, 16807 products of power 0. Column 0 grows
  // poly at 103, 207, 415, 831, 1663 and 3327 entries; the 4472nd term needs
  // more term rows, which memory refuses at all 13 candidates: every request
  // after the three first blocks and the six poly growths fails.
  install_network(7, complete_network(7), {}, {1, 2, 3, 4});
  // Each poly growth is granted at its first candidate and so costs one request, which makes the
  // tenth request the first one for more term rows.
  memory::fail_from(3 + 6 + 1);
  ground::trace_bitmap = bit::resources;
  const std::string v_out = test_support::mask_timing(captured([] { setup(catalogue::V); }));
  std::string v_expected =
      "Topological formula: (V, 1-trees) \n"
      "product:: minty_nodes:8, edges:22, actual_nodes:7, form:0, topofun:0\n";
  // Six rounds, 104 to 3328; the last leaves 6656 rows, enough for column 0 to take 4472 entries
  // without another poly growth.
  for (int size = 104; size <= 3328; size *= 2)
    v_expected += "resizing poly\n  orig size =" + std::to_string(size) + ", orig  ptr =0x########\n  new size =" +
                  std::to_string(2 * size) + ", pointer  =0x########\n";
  v_expected +=
      "resizing termlist and termvalue\n"
      "  orig size =4472, orig ptr1 =0x########, orig ptr2 =0x########\n"
      "resize failed for insufficient memory\n"
      "insufficient memory for combining admittance terms\n"
      "raw i-trees  evaluated:     4472\n"
      "qualified common trees:     4472\n"
      "insufficient memory to buffer common trees; remainder of function evaluation skipped\n";
  EXPECT_EQ(v_out, v_expected);
  EXPECT_EQ(memory::requests(), 3 + 6 + 13);
  EXPECT_EQ(trees::topofun_evaluated[catalogue::V], 0);
  EXPECT_EQ(trees::term_stores[catalogue::V].termlist, nullptr);
}

}  // namespace
