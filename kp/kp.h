// kp.h - one 0/1 knapsack subproblem: its items in efficiency order, the
// aggregation trees over them, the linear-relaxation bound, incremental fixing,
// cost-based filtering and knapsack cover cuts.
//
// The class is a plain record: every member is public so that callers (and the
// tests) can read the state the operations leave. One header declares it; the
// members are implemented in one file per concern:
//   kp.cpp             construction, storage, limits and totals
//   kp_order.cpp       normalisation of items and their efficiency order
//   kp_trees.cpp       aggregation trees and their dump
//   kp_bound.cpp       linear-relaxation (Dantzig) bound
//   kp_update.cpp      fixing and releasing items, tree upkeep
//   kp_filter.cpp      filter entry and the stop item shared by two subproblems
//   kp_filter_zero.cpp filtering non-positive items to zero
//   kp_filter_one.cpp  filtering positive items to one (its exact comparisons
//                      in kp_exact.h, internal)
//   kp_reference.cpp   plain probing checks of the two filters
//   kp_cuts.cpp        extended and rounded cover cuts
//
// Vocabulary. An item with negative weight is complemented: its normalised
// variable y stands for 1 - x, with normalised weight -w and profit -p, so all
// normalised weights are >= 0. Items with normalised profit > 0 are positive,
// the others non-positive. A position is an item's place in this subproblem's
// order: positive items first by decreasing efficiency, then the non-positive
// ones by increasing profit. Trees are complete binary trees in arrays indexed
// from 1 (children of k are 2k and 2k+1); fixState speaks of y: 255 free,
// 0 or 1 fixed.
#ifndef TWINSIEVE_KP_KP_H
#define TWINSIEVE_KP_KP_H

#include <iosfwd>

// 2^62: as a double, the efficiency of a weightless positive item and the mark
// of a fixed positive position.
inline constexpr long long inf = 4611686018427387904LL;

// Tolerance of the one filter's test for a positive (integral) weight.
inline constexpr double doubleAccuracy = 0.5;

// Numeric contract. Every result of a KPSUB (bounds, fixings, cover rows) is
// exact when the absolute values of its weights add up to at most
// KPSUB::sumLimit (2^62) and those of its profits do too; the constructor
// ends the process (status 999) on items beyond that. Then every sum of item
// values lies within +-2^62, and every product, and every sum with a
// capacity or threshold, that can pass 64 bits is formed in 128 bits.
// Capacities and thresholds may be any long long. What a capacity says
// depends only on where it lies against the least load (the sum of the
// negative weights) and the largest (the sum of the positive ones), and a
// threshold against the same sums of the profits: one farther than
// 2^62 - 1 beyond its range is taken as that far (residualCapacity and
// residualThreshold follow the value taken, capacity and threshold keep the
// one given), so the residuals stay within +-(2^63 - 1) and no result
// depends on how far outside the range the value lies.

// One item while the items are being ordered; sorted by valComp with qsort.
struct SortRecord {
  double primaryKey;    // efficiency (positive item) or normalised profit
  double secondaryKey;  // normalised weight, or its negation for non-positive
  double alternateKey;  // tie key for infinite efficiencies
  long long item;       // item number
};

// qsort comparison: decreasing primaryKey, then the tie keys (see kp_order.cpp).
int valComp(const void* a, const void* b);

class KPSUB {
 public:
  static constexpr long long sumLimit = 1LL << 62;

  // --- record (declaration order is part of the interface) -----------------
  long long examinedCount;      // candidates examined by the filters so far
  long long itemCount;          // n
  long long positiveCount;      // positions 0 .. positiveCount-1
  long long nonPositiveCount;   // positions positiveCount .. n-1
  int positiveDepth;            // levels above the leaves, positive trees
  int nonPositiveDepth;         // the same, non-positive tree
  const long long* weights;     // caller's weights, read during construction
  const long long* profits;     // caller's profits, read during construction
  double* baseEfficiency;       // per position, constant
  long long* baseWeight;        // per position: normalised weight
  long long* baseProfit;        // per position: normalised profit
  long long* positionOf;        // per item number
  long long* itemAt;            // per position
  unsigned char* complemented;  // per item number: 1 if y = 1 - x
  long long* freeWeight;        // per position: baseWeight while free, else 0
  long long* freeProfit;        // per position: baseProfit while free, else 0
  double* freeEfficiency;       // per position; inf while a positive one is fixed
  long long residualCapacity;   // capacity left for the free positions
  long long capacity;           // as last given
  long long residualThreshold;  // profit still needed from the free positions
  long long threshold;          // as last given
  long long nonPositiveWeightSum;  // free weight of the non-positive positions
  long long nonPositiveProfitSum;  // free profit of the non-positive positions
  unsigned char* fixState;      // per position: 255, 0 or 1 (of y)
  unsigned char complementSide; // nonzero: complement subproblem of a pair
  bool boundValid;              // lpBound and the critical members are current
  long long criticalPosition;   // critical item of the last bound
  long long criticalNode;       // its leaf
  long long filterStop;         // position where the one filter stops, or -1
  double lpBound;               // relaxation value of the free positive items
  long long positiveLastNode;
  long long nonPositiveLastNode;
  long long positiveFirstLeaf;
  long long nonPositiveFirstLeaf;
  long long* profitTree;        // sums of freeProfit over positive positions
  long long* weightTree;        // sums of freeWeight over positive positions
  long long filterNode;         // the filters' moving pointer (a tree node)
  long long profitBeforeCritical;  // free profit ahead of filterNode's block
  long long weightBeforeCritical;  // free weight ahead of filterNode's block
  long long* maxWeightP;        // maxima of freeWeight, positive positions
  long long* maxWeightN;        // maxima of freeWeight, non-positive positions
  unsigned char* queuedP;       // node already queued for recomputation
  unsigned char* queuedN;
  long long oneFilterCursor;    // leaf reached by the one filter's scan
  long long zeroFilterCursor;   // leaf reached by the zero filter's scan
  int* borderMarkP;             // -1 left edge, +1 right edge, 0 inside
  int* borderMarkN;
  long long positiveLeafBegin;  // where the one filter's scan starts
  long long nonPositiveLeafBegin;  // where the zero filter's scan starts
  long long fixedOneProfit;     // caller's profit of the items with x fixed to 1
  long long fixedComplementedProfit;  // normalised profit of fixed complemented items
  long long complementedProfitSum;    // caller's profits of complemented items
  long long complementedWeightSum;    // caller's weights of complemented items

  // Integrality indicator of the computation that set boundValid; returned by
  // cached upperBound() calls.
  bool boundIntegral;

  // Sums of the negative and of the positive caller's weights and profits:
  // the ends of the ranges capacities and thresholds are taken into.
  long long leastLoad, mostLoad;
  long long leastProfit, mostProfit;

  // --- construction, storage, limits (kp.cpp) ------------------------------
  KPSUB(long long itemCount, const long long* weights, const long long* profits,
        long long capacity, long long threshold, unsigned char complementSide);
  // The same with the items handed in an order: order lists every item number
  // once, best first. When that order is already the efficiency order (checked
  // exactly, in linear time) it is taken as it stands and nothing is sorted;
  // otherwise the items are sorted as above. Items of equal normalised weight
  // and profit, which no order tells apart, keep the order given when nothing
  // is sorted; a sort may place them otherwise. A null order is the item
  // numbers' own order (so the constructor above, too, takes items that
  // already stand in the efficiency order as they are).
  KPSUB(long long itemCount, const long long* weights, const long long* profits,
        long long capacity, long long threshold, unsigned char complementSide,
        const long long* order);
  ~KPSUB();
  KPSUB(const KPSUB&) = delete;
  KPSUB& operator=(const KPSUB&) = delete;

  void allocateMemory();
  void freeMemory();
  void deleteTrees();
  void setNewThreshold(long long threshold);
  void setNewCapacity(long long capacity);
  // The values a capacity and a threshold are taken as (numeric contract).
  long long capacityInRange(long long capacity) const;
  long long thresholdInRange(long long threshold) const;
  long long getTotalWeight();
  long long getTotalProfit();
  // The two totals' form: the free normalised sums of the positive and the
  // non-positive positions with the caller's sum of the complemented items
  // (Twinsieve's reduced mode puts a twin's free sums into it).
  static long long totalOf(long long positive, long long complementedSum, long long nonPositive);

  // --- order and trees (kp_order.cpp, kp_trees.cpp) -------------------------
  void initialize();
  void initialize(const long long* order);  // order as for the constructor
  void initializeTrees();
  void printTrees();

  // --- bound (kp_bound.cpp) ------------------------------------------------
  bool upperBound();
  double getUpperBound();
  // Exact forms of the bound for callers that decide something with it; the
  // double above is rounded and can land one unit in the last place below an
  // integral value. getUpperBoundFloor: floor of the bound of every completion
  // of the current fixings, LLONG_MIN when no completion respects the
  // capacity, LLONG_MAX if the value lies beyond 64 bits.
  // boundBelowThreshold: whether that bound is below the threshold.
  long long getUpperBoundFloor();
  // The same with offset added to the value (exactly, before it is limited to
  // 64 bits); LLONG_MIN still when no completion respects the capacity.
  long long getUpperBoundFloor(long long offset);
  bool boundBelowThreshold();

  // --- fixing (kp_update.cpp) ----------------------------------------------
  // codes speak of the caller's x: 0, 1, or 255 (release).
  bool update(const long long* itemNumbers, long long entryCount,
              const unsigned char* codes, unsigned char diving);
  // The same, adding to *freeChange the number of positions it freed less
  // the number it fixed (nothing when refused).
  bool update(const long long* itemNumbers, long long entryCount,
              const unsigned char* codes, unsigned char diving, long long* freeChange);
  template <bool counting>
  bool updateWith(const long long* itemNumbers, long long entryCount,
                  const unsigned char* codes, unsigned char diving, long long* freeChange);
  void propagateOneChanges(long long nodeCount, long long* nodes);
  void propagateZeroChanges(long long nodeCount, long long* nodes);

  // --- filtering (kp_filter.cpp, kp_filter_zero.cpp, kp_filter_one.cpp) -----
  long long filter(long long* ones, long long* zeros, long long& onesCount,
                   long long& zerosCount);
  // The same for a subproblem cut from a larger one over the same items in
  // the same order (the larger one's free items only, as Twinsieve's reduced
  // twin is): the one filter then finds what the larger one's would. There
  // the fixed positions left out here (ghosts) are candidates as well: one
  // is visited while the weight limit is negative, raises the limit to 0
  // and can be the stop position. ghostBefore[j] is the larger subproblem's
  // position of the first fixed position between the positive positions
  // j - 1 and j here (before 0 for j = 0), or -1; ghostStop is the larger
  // one's stop position when that is a fixed one, else -1 (filterStop then
  // holds the stop). The zero filter takes no ghosts: the caller cuts only
  // subproblems without non-positive items on the complement side.
  long long filter(long long* ones, long long* zeros, long long& onesCount,
                   long long& zerosCount, const long long* ghostBefore, long long ghostStop);
  void setFilterStop(long long item);
  long long getStopItem();
  long long filterZero(long long* ones, long long* zeros, long long& onesCount,
                       long long& zerosCount);
  long long nextZeroFilterItem(long long weightLimit);
  long long filterOne(long long* ones, long long* zeros, long long& onesCount,
                      long long& zerosCount);
  long long filterOne(long long* ones, long long* zeros, long long& onesCount,
                      long long& zerosCount, const long long* ghostBefore, long long ghostStop);
  template <bool withGhosts>
  long long filterOneWith(long long* ones, long long* zeros, long long& onesCount,
                          long long& zerosCount, const long long* ghostBefore, long long ghostStop);
  long long nextOneFilterItem(long long weightLimit);

  // --- probing checks (kp_reference.cpp) ------------------------------------
  long long filterOneStupid(const long long* ones, const long long* zeros,
                            long long& onesCount, long long& zerosCount);
  long long filterZeroStupid(const long long* ones, const long long* zeros,
                             long long& onesCount, long long& zerosCount);

  // --- cuts (kp_cuts.cpp) --------------------------------------------------
  // Writes the line "<rows> cuts generated!" on std::cout when rows were made.
  void generateKnapsackCuts(long long& coverCount, long long*& rowStart,
                            long long*& rowItems, long long*& rowCoefficients,
                            long long*& rowBounds,
                            unsigned char complementVariables,
                            long long maxCovers);
  // The same with the line going to report; a null report writes nothing, so
  // that callers running several generators at once (one per thread) need not
  // share or redirect a stream.
  void generateKnapsackCuts(long long& coverCount, long long*& rowStart,
                            long long*& rowItems, long long*& rowCoefficients,
                            long long*& rowBounds,
                            unsigned char complementVariables,
                            long long maxCovers, std::ostream* report);
  long long modulo(long long a, long long b);
};

#endif  // TWINSIEVE_KP_KP_H
