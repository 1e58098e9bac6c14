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

void KPSUB::initialize() {
  const long long n = itemCount;
  positiveCount = 0;
  nonPositiveCount = 0;

  // The numeric contract, checked before any value is negated or added up in
  // 64 bits (128 bits hold the sums of any count of 64-bit magnitudes).
  __int128 weightMagnitude = 0, profitMagnitude = 0;
  leastLoad = mostLoad = leastProfit = mostProfit = 0;
  for (long long i = 0; i < n; ++i) {
    const __int128 w = weights[i], p = profits[i];
    weightMagnitude += w < 0 ? -w : w;
    profitMagnitude += p < 0 ? -p : p;
  }
  if (weightMagnitude > sumLimit || profitMagnitude > sumLimit)
    error(nullptr, 0, "Initialize -> Weights or profits beyond the numeric limits!", 999);
  for (long long i = 0; i < n; ++i) {
    (weights[i] < 0 ? leastLoad : mostLoad) += weights[i];
    (profits[i] < 0 ? leastProfit : mostProfit) += profits[i];
  }
  residualCapacity = capacityInRange(capacity);
  residualThreshold = thresholdInRange(threshold);

  SortRecord* records = new (std::nothrow) SortRecord[n > 0 ? n : 1]();
  if (!records) error(nullptr, 0, "Initialize -> Could not allocate memory!", 999);

  const double infinity = static_cast<double>(inf);
  for (long long i = 0; i < n; ++i) {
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
    SortRecord& r = records[i];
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
    std::qsort(records, static_cast<std::size_t>(n), sizeof(SortRecord), valComp);
    // The keys are rounded: two efficiencies that differ can round to one
    // double, and beyond 2^53 the rounded weights and profits can even
    // reverse two of them. The bound takes the positive items in this
    // order, and one out of exact order can bring it below the best
    // completion. So the order is checked with exact ratios and, where the
    // rounding decided it, put right (stable, so valComp's order stays
    // wherever the exact one agrees with it).
    const long long* const w = weights;
    const long long* const p = profits;
    auto before = [w, p](const SortRecord& a, const SortRecord& b) {
      const long long wa = w[a.item] < 0 ? -w[a.item] : w[a.item];
      const long long wb = w[b.item] < 0 ? -w[b.item] : w[b.item];
      const long long pa = w[a.item] < 0 ? -p[a.item] : p[a.item];
      const long long pb = w[b.item] < 0 ? -p[b.item] : p[b.item];
      if ((pa > 0) != (pb > 0)) return pa > 0;
      if (pa <= 0) return pa != pb ? pa > pb : wa < wb;  // larger profit, then lighter
      if ((wa == 0) != (wb == 0)) return wa == 0;        // weightless first
      if (wa == 0) return pa > pb;
      const __int128 l = static_cast<__int128>(pa) * wb, r = static_cast<__int128>(pb) * wa;
      return l != r ? l > r : wa > wb;  // more efficient, then heavier
    };
    if (!std::is_sorted(records, records + n, before)) std::stable_sort(records, records + n, before);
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
