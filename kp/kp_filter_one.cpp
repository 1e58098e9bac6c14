// kp_filter_one.cpp - the one filter of a KPSUB: positive items that cannot be
// left out if the threshold is to stay reachable. Candidates at or ahead of the
// critical item are visited by decreasing efficiency, jumping over items that
// are not heavier than a running limit (nextOneFilterItem on the Max Weight P
// tree); a pointer into the efficiency order, moved by whole blocks of the
// aggregation trees and only towards the back, tracks how far the relaxation's
// refill reaches once a candidate is left out.
#include <climits>
#include <cmath>

#include "kp/kp.h"

namespace {

constexpr double tolerance = 1e-8;

// Integer differences are formed exactly before they are rounded once, so
// that extreme thresholds cannot overflow the 64-bit arithmetic.
inline double difference(long long a, long long b) {
  return static_cast<double>(static_cast<__int128>(a) - b);
}

inline long long largerOf(long long a, long long b) { return a > b ? a : b; }

// y of the position must be 1: x = 1 for a plain item, x = 0 for a complemented one.
inline void listMustBeOne(const KPSUB& s, long long position, long long* ones, long long* zeros,
                          long long& onesCount, long long& zerosCount) {
  const long long item = s.itemAt[position];
  if (s.complemented[item])
    zeros[zerosCount++] = item;
  else
    ones[onesCount++] = item;
}

// Height of a node above the leaf level of a tree whose first leaf is firstLeaf.
inline int heightOf(long long node, long long firstLeaf) {
  int h = 0;
  while ((node << h) < firstLeaf) ++h;
  return h;
}

}  // namespace

long long KPSUB::nextOneFilterItem(long long weightLimit) {
  const long long F = positiveFirstLeaf;
  borderMarkP[1] = 1;
  int h = 0;
  long long v = oneFilterCursor;
  if (v == positiveLastNode) return positiveCount + 1;
  oneFilterCursor = ++v;
  if (maxWeightP[v] > weightLimit) return v - F;
  for (;;) {
    if (borderMarkP[v] == 1) return positiveCount + 1;
    // The block of v already reaches behind the critical item's leaf.
    if (((v + 1) << h) - 1 > criticalNode) return positiveCount + 1;
    if (maxWeightP[v + 1] > weightLimit) break;
    v /= 2;
    ++h;
    oneFilterCursor = v;
  }
  oneFilterCursor = ++v;
  // Left child first, so that the leftmost qualifying position is found.
  while (v < F) {
    v = (maxWeightP[2 * v] > weightLimit) ? 2 * v : 2 * v + 1;
    oneFilterCursor = v;
  }
  return v - F;
}

long long KPSUB::filterOne(long long* ones, long long* zeros, long long& onesCount,
                           long long& zerosCount) {
  const long long start = onesCount + zerosCount;
  oneFilterCursor = positiveLeafBegin;
  if (positiveCount == 0) return 0;

  const long long F = positiveFirstLeaf;
  const long long C = residualCapacity;
  const long long T = residualThreshold;
  long long scanLimit = -1;
  borderMarkP[1] = 1;
  long long j = positiveLeafBegin - F;
  const long long savedProfit = profitBeforeCritical;
  const long long savedWeight = weightBeforeCritical;
  filterNode = criticalNode;

  if (criticalPosition >= positiveCount) {
    // Every free positive item fits: leaving one out costs exactly its profit.
    while (j < positiveCount) {
      if (j == filterStop) {
        filterStop = -1;
        break;
      }
      ++examinedCount;
      if (static_cast<double>(T) > lpBound - static_cast<double>(freeProfit[j]))
        listMustBeOne(*this, j, ones, zeros, onesCount, zerosCount);
      else
        scanLimit = largerOf(scanLimit, freeWeight[j]);
      j = nextOneFilterItem(scanLimit);
    }
    return (onesCount + zerosCount) - start;
  }

  while (j <= criticalPosition) {
    if (j == filterStop) {
      filterStop = -1;
      break;
    }
    ++examinedCount;

    const long long Pj = freeProfit[j];
    const long long Wj = freeWeight[j];
    const double ej = freeEfficiency[j];
    // A block end with through-sums (PA, WA) is affordable for j when taking
    // everything up to it and giving up WA - C units of j's weight at j's
    // efficiency still reaches T.
    auto affordable = [&](long long PA, long long WA) {
      return difference(PA, T) + tolerance >= difference(WA, C) * ej;
    };

    bool rightEdge = false;
    long long PA = 0, WA = 0;  // through-sums of the pointer node at the right edge
    bool descend = true;
    if (static_cast<double>(Wj) > doubleAccuracy) {
      long long c = filterNode;
      PA = profitBeforeCritical + profitTree[c];
      WA = weightBeforeCritical + weightTree[c];
      if (affordable(PA, WA)) {
        for (;;) {
          if (borderMarkP[c] == 1) {
            rightEdge = true;
            descend = false;
            break;
          }
          const long long PA2 = PA + profitTree[c + 1];
          const long long WA2 = WA + weightTree[c + 1];
          if (affordable(PA2, WA2)) {
            if (c & 1) {
              // The parent's block starts one block further ahead.
              profitBeforeCritical -= profitTree[c - 1];
              weightBeforeCritical -= weightTree[c - 1];
            } else {
              // The parent's block ends where c + 1 ends.
              PA = PA2;
              WA = WA2;
            }
            c /= 2;
            filterNode = c;
          } else {
            filterNode = c + 1;
            profitBeforeCritical = PA;
            weightBeforeCritical = WA;
            break;
          }
        }
      }
    }

    if (rightEdge) {
      // Everything behind the pointer fits once j is left out; what is left
      // is the free profit of all other positive items.
      if (PA - Pj < T) {
        listMustBeOne(*this, j, ones, zeros, onesCount, zerosCount);
      } else {
        scanLimit = largerOf(scanLimit, WA - C);
        scanLimit = largerOf(scanLimit, Wj);
      }
    } else if (descend) {
      long long v = filterNode;
      int h = heightOf(v, F);
      while (v < F) {
        const long long PL = profitBeforeCritical + profitTree[2 * v];
        const long long WL = weightBeforeCritical + weightTree[2 * v];
        --h;
        // A right child that holds no leaf is never entered: its left
        // sibling's end is the end of the whole order.
        const bool rightHoldsLeaf = ((2 * v + 1) << h) <= positiveLastNode;
        if (!rightHoldsLeaf || difference(PL, T) + tolerance < difference(WL, C) * ej) {
          v = 2 * v;
        } else {
          v = 2 * v + 1;
          profitBeforeCritical = PL;
          weightBeforeCritical = WL;
        }
        filterNode = v;
      }
      const long long k = v - F;
      const long long pb = profitBeforeCritical;
      const long long wb = weightBeforeCritical;
      const double ek = freeEfficiency[k];
      // Without j, the items ahead of k and at most C - wb + Wj of capacity
      // filled at efficiency ek or less.
      if (static_cast<double>(static_cast<__int128>(T) - pb + Pj) - tolerance >
          static_cast<double>(static_cast<__int128>(C) - wb + Wj) * ek) {
        listMustBeOne(*this, j, ones, zeros, onesCount, zerosCount);
      } else {
        scanLimit = largerOf(scanLimit, Wj);
        if (static_cast<double>(Wj) > doubleAccuracy) {
          const double room = difference(C, wb);
          const double numerator = static_cast<double>(pb) + room * ej - static_cast<double>(T);
          const double denominator = ej - ek;
          if (denominator == 0.0) {
            // Equal efficiencies: no weight limit follows; from here on every
            // position is a candidate.
            if (numerator > 0.0) scanLimit = LLONG_MIN;
          } else {
            const double r = std::floor(numerator / denominator - room + tolerance);
            // Only a limit that is a real number within range is applied; a
            // limit beyond the range would skip every later item on the
            // strength of a quotient that is no longer meaningful.
            if (std::isfinite(r) && r >= -9223372036854775808.0 && r < 9223372036854775808.0)
              scanLimit = largerOf(scanLimit, static_cast<long long>(r));
          }
        }
      }
    }
    j = nextOneFilterItem(scanLimit);
  }

  filterNode = criticalNode;
  oneFilterCursor = positiveLeafBegin;
  profitBeforeCritical = savedProfit;
  weightBeforeCritical = savedWeight;
  return (onesCount + zerosCount) - start;
}
