// kp_update.cpp - fixing and releasing items of a KPSUB (KPSUB::update, with
// its diving mode) and the upkeep of the aggregation trees above the changed
// leaves (propagateOneChanges, propagateZeroChanges).
#include <algorithm>
#include <new>

#include "kp/kp.h"
#include "kp/kp_paths.h"
#include "utilbox/utilbox.h"

namespace {

// Codes speak of the caller's x; fixState speaks of y, and y = 1 - x for a
// complemented item. Release (255) means the same on both sides.
inline unsigned char targetState(unsigned char code, unsigned char isComplemented) {
  if (isComplemented && code != 255) return static_cast<unsigned char>(1 - code);
  return code;
}

// The trees of one group as plain locals: the queue marks are bytes, and a
// byte store may alias any member, so reading the members in the loops would
// reload them after every mark.
struct PositiveTrees {
  long long* profit;
  long long* weight;
  long long* maxWeight;
  long long lastNode;

  // An inner node from its children; the last inner node may have a left child only.
  void recompute(long long v) const {
    const long long left = 2 * v;
    if (left == lastNode) {
      profit[v] = profit[left];
      weight[v] = weight[left];
      maxWeight[v] = maxWeight[left];
    } else {
      profit[v] = profit[left] + profit[left + 1];
      weight[v] = weight[left] + weight[left + 1];
      maxWeight[v] = std::max(maxWeight[left], maxWeight[left + 1]);
    }
  }
  // The two cases of recompute for the sweep, which knows them apart.
  void copyLeft(long long v) const {
    profit[v] = profit[2 * v];
    weight[v] = weight[2 * v];
    maxWeight[v] = maxWeight[2 * v];
  }
  void combine(long long v) const {
    profit[v] = profit[2 * v] + profit[2 * v + 1];
    weight[v] = weight[2 * v] + weight[2 * v + 1];
    maxWeight[v] = std::max(maxWeight[2 * v], maxWeight[2 * v + 1]);
  }

  void prefetch(long long v) const {
    __builtin_prefetch(profit + 2 * v);
    __builtin_prefetch(weight + 2 * v);
    __builtin_prefetch(maxWeight + 2 * v);
    __builtin_prefetch(profit + v, 1);
    __builtin_prefetch(weight + v, 1);
    __builtin_prefetch(maxWeight + v, 1);
  }
};

struct NonPositiveTree {
  long long* maxWeight;
  long long lastNode;

  void recompute(long long v) const {
    const long long left = 2 * v;
    maxWeight[v] =
        left == lastNode ? maxWeight[left] : std::max(maxWeight[left], maxWeight[left + 1]);
  }
  void copyLeft(long long v) const { maxWeight[v] = maxWeight[2 * v]; }
  void combine(long long v) const {
    maxWeight[v] = std::max(maxWeight[2 * v], maxWeight[2 * v + 1]);
  }

  void prefetch(long long v) const {
    __builtin_prefetch(maxWeight + 2 * v);
    __builtin_prefetch(maxWeight + v, 1);
  }
};

// Requests of up to this many entries carry each leaf to the root at once.
constexpr long long leafAtOnceLimit = 16;

// One changed leaf carried to the root at once, while every other leaf is
// as the tree already holds it: a sum moves by the leaf's change on every
// node of the path, and every maximum of the path is recomputed from its
// children. The sums are those of a set of the group's free values, so none
// leaves the range of the totals. The maxima go up to the root without
// stopping where one keeps its value, though nothing above it changes then:
// the level where that happens is as good as random, and the whole path
// costs less than the mispredicted exit. The running maximum stays in a
// register, so that no level waits for the store of the one below. Only the
// last leaf can miss its sibling; above the leaves every sibling lies in the
// array, one without leaves below it holding 0 (no weight is negative).
inline long long maximumOfLeafPair(const long long* maxWeight, long long lastNode,
                                   unsigned long long leaf) {
  const long long m = maxWeight[leaf];
  const unsigned long long sibling = leaf ^ 1;
  return sibling <= static_cast<unsigned long long>(lastNode) ? std::max(m, maxWeight[sibling]) : m;
}

inline void carryToRoot(long long* profit, long long* weight, long long* maxWeight,
                        long long lastNode, long long leaf, long long profitChange,
                        long long weightChange) {
  unsigned long long v = static_cast<unsigned long long>(leaf);
  if (v <= 1) return;
  long long m = maximumOfLeafPair(maxWeight, lastNode, v);
  for (;;) {
    v >>= 1;
    profit[v] += profitChange;
    weight[v] += weightChange;
    maxWeight[v] = m;
    if (v == 1) return;
    m = std::max(m, maxWeight[v ^ 1]);
  }
}

// On a deep tree (deeper than kppaths::wholePathDepth) the stop saves more
// levels than its misprediction costs: there the sums are carried to the
// root, and a maximum is recomputed only until a node keeps its value, since
// nothing above it can change then.

inline void addToPath(long long* profit, long long* weight, long long leaf, long long profitChange,
                      long long weightChange) {
  for (unsigned long long v = static_cast<unsigned long long>(leaf) >> 1; v >= 1; v >>= 1) {
    profit[v] += profitChange;
    weight[v] += weightChange;
  }
}

inline void maximumToStop(long long* maxWeight, long long lastNode, long long leaf) {
  for (long long v = leaf / 2; v >= 1; v /= 2) {
    const long long left = 2 * v;
    const long long m = left == lastNode ? maxWeight[left]
                                         : std::max(maxWeight[left], maxWeight[left + 1]);
    if (maxWeight[v] == m) return;
    maxWeight[v] = m;
  }
}

inline void maximumToRoot(long long* maxWeight, long long lastNode, long long leaf) {
  unsigned long long v = static_cast<unsigned long long>(leaf);
  if (v <= 1) return;
  long long m = maximumOfLeafPair(maxWeight, lastNode, v);
  for (;;) {
    v >>= 1;
    maxWeight[v] = m;
    if (v == 1) return;
    m = std::max(m, maxWeight[v ^ 1]);
  }
}

// Every inner node that has a child, from the deepest level up: only the last
// one of the deepest inner level can lack its right child, so the levels
// are runs without a test per node.
template <class Trees>
void sweep(const Trees t, long long firstLeaf) {
  long long last = t.lastNode / 2;  // the last inner node with a child
  if (last < 1) return;
  if (2 * last + 1 > t.lastNode) t.copyLeft(last--);
  for (long long begin = firstLeaf / 2; begin >= 1; begin /= 2) {
    for (long long v = last; v >= begin; --v) t.combine(v);
    last = begin - 1;
  }
}

// The parents of the queued nodes level by level. All leaves lie on one level,
// so a pass holds nodes of one level only; the parents for the next pass are
// written over the front of the list, which never overtakes the reading index.
// A single path is walked without the queue, and so many paths that they
// cover most of the tree are replaced by one sweep over every inner node.
template <class Trees>
void propagate(const Trees t, unsigned char* queued, long long firstLeaf, int depth,
               long long nodeCount, long long* nodes) {
  // A few paths are walked one after the other, each to the root: a shared
  // ancestor is recomputed again by every later path, and its last
  // recomputation comes after all leaves were set. That costs fewer steps
  // than the marks and lists of the queue while the paths are short.
  if (nodeCount == 1 || nodeCount * depth <= 24) {
    for (long long k = 0; k < nodeCount; ++k) queued[nodes[k]] = 0;
    for (long long k = 0; k < nodeCount; ++k) {
      for (long long v = nodes[k];; v /= 2) {
        t.recompute(v);
        if (v == 1) break;
      }
    }
    return;
  }
  if (2 * nodeCount * depth >= firstLeaf) {
    for (long long k = 0; k < nodeCount; ++k) queued[nodes[k]] = 0;
    sweep(t, firstLeaf);
    return;
  }
  // On a large tree the nodes of a pass lie far apart: their records are
  // asked for a few nodes ahead.
  const bool prefetching = t.lastNode >= 65536;
  while (nodeCount > 0) {
    long long m = 0;
    for (long long k = 0; k < nodeCount; ++k) {
      if (prefetching && k + 16 < nodeCount) {
        t.prefetch(nodes[k + 16]);
        __builtin_prefetch(queued + nodes[k + 16] / 2, 1);
      }
      const long long v = nodes[k];
      queued[v] = 0;
      t.recompute(v);
      if (v > 1 && !queued[v / 2]) {
        queued[v / 2] = 1;
        nodes[m++] = v / 2;
      }
    }
    nodeCount = m;
  }
}

}  // namespace

bool KPSUB::update(const long long* itemNumbers, long long entryCount,
                   const unsigned char* codes, unsigned char diving) {
  return updateWith<false>(itemNumbers, entryCount, codes, diving, nullptr);
}

bool KPSUB::update(const long long* itemNumbers, long long entryCount,
                   const unsigned char* codes, unsigned char diving, long long* freeChange) {
  return freeChange ? updateWith<true>(itemNumbers, entryCount, codes, diving, freeChange)
                    : updateWith<false>(itemNumbers, entryCount, codes, diving, nullptr);
}

// The update that counts nothing is compiled apart, as it was before.
template <bool counting>
bool KPSUB::updateWith(const long long* itemNumbers, long long entryCount,
                       const unsigned char* codes, unsigned char diving, long long* freeChange) {
  if (entryCount == 0) return true;

  // Every entry is judged against the fixings in force before the request, so
  // a refused request leaves the subproblem exactly as it was.
  if (diving) {
    for (long long e = 0; e < entryCount; ++e) {
      const long long item = itemNumbers[e];
      const long long p = positionOf[item];
      const unsigned char s = fixState[p];
      const unsigned char t = targetState(codes[e], complemented[item]);
      if (t == s) continue;
      if (t == 255) error(nullptr, 0, "diving operation attempts to reset a variable!!!", 999);
      if (s != 255) return false;  // 0 <-> 1: contradicts a fixing in force
    }
  }

  boundValid = false;

  // One processed entry queues at most one parent, in one of the two lists.
  // A search's requests are short: their lists live on the stack, and only a
  // longer request takes them from the heap. A length whose byte size cannot
  // be represented counts as a failed allocation: new[] would throw for it
  // even in its nothrow form.
  constexpr long long shortRequest = 64;
  static_assert(leafAtOnceLimit <= shortRequest, "a path-at-once request needs no lists");
  long long positiveLocal[shortRequest];
  long long nonPositiveLocal[shortRequest];
  long long* positiveChanges = positiveLocal;
  long long* nonPositiveChanges = nonPositiveLocal;
  const bool onHeap = entryCount > shortRequest;
  if (onHeap) {
    const unsigned long long maxLength = ~0ULL / (2 * sizeof(long long));
    positiveChanges = nullptr;
    nonPositiveChanges = nullptr;
    if (static_cast<unsigned long long>(entryCount) <= maxLength) {
      const std::size_t listLength = static_cast<std::size_t>(entryCount);
      positiveChanges = new (std::nothrow) long long[listLength];
      nonPositiveChanges = new (std::nothrow) long long[listLength];
    }
    if (!positiveChanges || !nonPositiveChanges) error(nullptr, 0, "Set -> Out of Memory!", 999);
  }
  long long positiveChangeCount = 0;
  long long nonPositiveChangeCount = 0;

  const double fixedEfficiency = static_cast<double>(inf);

  // The loop works on locals: its byte stores (states, queue marks) may alias
  // any member, which would otherwise be read again after each of them.
  const long long* const position = positionOf;
  const unsigned char* const isComplemented = complemented;
  unsigned char* const state = fixState;
  const long long* const weightOf = baseWeight;
  const long long* const profitOf = baseProfit;
  long long* const weightFree = freeWeight;
  long long* const profitFree = freeProfit;
  double* const efficiencyFree = freeEfficiency;
  const long long positives = positiveCount;
  const long long firstP = positiveFirstLeaf;
  const long long firstN = nonPositiveFirstLeaf;
  long long* const profitP = profitTree;
  long long* const weightP = weightTree;
  long long* const maxP = maxWeightP;
  long long* const maxN = maxWeightN;
  unsigned char* const markP = queuedP;
  unsigned char* const markN = queuedN;
  const bool keepN = complementSide != 0;
  const long long lastP = positiveLastNode;
  const long long lastN = nonPositiveLastNode;
  // A short request carries each changed leaf to the root as it is set
  // (carryToRoot, maximumToRoot; on deep trees
  // addToPath, maximumToStop); a longer one sets all its leaves first and
  // then recomputes the nodes above them once each (propagate), since its
  // paths share most of their upper nodes.
  const bool pathAtOnce = entryCount <= leafAtOnceLimit;
  const bool wholePathP = positiveDepth <= kppaths::wholePathDepth;
  const bool wholePathN = nonPositiveDepth <= kppaths::wholePathDepth;
  long long capacityLeft = residualCapacity;
  long long thresholdLeft = residualThreshold;
  long long oneProfit = fixedOneProfit;
  long long complementedProfit = fixedComplementedProfit;
  long long weightN = nonPositiveWeightSum;
  long long profitN = nonPositiveProfitSum;
  long long freed = 0;  // free positions gained

  // A long request on a large subproblem touches records far apart: they are
  // asked for a few entries ahead, the item's records first, its position's
  // once the item's are in.
  const bool prefetching = entryCount >= 16 && itemCount >= 32768;
  for (long long e = 0; e < entryCount; ++e) {
    if (prefetching) {
      if (e + 16 < entryCount) {
        const long long ahead = itemNumbers[e + 16];
        __builtin_prefetch(position + ahead);
        __builtin_prefetch(isComplemented + ahead);
      }
      if (e + 8 < entryCount) {
        const long long q = position[itemNumbers[e + 8]];
        // A fixing of a free position reads its values from the free
        // records it writes anyway; only a release needs the base ones.
        const bool release = codes[e + 8] == 255;
        __builtin_prefetch(state + q);
        if (release) {
          __builtin_prefetch(weightOf + q);
          __builtin_prefetch(profitOf + q);
        }
        __builtin_prefetch(weightFree + q, 1);
        __builtin_prefetch(profitFree + q, 1);
        __builtin_prefetch(efficiencyFree + q, 1);
        if (q < positives) {
          if (release) __builtin_prefetch(baseEfficiency + q);
          __builtin_prefetch(profitP + firstP + q, 1);
          __builtin_prefetch(weightP + firstP + q, 1);
          __builtin_prefetch(maxP + firstP + q, 1);
          __builtin_prefetch(markP + (firstP + q) / 2, 1);
        }
      }
    }
    const long long item = itemNumbers[e];
    const long long p = position[item];
    const unsigned char s = state[p];
    const unsigned char c = isComplemented[item];
    const unsigned char t = targetState(codes[e], c);
    if (t == s) continue;
    if (counting) freed += (t == 255) - (s == 255);

    // A free position's free values are its base values.
    const long long W = s == 255 ? weightFree[p] : weightOf[p];
    const long long P = s == 255 ? profitFree[p] : profitOf[p];
    const bool positive = p < positives;

    if (t == 1) {
      capacityLeft -= W;
      thresholdLeft -= P;
    }
    if (s == 1) {
      capacityLeft += W;
      thresholdLeft += P;
    }

    // The caller's x is 1 where y = 1 for a plain item and where y = 0 for a
    // complemented one; the caller's profit of a complemented item is -P.
    if (c == 0) {
      if (t == 1) oneProfit += P;
      if (s == 1) oneProfit -= P;
    } else {
      if (t == 0) oneProfit -= P;
      if (s == 0) oneProfit += P;
      if (s == 255) complementedProfit += P;
      if (t == 255) complementedProfit -= P;
    }

    long long leaf;
    if (positive) {
      leaf = firstP + p;
      if (s == 255) {
        weightFree[p] = 0;
        profitFree[p] = 0;
        efficiencyFree[p] = fixedEfficiency;
        profitP[leaf] = 0;
        weightP[leaf] = 0;
        maxP[leaf] = 0;
        if (pathAtOnce) {
          if (wholePathP) {
            carryToRoot(profitP, weightP, maxP, lastP, leaf, -P, -W);
          } else {
            addToPath(profitP, weightP, leaf, -P, -W);
            maximumToStop(maxP, lastP, leaf);
          }
        }
      } else if (t == 255) {
        weightFree[p] = W;
        profitFree[p] = P;
        efficiencyFree[p] = baseEfficiency[p];
        profitP[leaf] = P;
        weightP[leaf] = W;
        maxP[leaf] = W;
        if (pathAtOnce) {
          if (wholePathP) {
            carryToRoot(profitP, weightP, maxP, lastP, leaf, P, W);
          } else {
            addToPath(profitP, weightP, leaf, P, W);
            maximumToStop(maxP, lastP, leaf);
          }
        }
      }
    } else {
      leaf = firstN + p - positives;
      if (s == 255) {
        weightFree[p] = 0;
        profitFree[p] = 0;
        weightN -= W;
        profitN -= P;
        if (keepN) {
          maxN[leaf] = 0;
          if (pathAtOnce) wholePathN ? maximumToRoot(maxN, lastN, leaf) : maximumToStop(maxN, lastN, leaf);
        }
      } else if (t == 255) {
        weightFree[p] = W;
        profitFree[p] = P;
        weightN += W;
        profitN += P;
        if (keepN) {
          maxN[leaf] = W;
          if (pathAtOnce) wholePathN ? maximumToRoot(maxN, lastN, leaf) : maximumToStop(maxN, lastN, leaf);
        }
      }
    }

    state[p] = t;

    // The parent is queued even for a 0 <-> 1 move that left the leaf as it
    // was; the marks keep it to one recomputation per request.
    if (!pathAtOnce && leaf > 1) {
      const long long parent = leaf / 2;
      if (positive) {
        if (!markP[parent]) {
          markP[parent] = 1;
          positiveChanges[positiveChangeCount++] = parent;
        }
      } else if (keepN) {
        if (!markN[parent]) {
          markN[parent] = 1;
          nonPositiveChanges[nonPositiveChangeCount++] = parent;
        }
      }
    }
  }

  residualCapacity = capacityLeft;
  residualThreshold = thresholdLeft;
  fixedOneProfit = oneProfit;
  fixedComplementedProfit = complementedProfit;
  nonPositiveWeightSum = weightN;
  nonPositiveProfitSum = profitN;
  if (counting) *freeChange += freed;

  if (!pathAtOnce) {
    propagateOneChanges(positiveChangeCount, positiveChanges);
    propagateZeroChanges(nonPositiveChangeCount, nonPositiveChanges);
  }

  if (onHeap) {
    delete[] positiveChanges;
    delete[] nonPositiveChanges;
  }
  return true;
}

void KPSUB::propagateOneChanges(long long nodeCount, long long* nodes) {
  const PositiveTrees t{profitTree, weightTree, maxWeightP, positiveLastNode};
  propagate(t, queuedP, positiveFirstLeaf, positiveDepth, nodeCount, nodes);
}

void KPSUB::propagateZeroChanges(long long nodeCount, long long* nodes) {
  const NonPositiveTree t{maxWeightN, nonPositiveLastNode};
  propagate(t, queuedN, nonPositiveFirstLeaf, nonPositiveDepth, nodeCount, nodes);
}

long long kppaths::wholePathDepth = 8;
