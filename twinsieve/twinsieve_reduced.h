// twinsieve_reduced.h - ReducedTwinsieve, the propagator of twinsieve.h with
// a reduced mode around it, for searches that go deep in large instances.
//
// Deep in a search few items are free, yet every fixing and release of a
// Twinsieve still moves the aggregation trees over all n positions. With the
// mode on (from construction), a filter call that finds at most
// numberOfItems / kppaths::reduceFreeShare items free (and numberOfItems >=
// kppaths::reduceMinimumItems), or an update that leaves that few free and
// fixes more than it releases, builds a reduced twin: a Twinsieve over the
// free items only, with the limits less what the fixed items take. From then
// on filter, update, the bounds and their exact forms, setNewThreshold and
// setNewCapacity are served by the twin, in the caller's item numbers, with
// the same results as a plain Twinsieve (the listings' order aside; the
// doubles are the same while the free profits and weights add up to less
// than 2^53, where every sum is exact).
//
// The price: while the object is reduced, the Twinsieve inside (getWhole)
// keeps the fixings of the moment of the reduction in its subproblems (their
// arrays and trees are not current; its capacity, profitThreshold and the
// subproblems' limits are), and getExaminedCount counts the twin's steps too.
// A request that changes an item fixed before the reduction (a search
// backtracking above that point) ends the reduced state first: the fixings
// made since are applied to the whole in one request and the twin is
// dropped, after which the whole is exactly as if the mode had never been
// on; the twin, its own fixings released, is kept, and a later reduction
// that finds exactly its items free takes it up again with the limits of
// that moment instead of building one (a search that restarts from its root,
// or recomputes a node, comes back to the states it had). Switching the mode
// off ends it the same way and drops the kept twin; the object then forwards
// every request to the whole. Only instances whose items all have weight > 0
// and profit >= 0, or weight < 0 and profit < 0, are reduced (the others give
// the complement items for its zero filter, which the twin does not
// reproduce). Building the twin reads every item's state once (about 1 ms at
// a million items, 3,900 of them free); taking up the kept one reads the
// states of its items (about 0.07 ms there).
//
// Shipped also as the relocatable object module twinsieve_reduced.o; it needs
// twinsieve.o, the kp code (libkp.a) and utilbox.o at link time. The numeric
// contract is Twinsieve's.
#ifndef TWINSIEVE_TWINSIEVE_TWINSIEVE_REDUCED_H
#define TWINSIEVE_TWINSIEVE_TWINSIEVE_REDUCED_H

#include "twinsieve/twinsieve.h"

class ReducedTwinsieve {
 public:
  // As Twinsieve's constructor; the mode is on.
  ReducedTwinsieve(long long numberOfItems, const long long* weights, const long long* profits,
                   long long capacity, long long profitThreshold);
  ~ReducedTwinsieve();
  ReducedTwinsieve(const ReducedTwinsieve&) = delete;
  ReducedTwinsieve& operator=(const ReducedTwinsieve&) = delete;

  // Twinsieve's requests, with its answers (see twinsieve.h).
  long long filter(long long* ones, long long* zeros, long long& onesCount,
                   long long& zerosCount, unsigned char reportOnly);
  bool update(const long long* itemNumbers, long long entryCount, const unsigned char* codes,
              unsigned char diving);
  bool upperBoundProfit();
  double getUpperBoundProfit();
  double getLowerBoundWeight();
  long long getUpperBoundProfitFloor();
  long long getLowerBoundWeightCeil();
  void setNewThreshold(long long threshold);
  void setNewCapacity(long long capacity);
  long long getTotalWeight();
  long long getTotalProfit();
  // Filter steps of the whole's and the twin's subproblems so far, as of the
  // last filter call that got past the bound check.
  long long getExaminedCount() const { return examinedCount; }

  void setReducedMode(bool on);
  bool reducedModeOn() const { return reduction != nullptr; }
  bool isReduced() const;
  // The Twinsieve that serves every request while the object is not reduced.
  const Twinsieve& getWhole() const { return whole; }

 private:
  struct Reduction;
  Twinsieve whole;
  Reduction* reduction;  // owned; null while the mode is off
  long long examinedCount;

  long long handStop(KPSUB& to, KPSUB& from, int side);
  bool shouldReduce();
  void beginReduction();
  bool takeUpSpare();
  void endReduction();
  bool updateWhole(const long long* itemNumbers, long long entryCount,
                   const unsigned char* codes, unsigned char diving);
  bool applyFindings(const long long* ones, long long newOnes, const long long* zeros,
                     long long newZeros);
  long long reducedFilter(long long* ones, long long* zeros, long long& onesCount,
                          long long& zerosCount);
  bool reducedUpdate(const long long* itemNumbers, long long entryCount,
                     const unsigned char* codes, unsigned char diving);
};

#endif  // TWINSIEVE_TWINSIEVE_TWINSIEVE_REDUCED_H
