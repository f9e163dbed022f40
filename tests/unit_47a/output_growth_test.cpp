// The unit correction grows poly with the one-block growth of this version:
// its own messages under bit 64, and no failure message without it.
#include "support/run_capture.h"
#include "unit/output_fixture.h"

namespace {

namespace bit = ground::trace_bit;

constexpr int V = 0, Wijkl = 1;

class CrowdedColumn : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    crowd_one_column(Wijkl, V);
  }
};

TEST_F(CrowdedColumn, CorrectionGrowsPolyWithTheOlderMessages) {
  ASSERT_EQ(output::copy_term_store(+1, trees::numerator_slot, Wijkl), 0);
  ASSERT_EQ(output::copy_term_store(+1, trees::denominator_slot, V), 0);
  output::combineinit();
  ground::trace_bitmap = bit::resources;
  EXPECT_EQ(output::fixup(), 0);
  EXPECT_EQ(trees::numerator_store().poly_size, 208);
  EXPECT_EQ(trees::numerator_store().power_count[1], 104);
  EXPECT_EQ(test_support::mask_timing(out),
            "resizing poly orig size =104, orig ptr =0x########\n"
            "num of elements =208, pointer =0x########\n");
}

TEST_F(CrowdedColumn, RefusedGrowthPrintsOnlyTheFrame) {
  memory::fail_from(7);  // the six copy blocks are granted, every growth refused
  EXPECT_EQ(output::print_tree_buf(+1, Wijkl, V), 1);
  memory::reset_failures();
  EXPECT_EQ(out,
            "insufficient memory to complete processing\n"
            "\n Numerator:\n\n Denominator:\n\n End:\n\n");
}

}  // namespace
