// test_utilbox.cpp - the free utilities: closeness to an integer, the random
// acceptance test against the C library generator, the packed triangular
// index, the process-time readings and the fatal error exit.
#include <gtest/gtest.h>

#include <sys/times.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "utilbox/utilbox.h"

namespace {

// The tolerance is 1e-8 on either side of the nearest integer: 3.000000005 lies 5e-9 from 3 and
// passes, 3.00000002 lies 2e-8 away and fails. The nextafter cases take the closest doubles inside
// the limit, so a change from a strict to an inclusive comparison, or a slightly smaller
// tolerance, shows up here.
TEST(UtilboxInteger, ToleranceIsStrictAndSymmetric) {
  struct Case {
    double x;
    bool expected;
  };
  const Case cases[] = {
      {3.0, true},
      {-3.0, true},
      {0.0, true},
      {3.000000005, true},
      {2.999999995, true},
      {-3.000000005, true},
      {3.00000002, false},
      {-3.00000002, false},
      {2.5, false},
      {-2.5, false},
      {0.4999, false},
      // distance exactly 1e-8 is not below the tolerance
      {1e-8, false},
      {-1e-8, false},
      {std::nextafter(1e-8, 0.0), true},
      {-std::nextafter(1e-8, 0.0), true},
      {1e15, true},
  };
  for (const Case& c : cases) EXPECT_EQ(integer(c.x), c.expected) << "x = " << c.x;
}

TEST(UtilboxMoreInt, StrictlyNearerToAnInteger) {
  struct Case {
    double a, b;
    bool expected;
  };
  const Case cases[] = {
      // round(2.5) = 3, so 2.5 lies 0.5 away; 3.1 lies 0.1 away
      {3.1, 2.5, true},
      {2.5, 3.1, false},
      {-3.1, -2.5, true},
      {-2.5, -3.1, false},
      {4.0, 0.3, true},
      {0.3, 4.0, false},
      {1.25, -3.25, false},  // equal distances
      {7.0, -7.0, false},
      {0.49, 0.5, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(moreInt(c.a, c.b), c.expected) << "a = " << c.a << ", b = " << c.b;
  // A value always ties with itself, also where its distance is not exact in binary, as for 3.1.
  for (double x : {0.0, 0.5, -0.5, 2.5, 3.1, -7.25, 1e9 + 0.3})
    EXPECT_FALSE(moreInt(x, x)) << "x = " << x;
}

// Two thousand calls at each end: a probability of 0 must reject whatever is drawn and 1 must
// accept it.
TEST(UtilboxAcceptProb, ExtremesAndOneDrawPerCall) {
  std::srand(12345);
  for (int i = 0; i < 2000; ++i) EXPECT_FALSE(acceptProb(0.0));
  for (int i = 0; i < 2000; ++i) EXPECT_TRUE(acceptProb(1.0));
}

TEST(UtilboxAcceptProb, FollowsTheRandSequence) {
  const double probabilities[] = {0.5, 0.25, 0.000001, 0.9999995, 0.123456};
  for (double p : probabilities) {
    // The threshold in millionths: 0.000001 gives 1, so only a draw with remainder 0 is accepted,
    // while 0.9999995 gives 999999.5, rounded up to 1000000, which accepts every draw.
    const int k = static_cast<int>(std::round(1000000 * p));
    for (unsigned seed : {1u, 77u, 20240601u}) {
      std::srand(seed);
      std::vector<int> draws;
      for (int i = 0; i < 3000; ++i) draws.push_back(std::rand());
      // The value after the recorded draws; a call that drew twice, or not at all, would leave the
      // generator elsewhere.
      const int next = std::rand();
      // The same seed replays the recorded sequence, now consumed by acceptProb.
      std::srand(seed);
      for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(acceptProb(p), draws[i] % 1000000 < k)
            << "p = " << p << ", seed = " << seed << ", draw " << i;
      // each call consumed exactly one value of the generator
      EXPECT_EQ(std::rand(), next) << "p = " << p << ", seed = " << seed;
    }
  }
}

// Row i holds the columns from i on, so for n = 3 the rows start at 0, 3 and 5, and (1, 2) maps to
// 3 + 1 = 4. Swapped indices name the same cell.
TEST(UtilboxTriangularIndex, PackedUpperTriangleRowMajor) {
  struct Case {
    long i, j, expected;
  };
  const Case n3[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 1, 3}, {1, 2, 4}, {2, 2, 5}};
  for (const Case& c : n3) {
    EXPECT_EQ(triangularIndex(c.i, c.j, 3), c.expected) << c.i << "," << c.j;
    EXPECT_EQ(triangularIndex(c.j, c.i, 3), c.expected) << c.j << "," << c.i;
  }
  for (long n = 1; n <= 60; ++n) {
    EXPECT_EQ(triangularIndex(n - 1, n - 1, n), n * (n + 1) / 2 - 1) << "n = " << n;
    // row-major walk of the upper triangle visits 0, 1, 2, ... in order
    long expected = 0;
    for (long i = 0; i < n; ++i)
      for (long j = i; j < n; ++j) {
        ASSERT_EQ(triangularIndex(i, j, n), expected) << "n = " << n << ", " << i << "," << j;
        ASSERT_EQ(triangularIndex(j, i, n), expected) << "n = " << n << ", " << j << "," << i;
        ++expected;
      }
  }
  // Needs a 64-bit long: big * (big + 1) is about 9.0e18, just below the limit of about 9.22e18,
  // so a much larger value would overflow the expected expression itself.
  const long big = 3000000000L;
  EXPECT_EQ(triangularIndex(big - 1, big - 1, big), big * (big + 1) / 2 - 1);
}

TEST(UtilboxTime, ConvertDividesUserTicksByHundred) {
  struct Case {
    clock_t ticks;
    double seconds;
  };
  const Case cases[] = {{0, 0.0}, {250, 2.5}, {1, 0.01}, {100, 1.0}, {123456, 1234.56}};
  for (const Case& c : cases) {
    struct tms record = {};
    record.tms_utime = c.ticks;
    record.tms_stime = 999;  // only the user time counts
    record.tms_cutime = 777;
    record.tms_cstime = 555;
    EXPECT_DOUBLE_EQ(convert(record), c.seconds) << "ticks = " << c.ticks;
  }
}

TEST(UtilboxTime, NowReadsTheUserTimeOfThisProcess) {
  struct tms before;
  times(&before);
  const double first = now();
  // The volatile sink keeps the loop from being optimized away, so the process really spends user
  // time between the readings.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
  const double second = now();
  struct tms after;
  times(&after);
  // The readings are bracketed by two times() calls. The comparisons allow equality because the
  // clock advances in whole ticks and the loop may end within one.
  EXPECT_GE(first, convert(before));
  EXPECT_GE(second, first);
  EXPECT_LE(second, convert(after));
  EXPECT_GE(first, 0.0);
}

// EXPECT_EXIT runs each call in a child process, so the exit does not end the test run, and
// matches the pattern against the child's standard error.
TEST(UtilboxErrorDeathTest, WritesLocationAndMessageThenExits) {
  // 999 reaches a POSIX parent as 999 mod 256 = 231
  EXPECT_EXIT(error("array.h", 42, "Array -> out of memory", 999),
              testing::ExitedWithCode(231), "^array\\.h 42\nArray -> out of memory\n$");
  EXPECT_EXIT(error("heap.h", -7, "negative line", 999), testing::ExitedWithCode(231),
              "^heap\\.h -7\nnegative line\n$");
  EXPECT_EXIT(error(nullptr, 42, "no file given", 999), testing::ExitedWithCode(231),
              "^no file given\n$");
  EXPECT_EXIT(error("array.h", 0, "no line given", 999), testing::ExitedWithCode(231),
              "^no line given\n$");
  EXPECT_EXIT(error(nullptr, 0, "", 3), testing::ExitedWithCode(3), "^\n$");
  // Status 0 must still end the process: a plain return would fail the expectation.
  EXPECT_EXIT(error("f.cpp", 1, "status zero", 0), testing::ExitedWithCode(0),
              "^f\\.cpp 1\nstatus zero\n$");
}

}  // namespace
