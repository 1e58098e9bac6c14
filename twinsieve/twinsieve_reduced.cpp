// twinsieve_reduced.cpp - ReducedTwinsieve: the reduced mode around a plain
// Twinsieve (the twin over the free items, its construction, hand-over and
// end, the kept twin) and the requests that it serves while reduced.
#include "twinsieve/twinsieve_reduced.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "kp/kp.h"
#include "kp/kp_paths.h"
#include "utilbox/utilbox.h"

namespace {

// A subproblem's getUpperBound while the object is reduced: the fixed parts
// are the frozen subproblem's plus the twin's, summed as KPSUB::getUpperBound
// sums them, around the twin's relaxation of the free items.
double reducedBound(const KPSUB& frozen, KPSUB& twin) {
  twin.upperBound();
  return static_cast<double>(frozen.fixedOneProfit + twin.fixedOneProfit) +
         (static_cast<double>(frozen.complementedProfitSum) + twin.lpBound) +
         static_cast<double>(frozen.fixedComplementedProfit + twin.fixedComplementedProfit);
}

// The nearest long long.
long long clamped(__int128 v) {
  return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : static_cast<long long>(v);
}

// Buffers of the mode: grown, never shrunk, so that a search's requests take
// nothing from the heap once the longest has been seen.
template <class T>
void ensureRoom(T*& buffer, long long& room, long long needed) {
  if (needed <= room) return;
  const long long grown = std::max(needed, 2 * room);
  T* fresh = new (std::nothrow) T[static_cast<std::size_t>(grown)];
  if (!fresh) error(nullptr, 0, "ReducedTwinsieve -> out of memory!", 999);
  if (room > 0) std::memcpy(fresh, buffer, static_cast<std::size_t>(room) * sizeof(T));
  delete[] buffer;
  buffer = fresh;
  room = grown;
}

// fixState holds 0, 1 or 255: a word of eight states without a set top bit
// holds no free position.
constexpr std::uint64_t topBits = 0x8080808080808080ULL;

// Calls visit(q) for every free position q in [begin, end), in increasing order.
template <class Visit>
void forEachFree(const unsigned char* state, long long begin, long long end, Visit visit) {
  long long q = begin;
  while (q < end && (q & 7) != 0) {
    if (state[q] == 255) visit(q);
    ++q;
  }
  for (; q + 8 <= end; q += 8) {
    std::uint64_t word;
    std::memcpy(&word, state + q, 8);
    if ((word & topBits) == 0) continue;
    for (long long k = q; k < q + 8; ++k)
      if (state[k] == 255) visit(k);
  }
  for (; q < end; ++q)
    if (state[q] == 255) visit(q);
}

// The caller's x an entry asks for as the subproblem's y (KPSUB::update's rule).
inline unsigned char targetOf(unsigned char code, unsigned char isComplemented) {
  return isComplemented && code != 255 ? static_cast<unsigned char>(1 - code) : code;
}

// Free positions of a subproblem in its efficiency order, the positive ones
// from the front, then the non-positive ones from the back (initialize places
// them so), into buffer (grown as needed); returns their number. Only the
// states are read here: the records of the positions found lie far apart on a
// large subproblem, and the callers ask for them a few positions ahead.
long long freePositionsInOrder(const KPSUB& s, long long*& buffer, long long& room) {
  long long count = 0;
  auto keep = [&](long long q) {
    if (count == room) ensureRoom(buffer, room, count + 1);
    buffer[count++] = q;
  };
  forEachFree(s.fixState, 0, s.positiveCount, keep);
  for (long long q = s.itemCount - 1; q >= s.positiveCount; --q)
    if (s.fixState[q] == 255) keep(q);
  return count;
}

// How many positions ahead the twin's construction asks for records.
constexpr long long recordsAhead = 16;

}  // namespace

struct ReducedTwinsieve::Reduction {
  Twinsieve* twin = nullptr;  // the reduced twin while the object is reduced
  long long freeCount = 0;  // free items (kept by the primary's updates)
  // The twin's number of an item: an open-addressing table of the twin's
  // items (a power of two of slots, at least twice as many as items, -1
  // free), small enough to stay in the caches where an array over all n
  // items would cost a miss (and, when first touched, a page) per lookup.
  long long* slotItem = nullptr;
  long long* slotTwin = nullptr;
  long long slotRoom = 0, slotTwinRoom = 0;
  unsigned long long slotMask = 0;
  int slotShift = 64;

  unsigned long long slotOf(long long item) const {
    return (static_cast<unsigned long long>(item) * 0x9E3779B97F4A7C15ULL) >> slotShift;
  }
  // The twin's number of item, or -1 for an item fixed before the reduction.
  long long twinItemOf(long long item) const {
    for (unsigned long long k = slotOf(item);; k = (k + 1) & slotMask) {
      const long long held = slotItem[k];
      if (held == item) return slotTwin[k];
      if (held < 0) return -1;
    }
  }
  void prepareSlots(long long count) {
    long long room = 1;
    int bits = 0;
    while (room < 2 * count) room *= 2, ++bits;
    ensureRoom(slotItem, slotRoom, room);
    ensureRoom(slotTwin, slotTwinRoom, room);
    std::fill(slotItem, slotItem + room, -1LL);
    slotMask = static_cast<unsigned long long>(room - 1);
    slotShift = 64 - bits;
  }
  void addSlot(long long item, long long twinItem) {
    unsigned long long k = slotOf(item);
    while (slotItem[k] >= 0) k = (k + 1) & slotMask;
    slotItem[k] = item;
    slotTwin[k] = twinItem;
  }
  // Per twin item: the caller's item, and the twin's construction data.
  long long* itemOf = nullptr;
  long long* weights = nullptr;
  long long* profits = nullptr;
  long long* complementOrder = nullptr;
  long long itemRoom = 0, weightRoom = 0, profitRoom = 0, orderRoom = 0;
  // The free positions of each subproblem at the reduction, in order: the
  // primary's tell whether a later reduction finds the same items free.
  long long* positions[2] = {nullptr, nullptr};
  long long positionRoom[2] = {0, 0};
  // The last twin, kept when its reduction ended with its fixings released:
  // a later reduction with the same items free takes it up again instead of
  // building one (a search that restarts, or that recomputes a space, comes
  // back to the states it had). It was built from the data above.
  Twinsieve* spare = nullptr;
  __int128 complementedWeight = 0, complementedProfit = 0;  // free complemented items
  // Per positive position of the twin's primary / complement: the position
  // of the first item fixed at the reduction ahead of it here (see
  // KPSUB::filter), or -1.
  long long* ghosts[2] = {nullptr, nullptr};
  long long ghostRoom[2] = {0, 0};
  long long twinCount = 0;
  // A request in the twin's numbers.
  long long* requestItems = nullptr;
  unsigned char* requestCodes = nullptr;
  long long requestRoom = 0, codeRoom = 0;
  // The complement's codes of a request to the whole, and the codes of the
  // findings a filter applies.
  unsigned char* complementCodes = nullptr;
  unsigned char* findingCodes = nullptr;
  long long complementCodeRoom = 0, findingRoom = 0;
  // What the items fixed before the reduction take of the instance's limits
  // (caller's weights and profits of the items fixed to 1).
  long long weightOffset = 0, profitOffset = 0;

  ~Reduction() {
    delete[] slotItem;
    delete[] slotTwin;
    delete[] itemOf;
    delete[] weights;
    delete[] profits;
    delete[] complementOrder;
    delete[] positions[0];
    delete[] positions[1];
    delete spare;
    delete[] ghosts[0];
    delete[] ghosts[1];
    delete[] requestItems;
    delete[] requestCodes;
    delete[] complementCodes;
    delete[] findingCodes;
  }
};

ReducedTwinsieve::ReducedTwinsieve(long long numberOfItems, const long long* weights,
                                   const long long* profits, long long capacity,
                                   long long profitThreshold)
    : whole(numberOfItems, weights, profits, capacity, profitThreshold),
      reduction(nullptr),
      examinedCount(0) {
  setReducedMode(true);
}

ReducedTwinsieve::~ReducedTwinsieve() {
  if (reduction) delete reduction->twin;
  delete reduction;
}

// The findings are applied through this object's update, so that a filter
// that fixes enough reduces as an update would, and a reduced one's findings
// reach the twin.
long long ReducedTwinsieve::filter(long long* ones, long long* zeros, long long& onesCount,
                                   long long& zerosCount, unsigned char reportOnly) {
  if (!reduction) {
    const long long found = whole.filter(ones, zeros, onesCount, zerosCount, reportOnly);
    examinedCount = whole.examinedCount;
    return found;
  }
  if (!reduction->twin && shouldReduce()) beginReduction();
  const long long onesOnEntry = onesCount;
  const long long zerosOnEntry = zerosCount;
  long long found;
  if (reduction->twin) {
    found = reducedFilter(ones, zeros, onesCount, zerosCount);
  } else {
    found = whole.filter(ones, zeros, onesCount, zerosCount, 1);
    if (found >= 0) examinedCount = whole.examinedCount;
  }
  if (found < 0 || reportOnly) return found;
  if (!applyFindings(ones + onesOnEntry, onesCount - onesOnEntry, zeros + zerosOnEntry,
                     zerosCount - zerosOnEntry))
    return -1;
  return onesCount + zerosCount;
}

// In diving mode, the ones first, as Twinsieve::filter applies them.
bool ReducedTwinsieve::applyFindings(const long long* ones, long long newOnes,
                                     const long long* zeros, long long newZeros) {
  Reduction& r = *reduction;
  ensureRoom(r.findingCodes, r.findingRoom, std::max<long long>({newOnes, newZeros, 1}));
  std::fill(r.findingCodes, r.findingCodes + newOnes, static_cast<unsigned char>(1));
  if (!update(ones, newOnes, r.findingCodes, 1)) return false;
  std::fill(r.findingCodes, r.findingCodes + newZeros, static_cast<unsigned char>(0));
  return update(zeros, newZeros, r.findingCodes, 1);
}

// Twinsieve::update with the primary counting the positions it frees and
// fixes, which tells when to reduce without reading the states.
bool ReducedTwinsieve::updateWhole(const long long* itemNumbers, long long entryCount,
                                   const unsigned char* codes, unsigned char diving) {
  Reduction& r = *reduction;
  if (!whole.primarySub->update(itemNumbers, entryCount, codes, diving, &r.freeCount))
    return false;
  ensureRoom(r.complementCodes, r.complementCodeRoom, std::max<long long>(entryCount, 1));
  for (long long k = 0; k < entryCount; ++k)
    r.complementCodes[k] = codes[k] < 2 ? static_cast<unsigned char>(codes[k] ^ 1) : 255;
  return whole.complementSub->update(itemNumbers, entryCount, r.complementCodes, diving);
}

// A request that fixes more than it releases and leaves few items free
// reduces at once, so that a search reduces where it fixes (say, the root's
// findings) and not only at its next filter, after a branch: a restart then
// finds the same items free and takes up the spare.
bool ReducedTwinsieve::update(const long long* itemNumbers, long long entryCount,
                              const unsigned char* codes, unsigned char diving) {
  if (!reduction) return whole.update(itemNumbers, entryCount, codes, diving);
  if (reduction->twin) return reducedUpdate(itemNumbers, entryCount, codes, diving);
  const long long freeBefore = reduction->freeCount;
  const bool accepted = updateWhole(itemNumbers, entryCount, codes, diving);
  if (accepted && reduction->freeCount < freeBefore && shouldReduce()) beginReduction();
  return accepted;
}

bool ReducedTwinsieve::upperBoundProfit() {
  return isReduced() ? reduction->twin->primarySub->upperBound() : whole.upperBoundProfit();
}

double ReducedTwinsieve::getUpperBoundProfit() {
  if (isReduced()) return reducedBound(*whole.primarySub, *reduction->twin->primarySub);
  return whole.getUpperBoundProfit();
}

double ReducedTwinsieve::getLowerBoundWeight() {
  if (isReduced())
    return static_cast<double>(whole.totalWeight) -
           reducedBound(*whole.complementSub, *reduction->twin->complementSub);
  return whole.getLowerBoundWeight();
}

// The twin's exact value differs from the whole's by the profit of the items
// fixed to 1 before the reduction (the parts of the complemented items fixed
// then cancel), which the frozen subproblem still holds.
long long ReducedTwinsieve::getUpperBoundProfitFloor() {
  if (!isReduced()) return whole.getUpperBoundProfitFloor();
  return reduction->twin->primarySub->getUpperBoundFloor(whole.primarySub->fixedOneProfit);
}

// As Twinsieve's: an infeasible complement means the threshold is out of reach.
long long ReducedTwinsieve::getLowerBoundWeightCeil() {
  if (!isReduced()) return whole.getLowerBoundWeightCeil();
  const long long leftOut =
      reduction->twin->complementSub->getUpperBoundFloor(whole.complementSub->fixedOneProfit);
  if (leftOut == LLONG_MIN) return LLONG_MAX;
  return clamped(static_cast<__int128>(whole.totalWeight) - leftOut);
}

// The whole's limits stay current also while the object is reduced (its
// subproblems' residuals then still leave out what the twin's items are
// fixed to).
void ReducedTwinsieve::setNewThreshold(long long threshold) {
  whole.setNewThreshold(threshold);
  if (isReduced())
    reduction->twin->setNewThreshold(
        clamped(static_cast<__int128>(whole.primarySub->thresholdInRange(threshold)) -
                reduction->profitOffset));
}

void ReducedTwinsieve::setNewCapacity(long long capacity) {
  whole.setNewCapacity(capacity);
  if (isReduced())
    reduction->twin->setNewCapacity(
        clamped(static_cast<__int128>(whole.primarySub->capacityInRange(capacity)) -
                reduction->weightOffset));
}

// While reduced: the free sums are the twin's, the complemented items' sum
// the whole's (KPSUB::getTotalWeight's form).
long long ReducedTwinsieve::getTotalWeight() {
  if (!isReduced()) return whole.getTotalWeight();
  const KPSUB& s = *reduction->twin->primarySub;
  return KPSUB::totalOf(s.positiveCount > 0 ? s.weightTree[1] : 0,
                        whole.primarySub->complementedWeightSum, s.nonPositiveWeightSum);
}

long long ReducedTwinsieve::getTotalProfit() {
  if (!isReduced()) return whole.getTotalProfit();
  const KPSUB& s = *reduction->twin->primarySub;
  return KPSUB::totalOf(s.positiveCount > 0 ? s.profitTree[1] : 0,
                        whole.primarySub->complementedProfitSum, s.nonPositiveProfitSum);
}

// --- the reduction -----------------------------------------------------------

void ReducedTwinsieve::setReducedMode(bool on) {
  if (on == (reduction != nullptr)) return;
  if (!on) {
    if (reduction->twin) endReduction();
    delete reduction;
    reduction = nullptr;
    return;
  }
  reduction = new (std::nothrow) Reduction;
  if (!reduction) error(nullptr, 0, "ReducedTwinsieve -> out of memory!", 999);
  long long count = 0;
  forEachFree(whole.primarySub->fixState, 0, whole.numberOfItems, [&count](long long) { ++count; });
  reduction->freeCount = count;
}

bool ReducedTwinsieve::isReduced() const { return reduction && reduction->twin; }

// The stop item one side of the twin hands the other: what the whole would
// hand, the item ahead of the same critical item in the whole's order, which may be one fixed before the reduction (a ghost,
// returned as that side's position for KPSUB::filter; -1 otherwise).
long long ReducedTwinsieve::handStop(KPSUB& to, KPSUB& from, int side) {
  const Reduction& r = *reduction;
  const KPSUB& wholeFrom = side == 0 ? *whole.complementSub : *whole.primarySub;
  const KPSUB& wholeTo = side == 0 ? *whole.primarySub : *whole.complementSub;
  long long critical;  // wholeFrom's critical position (KPSUB::upperBound)
  if (from.residualCapacity < 0)
    critical = 0;
  else if (from.criticalPosition >= from.positiveCount)
    critical = wholeFrom.positiveCount;
  else
    critical = wholeFrom.positionOf[r.itemOf[from.itemAt[from.criticalPosition]]];
  const long long item = critical <= 0 || wholeFrom.positiveCount == 0 ? -1 : wholeFrom.itemAt[critical - 1];
  to.setFilterStop(-1);
  if (item < 0) return -1;
  const long long q = wholeTo.positionOf[item];
  if (q >= wholeTo.positiveCount) return -1;
  const long long t = r.twinItemOf(item);
  if (t < 0) return q;
  to.setFilterStop(t);
  return -1;
}

bool ReducedTwinsieve::shouldReduce() {
  const long long share = kppaths::reduceFreeShare;
  // The zero filter takes no ghosts: no reduction with non-positive items
  // on the complement side.
  const long long count = reduction->freeCount;
  const long long n = whole.numberOfItems;
  return share > 0 && n >= kppaths::reduceMinimumItems && count > 0 && count <= n / share &&
         whole.complementSub->nonPositiveCount == 0;
}

// The twin's items are numbered in the primary's efficiency order, so that its
// primary takes them as they stand; its complement is handed the complement's
// order. Both orders are those of the whole's subproblems restricted to the
// free items, so the twin's relaxations, critical items and filters walk the
// free items exactly as the whole's would.
void ReducedTwinsieve::beginReduction() {
  Reduction& r = *reduction;
  const long long n = whole.numberOfItems;
  const KPSUB& s = *whole.primarySub;
  long long f = 0;
  __int128 complementedWeight = 0, complementedProfit = 0;  // of the free complemented items
  // The twin's positive positions on each side are the whole's free positive
  // ones in order: the ghosts ahead of each are read off on the way.
  long long ghostCount[2] = {0, 0}, previous[2] = {-1, -1};
  auto noteGhosts = [&r, &ghostCount, &previous](int side, const KPSUB& sub, long long q) {
    if (q >= sub.positiveCount) return;
    ensureRoom(r.ghosts[side], r.ghostRoom[side], ghostCount[side] + 1);
    r.ghosts[side][ghostCount[side]++] = q > previous[side] + 1 ? previous[side] + 1 : -1;
    previous[side] = q;
  };
  if (r.spare && takeUpSpare()) return;
  delete r.spare;
  r.spare = nullptr;
  r.freeCount = freePositionsInOrder(s, r.positions[0], r.positionRoom[0]);
  ensureRoom(r.itemOf, r.itemRoom, r.freeCount);
  ensureRoom(r.weights, r.weightRoom, r.freeCount);
  ensureRoom(r.profits, r.profitRoom, r.freeCount);
  const long long* const at = r.positions[0];
  for (; f < r.freeCount; ++f) {
    // The item number and the position's values first, the item's flag once
    // its number is in.
    if (f + recordsAhead < r.freeCount) {
      const long long ahead = at[f + recordsAhead];
      __builtin_prefetch(s.itemAt + ahead);
      __builtin_prefetch(s.baseWeight + ahead);
      __builtin_prefetch(s.baseProfit + ahead);
    }
    if (f + recordsAhead / 2 < r.freeCount)
      __builtin_prefetch(s.complemented + s.itemAt[at[f + recordsAhead / 2]]);
    const long long q = at[f];
    const long long item = s.itemAt[q];
    noteGhosts(0, s, q);
    const bool c = s.complemented[item] != 0;
    const long long w = c ? -s.baseWeight[q] : s.baseWeight[q];
    const long long p = c ? -s.baseProfit[q] : s.baseProfit[q];
    r.itemOf[f] = item;
    r.weights[f] = w;
    r.profits[f] = p;
    if (c) {
      complementedWeight += w;
      complementedProfit += p;
    }
  }
  const long long share = kppaths::reduceFreeShare;
  if (f == 0 || share <= 0 || f > n / share) {
    // A guard: the caller checked the kept count against the same rule, so
    // this is reached only if the scan disagrees with it.
    r.freeCount = f;
    return;
  }
  r.prepareSlots(f);
  for (long long t = 0; t < f; ++t) r.addSlot(r.itemOf[t], t);
  const KPSUB& other = *whole.complementSub;
  const long long free = freePositionsInOrder(other, r.positions[1], r.positionRoom[1]);
  ensureRoom(r.complementOrder, r.orderRoom, free);
  const long long* const otherAt = r.positions[1];
  for (long long k = 0; k < free; ++k) {
    if (k + recordsAhead < free) __builtin_prefetch(other.itemAt + otherAt[k + recordsAhead]);
    const long long q = otherAt[k];
    noteGhosts(1, other, q);
    r.complementOrder[k] = r.twinItemOf(other.itemAt[q]);
  }

  // The twin's residuals are the whole's: its limits are the instance's as
  // the primary takes them, less what the fixed items take (the
  // complemented free items' part of a residual is the twin's own).
  const __int128 capacityTaken = s.capacityInRange(whole.capacity);
  const __int128 thresholdTaken = s.thresholdInRange(whole.profitThreshold);
  r.complementedWeight = complementedWeight;
  r.complementedProfit = complementedProfit;
  r.weightOffset = static_cast<long long>(capacityTaken - s.residualCapacity - complementedWeight);
  r.profitOffset = static_cast<long long>(thresholdTaken - s.residualThreshold - complementedProfit);
  r.twinCount = f;
  r.twin = new (std::nothrow)
      Twinsieve(f, r.weights, r.profits, clamped(capacityTaken - r.weightOffset),
                clamped(thresholdTaken - r.profitOffset), r.complementOrder);
  if (!r.twin) error(nullptr, 0, "ReducedTwinsieve -> out of memory!", 999);
}

// The twin's fixings in force go to both subproblems in one request; then the
// twin is dropped and the object is as if it had taken every request itself.
void ReducedTwinsieve::endReduction() {
  Reduction& r = *reduction;
  Twinsieve* twin = r.twin;
  const KPSUB& s = *twin->primarySub;
  const long long f = r.twinCount;
  ensureRoom(r.requestItems, r.requestRoom, f);
  ensureRoom(r.requestCodes, r.codeRoom, f);
  long long m = 0;
  for (long long q = 0; q < f; ++q) {
    const unsigned char state = s.fixState[q];
    if (state == 255) continue;
    const long long t = s.itemAt[q];
    r.requestItems[m] = r.itemOf[t];
    r.requestCodes[m] = targetOf(state, s.complemented[t]);
    ++m;
  }
  whole.primarySub->examinedCount += twin->primarySub->examinedCount;
  whole.complementSub->examinedCount += twin->complementSub->examinedCount;
  twin->primarySub->examinedCount = 0;
  twin->complementSub->examinedCount = 0;
  r.twin = nullptr;
  r.freeCount = f;  // every twin item is free here until the request below
  updateWhole(r.requestItems, m, r.requestCodes, 0);
  // The twin itself back to its state when built (every item free), in its
  // own numbers: the spare.
  for (long long k = 0, q = 0; q < f; ++q) {
    if (s.fixState[q] == 255) continue;
    r.requestItems[k] = s.itemAt[q];
    r.requestCodes[k] = 255;
    ++k;
  }
  twin->update(r.requestItems, m, r.requestCodes, 0);
  r.spare = twin;
}

// The spare serves again when exactly its items are free: the kept count says
// how many are, and each of its items is checked at its position. Its limits
// are then set to the ones a new twin would be built with; everything else a
// build reads (the items' values, the orders, the fixed positions between
// the free ones) depends on which items are free alone.
bool ReducedTwinsieve::takeUpSpare() {
  Reduction& r = *reduction;
  const long long f = r.twinCount;
  if (r.freeCount != f) return false;
  const unsigned char* const state = whole.primarySub->fixState;
  const long long* const at = r.positions[0];
  for (long long t = 0; t < f; ++t) {
    if (t + recordsAhead < f) __builtin_prefetch(state + at[t + recordsAhead]);
    if (state[at[t]] != 255) return false;
  }
  const KPSUB& s = *whole.primarySub;
  const __int128 capacityTaken = s.capacityInRange(whole.capacity);
  const __int128 thresholdTaken = s.thresholdInRange(whole.profitThreshold);
  r.weightOffset =
      static_cast<long long>(capacityTaken - s.residualCapacity - r.complementedWeight);
  r.profitOffset =
      static_cast<long long>(thresholdTaken - s.residualThreshold - r.complementedProfit);
  r.twin = r.spare;
  r.spare = nullptr;
  r.twin->setNewCapacity(clamped(capacityTaken - r.weightOffset));
  r.twin->setNewThreshold(clamped(thresholdTaken - r.profitOffset));
  return true;
}

// Twinsieve::filter on the twin, reporting only, with each side handed the
// stop the whole would hand it; the listings then in the caller's numbers.
long long ReducedTwinsieve::reducedFilter(long long* ones, long long* zeros, long long& onesCount,
                                          long long& zerosCount) {
  const Reduction& r = *reduction;
  Twinsieve& twin = *r.twin;
  long long found = -1;
  if (!twin.primarySub->boundBelowThreshold()) {
    const long long onesOnEntry = onesCount;
    const long long zerosOnEntry = zerosCount;
    KPSUB& primary = *twin.primarySub;
    KPSUB& complement = *twin.complementSub;
    complement.upperBound();
    long long ghostStop = handStop(primary, complement, 0);
    primary.filter(ones, zeros, onesCount, zerosCount, r.ghosts[0], ghostStop);
    ghostStop = handStop(complement, primary, 1);
    complement.filter(zeros, ones, zerosCount, onesCount, r.ghosts[1], ghostStop);
    twin.examinedCount = complement.examinedCount + primary.examinedCount;
    for (long long k = onesOnEntry; k < onesCount; ++k) ones[k] = r.itemOf[ones[k]];
    for (long long k = zerosOnEntry; k < zerosCount; ++k) zeros[k] = r.itemOf[zeros[k]];
    found = onesCount + zerosCount;
  }
  examinedCount = whole.primarySub->examinedCount + whole.complementSub->examinedCount +
                  twin.examinedCount;
  return found;
}

// An entry on an item fixed before the reduction changes nothing as long as
// it asks for that fixing; any other ends the reduced state before the
// request is taken, so that the request (with a refusal, or the end of the
// process on a release in diving mode) is answered as without the mode.
bool ReducedTwinsieve::reducedUpdate(const long long* itemNumbers, long long entryCount,
                                     const unsigned char* codes, unsigned char diving) {
  Reduction& r = *reduction;
  ensureRoom(r.requestItems, r.requestRoom, entryCount);
  ensureRoom(r.requestCodes, r.codeRoom, entryCount);
  const KPSUB& s = *whole.primarySub;
  long long m = 0;
  for (long long e = 0; e < entryCount; ++e) {
    const long long item = itemNumbers[e];
    const long long t = r.twinItemOf(item);
    if (t >= 0) {
      r.requestItems[m] = t;
      r.requestCodes[m] = codes[e];
      ++m;
      continue;
    }
    if (targetOf(codes[e], s.complemented[item]) != s.fixState[s.positionOf[item]]) {
      endReduction();
      return update(itemNumbers, entryCount, codes, diving);
    }
  }
  return r.twin->update(r.requestItems, m, r.requestCodes, diving);
}

long long kppaths::reduceMinimumItems = 4096;
long long kppaths::reduceFreeShare = 16;
