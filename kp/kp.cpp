// kp.cpp - KPSUB construction and destruction, the owned storage, the two
// limit setters and the two totals.
#include <climits>
#include <new>

#include "kp/kp.h"
#include "utilbox/utilbox.h"

namespace {

template <class T>
void release(T*& array) {
  delete[] array;
  array = nullptr;
}

}  // namespace

KPSUB::KPSUB(long long itemCount_, const long long* weights_, const long long* profits_,
             long long capacity_, long long threshold_, unsigned char complementSide_)
    : KPSUB(itemCount_, weights_, profits_, capacity_, threshold_, complementSide_, nullptr) {}

KPSUB::KPSUB(long long itemCount_, const long long* weights_, const long long* profits_,
             long long capacity_, long long threshold_, unsigned char complementSide_,
             const long long* order)
    : examinedCount(0),
      itemCount(itemCount_),
      positiveCount(0),
      nonPositiveCount(0),
      positiveDepth(0),
      nonPositiveDepth(0),
      weights(weights_),
      profits(profits_),
      baseEfficiency(nullptr),
      baseWeight(nullptr),
      baseProfit(nullptr),
      positionOf(nullptr),
      itemAt(nullptr),
      complemented(nullptr),
      freeWeight(nullptr),
      freeProfit(nullptr),
      freeEfficiency(nullptr),
      residualCapacity(capacity_),
      capacity(capacity_),
      residualThreshold(threshold_),
      threshold(threshold_),
      nonPositiveWeightSum(0),
      nonPositiveProfitSum(0),
      fixState(nullptr),
      complementSide(complementSide_),
      boundValid(false),
      criticalPosition(0),
      criticalNode(0),
      filterStop(-1),
      lpBound(-1.0),
      // An absent tree is the empty tree of the shape rule: first leaf 1,
      // last node first leaf + 0 - 1 = 0, depth 0 (see initializeTrees).
      positiveLastNode(0),
      nonPositiveLastNode(0),
      positiveFirstLeaf(1),
      nonPositiveFirstLeaf(1),
      profitTree(nullptr),
      weightTree(nullptr),
      filterNode(0),
      profitBeforeCritical(0),
      weightBeforeCritical(0),
      maxWeightP(nullptr),
      maxWeightN(nullptr),
      queuedP(nullptr),
      queuedN(nullptr),
      oneFilterCursor(0),
      zeroFilterCursor(0),
      borderMarkP(nullptr),
      borderMarkN(nullptr),
      positiveLeafBegin(-1),
      nonPositiveLeafBegin(1),
      fixedOneProfit(0),
      fixedComplementedProfit(0),
      complementedProfitSum(0),
      complementedWeightSum(0),
      boundIntegral(true),
      leastLoad(0),
      mostLoad(0),
      leastProfit(0),
      mostProfit(0) {
  allocateMemory();
  initialize(order);
}

KPSUB::~KPSUB() { freeMemory(); }

void KPSUB::allocateMemory() {
  // itemCount is trusted to be >= 0; a size that cannot be represented is
  // treated like a failed allocation rather than wrapped around.
  const long long n = itemCount;
  const bool representable = n >= 0 && static_cast<unsigned long long>(n) <= (~0ULL >> 4);
  if (representable) {
    const std::size_t m = static_cast<std::size_t>(n);
    baseEfficiency = new (std::nothrow) double[m];
    baseWeight = new (std::nothrow) long long[m];
    baseProfit = new (std::nothrow) long long[m];
    positionOf = new (std::nothrow) long long[m];
    itemAt = new (std::nothrow) long long[m];
    complemented = new (std::nothrow) unsigned char[m];
    freeWeight = new (std::nothrow) long long[m];
    freeProfit = new (std::nothrow) long long[m];
    freeEfficiency = new (std::nothrow) double[m];
    fixState = new (std::nothrow) unsigned char[m];
  }
  if (!representable || !baseEfficiency || !baseWeight || !baseProfit || !positionOf ||
      !itemAt || !complemented || !freeWeight || !freeProfit || !freeEfficiency || !fixState)
    error(nullptr, 0, "Allocate Memory -> Could not allocate sufficient Memory!", 999);
}

void KPSUB::freeMemory() {
  release(baseEfficiency);
  release(baseWeight);
  release(baseProfit);
  release(positionOf);
  release(itemAt);
  release(complemented);
  release(freeWeight);
  release(freeProfit);
  release(freeEfficiency);
  release(fixState);
  deleteTrees();
}

// Pointers are cleared as they are released, so deleteTrees followed by the
// destructor (or a second deleteTrees) releases nothing twice.
void KPSUB::deleteTrees() {
  if (positiveCount > 0) {
    release(profitTree);
    release(weightTree);
    release(maxWeightP);
    release(queuedP);
    release(borderMarkP);
  }
  if (nonPositiveCount > 0) {
    release(maxWeightN);
    release(queuedN);
    release(borderMarkN);
  }
}

// A value farther than limitMargin beyond the sums is taken as that far.
// Then a residual (the value taken minus a sum of item values, which lies
// between the two sums) stays within +-(2^63 - 1).
namespace {
constexpr long long limitMargin = KPSUB::sumLimit - 1;
}

long long KPSUB::capacityInRange(long long c) const {
  return c > mostLoad + limitMargin   ? mostLoad + limitMargin
         : c < leastLoad - limitMargin ? leastLoad - limitMargin
                                       : c;
}

long long KPSUB::thresholdInRange(long long t) const {
  return t > mostProfit + limitMargin   ? mostProfit + limitMargin
         : t < leastProfit - limitMargin ? leastProfit - limitMargin
                                         : t;
}

void KPSUB::setNewThreshold(long long t) {
  // The part of the residual fixed by the items is a sum of profits: the
  // difference of two values taken could pass 64 bits, this form cannot.
  residualThreshold = thresholdInRange(t) - (thresholdInRange(threshold) - residualThreshold);
  threshold = t;
}

void KPSUB::setNewCapacity(long long c) {
  residualCapacity = capacityInRange(c) - (capacityInRange(capacity) - residualCapacity);
  capacity = c;
  boundValid = false;
}

// The free normalised sums count a complemented item with the opposite sign;
// adding the caller's sum twice turns it back into the plain sum. Twice the
// caller's sum can pass 64 bits (a complemented item of profit 2^62), the
// plain sum cannot; only after fixings, when these are no plain sums, can
// the value lie beyond, and it is then given as the nearest 64-bit value.
long long KPSUB::totalOf(long long positive, long long complementedSum, long long nonPositive) {
  const __int128 v = static_cast<__int128>(positive) + 2 * static_cast<__int128>(complementedSum) +
                     nonPositive;
  return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : static_cast<long long>(v);
}

long long KPSUB::getTotalWeight() {
  const long long positive = (positiveCount > 0 && weightTree) ? weightTree[1] : 0;
  return totalOf(positive, complementedWeightSum, nonPositiveWeightSum);
}

long long KPSUB::getTotalProfit() {
  const long long positive = (positiveCount > 0 && profitTree) ? profitTree[1] : 0;
  return totalOf(positive, complementedProfitSum, nonPositiveProfitSum);
}
