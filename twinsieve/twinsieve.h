// twinsieve.h - the propagator of one 0/1 knapsack constraint (total weight of
// the chosen items <= capacity, total profit >= profitThreshold), built from
// two knapsack subproblems that look at the constraint from both sides: the
// instance itself and its complement, in which an item is 1 exactly when it is
// 0 in the instance, profits and weights exchange roles and both limits are
// taken against the totals.
//
// Shipped also as the relocatable object module twinsieve.o; it needs the kp
// code (libkp.a) and utilbox.o at link time.
//
// Numeric contract. Every result (the bounds, their exact forms and every
// fixing the filter lists) is exact when the absolute values of the weights
// add up to at most Twinsieve::sumLimit (2^62) and those of the profits do
// too; the constructor ends the process (status 999) on larger items. Every
// capacity and threshold is allowed: values beyond the range the sums can
// reach mean "always met" or "never met" and are taken as the nearest end of
// that range (the stored members keep the values given). Hosts derive their
// own checks from sumLimit.
#ifndef TWINSIEVE_TWINSIEVE_TWINSIEVE_H
#define TWINSIEVE_TWINSIEVE_TWINSIEVE_H

class KPSUB;

class Twinsieve {
 public:
  // The complement exchanges weights and profits, so one limit serves both.
  static constexpr long long sumLimit = 1LL << 62;

  // --- record (declaration order is part of the interface) -----------------
  long long examinedCount;    // filter steps of both subproblems so far
  KPSUB* primarySub;          // owned: weights against capacity
  KPSUB* complementSub;       // owned: profits against totalProfit - threshold
  long long capacity;         // current capacity of the instance
  long long profitThreshold;  // current profit threshold of the instance
  long long numberOfItems;
  long long totalProfit;      // sum of all profits, fixed at construction
  long long totalWeight;      // sum of all weights, fixed at construction

  // The arrays are read by the subproblems' constructors only.
  Twinsieve(long long numberOfItems, const long long* weights, const long long* profits,
            long long capacity, long long profitThreshold);
  ~Twinsieve();
  // The same with the complement handed its items in an order, as KPSUB's
  // constructor with an order takes it (null: as the constructor above), so
  // that a Twinsieve over some items of a larger one walks them in that one's
  // order (ReducedTwinsieve's twin, twinsieve_reduced.h).
  Twinsieve(long long numberOfItems, const long long* weights, const long long* profits,
            long long capacity, long long profitThreshold, const long long* complementOrder);
  Twinsieve(const Twinsieve&) = delete;
  Twinsieve& operator=(const Twinsieve&) = delete;

  // Lists in ones / zeros (appended at onesCount / zerosCount) the items that
  // must be 1 / 0 for the threshold to stay reachable; returns the counts'
  // sum, or -1 when the threshold is out of reach (nothing touched then;
  // decided exactly, so a threshold that an integer completion meets is never
  // out of reach).
  // With reportOnly 0 the findings are also applied in diving mode, and -1
  // means they contradict fixings in force (those applied before stay).
  long long filter(long long* ones, long long* zeros, long long& onesCount,
                   long long& zerosCount, unsigned char reportOnly);

  // Codes of the caller's x: 0, 1, 255 (release). True when both sides
  // accepted; with diving nonzero a contradicting request is refused.
  bool update(const long long* itemNumbers, long long entryCount, const unsigned char* codes,
              unsigned char diving);

  bool upperBoundProfit();      // the primary's integrality indicator
  double getUpperBoundProfit(); // profit bound of every completion
  double getLowerBoundWeight(); // weight bound of every completion reaching the threshold
  // The same two bounds, exact, for callers that post them to their own solver
  // (the doubles above are rounded and may land below an integral value).
  // Floor of the profit bound; LLONG_MIN when no completion respects the
  // capacity (LLONG_MAX if the value lies beyond 64 bits).
  long long getUpperBoundProfitFloor();
  // Ceiling of the least weight of a completion that reaches the threshold;
  // LLONG_MAX when no completion reaches it, capacity aside (LLONG_MIN if the
  // value lies below 64 bits).
  long long getLowerBoundWeightCeil();
  void setNewThreshold(long long threshold);
  void setNewCapacity(long long capacity);
  long long getTotalWeight();
  long long getTotalProfit();
};

#endif  // TWINSIEVE_TWINSIEVE_TWINSIEVE_H
