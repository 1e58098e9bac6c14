// kp_filter.cpp - the filter entry of a KPSUB (one filter, then the zero filter
// on the complement side) and the stop item that the two subproblems of a pair
// hand to each other.
#include "kp/kp.h"

long long KPSUB::filter(long long* ones, long long* zeros, long long& onesCount,
                        long long& zerosCount) {
  return filter(ones, zeros, onesCount, zerosCount, nullptr, -1);
}

long long KPSUB::filter(long long* ones, long long* zeros, long long& onesCount,
                        long long& zerosCount, const long long* ghostBefore, long long ghostStop) {
  long long appended = filterOne(ones, zeros, onesCount, zerosCount, ghostBefore, ghostStop);
  // Only the complement side keeps its Max Weight N tree current.
  if (complementSide) appended += filterZero(ones, zeros, onesCount, zerosCount);
  return appended;
}

// Only a positive position can stop the one filter; anything else clears it.
void KPSUB::setFilterStop(long long item) {
  if (item < 0) {
    filterStop = -1;
    return;
  }
  const long long q = positionOf[item];
  filterStop = (q >= 0 && q < positiveCount) ? q : -1;
}

// The last item the relaxation takes whole: the one just ahead of the critical
// item (possibly a fixed one, since fixed items weigh nothing in the trees).
long long KPSUB::getStopItem() {
  if (criticalPosition < 0 || positiveCount == 0 || criticalPosition == 0) return -1;
  return itemAt[criticalPosition - 1];
}
