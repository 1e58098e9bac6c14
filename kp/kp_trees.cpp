// kp_trees.cpp - the aggregation trees over the positions: shape, storage,
// border marks, the initial values, and the debugging dump.
//
// Each group of positions (positive, non-positive) gets a complete binary tree
// in an array indexed from 1 whose leaf level is filled from the left; nodes
// beyond the last leaf do not exist. Internal nodes hold the sum (profit and
// weight trees) or maximum (max weight trees) over the children that exist.
#include <iostream>
#include <new>

#include "kp/kp.h"
#include "utilbox/utilbox.h"

namespace {

struct Shape {
  int depth;
  long long firstLeaf;
  long long lastNode;
};

// Smallest power of two not below c is the first leaf; its log is the depth.
Shape shapeOf(long long c) {
  Shape s{0, 1, 0};
  for (long long v = c - 1; v > 0; v /= 2) {
    ++s.depth;
    s.firstLeaf *= 2;
  }
  s.lastNode = s.firstLeaf + c - 1;
  return s;
}

template <class T>
T* obtain(long long lastNode) {
  // Index 0 is unused so that node k lives at array[k].
  return new (std::nothrow) T[static_cast<std::size_t>(lastNode) + 1];
}

[[noreturn]] void failTrees() {
  error(nullptr, 0, "InitializeTrees -> Insufficient Memory!", 999);
}

// -1 on the path from the first leaf to the root, +1 on the path from the last
// node to the root; where both paths meet, +1 wins because it is written second.
void markBorders(int* mark, long long firstLeaf, long long lastNode) {
  for (long long i = 0; i <= lastNode; ++i) mark[i] = 0;
  for (long long a = firstLeaf, b = lastNode; b > 0; a /= 2, b /= 2) {
    mark[a] = -1;
    mark[b] = 1;
  }
}

}  // namespace

void KPSUB::initializeTrees() {
  if (positiveCount > 0) {
    const Shape s = shapeOf(positiveCount);
    positiveDepth = s.depth;
    positiveFirstLeaf = s.firstLeaf;
    positiveLastNode = s.lastNode;
    positiveLeafBegin = s.firstLeaf;

    profitTree = obtain<long long>(s.lastNode);
    weightTree = obtain<long long>(s.lastNode);
    maxWeightP = obtain<long long>(s.lastNode);
    queuedP = obtain<unsigned char>(s.lastNode);
    borderMarkP = obtain<int>(s.lastNode);
    if (!profitTree || !weightTree || !maxWeightP || !queuedP || !borderMarkP) failTrees();

    for (long long i = s.firstLeaf; i <= s.lastNode; ++i) {
      const long long p = i - s.firstLeaf;
      profitTree[i] = freeProfit[p];
      weightTree[i] = maxWeightP[i] = freeWeight[p];
    }
    for (long long i = 0; i <= s.lastNode; ++i) queuedP[i] = 0;
    markBorders(borderMarkP, s.firstLeaf, s.lastNode);

    // The level above the leaves may have nodes with one child or none; every
    // higher level has both children.
    for (long long i = s.firstLeaf - 1; i >= 1; --i) {
      const long long l = 2 * i, r = 2 * i + 1;
      if (r <= s.lastNode) {
        profitTree[i] = profitTree[l] + profitTree[r];
        weightTree[i] = weightTree[l] + weightTree[r];
        maxWeightP[i] = maxWeightP[l] > maxWeightP[r] ? maxWeightP[l] : maxWeightP[r];
      } else if (l <= s.lastNode) {
        profitTree[i] = profitTree[l];
        weightTree[i] = weightTree[l];
        maxWeightP[i] = maxWeightP[l];
      } else {
        profitTree[i] = weightTree[i] = maxWeightP[i] = 0;
      }
    }
  }

  if (nonPositiveCount > 0) {
    const Shape s = shapeOf(nonPositiveCount);
    nonPositiveDepth = s.depth;
    nonPositiveFirstLeaf = s.firstLeaf;
    nonPositiveLastNode = s.lastNode;
    nonPositiveLeafBegin = s.firstLeaf;

    maxWeightN = obtain<long long>(s.lastNode);
    borderMarkN = obtain<int>(s.lastNode);
    queuedN = obtain<unsigned char>(s.lastNode);
    if (!maxWeightN || !borderMarkN || !queuedN) failTrees();

    for (long long i = s.firstLeaf; i <= s.lastNode; ++i)
      maxWeightN[i] = freeWeight[positiveCount + i - s.firstLeaf];
    for (long long i = 0; i <= s.lastNode; ++i) queuedN[i] = 0;
    markBorders(borderMarkN, s.firstLeaf, s.lastNode);

    for (long long i = s.firstLeaf - 1; i >= 1; --i) {
      const long long l = 2 * i, r = 2 * i + 1;
      if (r <= s.lastNode)
        maxWeightN[i] = maxWeightN[l] > maxWeightN[r] ? maxWeightN[l] : maxWeightN[r];
      else if (l <= s.lastNode)
        maxWeightN[i] = maxWeightN[l];
      else
        maxWeightN[i] = 0;
    }
  }
}

namespace {

void printTree(const char* heading, const long long* tree, int depth, long long lastNode) {
  std::cout << heading;
  for (int d = 0; d <= depth; ++d) {
    std::cout << "      ";
    const long long begin = 1LL << d, end = 1LL << (d + 1);
    for (long long i = begin; i < end && i <= lastNode; ++i) std::cout << tree[i] << "\t";
    std::cout << std::endl;
  }
}

}  // namespace

void KPSUB::printTrees() {
  if (positiveCount > 0) {
    printTree("    Profit Aggregation\n", profitTree, positiveDepth, positiveLastNode);
    printTree("    Weight Aggregation\n", weightTree, positiveDepth, positiveLastNode);
    printTree("    Max Weight P\n", maxWeightP, positiveDepth, positiveLastNode);
  }
  // The non-positive tree is kept current only on the complement side.
  if (complementSide && nonPositiveCount > 0)
    printTree("    Max Weight N\n", maxWeightN, nonPositiveDepth, nonPositiveLastNode);
}
