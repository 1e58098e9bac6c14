// reduced_user.cpp - a program of its own that uses ReducedTwinsieve,
// compiled against the installed headers and linked from the installed
// twinsieve_reduced.o, twinsieve.o, libkp.a and utilbox.o only. On an
// instance past the size the mode needs, it fixes all but a few items, so
// that the object reduces, and checks every answer against a plain
// Twinsieve's; it exits 1 on a difference.
#include <cstdio>

#include "twinsieve/twinsieve.h"
#include "twinsieve/twinsieve_reduced.h"

int main() {
  const long long n = 6000;
  static long long weights[n], profits[n], items[n];
  static unsigned char codes[n];
  long long total = 0;
  for (long long i = 0; i < n; ++i) {
    weights[i] = 1 + (i * 7919) % 97;
    profits[i] = 1 + (i * 104729) % 89;
    total += weights[i];
  }
  Twinsieve plain(n, weights, profits, total / 2, 0);
  ReducedTwinsieve reduced(n, weights, profits, total / 2, 0);
  // Every item but each 50th fixed, alternately to 0 and 1.
  long long count = 0;
  for (long long i = 0; i < n; ++i)
    if (i % 50 != 0) {
      items[count] = i;
      codes[count] = static_cast<unsigned char>(count % 2);
      ++count;
    }
  int failures = 0;
  auto expect = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "reduced_user: %s\n", what);
      ++failures;
    }
  };
  expect(plain.update(items, count, codes, 0) && reduced.update(items, count, codes, 0), "update");
  expect(reduced.isReduced(), "not reduced with 120 of 6000 items free");
  const long long threshold = plain.getUpperBoundProfitFloor() - 40;
  plain.setNewThreshold(threshold);
  reduced.setNewThreshold(threshold);
  static long long ones[2 * n], zeros[2 * n];
  long long oc1 = 0, zc1 = 0, oc2 = 0, zc2 = 0;
  const long long a = plain.filter(ones, zeros, oc1, zc1, 1);
  const long long b = reduced.filter(ones, zeros, oc2, zc2, 1);
  std::printf("filter: %lld and %lld entries\n", a, b);
  expect(a == b && oc1 == oc2 && zc1 == zc2, "filter results");
  expect(plain.getUpperBoundProfitFloor() == reduced.getUpperBoundProfitFloor(), "profit bound");
  expect(plain.getLowerBoundWeightCeil() == reduced.getLowerBoundWeightCeil(), "weight bound");
  for (long long k = 0; k < count; ++k) codes[k] = 255;
  expect(plain.update(items, count, codes, 0) && reduced.update(items, count, codes, 0), "release");
  expect(!reduced.isReduced(), "still reduced after the release");
  expect(plain.getUpperBoundProfit() == reduced.getUpperBoundProfit(), "bound after the release");
  return failures == 0 ? 0 : 1;
}
