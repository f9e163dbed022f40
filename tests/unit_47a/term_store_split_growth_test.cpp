// Term-store growth in the versions that grow one block per call: their
// messages, the failure message that only bit 64 shows, a refused term-row
// block beside a granted value block, and the failure path of a formula.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "support/run_capture.h"
#include "unit/tree_test_support.h"

namespace {

namespace bit = ground::trace_bit;

using namespace tree_test;

class SplitGrowth : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    symbols_are_edge_numbers();
    ASSERT_EQ(trees::alloc_term_store(store()), 0);
  }
  void TearDown() override { reset_state(); }
  static trees::term_store& store() { return trees::term_stores[5]; }
  // Leaves 4471 of the 4472 rows filled, so the next insertion must grow the term rows. Spreading
  // the terms over 43 columns still puts 104 in column 0, so poly grows during the fill (at i =
  // 4386, the column's 103rd term). Callers set the trace bit or the memory limit only afterwards,
  // so they see term-row growth alone.
  static void fill_to_last_spare_row() {
    for (int i = 0; i < 4471; ++i) ASSERT_EQ(insert_numbered(store(), i, i % 43), 0);
  }
};

TEST_F(SplitGrowth, TermRowsGrowInTwoCallsWithTheirOwnMessages) {
  fill_to_last_spare_row();
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 4471, 0), 0); });
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing termlist orig size =4472, orig ptr =0x########\n"
            "num of elements =8944, pointer =0x########\n"
            "resizing termvalue orig size =4472, orig ptr =0x########\n"
            "num of elements =8944, pointer =0x########\n");
  EXPECT_EQ(store().termlist_size, 8944);
  EXPECT_EQ(store().term_count, 4472);
  // The 4472nd term still fits in the old half, so the added rows must read as zero.
  for (int r = 4472; r < 8944; ++r) {
    ASSERT_EQ(trees::row_of(store(), r).coefficient, 0);
    ASSERT_EQ(trees::row_of(store(), r).exponents[1], 0);
    ASSERT_EQ(store().termvalue[r], 0.0);
  }
}

TEST_F(SplitGrowth, PolyGrowthMessages) {
  // Growth comes before poly is full: 102 terms in one column fit in 104 rows, and the 103rd
  // triggers it.
  for (int i = 0; i < 102; ++i) ASSERT_EQ(insert_numbered(store(), i, 9), 0);
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 102, 9), 0); });
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing poly orig size =104, orig ptr =0x########\n"
            "num of elements =208, pointer =0x########\n");
  EXPECT_EQ(store().poly_size, 208);
  for (int r = 104; r < 208; ++r) ASSERT_EQ(store().poly[r][9], 0);
}

TEST_F(SplitGrowth, FailureIsSilentWithoutBit64) {
  for (int i = 0; i < 102; ++i) ASSERT_EQ(insert_numbered(store(), i, 0), 0);
  memory::reset_failures();
  memory::fail_from(1);
  EXPECT_EQ(captured([] { EXPECT_EQ(insert_numbered(store(), 102, 0), 1); }), "");
  // Seven refused requests for one growth: the count fits an increment halved from 104 down to 1
  // (104, 52, 26, 13, 6, 3, 1).
  EXPECT_EQ(memory::requests(), 7);
  EXPECT_EQ(store().poly_size, 104);
}

TEST_F(SplitGrowth, RefusedTermRowsBesideGrantedValues) {
  // The term-row block is refused at every candidate; the value block (8
  // bytes a row) still doubles. The insertion fails, termlist_size stays,
  // and both fields name valid blocks.
  fill_to_last_spare_row();
  memory::reset_failures();
  // The limit equals the present term-row block, so even one extra row is refused, while 8944
  // values of 8 bytes stay below it.
  memory::fail_above(trees::row_bytes_for(limits::symbols) * 4472);
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] { EXPECT_EQ(insert_numbered(store(), 4471, 0), 1); });
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing termlist orig size =4472, orig ptr =0x########\n"
            "resize failed for insufficient memory\n"
            "resizing termvalue orig size =4472, orig ptr =0x########\n"
            "num of elements =8944, pointer =0x########\n");
  // Thirteen refused term-row sizes, which fits halving 4472 down to 1, then one granted value
  // block.
  EXPECT_EQ(memory::requests(), 13 + 1);
  EXPECT_EQ(store().termlist_size, 4472);
  EXPECT_NE(store().termlist, nullptr);
  EXPECT_NE(store().termvalue, nullptr);
}

TEST(SplitGrowthFormula, PolyThatCannotGrowAbandonsTheFormulaQuietly) {
  reset_state();
  std::vector<named_passive> elements;
  // A resistor between each pair of five nodes gives 10 edges and 5^3 = 125 spanning trees, more
  // than the 102 terms a column takes before poly must grow.
  for (int a = 1; a <= 5; ++a)
    for (int b = a + 1; b <= 5; ++b) elements.push_back({"r" + std::to_string(elements.size() + 1), a, b});
  install_network(5, elements, {}, {1, 2, 3, 4});
  // Three requests are granted, so the store is set up and the refusal first strikes at the 103rd
  // tree, where the counts below stop.
  memory::fail_from(4);
  EXPECT_EQ(captured([] { setup(catalogue::V); }),
            "insufficient memory for combining admittance terms\n"
            "raw i-trees  evaluated:      103\n"
            "qualified common trees:      103\n"
            "insufficient memory to buffer common trees; remainder of function evaluation skipped\n");
  // An abandoned formula must not count as evaluated, and its store is given up.
  EXPECT_EQ(trees::topofun_evaluated[catalogue::V], 0);
  EXPECT_EQ(trees::term_stores[catalogue::V].termlist, nullptr);
  reset_state();
}

}  // namespace
