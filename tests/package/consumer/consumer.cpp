// consumer.cpp - a user's program against the installed package: includes
// <twinsieve/...> and links twinsieve::twinsieve (or the flags of
// pkg-config twinsieve). Checks the profit bound of a tiny instance and a
// fixing the filter must find; exits 1 when either differs from the value
// worked out by hand.
#include <twinsieve/kp.h>
#include <twinsieve/twinsieve.h>
#include <twinsieve/utilbox.h>

#include <cstdio>

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "consumer: %s\n", what);
      ++failures;
    }
  };

  // Items 0 and 3 fill the capacity of 9 left after item 2: 6 + 7 - 1.
  long long weights[] = {4, 3, -2, 5};
  long long profits[] = {6, 4, -1, 7};
  Twinsieve ts(4, weights, profits, 7, 10);
  const long long bound = ts.getUpperBoundProfitFloor();
  std::printf("profit bound %lld (%.6f)\n", bound, ts.getUpperBoundProfit());
  check(bound == 12, "the profit bound is not 12");
  check(integer(ts.getUpperBoundProfit()), "the reported profit bound is not integral");

  // At threshold 12, taking item 1 leaves a bound of 4 - 1 + 6 + 2/5 * 7 =
  // 11.8, and leaving out item 0 one of -1 + 7 + 4 = 10: item 1 must be 0 and
  // item 0 must be 1.
  ts.setNewThreshold(12);
  long long ones[8], zeros[8], onesCount = 0, zerosCount = 0;
  const long long found = ts.filter(ones, zeros, onesCount, zerosCount, 1);
  bool oneAtZero = false, zeroAtOne = false;
  for (long long k = 0; k < zerosCount; ++k) oneAtZero |= zeros[k] == 1;
  for (long long k = 0; k < onesCount; ++k) zeroAtOne |= ones[k] == 0;
  std::printf("filter at 12: %lld found, %lld at 1, %lld at 0\n", found, onesCount, zerosCount);
  check(found == onesCount + zerosCount, "the filter's count is not the lists' sum");
  check(oneAtZero, "item 1 is not fixed to 0");
  check(zeroAtOne, "item 0 is not fixed to 1");

  // Applying the fixing of item 1 goes through KPSUB's state.
  long long item = 1;
  unsigned char code = 0;
  check(ts.update(&item, 1, &code, 0), "fixing item 1 to 0 failed");
  check(ts.primarySub->fixState[ts.primarySub->positionOf[1]] == 0, "item 1 is not at 0");
  return failures == 0 ? 0 : 1;
}
