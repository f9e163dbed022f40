// The program starts, prints its program line and its elapsed-time line.
#include <gtest/gtest.h>

#include "support/run_capture.h"

TEST(Driver, EmptyInputPrintsProgramInputAndElapsedLines) {
  EXPECT_EQ(test_support::run(""),
            "{program file name brantel47b}\n\ninput data:\n{elapsed time: #/1000 sec.}\n");
}
