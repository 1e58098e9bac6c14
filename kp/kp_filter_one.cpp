// kp_filter_one.cpp - the one filter of a KPSUB: positive items that cannot be
// left out if the threshold is to stay reachable. Candidates at or ahead of the
// critical item are visited by decreasing efficiency, jumping over items that
// are not heavier than a running limit (nextOneFilterItem on the Max Weight P
// tree); a pointer into the efficiency order, moved by whole blocks of the
// aggregation trees and only towards the back, tracks how far the relaxation's
// refill reaches once a candidate is left out.
#include <algorithm>
#include <climits>
#include <type_traits>

#include "kp/kp.h"
#include "kp/kp_exact.h"
#include "kp/kp_paths.h"

namespace {

using i128 = __int128;

constexpr double tolerance = 1e-8;

// Trees of at least this many nodes lie beyond the caches: the filter asks
// for records ahead. On a smaller one that costs instructions and saves nothing.
constexpr long long largeTree = 65536;

// The item of a position whose y must be 1 into the caller's list.
inline void putMustBeOne(const unsigned char* complemented, long long item, long long* ones,
                         long long* zeros, long long& onesCount, long long& zerosCount) {
  if (complemented[item])
    zeros[zerosCount++] = item;
  else
    ones[onesCount++] = item;
}

// On a large subproblem the positions the filter lists are turned into
// items in batches. y of a listed position must be 1: x = 1 for a plain
// item, x = 0 for a complemented one. Its item number and then the item's
// flag are two dependent loads from arrays indexed far apart; on a large
// subproblem each is a miss, so a batch asks for them a few entries ahead
// and the misses overlap instead of following one another for every listed
// item. Each caller list keeps the order in which its items were listed.
struct Listing {
  static constexpr int batch = 64;
  static constexpr int ahead = 8;
  int held = 0;
  long long positions[batch];

  void add(const KPSUB& s, long long position, long long* ones, long long* zeros,
           long long& onesCount, long long& zerosCount) {
    positions[held++] = position;
    if (held == batch) flush(s, ones, zeros, onesCount, zerosCount);
  }
  void flush(const KPSUB& s, long long* ones, long long* zeros, long long& onesCount,
             long long& zerosCount) {
    const long long* const itemAt = s.itemAt;
    const unsigned char* const complemented = s.complemented;
    long long items[batch];
    for (int k = 0; k < held; ++k) {
      if (k + ahead < held) __builtin_prefetch(itemAt + positions[k + ahead]);
      items[k] = itemAt[positions[k]];
      __builtin_prefetch(complemented + items[k]);
    }
    for (int k = 0; k < held; ++k)
      putMustBeOne(complemented, items[k], ones, zeros, onesCount, zerosCount);
    held = 0;
  }
};

// A small subproblem lists each position at once.
inline void listMustBeOne(const KPSUB& s, long long position, long long* ones, long long* zeros,
                          long long& onesCount, long long& zerosCount) {
  putMustBeOne(s.complemented, s.itemAt[position], ones, zeros, onesCount, zerosCount);
}

// The tree walks of a large subproblem and of a small one are compiled
// apart, so that the small one carries none of the large one's requests
// ahead and batches.
using LargeTree = std::true_type;
using SmallTree = std::false_type;

// The efficiency of a position as an exact ratio: free profit over free weight
// for a free position of positive weight, the stored 2^62 for a weightless or
// fixed one. The affordability tests, the descent and the leaf test compare
// with it in 128-bit integers. Rounded to a double, a weight times an
// efficiency of values near 1e9 is off by more than the tolerance 1e-8, so
// that exact ties (common with integral data) came out either way: the
// pointer then stopped a block short and a forced item went unlisted, or the
// leaf test listed an item whose relaxation without it meets T exactly.
struct Ratio {
  long long num, den;
  long long band;  // the tolerance 1e-8 in units of 1 / den (see below)
  bool exact;      // a free position of positive weight
};

// The tolerance 1e-8 in units of 1 / den: a + 1e-8 >= b / den holds for
// integers a, b exactly when a * den + floor(1e-8 * den) >= b. Formed once
// per ratio in 64 bits; below 10^8 it is 0 and no division is needed.
inline long long bandOf(long long den) { return den < 100000000 ? 0 : den / 100000000; }

// Of a position with free profit p and free weight w. A fixed position has
// free weight 0, so the weight alone tells. noBand: every free weight is
// below 10^8 (the root of the Max Weight P tree says so), so every band is 0.
inline Ratio efficiencyOf(long long p, long long w, bool noBand) {
  if (w > 0) return {p, w, noBand ? 0 : bandOf(w), true};
  return {inf, 1, 0, false};
}

// Height of a node above the leaf level of a tree whose first leaf is firstLeaf.
inline int heightOf(long long node, long long firstLeaf) {
  int h = 0;
  while ((node << h) < firstLeaf) ++h;
  return h;
}

// The candidate walk of the one filter on the Max Weight P tree, on copies of
// the members it reads: the filter's stores into the caller's lists are long
// long stores, which may alias any long long member, so members read in the
// loop would be read again after every listed item.
struct CandidateWalk {
  const long long* maxWeight;
  long long firstLeaf, lastNode, criticalNode, past;  // past: returned when none is left
  long long cursor;
  const int* borderMark;

  // Levels above the leaves of node v: every leaf lies on the level of
  // firstLeaf, a power of two.
  int levelsAbove(long long v) const {
    return __builtin_clzll(static_cast<unsigned long long>(v)) -
           __builtin_clzll(static_cast<unsigned long long>(firstLeaf));
  }

  // The next position after the cursor heavier than weightLimit, within the
  // critical item's reach; past when there is none. prefetching: a large
  // tree, whose records are asked for ahead.
  template <bool prefetching>
  long long next(long long weightLimit) {
    const long long F = firstLeaf;
    int h = 0;
    long long v = cursor;
    if (v == lastNode) return past;
    cursor = ++v;
    if (maxWeight[v] > weightLimit) return v - F;
    // v lies on the path from the last node to the root (the border mark
    // +1) when the last node's ancestor at v's level is v itself: told from
    // the indices, since on a large tree the marks are one more array whose
    // records the walk would wait for.
    // A small tree reads the marks, which stay in the caches.
    int level = prefetching ? levelsAbove(v) : 0;
    for (;;) {
      if (prefetching ? (lastNode >> level) == v : borderMark[v] == 1) return past;
      // The block of v already reaches behind the critical item's leaf.
      if (((v + 1) << h) - 1 > criticalNode) return past;
      if (maxWeight[v + 1] > weightLimit) break;
      v /= 2;
      ++h;
      if (prefetching) ++level;
      cursor = v;
    }
    cursor = ++v;
    // Left child first, so that the leftmost qualifying position is found.
    // The descent learns its direction a level at a time: the records
    // three levels down (v's eight descendants there) are asked for ahead.
    if constexpr (prefetching) {
      while (v < F) {
        if (8 * v + 7 <= lastNode) {
          __builtin_prefetch(maxWeight + 8 * v);
          __builtin_prefetch(maxWeight + 8 * v + 7);
        }
        v = (maxWeight[2 * v] > weightLimit) ? 2 * v : 2 * v + 1;
      }
    } else {
      while (v < F) v = (maxWeight[2 * v] > weightLimit) ? 2 * v : 2 * v + 1;
    }
    cursor = v;
    return v - F;
  }
};

// C - wb as a double: the 64-bit difference when it is one (the same value,
// rounded the same way), else the 128-bit one.
inline double differenceAsDouble(long long a, long long b) {
  long long d;
  if (!__builtin_sub_overflow(a, b, &d)) return static_cast<double>(d);
  return static_cast<double>(static_cast<i128>(a) - b);
}

// floor(x) for x in [-2^63, 2^63): the truncation, one less where it rounded
// up (a negative x with a fraction). From 2^52 on every double is an integer,
// so the truncation is x itself and converts back exactly.
inline long long floorOf(double x) {
  const long long q = static_cast<long long>(x);
  return static_cast<double>(q) > x ? q - 1 : q;
}

}  // namespace

long long KPSUB::nextOneFilterItem(long long weightLimit) {
  borderMarkP[1] = 1;
  CandidateWalk walk{maxWeightP, positiveFirstLeaf, positiveLastNode,
                     criticalNode, positiveCount + 1, oneFilterCursor, borderMarkP};
  const long long j = positiveLastNode >= largeTree ? walk.next<true>(weightLimit)
                                                     : walk.next<false>(weightLimit);
  oneFilterCursor = walk.cursor;
  return j;
}

long long KPSUB::filterOne(long long* ones, long long* zeros, long long& onesCount,
                           long long& zerosCount) {
  return filterOneWith<false>(ones, zeros, onesCount, zerosCount, nullptr, -1);
}

long long KPSUB::filterOne(long long* ones, long long* zeros, long long& onesCount,
                           long long& zerosCount, const long long* ghostBefore,
                           long long ghostStop) {
  return ghostBefore ? filterOneWith<true>(ones, zeros, onesCount, zerosCount, ghostBefore, ghostStop)
                     : filterOneWith<false>(ones, zeros, onesCount, zerosCount, nullptr, -1);
}

// The filter without ghosts is compiled apart: the default path carries none
// of their tests.
template <bool withGhosts>
long long KPSUB::filterOneWith(long long* ones, long long* zeros, long long& onesCount,
                               long long& zerosCount, const long long* ghostBefore,
                               long long ghostStop) {
  const long long start = onesCount + zerosCount;
  oneFilterCursor = positiveLeafBegin;
  if (positiveCount == 0) return 0;

  const long long F = positiveFirstLeaf;
  const long long C = residualCapacity;
  const long long T = residualThreshold;
  const long long critical = criticalPosition;
  const long long lastNode = positiveLastNode;
  const long long stop = filterStop;
  const long long* const profitOf = freeProfit;
  const long long* const weightOf = freeWeight;
  const long long* const profitSum = profitTree;
  const long long* const weightSum = weightTree;
  const int* const border = borderMarkP;
  long long scanLimit = -1;
  borderMarkP[1] = 1;
  long long j = positiveLeafBegin - F;
  const long long savedProfit = profitBeforeCritical;
  const long long savedWeight = weightBeforeCritical;
  const bool large = lastNode >= largeTree;
  CandidateWalk walk{maxWeightP, F, lastNode, criticalNode, positiveCount + 1,
                     positiveLeafBegin, borderMarkP};
  long long examined = examinedCount;
  long long oc = onesCount, zc = zerosCount;
  Listing listing;
  auto list = [&](auto tree, long long j) __attribute__((always_inline)) {
    if constexpr (decltype(tree)::value)
      listing.add(*this, j, ones, zeros, oc, zc);
    else
      listMustBeOne(*this, j, ones, zeros, oc, zc);
  };
  filterNode = criticalNode;

  if (critical >= positiveCount) {
    // Every free positive item fits: leaving one out costs exactly its profit.
    const long long count = positiveCount;
    while (j < count) {
      if (withGhosts && scanLimit < 0 && ghostBefore[j] >= 0) {
        if (ghostBefore[j] == ghostStop) break;
        scanLimit = 0;
        if (weightOf[j] <= 0) {
          j = large ? walk.next<true>(scanLimit) : walk.next<false>(scanLimit);
          continue;
        }
      }
      if (j == stop) {
        filterStop = -1;
        break;
      }
      ++examined;
      // lpBound is the exact free profit savedProfit, rounded; compared
      // exactly, since beyond 2^53 the rounding can decide a tie.
      if (static_cast<i128>(T) > static_cast<i128>(savedProfit) - profitOf[j])
        listMustBeOne(*this, j, ones, zeros, oc, zc);
      else
        scanLimit = std::max(scanLimit, weightOf[j]);
      j = large ? walk.next<true>(scanLimit) : walk.next<false>(scanLimit);
    }
    oneFilterCursor = walk.cursor;
    examinedCount = examined;
    onesCount = oc;
    zerosCount = zc;
    return (oc + zc) - start;
  }

  // Free sums of any range of positions are bounded by the roots' sums: when
  // those and the limits are small, the comparisons need no overflow checks.
  const bool small = kpexact::smallOperands(profitSum[1], weightSum[1], T, C);
  const bool noBand = maxWeightP[1] < 100000000;

  // What candidate j learns once the pointer stops: at the right edge,
  // everything behind the pointer fits once j is left out and what is left is
  // the free profit of all other positive items (through-sums PA, WA); at a
  // leaf k, the relaxation without j takes the items ahead of k (free sums
  // pb, wb) and fills the rest at k's efficiency. Either lists j or raises
  // the limit that later candidates must be heavier than.
  auto judgeAtEdge = [&](auto tree, long long j, long long PA, long long WA)
                         __attribute__((always_inline)) {
    if (PA - profitOf[j] < T) {
      list(tree, j);
    } else {
      const i128 X = static_cast<i128>(WA) - C;
      // An excess beyond the 64-bit range (a capacity far below 0) is no
      // limit to skip by.
      if (X <= static_cast<i128>(LLONG_MAX)) scanLimit = std::max(scanLimit, static_cast<long long>(X));
      scanLimit = std::max(scanLimit, weightOf[j]);
    }
  };
  auto judgeAtLeaf = [&](auto tree, long long j, long long k, long long pb, long long wb)
                         __attribute__((always_inline)) {
    const long long Pj = profitOf[j];
    const long long Wj = weightOf[j];
    const Ratio ek = efficiencyOf(profitOf[k], weightOf[k], noBand);
    // Without j, the items ahead of k and at most C - wb + Wj of capacity
    // filled at efficiency ek or less: (T - pb + Pj) - 1e-8 > (C - wb + Wj) * ek.
    // That bound on the relaxation without j holds at a free leaf of
    // positive weight; a fixed or weightless leaf (efficiency 2^62) gives
    // none, and j is listed there only when no completion respects the
    // capacity at all.
    // The stored 2^62 of a leaf without efficiency is no small operand.
    const bool listed =
        ek.exact ? (small ? kpexact::aboveSmall(T, pb, Pj, ek.den, C, wb, Wj, ek.num, ek.band)
                          : kpexact::above(T, pb, Pj, ek.den, C, wb, Wj, ek.num, ek.band))
                 : C < 0 && kpexact::above(T, pb, Pj, ek.den, C, wb, Wj, ek.num, ek.band);
    if (listed) {
      list(tree, j);
      return;
    }
    scanLimit = std::max(scanLimit, Wj);
    if (Wj <= 0) return;
    const double ejd = freeEfficiency[j];
    const double ekd = freeEfficiency[k];
    const double left = differenceAsDouble(C, wb);
    const double numerator = static_cast<double>(pb) + left * ejd - static_cast<double>(T);
    const double denominator = ejd - ekd;
    if (denominator == 0.0) {
      // Equal efficiencies: no weight limit follows; from here on every
      // position is a candidate.
      if (numerator > 0.0) scanLimit = LLONG_MIN;
    } else {
      const double x = numerator / denominator - left + tolerance;
      // Only a limit that is a real number within range is applied; a
      // limit beyond the range would skip every later item on the
      // strength of a quotient that is no longer meaningful. The floor
      // of x is in range exactly when x is.
      if (x >= -9223372036854775808.0 && x < 9223372036854775808.0)
        scanLimit = std::max(scanLimit, floorOf(x));
    }
  };
  // A block end with through-sums (P, W) is affordable for j when taking
  // everything up to it and giving up W - C units of j's weight at j's
  // efficiency still reaches T: (P - T) + 1e-8 >= (W - C) * ej.
  // The test also runs for a weightless j, whose stored 2^62 is no small operand.
  auto affordableFor = [&](const Ratio& ej, long long P, long long W)
                           __attribute__((always_inline)) {
    return small && ej.exact ? kpexact::atLeastSmall(P, T, ej.den, ej.band, W, C, ej.num)
                             : kpexact::atLeast(P, T, ej.den, ej.band, W, C, ej.num);
  };

  // The pointer: a node and the free sums ahead of its block.
  long long node = criticalNode;
  long long pbc = savedProfit;
  long long wbc = savedWeight;

  // The scan. When every free profit and weight is below 2^25, two free
  // positions in efficiency order have exact ratios in the same order: were
  // a later one's the larger, the two would differ by more than 2^-50 of
  // their size and could not have rounded to one double. Behind a weighted
  // candidate j each free position then adds p * den - w * num <= 0 to the
  // affordability margin, so the margin only falls along the order, and the
  // trees' ascent and descent stop at the first position whose prefix is no
  // longer affordable: the scan steps to it position by position. It also
  // only rises from one candidate to the next (behind the critical item the
  // excess weight is positive and the candidates' efficiencies fall), so
  // once the pointer has reached the right edge it stays there. The one
  // move the scan does not make is the descent from the right edge's node
  // (a weightless candidate there, or a margin that fell after all): the
  // trees take over from that candidate on, at the node and sums they would
  // hold. The candidates are the positions heavier than the running limit,
  // as the candidate walk finds them on the Max Weight P tree.
  constexpr long long orderExactLimit = 1LL << 25;
  if (!withGhosts && positiveCount <= kppaths::oneFilterScanLimit && profitSum[1] < orderExactLimit &&
      weightSum[1] < orderExactLimit &&
      (kppaths::oneFilterScanShare == 0 || weightSum[1] * kppaths::oneFilterScanShare >= mostLoad)) {
    const long long count = positiveCount;
    long long k = critical;  // the pointer's leaf while it is not at the edge
    bool atEdge = false;
    while (j <= critical) {
      if (j == stop) {
        filterStop = -1;
        j = count;  // nothing is left for the trees
        break;
      }
      // Every free weight is below 10^8 here: no band.
      const Ratio ej = efficiencyOf(profitOf[j], weightOf[j], true);
      const bool weighted = weightOf[j] > 0;
      if (atEdge) {
        if (!weighted || !affordableFor(ej, profitSum[1], weightSum[1])) {
          // The trees descend from the edge's node, the free sums ahead of
          // its block being the roots' less its own.
          pbc = profitSum[1] - profitSum[node];
          wbc = weightSum[1] - weightSum[node];
          walk.cursor = F + j;
          break;
        }
        ++examined;
        judgeAtEdge(SmallTree(), j, profitSum[1], weightSum[1]);
      } else {
        ++examined;
        bool edge = false;
        long long PA = 0, WA = 0;
        if (weighted) {
          PA = pbc + profitOf[k];
          WA = wbc + weightOf[k];
          if (affordableFor(ej, PA, WA)) {
            long long m = k + 1;
            for (; m < count; ++m) {
              const long long PA2 = PA + profitOf[m];
              const long long WA2 = WA + weightOf[m];
              if (!affordableFor(ej, PA2, WA2)) break;
              PA = PA2;
              WA = WA2;
            }
            if (m == count) {
              edge = true;
            } else {
              k = m;
              pbc = PA;
              wbc = WA;
            }
          }
        }
        if (edge) {
          // The ascent from k's leaf stops at the first node of the right edge.
          atEdge = true;
          node = F + k;
          while (border[node] != 1) node /= 2;
          judgeAtEdge(SmallTree(), j, PA, WA);
        } else {
          node = F + k;
          judgeAtLeaf(SmallTree(), j, k, pbc, wbc);
        }
      }
      do {
        ++j;
      } while (j <= critical && weightOf[j] <= scanLimit);
    }
  }

  // The trees take over from the scan (or from the first candidate).
  auto walkTrees = [&](auto tree) {
    while (j <= critical) {
      if (withGhosts && scanLimit < 0 && ghostBefore[j] >= 0) {
        if (ghostBefore[j] == ghostStop) break;
        scanLimit = 0;
        if (weightOf[j] <= 0) {
          j = walk.template next<decltype(tree)::value>(scanLimit);
          continue;
        }
      }
      if (j == stop) {
        filterStop = -1;
        break;
      }
      ++examined;

      // The candidate's efficiency is read only once the pointer has moved:
      // asked for now, it arrives while the pointer walks.
      if constexpr (decltype(tree)::value) __builtin_prefetch(freeEfficiency + j);
      const long long Wj = weightOf[j];
      const Ratio ej = efficiencyOf(profitOf[j], Wj, noBand);
      auto affordable = [&](long long P, long long W) { return affordableFor(ej, P, W); };

      bool rightEdge = false;
      long long PA = 0, WA = 0;  // through-sums of the pointer node at the right edge
      // An integral weight passes the test against doubleAccuracy exactly when
      // it is at least 1.
      if (Wj > 0) {
        long long c = node;
        PA = pbc + profitSum[c];
        WA = wbc + weightSum[c];
        if (affordable(PA, WA)) {
          for (;;) {
            if (border[c] == 1) {
              rightEdge = true;
              break;
            }
            const long long PA2 = PA + profitSum[c + 1];
            const long long WA2 = WA + weightSum[c + 1];
            if (affordable(PA2, WA2)) {
              if (c & 1) {
                // The parent's block starts one block further ahead.
                pbc -= profitSum[c - 1];
                wbc -= weightSum[c - 1];
              } else {
                // The parent's block ends where c + 1 ends.
                PA = PA2;
                WA = WA2;
              }
              c /= 2;
              node = c;
            } else {
              node = c + 1;
              pbc = PA;
              wbc = WA;
              break;
            }
          }
        }
      }

      if (rightEdge) {
        judgeAtEdge(tree, j, PA, WA);
      } else {
        long long v = node;
        int h = heightOf(v, F);
        // The direction at each level is as good as random, so the step is
        // written as selections rather than branches.
        long long pb = pbc;
        long long wb = wbc;
        while (v < F) {
          const long long PL = pb + profitSum[2 * v];
          const long long WL = wb + weightSum[2 * v];
          --h;
          // A right child that holds no leaf is never entered: its left
          // sibling's end is the end of the whole order.
          const bool rightHoldsLeaf = ((2 * v + 1) << h) <= lastNode;
          const bool right = rightHoldsLeaf & affordable(PL, WL);
          v = 2 * v + static_cast<long long>(right);
          pb = right ? PL : pb;
          wb = right ? WL : wb;
        }
        node = v;
        pbc = pb;
        wbc = wb;
        judgeAtLeaf(tree, j, v - F, pb, wb);
      }
      j = walk.template next<decltype(tree)::value>(scanLimit);
    }
  };
  if (large)
    walkTrees(LargeTree());
  else
    walkTrees(SmallTree());

  examinedCount = examined;
  listing.flush(*this, ones, zeros, oc, zc);
  onesCount = oc;
  zerosCount = zc;
  filterNode = criticalNode;
  oneFilterCursor = positiveLeafBegin;
  profitBeforeCritical = savedProfit;
  weightBeforeCritical = savedWeight;
  return (oc + zc) - start;
}

long long kppaths::oneFilterScanLimit = 256;
long long kppaths::oneFilterScanShare = 2;
