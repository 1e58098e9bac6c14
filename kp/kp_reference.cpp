// kp_reference.cpp - plain probing checks of the one and zero filters: every
// position of one kind is fixed to the opposite of the value under test, the
// bound is recomputed, and a position whose bound falls below the threshold is
// expected, in position order, in the list where the fast filter puts it.
// "Below the threshold" is decided exactly (boundBelowThreshold): the rounded
// lpBound can land below an exact tie and call a free position forced.
#include "kp/kp.h"

namespace {

// The two checks differ only in the kind of position probed and in the value
// the probe gives y: 0 for the one check, 1 for the zero check.
long long probeAll(KPSUB& sub, bool positiveKind, const long long* ones,
                   const long long* zeros, long long& onesCount, long long& zerosCount) {
  const long long start = onesCount + zerosCount;
  long long first, end;
  if (positiveKind) {
    if (sub.positiveCount == 0) return 0;
    first = sub.positiveLeafBegin - sub.positiveFirstLeaf;
    end = sub.positiveCount;
  } else {
    if (sub.nonPositiveCount == 0) return 0;
    first = sub.nonPositiveLeafBegin - sub.nonPositiveFirstLeaf + sub.positiveCount;
    end = sub.itemCount;
  }

  // Caller's code that sets y to the probed value, and whether the forced
  // finding (y the other way) goes to ones: a finding y = 1 names x = 1 for a
  // plain item and x = 0 for a complemented one.
  const unsigned char probeY = positiveKind ? 0 : 1;
  auto probeCode = [&](long long item) -> unsigned char {
    return sub.complemented[item] ? static_cast<unsigned char>(1 - probeY) : probeY;
  };
  auto expectedInOnes = [&](long long item) -> bool {
    const bool forcedYIsOne = positiveKind;
    return sub.complemented[item] ? !forcedYIsOne : forcedYIsOne;
  };

  long long items[2];
  unsigned char codes[2];

  long long j = first;
  items[0] = sub.itemAt[j];
  codes[0] = probeCode(items[0]);
  sub.update(items, 1, codes, 0);
  sub.upperBound();

  for (;;) {
    if (sub.boundBelowThreshold()) {
      const long long item = sub.itemAt[j];
      const bool toOnes = expectedInOnes(item);
      long long& count = toOnes ? onesCount : zerosCount;
      const long long* list = toOnes ? ones : zeros;
      // The entry is read as if the fast filter had appended it here; lists
      // must be sized for every position of the kind beyond the counts.
      const long long o = count;
      count += 1;
      if (list[o] != item) {
        items[0] = item;
        codes[0] = 255;
        sub.update(items, 1, codes, 0);
        sub.upperBound();
        return -1;
      }
    }
    items[0] = sub.itemAt[j];
    codes[0] = 255;
    ++j;
    if (j >= end) break;
    // Release of the previous probe and the next probe in one request.
    items[1] = sub.itemAt[j];
    codes[1] = probeCode(items[1]);
    sub.update(items, 2, codes, 0);
    sub.upperBound();
  }

  sub.update(items, 1, codes, 0);
  sub.upperBound();
  return (onesCount + zerosCount) - start;
}

}  // namespace

long long KPSUB::filterOneStupid(const long long* ones, const long long* zeros,
                                 long long& onesCount, long long& zerosCount) {
  return probeAll(*this, true, ones, zeros, onesCount, zerosCount);
}

long long KPSUB::filterZeroStupid(const long long* ones, const long long* zeros,
                                  long long& onesCount, long long& zerosCount) {
  return probeAll(*this, false, ones, zeros, onesCount, zerosCount);
}
