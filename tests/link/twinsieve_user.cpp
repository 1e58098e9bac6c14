// twinsieve_user.cpp - a program of its own that uses the propagator as a
// search engine would, compiled against the installed headers and linked from
// the installed twinsieve.o, libkp.a and utilbox.o only. It builds a Twinsieve
// on a tiny instance, filters, fixes and releases items and prints the bounds;
// it exits 1 when a value differs from the one worked out by hand.
#include <cmath>
#include <cstdio>

#include "kp/kp.h"
#include "twinsieve/twinsieve.h"

namespace {

int failures = 0;

void expectNear(double got, double expected, const char* what) {
  std::printf("%s: %f\n", what, got);
  if (std::fabs(got - expected) > 1e-9) {
    std::fprintf(stderr, "twinsieve_user: %s is %f, expected %f\n", what, got, expected);
    ++failures;
  }
}

void expectTrue(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "twinsieve_user: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  // Efficiencies 1.5, 4/3, 0.5 (item 2 complemented) and 1.4.
  long long weights[] = {4, 3, -2, 5};
  long long profits[] = {6, 4, -1, 7};
  Twinsieve ts(4, weights, profits, 7, 10);
  expectTrue(ts.getTotalWeight() == 10 && ts.getTotalProfit() == 16, "totals");

  // Items 0 and 3 fill the capacity of 9 left after item 2: 6 + 7 - 1.
  expectNear(ts.getUpperBoundProfit(), 12.0, "profit bound");
  // Profit 10 with least weight: items 0 and 2, and 5/7 of item 3.
  expectNear(ts.getLowerBoundWeight(), 4.0 - 2.0 + 25.0 / 7.0, "weight bound");

  // At threshold 12 only x = (1, 0, 1, 1) is left (weight 7, profit 12):
  // whatever the filters fix in applying mode must agree with it.
  ts.setNewThreshold(12);
  long long ones[8], zeros[8], onesCount = 0, zerosCount = 0;
  const long long found = ts.filter(ones, zeros, onesCount, zerosCount, 0);
  std::printf("filter at threshold 12: %lld entries\n", found);
  expectTrue(found == onesCount + zerosCount && found > 0, "filter result");
  const int solution[] = {1, 0, 1, 1};
  for (long long k = 0; k < onesCount; ++k)
    expectTrue(solution[ones[k]] == 1, "an item listed as 1 is 0 in the only solution");
  for (long long k = 0; k < zerosCount; ++k)
    expectTrue(solution[zeros[k]] == 0, "an item listed as 0 is 1 in the only solution");
  expectNear(ts.getUpperBoundProfit(), 12.0, "profit bound after the fixings");
  long long all[] = {0, 1, 2, 3};
  unsigned char release[] = {255, 255, 255, 255};
  expectTrue(ts.update(all, 4, release, 0), "release all");
  ts.setNewThreshold(10);

  // Without item 0: items 3 and 1, and half of item 2's leave-out (1 - x).
  long long item = 0;
  unsigned char code = 0;
  expectTrue(ts.update(&item, 1, &code, 0), "fix item 0 to 0");
  expectNear(ts.getUpperBoundProfit(), 10.5, "profit bound without item 0");
  expectTrue(ts.primarySub->fixState[ts.primarySub->positionOf[0]] == 0, "item 0 at 0");

  // Without item 0 a threshold of 11 is out of reach.
  ts.setNewThreshold(11);
  onesCount = zerosCount = 0;
  expectTrue(ts.filter(ones, zeros, onesCount, zerosCount, 0) == -1, "threshold 11 cut");
  expectTrue(ts.complementSub->capacity == 16 - 11, "complement capacity");

  expectTrue(ts.update(all, 4, release, 0), "release all");
  ts.setNewThreshold(10);
  expectNear(ts.getUpperBoundProfit(), 12.0, "profit bound after release");
  return failures == 0 ? 0 : 1;
}
