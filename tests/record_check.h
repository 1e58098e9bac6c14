// record_check.h - for the tests: two subproblems that took the same
// requests hold the same record (residuals, fixed sums, states and trees).
#ifndef TWINSIEVE_TESTS_RECORD_CHECK_H
#define TWINSIEVE_TESTS_RECORD_CHECK_H

#include <gtest/gtest.h>

#include "kp/kp.h"

inline void expectSameRecord(const KPSUB& a, const KPSUB& b) {
  ASSERT_EQ(a.residualCapacity, b.residualCapacity);
  ASSERT_EQ(a.residualThreshold, b.residualThreshold);
  ASSERT_EQ(a.fixedOneProfit, b.fixedOneProfit);
  ASSERT_EQ(a.fixedComplementedProfit, b.fixedComplementedProfit);
  ASSERT_EQ(a.nonPositiveWeightSum, b.nonPositiveWeightSum);
  ASSERT_EQ(a.nonPositiveProfitSum, b.nonPositiveProfitSum);
  for (long long q = 0; q < a.itemCount; ++q) ASSERT_EQ(a.fixState[q], b.fixState[q]) << q;
  for (long long v = 1; a.positiveCount > 0 && v <= a.positiveLastNode; ++v) {
    ASSERT_EQ(a.profitTree[v], b.profitTree[v]) << v;
    ASSERT_EQ(a.weightTree[v], b.weightTree[v]) << v;
    ASSERT_EQ(a.maxWeightP[v], b.maxWeightP[v]) << v;
  }
  for (long long v = 1; a.complementSide && a.nonPositiveCount > 0 && v <= a.nonPositiveLastNode; ++v)
    ASSERT_EQ(a.maxWeightN[v], b.maxWeightN[v]) << v;
}

#endif  // TWINSIEVE_TESTS_RECORD_CHECK_H
