// kp_cuts.cpp - knapsack cover cuts of a KPSUB (generateKnapsackCuts) and the
// non-negative remainder they are computed with (modulo).
//
// The weight row of the subproblem is  sum over positions p of freeWeight[p] *
// y_p <= residualCapacity  with every weight >= 0. A greedy packing scan along
// the efficiency order yields a sequence of covers; each is extended by the
// items that may join it with coefficient 1 and then written twice: as an
// extended cover row and as a rounded cover row, both over the caller's x.
#include <iostream>

#include "DATASTRUCTURES/ARRAY/hheap.h"
#include "kp/kp.h"

namespace {

// Cover k: positions first .. last-1 were packed in pass k, last overflowed.
struct CoverRecord {
  long long first;
  long long last;
};

// Weight held by the root of a heap keyed by negated weights: the heaviest.
inline long long rootWeight(HHeap<long long, long long>& heap) {
  return heap.nodes[heap.heap[0]].item;
}

}  // namespace

long long KPSUB::modulo(long long a, long long b) {
  long long r = a % b;
  if (r < 0) r += b;
  return r;
}

void KPSUB::generateKnapsackCuts(long long& coverCount, long long*& rowStart, long long*& rowItems,
                                 long long*& rowCoefficients, long long*& rowBounds,
                                 unsigned char complementVariables, long long maxCovers) {
  generateKnapsackCuts(coverCount, rowStart, rowItems, rowCoefficients, rowBounds,
                       complementVariables, maxCovers, &std::cout);
}

void KPSUB::generateKnapsackCuts(long long& coverCount, long long*& rowStart, long long*& rowItems,
                                 long long*& rowCoefficients, long long*& rowBounds,
                                 unsigned char complementVariables, long long maxCovers,
                                 std::ostream* report) {
  const long long m = positiveCount;
  const long long n = itemCount;
  const long long C = residualCapacity;
  if (maxCovers > m) maxCovers = m;
  coverCount = 0;
  rowStart = nullptr;
  rowItems = nullptr;
  rowCoefficients = nullptr;
  rowBounds = nullptr;
  if (C < 0 || m == 0) return;

  // The weight of every position is its free weight, 0 while it is fixed:
  // that is the row the cuts must respect on either side of a pair.
  const long long* w = freeWeight;
  const long long coverLimit = maxCovers > 0 ? maxCovers : m;

  CoverRecord* cover = new CoverRecord[coverLimit];
  long long* extStart = new long long[coverLimit + 1];
  // The extensions of all covers together can reach K*n entries; the list
  // grows on demand instead of being sized for that bound.
  Array<long long> extension(n, 0);
  HHeap<long long, long long> packed(m);
  HHeap<long long, long long> working(m);

  const long long savedOneCursor = oneFilterCursor;
  const long long savedZeroCursor = zeroFilterCursor;
  const long long savedCriticalNode = criticalNode;
  // Beyond every positive leaf: the one-filter walk then never stops early.
  criticalNode = positiveLastNode + m + 1;

  long long j = 0;  // next position of the packing scan
  long long W = 0;  // weight of everything packed so far
  long long V = 0;  // positions below V are extension items of the last cover
  cover[0].first = 0;
  cover[0].last = -1;
  extStart[0] = 0;

  for (;;) {
    const long long k = coverCount;
    CoverRecord& rec = cover[k];
    while (j < m) {
      const long long wj = w[j];
      if (W + wj <= C) {
        if (rec.first < 0) rec.first = j;
        W += wj;
        packed.ins(wj, -wj, 1);
        ++j;
      } else if (j < V && rec.first < 0) {
        ++j;  // passed over: it already joined the previous cover's extension
      } else {
        if (rec.first < 0) rec.first = j;
        rec.last = j;
        break;
      }
    }
    if (j >= m || W == C) {
      rec.last = -1;
      break;
    }

    // Cover k: everything packed so far plus j. The working heap holds the c
    // lightest weights among the cover and its extension (c = cover size);
    // the row stays valid while those c weights together exceed C, i.e. an
    // item may join when it is heavier than rho.
    const long long wj = w[j];
    extStart[k + 1] = extStart[k];
    working = packed;
    working.ins(wj, -wj, 1);
    long long rho = C - W - wj + rootWeight(working);

    oneFilterCursor = positiveFirstLeaf + j;
    long long e = nextOneFilterItem(rho);
    bool runOpen = e <= j + 1;
    long long expected = j + 2;
    if (!runOpen) V = j + 1;
    while (e < m) {
      extension[extStart[k + 1]++] = e;
      const long long we = w[e];
      if (we < rootWeight(working)) {
        working.del();
        working.ins(we, -we, 1);
        rho += rootWeight(working) - we;
      }
      e = nextOneFilterItem(rho);
      if (runOpen) {
        if (e > expected) {
          V = expected;
          runOpen = false;
        } else {
          ++expected;
        }
      }
    }

    if (nonPositiveCount > 0) {
      // The Max Weight N tree is kept current only on the complement side; on
      // the primary side its values are those of construction. Either way it
      // never lies below the free weights (a fixed position's weight only
      // drops to 0), so the walk misses no heavy free position, and every
      // position it offers is judged by its actual free weight.
      zeroFilterCursor = nonPositiveFirstLeaf;
      e = maxWeightN[nonPositiveFirstLeaf] > rho ? m : nextZeroFilterItem(rho);
      while (e < n) {
        const long long we = w[e];
        if (we > rho) {
          extension[extStart[k + 1]++] = e;
          if (we < rootWeight(working)) {
            working.del();
            working.ins(we, -we, 1);
            rho += rootWeight(working) - we;
          }
        }
        e = nextZeroFilterItem(rho);
      }
    }

    ++coverCount;
    ++j;  // the cover's last item is never packed later
    if (coverCount >= coverLimit) break;
    cover[coverCount].first = -1;
    cover[coverCount].last = -1;
  }

  const long long K = coverCount;
  if (K > 0) {
    // A term c*y_p over the caller's x: y_p = x_i, or y_p = 1 - x_i when the
    // subproblem's variable of item i is the complement of the caller's.
    auto negated = [&](long long p) -> bool {
      return (complementVariables != 0) != (complemented[itemAt[p]] != 0);
    };

    long long entries = K * m;
    long long packedSoFar = 0;
    for (long long r = 0; r < K; ++r) {
      packedSoFar += cover[r].last - cover[r].first;
      entries += packedSoFar + 1 + (extStart[r + 1] - extStart[r]);
    }
    rowStart = new long long[2 * K + 1];
    rowItems = new long long[entries];
    rowCoefficients = new long long[entries];
    rowBounds = new long long[2 * K];

    long long at = 0;  // next entry
    long long bound = 0;
    auto put = [&](long long p, long long c) {
      rowItems[at] = itemAt[p];
      if (negated(p)) {
        rowCoefficients[at] = -c;
        bound -= c;
      } else {
        rowCoefficients[at] = c;
      }
      ++at;
    };

    // Extended cover rows: sum of y over cover and extension <= c - 1.
    rowStart[0] = 0;
    packedSoFar = 0;
    for (long long r = 0; r < K; ++r) {
      packedSoFar += cover[r].last - cover[r].first;
      bound = packedSoFar;  // cover size - 1
      for (long long i = 0; i <= r; ++i)
        for (long long p = cover[i].first; p < cover[i].last; ++p) put(p, 1);
      put(cover[r].last, 1);
      for (long long x = extStart[r]; x < extStart[r + 1]; ++x) put(extension[x], 1);
      rowBounds[r] = bound;
      rowStart[r + 1] = at;
    }

    // Rounded cover rows. B[u] = sum of w(last) over covers u .. t-1, D[u] =
    // items packed in passes 0 .. u, g[v] the lifting term of pass v.
    long long* B = new long long[K];
    long long* D = new long long[K];
    long long* g = new long long[K];
    long long packedCount = 0;
    for (long long u = 0; u < K; ++u) {
      packedCount += cover[u].last - cover[u].first;
      D[u] = packedCount;
      B[u] = 0;
    }
    long long Z = 0;  // weight packed in passes 0 .. t
    for (long long t = 0; t < K; ++t) {
      const long long lt = cover[t].last;
      const long long d = w[lt];
      if (t > 0) {
        const long long wl = w[cover[t - 1].last];
        for (long long u = 0; u < t; ++u) B[u] += wl;
      }
      for (long long p = cover[t].first; p < lt; ++p) Z += w[p];

      long long cnt = 0;
      long long sigma = 0;
      for (long long v = t - 1; v >= 0; --v) {
        const long long rem = w[cover[v].last] % d;
        if (rem != 0) {
          ++cnt;
          sigma += rem;
        }
        g[v] = cnt - sigma / d;
      }

      bound = 0;
      // Q adds up to (items + covers) remainders below d besides Z: beyond
      // 64 bits for heavy covers, so it is summed in 128; Q / d is within
      // Z / d plus that count.
      __int128 Q = Z;
      for (long long v = 0; v < t; ++v) {
        const long long beta = modulo(B[v], d);
        const long long lv = cover[v].last;
        for (long long p = cover[v].first; p < lv; ++p) {
          put(p, w[p] / d + g[v] + (w[p] % d > beta ? 1 : 0));
          Q += modulo(B[v] - w[p], d);
        }
        const long long wl = w[lv];
        Q += static_cast<__int128>(D[v]) * modulo(-wl, d);
        const long long ceilL = wl / d + (wl % d > 0 ? 1 : 0);
        put(lv, ceilL);
        const long long modL = modulo(-wl, d);
        for (long long p = lv + 1; p < cover[v + 1].first; ++p)
          put(p, (w[p] + modL - modulo(w[p] - wl, d)) / d);
      }
      for (long long p = cover[t].first; p < lt; ++p) {
        put(p, w[p] / d + (w[p] % d > 0 ? 1 : 0));
        Q += modulo(-w[p], d);
      }
      put(lt, 1);
      for (long long p = lt + 1; p < m; ++p) put(p, w[p] / d);
      rowBounds[K + t] = static_cast<long long>(Q / d) + bound;
      rowStart[K + t + 1] = at;
    }
    delete[] B;
    delete[] D;
    delete[] g;
  }

  delete[] cover;
  delete[] extStart;
  oneFilterCursor = savedOneCursor;
  zeroFilterCursor = savedZeroCursor;
  criticalNode = savedCriticalNode;
  if (K > 0 && report) *report << 2 * K << " cuts generated!\n";
}
