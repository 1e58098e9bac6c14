// kp_bound.cpp - the linear-relaxation (Dantzig) bound: free positive items are
// taken in efficiency order while they fit, the critical item fractionally.
// The critical item is found by one descent of the weight tree; the result is
// cached until a fixing or a capacity change makes it stale. The exact forms
// of the bound work from the critical item in 128-bit integers.
#include <climits>
#include <cmath>
#include <limits>

#include "kp/kp.h"

bool KPSUB::upperBound() {
  if (boundValid) return boundIntegral;

  lpBound = 0.0;
  long long cap = residualCapacity;

  if (cap < 0) {
    // No completion respects the capacity.
    criticalPosition = 0;
    criticalNode = 1;
    lpBound = -std::numeric_limits<double>::infinity();
    weightBeforeCritical = 0;
    profitBeforeCritical = 0;
    boundValid = true;
    boundIntegral = true;
    return boundIntegral;
  }

  if (positiveCount == 0) {
    criticalPosition = 0;
    criticalNode = positiveLastNode + 1;
    lpBound = 0.0;
    weightBeforeCritical = 0;
    profitBeforeCritical = 0;
    boundValid = true;
    boundIntegral = true;
    return boundIntegral;
  }

  if (weightTree[1] <= cap) {
    criticalPosition = positiveCount;
    criticalNode = positiveLastNode + 1;
    weightBeforeCritical = weightTree[1];
    lpBound = static_cast<double>(profitTree[1]);
    profitBeforeCritical = profitTree[1];
    boundValid = true;
    boundIntegral = true;
    return boundIntegral;
  }

  // Descend: a left subtree that fits is taken whole and the walk moves to its
  // right sibling; otherwise it enters the subtree. The subtree entered never
  // fits, so the walk ends on an existing leaf.
  // The profit ahead of the critical item is also summed exactly: the filters
  // compare it with the threshold as an integer, and a double sum stops being
  // exact beyond 2^53.
  long long current = 1;
  long long profitAhead = 0;
  for (long long k = 2; k <= positiveLastNode; k *= 2) {
    if (weightTree[k] <= cap) {
      cap -= weightTree[k];
      lpBound += static_cast<double>(profitTree[k]);
      profitAhead += profitTree[k];
      ++k;
    }
    current = k;
  }

  criticalNode = filterNode = current;
  criticalPosition = current - positiveFirstLeaf;
  weightBeforeCritical = residualCapacity - cap;
  profitBeforeCritical = profitAhead;
  lpBound += static_cast<double>(cap) * freeEfficiency[criticalPosition];
  boundValid = true;
  boundIntegral = static_cast<double>(cap) <= 1e-8;
  return boundIntegral;
}

double KPSUB::getUpperBound() {
  if (!boundValid) upperBound();
  return static_cast<double>(fixedOneProfit) +
         (static_cast<double>(complementedProfitSum) + lpBound) +
         static_cast<double>(fixedComplementedProfit);
}

namespace {

// floor(a / b) for b > 0.
__int128 floorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floor(cap * p / w) for w > 0, with cap = c - wb: in 64 bits when the
// difference and the product are, else in 128 (a library call).
__int128 floorShare(long long c, long long wb, long long p, long long w) {
  long long cap, product;
  if (__builtin_sub_overflow(c, wb, &cap) || __builtin_mul_overflow(cap, p, &product))
    return floorDiv((static_cast<__int128>(c) - wb) * p, w);
  long long q = product / w;
  if (product % w != 0 && product < 0) --q;
  return q;
}

}  // namespace

// The free relaxation is profitBeforeCritical plus the critical item's share
// cap * p / w, where cap is what is left of the residual capacity; the fixed
// and complemented parts are integers.
long long KPSUB::getUpperBoundFloor() { return getUpperBoundFloor(0); }

long long KPSUB::getUpperBoundFloor(long long offset) {
  if (!boundValid) upperBound();
  if (residualCapacity < 0) return LLONG_MIN;
  __int128 value = static_cast<__int128>(offset) + fixedOneProfit + complementedProfitSum +
                   fixedComplementedProfit + profitBeforeCritical;
  if (positiveCount > 0 && criticalPosition < positiveCount) {
    // The critical position is free and of positive weight: weightless and
    // fixed positions always fit.
    const long long k = criticalPosition;
    value += floorShare(residualCapacity, weightBeforeCritical, freeProfit[k], freeWeight[k]);
  }
  if (value > LLONG_MAX) return LLONG_MAX;
  if (value < LLONG_MIN) return LLONG_MIN;
  return static_cast<long long>(value);
}

// T > bound exactly: the residual threshold against the free relaxation,
// (T - before) * w > cap * p at the critical item, so nothing is rounded.
bool KPSUB::boundBelowThreshold() {
  if (!boundValid) upperBound();
  if (residualCapacity < 0) return true;
  const __int128 T = residualThreshold;
  const __int128 before = profitBeforeCritical;
  if (positiveCount == 0 || criticalPosition >= positiveCount) return T > before;
  const long long k = criticalPosition;
  const __int128 cap = static_cast<__int128>(residualCapacity) - weightBeforeCritical;
  return (T - before) * freeWeight[k] > cap * freeProfit[k];
}
