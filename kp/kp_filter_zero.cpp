// kp_filter_zero.cpp - the zero filter of a KPSUB: non-positive items that
// cannot be taken if the threshold is to stay reachable. Candidates are visited
// by increasing normalised profit, jumping over items that are not heavier than
// a running limit (nextZeroFilterItem on the Max Weight N tree); a pointer into
// the efficiency order of the positive items, moved by whole blocks of the
// aggregation trees towards the front, finds the capacity the positive items
// need to make up for the candidate's profit.
#include <algorithm>
#include <climits>

#include "kp/kp.h"

namespace {

using i128 = __int128;

// Smallest integer not below a / b, for b > 0.
inline i128 ceilingQuotient(i128 a, i128 b) {
  const i128 q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// The same for a = d * w: in 64 bits when d and the product are (a 128-bit
// division is a library call).
inline i128 ceilingOfProduct(i128 d, long long w, long long b) {
  long long product;
  if (d < static_cast<i128>(LLONG_MIN) || d > static_cast<i128>(LLONG_MAX) ||
      __builtin_mul_overflow(static_cast<long long>(d), w, &product))
    return ceilingQuotient(d * w, b);
  const long long q = product / b;
  return (product % b != 0 && product > 0) ? q + 1 : q;
}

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

  // The bound test T > Pj + lpBound, decided on the exact relaxation value
  // that lpBound rounds: savedProfit + (C - savedWeight) * pc / wc at the
  // critical item c, savedProfit when everything fits, minus infinity when
  // the capacity is negative. Beyond 2^53 the rounded value can put a
  // candidate whose y = 1 meets T exactly on the wrong side.
  auto beyondBound = [&](long long Pj) -> bool {
    if (C < 0) return true;
    const i128 need = static_cast<i128>(T) - Pj - savedProfit;
    if (criticalPosition >= positiveCount) return need > 0;
    const i128 pc = freeProfit[criticalPosition];
    const i128 wc = freeWeight[criticalPosition];
    return need * wc > (static_cast<i128>(C) - savedWeight) * pc;
  };

  while (j < itemCount) {
    ++examinedCount;
    const long long Pj = freeProfit[j];
    const long long Wj = freeWeight[j];

    if (beyondBound(Pj)) {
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
        scanLimit = std::max(scanLimit, C);
    } else {
      // r = floor(C - (wb + d * wk / pk)) is the heaviest weight that still
      // leaves T reachable; it is formed exactly in integers, in 128 bits
      // where d * wk exceeds the 64-bit range, since beyond 2^53 a
      // floating-point quotient can land on the wrong side of an integral r.
      const long long k = filterNode - F;
      const i128 pk = freeProfit[k];
      const i128 d = static_cast<i128>(T) - Pj - profitBeforeCritical;
      const i128 room = static_cast<i128>(C) - weightBeforeCritical;
      if (pk <= 0) {
        // A fixed leaf (the last positive position when everything fits):
        // a positive d is beyond the free profit of all positive items.
        if (d > 0) listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
      } else {
        const i128 r = room - ceilingOfProduct(d, freeWeight[k], freeProfit[k]);
        if (static_cast<i128>(Wj) > r) {
          listMustBeZero(*this, j, ones, zeros, onesCount, zerosCount);
        } else if (r <= static_cast<i128>(LLONG_MAX)) {
          scanLimit = std::max(scanLimit, static_cast<long long>(r));
        }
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
