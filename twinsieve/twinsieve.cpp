// twinsieve.cpp - the twin-subproblem propagator: construction of the primary
// and complement subproblems, the joint filter with crossed stop items, and
// the updates and limit changes that keep both sides in step.
#include "twinsieve/twinsieve.h"

#include <climits>
#include <new>

#include "kp/kp.h"
#include "utilbox/utilbox.h"

namespace {

// Code lists up to this length (a search's requests) are kept on the stack.
constexpr long long shortRequest = 256;

static_assert(Twinsieve::sumLimit == KPSUB::sumLimit, "one numeric contract for both sides");

// The nearest long long.
long long clamped(__int128 v) {
  return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : static_cast<long long>(v);
}

// A limit of the complement, total - given limit, for any given long long:
// beyond 64 bits it is beyond every sum as well, and the subproblem takes
// every such value as the end of its range.
long long complementLimit(long long total, long long given) {
  return clamped(static_cast<__int128>(total) - given);
}

}  // namespace

Twinsieve::Twinsieve(long long numberOfItems_, const long long* weights,
                     const long long* profits, long long capacity_, long long profitThreshold_)
    : Twinsieve(numberOfItems_, weights, profits, capacity_, profitThreshold_, nullptr) {}

Twinsieve::Twinsieve(long long numberOfItems_, const long long* weights,
                     const long long* profits, long long capacity_, long long profitThreshold_,
                     const long long* complementOrder)
    : examinedCount(0),
      primarySub(nullptr),
      complementSub(nullptr),
      capacity(capacity_),
      profitThreshold(profitThreshold_),
      numberOfItems(numberOfItems_),
      totalProfit(0),
      totalWeight(0) {
  primarySub = new (std::nothrow)
      KPSUB(numberOfItems, weights, profits, capacity, profitThreshold, 0);
  if (primarySub) {
    // Totals are read before anything is fixed: only then are they the plain sums.
    const long long w = primarySub->getTotalWeight();
    const long long p = primarySub->getTotalProfit();
    complementSub = new (std::nothrow)
        KPSUB(numberOfItems, profits, weights, complementLimit(p, profitThreshold),
              complementLimit(w, capacity), 1, complementOrder);
    totalProfit = primarySub->getTotalProfit();
    totalWeight = primarySub->getTotalWeight();
  }
  if (!primarySub || !complementSub)
    error(nullptr, 0, "Twinsieve Constructor -> Sub-KPs could not be allocated!", 999);
}

Twinsieve::~Twinsieve() {
  delete primarySub;
  delete complementSub;
}

long long Twinsieve::filter(long long* ones, long long* zeros, long long& onesCount,
                            long long& zerosCount, unsigned char reportOnly) {
  // Exact: the double bound can come out just below a threshold it meets.
  if (primarySub->boundBelowThreshold()) return -1;

  const long long onesOnEntry = onesCount;
  const long long zerosOnEntry = zerosCount;

  complementSub->upperBound();
  primarySub->setFilterStop(complementSub->getStopItem());
  primarySub->filter(ones, zeros, onesCount, zerosCount);
  complementSub->setFilterStop(primarySub->getStopItem());
  // What must be 1 in the complement must be 0 here, and the other way round.
  complementSub->filter(zeros, ones, zerosCount, onesCount);
  examinedCount = complementSub->examinedCount + primarySub->examinedCount;

  if (reportOnly) return onesCount + zerosCount;

  const long long newOnes = onesCount - onesOnEntry;
  const long long newZeros = zerosCount - zerosOnEntry;
  // Sized from the counts, so the codes cover exactly the entries handed on;
  // a short list of findings keeps them on the stack.
  const long long codeCount = newOnes + newZeros;
  unsigned char local[shortRequest];
  unsigned char* codes = codeCount <= shortRequest ? local : new unsigned char[codeCount];
  for (long long k = 0; k < newOnes; ++k) codes[k] = 1;
  for (long long k = newOnes; k < codeCount; ++k) codes[k] = 0;

  bool accepted = update(ones + onesOnEntry, newOnes, codes, 1);
  if (accepted) accepted = update(zeros + zerosOnEntry, newZeros, codes + newOnes, 1);
  if (codes != local) delete[] codes;
  if (!accepted) return -1;
  return onesCount + zerosCount;
}

bool Twinsieve::update(const long long* itemNumbers, long long entryCount,
                       const unsigned char* codes, unsigned char diving) {
  if (!primarySub->update(itemNumbers, entryCount, codes, diving)) return false;

  unsigned char local[shortRequest];
  unsigned char* complementCodes =
      entryCount <= shortRequest ? local : new unsigned char[entryCount];
  // 0 and 1 exchanged, anything else a release: a selection, not branches
  // on values that are as good as random.
  for (long long k = 0; k < entryCount; ++k) {
    const unsigned char c = codes[k];
    complementCodes[k] = c < 2 ? static_cast<unsigned char>(c ^ 1) : 255;
  }
  const bool accepted = complementSub->update(itemNumbers, entryCount, complementCodes, diving);
  if (complementCodes != local) delete[] complementCodes;
  return accepted;
}

bool Twinsieve::upperBoundProfit() { return primarySub->upperBound(); }

double Twinsieve::getUpperBoundProfit() {
  primarySub->upperBound();
  return primarySub->getUpperBound();
}

// The complement's bound is the most weight that can be left out while the
// threshold stays reachable.
double Twinsieve::getLowerBoundWeight() {
  complementSub->upperBound();
  return static_cast<double>(totalWeight) - complementSub->getUpperBound();
}

long long Twinsieve::getUpperBoundProfitFloor() { return primarySub->getUpperBoundFloor(); }

// totalWeight minus the floor of the complement's bound is the ceiling of the
// weight bound; an infeasible complement means the threshold is out of reach.
long long Twinsieve::getLowerBoundWeightCeil() {
  const long long leftOut = complementSub->getUpperBoundFloor();
  if (leftOut == LLONG_MIN) return LLONG_MAX;
  return clamped(static_cast<__int128>(totalWeight) - leftOut);
}

void Twinsieve::setNewThreshold(long long threshold) {
  profitThreshold = threshold;
  primarySub->setNewThreshold(threshold);
  complementSub->setNewCapacity(complementLimit(totalProfit, threshold));
}

void Twinsieve::setNewCapacity(long long capacity_) {
  capacity = capacity_;
  primarySub->setNewCapacity(capacity_);
  complementSub->setNewThreshold(complementLimit(totalWeight, capacity_));
}

long long Twinsieve::getTotalWeight() { return primarySub->getTotalWeight(); }

long long Twinsieve::getTotalProfit() { return primarySub->getTotalProfit(); }
