// kp_order.cpp - normalisation of the caller's items and their efficiency
// order: complemented items, the split into positive and non-positive items,
// positions, the per-position arrays and the sums of the record.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "kp/kp.h"
#include "utilbox/utilbox.h"

int valComp(const void* a, const void* b) {
  const SortRecord* ra = static_cast<const SortRecord*>(a);
  const SortRecord* rb = static_cast<const SortRecord*>(b);
  if (ra->primaryKey > rb->primaryKey) return -1;
  if (ra->primaryKey < rb->primaryKey) return 1;
  // Equal finite keys: heavier first. Equal infinite efficiencies (weightless
  // positive items): larger profit first.
  double ka, kb;
  if (ra->primaryKey < static_cast<double>(inf)) {
    ka = ra->secondaryKey;
    kb = rb->secondaryKey;
  } else {
    ka = ra->alternateKey;
    kb = rb->alternateKey;
  }
  if (ka > kb) return -1;
  if (ka < kb) return 1;
  return 0;
}

void KPSUB::initialize() { initialize(nullptr); }

void KPSUB::initialize(const long long* order) {
  const long long n = itemCount;
  positiveCount = 0;
  nonPositiveCount = 0;

  // The numeric contract, checked before any value is negated or added up in
  // 64 bits (128 bits hold the sums of any count of 64-bit values).
  __int128 negativeW = 0, positiveW = 0, negativeP = 0, positiveP = 0;
  for (long long i = 0; i < n; ++i) {
    const long long w = weights[i], p = profits[i];
    (w < 0 ? negativeW : positiveW) += w;
    (p < 0 ? negativeP : positiveP) += p;
  }
  if (positiveW - negativeW > sumLimit || positiveP - negativeP > sumLimit)
    error(nullptr, 0, "Initialize -> Weights or profits beyond the numeric limits!", 999);
  leastLoad = static_cast<long long>(negativeW);
  mostLoad = static_cast<long long>(positiveW);
  leastProfit = static_cast<long long>(negativeP);
  mostProfit = static_cast<long long>(positiveP);
  residualCapacity = capacityInRange(capacity);
  residualThreshold = thresholdInRange(threshold);

  SortRecord* records = new (std::nothrow) SortRecord[n > 0 ? n : 1]();
  if (!records) error(nullptr, 0, "Initialize -> Could not allocate memory!", 999);

  const double infinity = static_cast<double>(inf);
  for (long long j = 0; j < n; ++j) {
    const long long i = order ? order[j] : j;
    fixState[i] = 255;
    long long w = weights[i];
    long long p = profits[i];
    if (w < 0) {
      complemented[i] = 1;
      w = -w;
      p = -p;
    } else {
      complemented[i] = 0;
    }
    SortRecord& r = records[j];
    const double dw = static_cast<double>(w);
    const double dp = static_cast<double>(p);
    if (p > 0) {
      r.primaryKey = w > 0 ? dp / dw : infinity;
      r.secondaryKey = dw;
      r.alternateKey = dp;
    } else {
      r.primaryKey = dp;
      r.secondaryKey = -dw;
      r.alternateKey = w > 0 ? dp / dw : -infinity;
    }
    r.item = i;
  }

  if (n > 1) {
    // The keys are rounded: two efficiencies that differ can round to one
    // double, and beyond 2^53 the rounded weights and profits can even
    // reverse two of them. The bound takes the positive items in this
    // order, and one out of exact order can bring it below the best
    // completion. So the order is checked with exact ratios and, where the
    // rounding decided it, put right (stable, so valComp's order stays
    // wherever the exact one agrees with it).
    // The exact normalised weight and profit of a record: the doubles of its
    // keys are the values themselves up to 2^53 (read back without touching
    // the caller's arrays in item order), the arrays beyond that.
    const long long* const w = weights;
    const long long* const p = profits;
    struct Exact {
      long long w, p;
    };
    auto exactOf = [w, p](const SortRecord& r) -> Exact {
      constexpr double exactLimit = 9007199254740992.0;  // 2^53
      const bool positive = r.primaryKey > 0;
      const double dw = positive ? r.secondaryKey : -r.secondaryKey;
      const double dp = positive ? r.alternateKey : r.primaryKey;
      if (dw <= exactLimit && dp <= exactLimit && dp >= -exactLimit)
        return {static_cast<long long>(dw), static_cast<long long>(dp)};
      const long long i = r.item;
      return w[i] < 0 ? Exact{-w[i], -p[i]} : Exact{w[i], p[i]};
    };
    auto before = [&exactOf](const SortRecord& ra, const SortRecord& rb) {
      const Exact a = exactOf(ra), b = exactOf(rb);
      if ((a.p > 0) != (b.p > 0)) return a.p > 0;
      if (a.p <= 0) return a.p != b.p ? a.p > b.p : a.w < b.w;  // larger profit, then lighter
      if ((a.w == 0) != (b.w == 0)) return a.w == 0;           // weightless first
      if (a.w == 0) return a.p > b.p;
      const __int128 l = static_cast<__int128>(a.p) * b.w, r = static_cast<__int128>(b.p) * a.w;
      return l != r ? l > r : a.w > b.w;  // more efficient, then heavier
    };
    // Records that already stand in the exact order (a subset of another
    // subproblem's items handed over in its order) are taken as they are:
    // the check is linear, and on unordered records it ends at the first
    // pair out of order. Only records that no order tells apart could come
    // out of the sort in another order.
    if (!std::is_sorted(records, records + n, before)) {
      std::qsort(records, static_cast<std::size_t>(n), sizeof(SortRecord), valComp);
      if (!std::is_sorted(records, records + n, before)) std::stable_sort(records, records + n, before);
    }
  }

  for (long long j = 0; j < n; ++j) {
    const SortRecord& r = records[j];
    const long long k = r.item;
    long long position;
    const bool positive = r.primaryKey > 0;
    if (positive) {
      position = j;
      ++positiveCount;
    } else {
      ++nonPositiveCount;
      position = n - nonPositiveCount;
    }
    positionOf[k] = position;
    itemAt[position] = k;
    if (complemented[k]) {
      residualThreshold -= profits[k];
      residualCapacity -= weights[k];
      complementedProfitSum += profits[k];
      complementedWeightSum += weights[k];
      freeProfit[position] = -profits[k];
      freeWeight[position] = -weights[k];
    } else {
      freeProfit[position] = profits[k];
      freeWeight[position] = weights[k];
    }
    if (positive) {
      freeEfficiency[position] = r.primaryKey;
    } else {
      nonPositiveWeightSum += freeWeight[position];
      nonPositiveProfitSum += freeProfit[position];
      freeEfficiency[position] = r.alternateKey;
    }
    baseWeight[position] = freeWeight[position];
    baseProfit[position] = freeProfit[position];
    baseEfficiency[position] = freeEfficiency[position];
  }

  delete[] records;
  initializeTrees();
}
