// kp_filter_zero.cpp - the zero filter of a KPSUB: non-positive items that
// cannot be taken if the threshold is to stay reachable. Candidates are visited
// by increasing normalised profit, jumping over items that are not heavier than
// a running limit (nextZeroFilterItem on the Max Weight N tree); a pointer into
// the efficiency order of the positive items, moved by whole blocks of the
// aggregation trees towards the front, finds the capacity the positive items
// need to make up for the candidate's profit.
#include <climits>
#include <cmath>

#include "kp/kp.h"

namespace {

constexpr double tolerance = 1e-8;

inline long long largerOf(long long a, long long b) { return a > b ? a : b; }

// y of the position must be 0: x = 0 for a plain item, x = 1 for a complemented one.
inline void listMustBeZero(const KPSUB& s, long long position, long long* ones, long long* zeros,
                           long long& onesCount, long long& zerosCount) {
  const long long item = s.itemAt[position];
  if (s.complemented[item])
    ones[onesCount++] = item;
  else
    zeros[zerosCount++] = item;
}

}  // namespace

long long KPSUB::nextZeroFilterItem(long long weightLimit) {
  const long long F = nonPositiveFirstLeaf;
  borderMarkN[1] = 1;
  long long v = zeroFilterCursor;
  if (v == nonPositiveLastNode) return itemCount + 1;
  zeroFilterCursor = ++v;
  if (maxWeightN[v] > weightLimit) return v - F + positiveCount;
  for (;;) {
    if (borderMarkN[v] == 1) return itemCount + 1;
    if (maxWeightN[v + 1] > weightLimit) break;
    v /= 2;
    zeroFilterCursor = v;
  }
  zeroFilterCursor = ++v;
  while (v < F) {
    v = (maxWeightN[2 * v] > weightLimit) ? 2 * v : 2 * v + 1;
    zeroFilterCursor = v;
  }
  return v - F + positiveCount;
}

long long KPSUB::filterZero(long long* ones, long long* zeros, long long& onesCount,
                            long long& zerosCount) {
  if (nonPositiveCount == 0) return 0;

  const long long start = onesCount + zerosCount;
  const long long C = residualCapacity;
  const long long T = residualThreshold;
  zeroFilterCursor = nonPositiveLeafBegin;
  long long j = nonPositiveLeafBegin - nonPositiveFirstLeaf + positiveCount;
  long long scanLimit = -1;
  const long long savedProfit = profitBeforeCritical;
  const long long savedWeight = weightBeforeCritical;
  filterNode = criticalNode;

  if (positiveCount == 0) {
    // Nothing can make up for a profit below T, and nothing heavier than C fits.
    while (j < itemCount) {
      ++examinedCount;
      if (freeProfit[j] >= T) break;
      listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      ++j;
      if (j < itemCount) zeroFilterCursor = nonPositiveFirstLeaf + j - positiveCount;
    }
    if (j < itemCount && freeWeight[j] <= C) j = nextZeroFilterItem(C);
    while (j < itemCount) {
      listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      j = nextZeroFilterItem(C);
    }
    return (onesCount + zerosCount) - start;
  }

  const long long F = positiveFirstLeaf;
  borderMarkP[1] = -1;
  if (criticalNode > positiveLastNode) {
    // Everything fits: the pointer starts at the last positive position.
    filterNode = criticalNode - 1;
    const long long q = filterNode - F;
    profitBeforeCritical -= freeProfit[q];
    weightBeforeCritical -= freeWeight[q];
  }
  // Where this call's pointer starts; a candidate that finds the pointer on
  // an inner node places it again from here.
  const long long startNode = filterNode;
  const long long startProfit = profitBeforeCritical;
  const long long startWeight = weightBeforeCritical;

  while (j < itemCount) {
    ++examinedCount;
    const long long Pj = freeProfit[j];
    const long long Wj = freeWeight[j];

    if (static_cast<double>(T) > static_cast<double>(Pj) + lpBound) {
      // Even all of the capacity cannot make up for Pj.
      listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      j = nextZeroFilterItem(scanLimit);
      continue;
    }

    // Places the pointer at the positive position at which the items taken in
    // efficiency order first reach T - Pj; false when T - Pj needs none of them.
    auto place = [&]() -> bool {
      if (profitBeforeCritical + Pj < T) return true;
      for (;;) {
        const long long c = filterNode;
        if (borderMarkP[c] == -1) return false;
        const long long p2 = profitBeforeCritical - profitTree[c - 1];
        const long long w2 = weightBeforeCritical - weightTree[c - 1];
        if (p2 + Pj >= T) {
          // The block ahead of c is not needed either.
          if (c & 1) {
            profitBeforeCritical = p2;
            weightBeforeCritical = w2;
          }
          filterNode = c / 2;
        } else {
          profitBeforeCritical = p2;
          weightBeforeCritical = w2;
          filterNode = c - 1;
          while (filterNode < F) {
            const long long v = filterNode;
            if (profitBeforeCritical + profitTree[2 * v] + Pj >= T) {
              filterNode = 2 * v;
            } else {
              profitBeforeCritical += profitTree[2 * v];
              weightBeforeCritical += weightTree[2 * v];
              filterNode = 2 * v + 1;
            }
          }
          return true;
        }
      }
    };

    bool atLeaf = place();
    if (atLeaf && filterNode < F) {
      // The pointer rests on an inner node of the left edge, left there by a
      // candidate that needed no positive item (a fixed position has free
      // profit 0); it says nothing about this candidate.
      filterNode = startNode;
      profitBeforeCritical = startProfit;
      weightBeforeCritical = startWeight;
      atLeaf = place();
    }

    if (!atLeaf) {
      // T is met without any positive item; only the capacity matters.
      if (Wj > C)
        listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      else
        scanLimit = largerOf(scanLimit, C);
    } else {
      const long long k = filterNode - F;
      const long long d = T - Pj - profitBeforeCritical;
      // The product is formed in floating point: d and the weight can each
      // come near the 64-bit range.
      const double needed = static_cast<double>(weightBeforeCritical) +
                            static_cast<double>(d) * static_cast<double>(freeWeight[k]) /
                                static_cast<double>(freeProfit[k]);
      const double r = std::floor(static_cast<double>(C) - needed);
      if (static_cast<double>(Wj) > r + tolerance) {
        listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      } else if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) {
        // Wj <= r, so r is a real number; one beyond the 64-bit range leaves
        // the limit alone rather than skipping on a value that cannot be held.
        scanLimit = largerOf(scanLimit, static_cast<long long>(r));
      }
    }
    j = nextZeroFilterItem(scanLimit);
  }

  filterNode = criticalNode;
  zeroFilterCursor = nonPositiveLeafBegin;
  profitBeforeCritical = savedProfit;
  weightBeforeCritical = savedWeight;
  return (onesCount + zerosCount) - start;
}
