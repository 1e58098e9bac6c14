// kp_update.cpp - fixing and releasing items of a KPSUB (KPSUB::update, with
// its diving mode) and the upkeep of the aggregation trees above the changed
// leaves (propagateOneChanges, propagateZeroChanges).
#include <algorithm>
#include <new>

#include "kp/kp.h"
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
};

struct NonPositiveTree {
  long long* maxWeight;
  long long lastNode;

  void recompute(long long v) const {
    const long long left = 2 * v;
    maxWeight[v] =
        left == lastNode ? maxWeight[left] : std::max(maxWeight[left], maxWeight[left + 1]);
  }
};

// The parents of the queued nodes level by level. All leaves lie on one level,
// so a pass holds nodes of one level only; the parents for the next pass are
// written over the front of the list, which never overtakes the reading index.
// A single path is walked without the queue, and so many paths that they
// cover most of the tree are replaced by one sweep over every inner node.
template <class Trees>
void propagate(const Trees& t, unsigned char* queued, long long firstLeaf, int depth,
               long long nodeCount, long long* nodes) {
  if (nodeCount == 1) {
    long long v = nodes[0];
    queued[v] = 0;
    for (;; v /= 2) {
      t.recompute(v);
      if (v == 1) return;
    }
  }
  if (nodeCount * depth >= firstLeaf) {
    for (long long k = 0; k < nodeCount; ++k) queued[nodes[k]] = 0;
    for (long long v = t.lastNode / 2; v >= 1; --v) t.recompute(v);
    return;
  }
  while (nodeCount > 0) {
    long long m = 0;
    for (long long k = 0; k < nodeCount; ++k) {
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

  for (long long e = 0; e < entryCount; ++e) {
    const long long item = itemNumbers[e];
    const long long p = positionOf[item];
    const unsigned char s = fixState[p];
    const unsigned char c = complemented[item];
    const unsigned char t = targetState(codes[e], c);
    if (t == s) continue;

    const long long W = baseWeight[p];
    const long long P = baseProfit[p];
    const bool positive = p < positiveCount;

    if (t == 1) {
      residualCapacity -= W;
      residualThreshold -= P;
    }
    if (s == 1) {
      residualCapacity += W;
      residualThreshold += P;
    }

    // The caller's x is 1 where y = 1 for a plain item and where y = 0 for a
    // complemented one; the caller's profit of a complemented item is -P.
    if (c == 0) {
      if (t == 1) fixedOneProfit += P;
      if (s == 1) fixedOneProfit -= P;
    } else {
      if (t == 0) fixedOneProfit -= P;
      if (s == 0) fixedOneProfit += P;
      if (s == 255) fixedComplementedProfit += P;
      if (t == 255) fixedComplementedProfit -= P;
    }

    long long leaf;
    if (positive) {
      leaf = positiveFirstLeaf + p;
      if (s == 255) {
        freeWeight[p] = 0;
        freeProfit[p] = 0;
        freeEfficiency[p] = fixedEfficiency;
        profitTree[leaf] = 0;
        weightTree[leaf] = 0;
        maxWeightP[leaf] = 0;
      } else if (t == 255) {
        freeWeight[p] = W;
        freeProfit[p] = P;
        freeEfficiency[p] = baseEfficiency[p];
        profitTree[leaf] = P;
        weightTree[leaf] = W;
        maxWeightP[leaf] = W;
      }
    } else {
      leaf = nonPositiveFirstLeaf + p - positiveCount;
      if (s == 255) {
        freeWeight[p] = 0;
        freeProfit[p] = 0;
        nonPositiveWeightSum -= W;
        nonPositiveProfitSum -= P;
        if (complementSide) maxWeightN[leaf] = 0;
      } else if (t == 255) {
        freeWeight[p] = W;
        freeProfit[p] = P;
        nonPositiveWeightSum += W;
        nonPositiveProfitSum += P;
        if (complementSide) maxWeightN[leaf] = W;
      }
    }

    fixState[p] = t;

    // The parent is queued even for a 0 <-> 1 move that left the leaf as it
    // was; the marks keep it to one recomputation per request.
    if (leaf > 1) {
      const long long parent = leaf / 2;
      if (positive) {
        if (!queuedP[parent]) {
          queuedP[parent] = 1;
          positiveChanges[positiveChangeCount++] = parent;
        }
      } else if (complementSide) {
        if (!queuedN[parent]) {
          queuedN[parent] = 1;
          nonPositiveChanges[nonPositiveChangeCount++] = parent;
        }
      }
    }
  }

  propagateOneChanges(positiveChangeCount, positiveChanges);
  propagateZeroChanges(nonPositiveChangeCount, nonPositiveChanges);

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
