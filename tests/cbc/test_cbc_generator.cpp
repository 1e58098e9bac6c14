// test_cbc_generator.cpp - twinsieve::KnapsackCutGenerator inside Osi and CBC:
// on random small LPs with signed rows of every sense, binary and small integer
// columns, random node fixings and random LP points, every cut is checked
// against all integer points of the rows and bounds (enumeration) and against
// the point it was made for; rows that are not knapsack rows give nothing;
// integer columns read as binary copies; the core's line stays off std::cout,
// and another thread's output stays whole while the generator runs;
// copies keep their settings; CBC with the generator (added to CBC's own, or
// replacing CBC's knapsack covers) finds the optimum that dynamic programming
// or the OR-Library file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CbcModel.hpp"
#include "CbcCutGenerator.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinPackedVector.hpp"
#include "OsiClpSolverInterface.hpp"
#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"
#include "bench/gen/generator.h"
#include "bench/gen/mknap.h"
#include "bench/mip/cbc_model.h"
#include "cbc/cbc.h"
#include "kp/kp.h"

namespace {

using ll = long long;
using twinsieve::KnapsackCutGenerator;

// ------------------------------------------------------------- LP data ---

struct RowSpec {
  std::vector<double> a;  // one coefficient per column (0: absent)
  double lower;           // -inf or a value
  double upper;           // +inf or a value
};

struct LpSpec {
  int n = 0;
  std::vector<RowSpec> rows;
  std::vector<double> lower, upper;  // column bounds at the node
  std::vector<bool> integer;
  std::vector<double> x;  // the LP point
};

const double kInf = COIN_DBL_MAX;

void load(const LpSpec& lp, OsiClpSolverInterface& si) {
  CoinPackedMatrix matrix(false, 0, 0);
  matrix.setDimensions(0, lp.n);
  std::vector<double> rl, ru;
  for (const RowSpec& r : lp.rows) {
    CoinPackedVector v;
    for (int j = 0; j < lp.n; ++j)
      if (r.a[j] != 0.0) v.insert(j, r.a[j]);
    matrix.appendRow(v);
    rl.push_back(r.lower);
    ru.push_back(r.upper);
  }
  std::vector<double> obj(lp.n, 0.0);
  si.loadProblem(matrix, lp.lower.data(), lp.upper.data(), obj.data(), rl.data(), ru.data());
  for (int j = 0; j < lp.n; ++j)
    if (lp.integer[j]) si.setInteger(j);
  si.setColSolution(lp.x.data());
}

struct Cut {
  std::vector<int> cols;
  std::vector<ll> coefs;
  ll ub;
  double lb;
};

// Runs the generator on the LP; the cuts as exact integers (a cut with a
// coefficient or bound that is not an integer fails the test).
std::vector<Cut> generate(const LpSpec& lp, KnapsackCutGenerator& gen, bool inTree = false) {
  OsiClpSolverInterface si;
  load(lp, si);
  OsiCuts cs;
  CglTreeInfo info;
  info.inTree = inTree;
  gen.generateCuts(si, cs, info);
  std::vector<Cut> cuts;
  for (int i = 0; i < cs.sizeRowCuts(); ++i) {
    const OsiRowCut& rc = cs.rowCut(i);
    Cut c;
    const CoinPackedVector& row = rc.row();
    for (int e = 0; e < row.getNumElements(); ++e) {
      const double v = row.getElements()[e];
      EXPECT_EQ(v, std::nearbyint(v)) << "fractional coefficient";
      c.cols.push_back(row.getIndices()[e]);
      c.coefs.push_back(static_cast<ll>(std::nearbyint(v)));
    }
    EXPECT_EQ(rc.ub(), std::nearbyint(rc.ub())) << "fractional bound";
    c.ub = static_cast<ll>(std::nearbyint(rc.ub()));
    c.lb = rc.lb();
    cuts.push_back(c);
  }
  EXPECT_EQ(cs.sizeColCuts(), 0);
  return cuts;
}

std::string show(const Cut& c) {
  std::ostringstream os;
  for (std::size_t e = 0; e < c.cols.size(); ++e) os << " " << c.coefs[e] << "*x" << c.cols[e];
  os << " <= " << c.ub;
  return os.str();
}

// Every integer point within the node's bounds that satisfies every row
// (columns are binary or small integer ranges; an odometer walks them all).
std::vector<std::vector<int>> feasiblePoints(const LpSpec& lp) {
  std::vector<std::vector<int>> points;
  std::vector<int> lo(lp.n), hi(lp.n), p(lp.n);
  for (int j = 0; j < lp.n; ++j) {
    lo[j] = static_cast<int>(std::ceil(lp.lower[j]));
    hi[j] = static_cast<int>(std::floor(lp.upper[j]));
    if (lo[j] > hi[j]) return points;
    p[j] = lo[j];
  }
  for (;;) {
    bool ok = true;
    for (const RowSpec& r : lp.rows) {
      double s = 0;  // exact: small integers
      for (int j = 0; j < lp.n; ++j) s += r.a[j] * p[j];
      ok = s >= r.lower && s <= r.upper;
      if (!ok) break;
    }
    if (ok) points.push_back(p);
    int j = 0;
    while (j < lp.n && p[j] == hi[j]) p[j] = lo[j], ++j;
    if (j == lp.n) break;
    ++p[j];
  }
  return points;
}

std::string describe(const LpSpec& lp) {
  std::ostringstream os;
  for (const RowSpec& r : lp.rows) {
    os << "  " << (r.lower <= -kInf ? std::string("-inf") : std::to_string(r.lower)) << " <=";
    for (int j = 0; j < lp.n; ++j)
      if (r.a[j] != 0) os << " " << r.a[j] << "*x" << j;
    os << " <= " << (r.upper >= kInf ? std::string("inf") : std::to_string(r.upper)) << "\n";
  }
  os << "  bounds/x:";
  for (int j = 0; j < lp.n; ++j) os << " [" << lp.lower[j] << "," << lp.upper[j] << "]" << lp.x[j];
  return os.str();
}

// A random node: n binary columns, 1..4 rows with signed coefficients, each
// row <=, >=, ranged or an equality; some columns fixed by bounds; an LP point
// either drawn at random or packed greedily against row 0 so that it sits on
// the row with one fractional column, where covers are violated most often.
LpSpec randomLp(std::mt19937_64& rng) {
  auto uni = [&](ll lo, ll hi) { return std::uniform_int_distribution<ll>(lo, hi)(rng); };
  LpSpec lp;
  lp.n = static_cast<int>(uni(2, 12));
  const ll R = std::vector<ll>{3, 12, 40, 1000}[uni(0, 3)];
  const int rows = static_cast<int>(uni(1, 4));
  for (int i = 0; i < rows; ++i) {
    RowSpec r;
    ll neg = 0, pos = 0;
    for (int j = 0; j < lp.n; ++j) {
      ll a = uni(0, 9) < 3 ? 0 : uni(1, R);
      if (uni(0, 9) < 3) a = -a;
      r.a.push_back(static_cast<double>(a));
      (a < 0 ? neg : pos) += a;
    }
    const ll b = neg + uni(0, pos - neg);
    const ll kind = uni(0, 9);
    if (kind < 6) {
      r.lower = -kInf;
      r.upper = static_cast<double>(b);
    } else if (kind < 8) {
      r.lower = static_cast<double>(b);
      r.upper = kInf;
    } else if (kind < 9) {
      r.lower = static_cast<double>(b);
      r.upper = static_cast<double>(b + uni(0, R));
    } else {
      r.lower = r.upper = static_cast<double>(b);
    }
    lp.rows.push_back(r);
  }
  // Mostly binary columns; some small integer ranges (lower bound -1, 0 or
  // 1, up to three above it), as CBC's preprocessing makes of duplicate
  // binaries; the number of integer points stays small for the enumeration.
  lp.lower.assign(lp.n, 0.0);
  lp.upper.assign(lp.n, 1.0);
  lp.integer.assign(lp.n, true);
  double points = 1;
  for (int j = 0; j < lp.n; ++j) {
    if (uni(0, 9) < 2 && points * 4 <= 16384) {
      lp.lower[j] = static_cast<double>(uni(-1, 1));
      lp.upper[j] = lp.lower[j] + static_cast<double>(uni(1, 3));
    }
    points *= lp.upper[j] - lp.lower[j] + 1;
  }
  for (int j = 0; j < lp.n; ++j) {
    if (uni(0, 9) < 2) {
      const double v = static_cast<double>(uni(static_cast<ll>(lp.lower[j]), static_cast<ll>(lp.upper[j])));
      lp.lower[j] = lp.upper[j] = v;
    }
  }
  lp.x.assign(lp.n, 0.0);
  if (uni(0, 1) == 0) {
    for (int j = 0; j < lp.n; ++j) {
      const ll t = uni(0, 9);
      const double u = std::uniform_real_distribution<double>(0, 1)(rng);
      lp.x[j] = t < 2 ? lp.lower[j] : t < 4 ? lp.upper[j] : lp.lower[j] + u * (lp.upper[j] - lp.lower[j]);
    }
  } else {
    // Greedy on row 0 read as <= its finite side (or >= negated): negative
    // terms at their upper bounds first (they free capacity), then the
    // positive ones in random order as far as they fit, one fractionally.
    const RowSpec& r = lp.rows[0];
    const double sign = r.upper < kInf ? 1.0 : -1.0;
    double cap = r.upper < kInf ? r.upper : -r.lower;
    std::vector<int> order(lp.n);
    for (int j = 0; j < lp.n; ++j) order[j] = j;
    std::shuffle(order.begin(), order.end(), rng);
    for (int j = 0; j < lp.n; ++j) {
      const double a = sign * r.a[j];
      lp.x[j] = a < 0 ? lp.upper[j] : lp.lower[j];
      cap -= a * lp.x[j];
    }
    for (int j : order) {
      const double a = sign * r.a[j];
      if (a <= 0 || cap <= 0) continue;
      const double room = lp.upper[j] - lp.lower[j];
      const double take = std::min(room, cap / a);
      lp.x[j] += take;
      cap -= a * take;
    }
  }
  for (int j = 0; j < lp.n; ++j)
    if (lp.lower[j] == lp.upper[j]) lp.x[j] = lp.lower[j];
  return lp;
}

// ------------------------------------------ validity and separation ---

// Thousands of random nodes: every cut holds at every 0/1 point of the rows
// and the fixings, is violated by the LP point by more than the tolerance, and
// speaks only of columns the node leaves free.
TEST(CbcValidity, EveryCutHoldsAtEveryFeasiblePointAndCutsTheLpPoint) {
  const std::uint64_t seed = 20261218;
  std::mt19937_64 rng(seed);
  ll cutsSeen = 0, nodesWithCuts = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    LpSpec lp = randomLp(rng);
    // Settings that change which rows the core makes and which are kept.
    KnapsackCutGenerator gen;
    if (trial % 4 == 1) gen.setMaxCoversPerRow(1);
    if (trial % 4 == 2) {
      gen.setMaxCoversPerRow(100);
      gen.setMaxCutsPerRow(0);
    }
    const std::vector<Cut> cuts = generate(lp, gen, trial % 4 == 3);
    if (gen.maxCutsPerRow() > 0) {
      EXPECT_LE(static_cast<ll>(cuts.size()), gen.maxCutsPerRow() * 2 * static_cast<ll>(lp.rows.size()));
    }
    if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " trial " << trial;
    if (cuts.empty()) continue;
    ++nodesWithCuts;
    cutsSeen += static_cast<ll>(cuts.size());
    const auto points = feasiblePoints(lp);
    for (const Cut& c : cuts) {
      ASSERT_LE(c.lb, -1e30) << show(c);
      double activity = 0;
      for (std::size_t e = 0; e < c.cols.size(); ++e) {
        ASSERT_NE(lp.lower[c.cols[e]], lp.upper[c.cols[e]]) << "fixed column in" << show(c);
        activity += static_cast<double>(c.coefs[e]) * lp.x[c.cols[e]];
      }
      ASSERT_GT(activity - static_cast<double>(c.ub), gen.violationTolerance())
          << "not violated: " << show(c) << "\nseed " << seed << " trial " << trial << "\n"
          << describe(lp);
      for (const auto& p : points) {
        ll lhs = 0;
        for (std::size_t e = 0; e < c.cols.size(); ++e) lhs += c.coefs[e] * p[c.cols[e]];
        ASSERT_LE(lhs, c.ub) << "cuts off a feasible point: " << show(c) << "\nseed " << seed
                             << " trial " << trial << "\n"
                             << describe(lp);
      }
    }
  }
  // The check above is only as good as the cuts it saw.
  EXPECT_GT(nodesWithCuts, 300);
  EXPECT_GT(cutsSeen, 1000);
}

// ------------------------------------------------- rows it must skip ---

// One row over four binary columns whose cover x0 + x1 + x2 <= 2 the point
// (0.9, 0.9, 0.9, 0) violates when the row reads 5x0 + 5x1 + 5x2 + 5x3 <= 12;
// each case spoils it in one way, and the generator must then add nothing.
struct SkipCase {
  const char* name;
  std::vector<double> a;
  double lower, upper;
  int continuousColumn;  // -1: none
  double columnUpper;    // upper bound of column 3
  bool expectCuts;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class CbcRows : public ::testing::TestWithParam<SkipCase> {};

TEST_P(CbcRows, KnapsackRowsOnly) {
  const SkipCase& sc = GetParam();
  LpSpec lp;
  lp.n = 4;
  lp.rows.push_back({sc.a, sc.lower, sc.upper});
  lp.lower.assign(4, 0.0);
  lp.upper = {1.0, 1.0, 1.0, sc.columnUpper};
  lp.integer.assign(4, true);
  if (sc.continuousColumn >= 0) lp.integer[sc.continuousColumn] = false;
  lp.x = {0.9, 0.9, 0.9, 0.0};
  KnapsackCutGenerator gen;
  const std::vector<Cut> cuts = generate(lp, gen);
  if (sc.expectCuts) {
    EXPECT_FALSE(cuts.empty());
    EXPECT_EQ(gen.statistics().skippedRows, 0);
    for (const Cut& c : cuts)  // the cover, in the row's own sense
      EXPECT_GE(c.coefs.size(), 3u) << show(c);
  } else {
    EXPECT_TRUE(cuts.empty()) << (cuts.empty() ? "" : show(cuts[0]));
    EXPECT_EQ(gen.statistics().cutsAdded, 0);
  }
}

// The row limit: the coefficient magnitudes add up to at most
// sumLimit / 1001, so that the profits the core is given (weights times an
// order level up to 1001) stay within its numeric contract.
const double kRowLimit = static_cast<double>(KPSUB::sumLimit / 1001);
const double kBig = 9007199254740992.0;  // 2^53, above the row limit
const double kAtLimit = std::floor((kRowLimit - 5) / 3);   // three of them and a 5: at it
const double kPastLimit = std::floor((kRowLimit - 5) / 3) + 1;  // one unit past it

INSTANTIATE_TEST_SUITE_P(
    Cases, CbcRows,
    ::testing::Values(
        SkipCase{"KnapsackRow", {5, 5, 5, 5}, -kInf, 12, -1, 1, true},
        SkipCase{"GreaterEqualRow", {-5, -5, -5, -5}, -12, kInf, -1, 1, true},
        SkipCase{"EqualityRowReadAsTwo", {5, 5, 5, 5}, 12, 12, -1, 1, true},
        SkipCase{"NearIntegerCoefficient", {5 + 1e-12, 5, 5, 5}, -kInf, 12, -1, 1, true},
        SkipCase{"FractionalCoefficient", {5.5, 5, 5, 5}, -kInf, 12, -1, 1, false},
        SkipCase{"FractionalRhs", {5, 5, 5, 5}, -kInf, 12.5, -1, 1, false},
        SkipCase{"HugeCoefficient", {kBig, kBig, kBig, 5}, -kInf, 2 * kBig + 1, -1, 1, false},
        SkipCase{"HugeRhs", {5, 5, 5, 5}, -kInf, kBig, -1, 1, false},
        SkipCase{"RowAtTheLimit", {kAtLimit, kAtLimit, kAtLimit, 5}, -kInf, 2 * kAtLimit + 1, -1, 1,
                 true},
        SkipCase{"RowPastTheLimit", {kPastLimit, kPastLimit, kPastLimit, 5}, -kInf,
                 2 * kPastLimit + 1, -1, 1, false},
        SkipCase{"ContinuousColumn", {5, 5, 5, 5}, -kInf, 12, 3, 1, false},
        SkipCase{"SmallIntegerColumn", {5, 5, 5, 5}, -kInf, 12, -1, 3, true},
        SkipCase{"WideIntegerColumn", {5, 5, 5, 5}, -kInf, 12, -1, 65, false},
        SkipCase{"FreeRow", {5, 5, 5, 5}, -kInf, kInf, -1, 1, false},
        SkipCase{"EmptyRow", {0, 0, 0, 0}, -kInf, 12, -1, 1, false},
        SkipCase{"RedundantRow", {5, 5, 5, 5}, -kInf, 20, -1, 1, false}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// Two equal binaries merged into y in 0..2 (CBC's preprocessing does this):
// 5 x0 + 5 y <= 12 becomes 5 x0 + 5 y1 + 5 y2 <= 12 over copies, whose cover
// x0 + y1 + y2 <= 2 reads x0 + y <= 2; with y in 1..3 the lower bound moves
// through the capacity and back: x0 + y <= 3.
TEST(CbcRows, IntegerColumnsAreReadAsBinaryCopies) {
  for (double lo : {0.0, 1.0}) {
    LpSpec lp;
    lp.n = 2;
    lp.rows.push_back({{5, 5}, -kInf, 12 + 5 * lo});
    lp.lower = {0, lo};
    lp.upper = {1, lo + 2};
    lp.integer = {true, true};
    lp.x = {0.9, lo + 1.5};
    KnapsackCutGenerator gen;
    const std::vector<Cut> cuts = generate(lp, gen);
    ASSERT_FALSE(cuts.empty());
    for (const Cut& c : cuts) {
      EXPECT_EQ(c.cols, (std::vector<int>{0, 1})) << show(c);
      EXPECT_EQ(c.coefs, (std::vector<ll>{1, 1})) << show(c);
      EXPECT_EQ(c.ub, 2 + static_cast<ll>(lo));
    }
  }
}

// The node's fixings: x3 at 1 takes 5 of the capacity 17, leaving the cover
// x0 + x1 + x2 <= 2 of the free columns; x3 at 0 leaves a redundant row.
TEST(CbcRows, FixingsFoldIntoTheCapacity) {
  for (double fixed : {0.0, 1.0}) {
    LpSpec lp;
    lp.n = 4;
    lp.rows.push_back({{5, 5, 5, 5}, -kInf, 17});
    lp.lower = {0, 0, 0, fixed};
    lp.upper = {1, 1, 1, fixed};
    lp.integer.assign(4, true);
    lp.x = {0.9, 0.9, 0.9, fixed};
    KnapsackCutGenerator gen;
    const std::vector<Cut> cuts = generate(lp, gen);
    if (fixed == 0.0) {
      EXPECT_TRUE(cuts.empty());
    } else {
      ASSERT_FALSE(cuts.empty());
      for (const Cut& c : cuts) {
        EXPECT_EQ(c.cols, (std::vector<int>{0, 1, 2})) << show(c);
        EXPECT_EQ(c.coefs, (std::vector<ll>{1, 1, 1})) << show(c);
        EXPECT_EQ(c.ub, 2);
      }
    }
  }
}

// ----------------------------------------- output and object semantics ---

LpSpec coverExample() {
  LpSpec lp;
  lp.n = 4;
  lp.rows.push_back({{5, 5, 5, 5}, -kInf, 12});
  lp.lower.assign(4, 0.0);
  lp.upper.assign(4, 1.0);
  lp.integer.assign(4, true);
  lp.x = {0.9, 0.9, 0.9, 0.0};
  return lp;
}

TEST(CbcOutput, CoreLineOnlyWhenAskedFor) {
  for (int verbosity : {0, 1}) {
    KnapsackCutGenerator gen;
    gen.setVerbosity(verbosity);
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    const std::vector<Cut> cuts = generate(coverExample(), gen);
    std::cout.rdbuf(old);
    EXPECT_FALSE(cuts.empty());
    if (verbosity == 0)
      EXPECT_EQ(captured.str(), "");
    else
      EXPECT_NE(captured.str().find("cuts generated!"), std::string::npos) << captured.str();
  }
  // The caller's own buffer is back in place after a silent call.
  std::ostringstream mine;
  std::streambuf* old = std::cout.rdbuf(mine.rdbuf());
  KnapsackCutGenerator gen;
  generate(coverExample(), gen);
  std::cout << "after";
  std::cout.rdbuf(old);
  EXPECT_EQ(mine.str(), "after");
}

// Silent generators separating in two threads while a third writes to
// std::cout: every line arrives, whole and in order.
TEST(CbcOutput, AnotherThreadsLinesArriveWhole) {
  // One long row, so that the core runs long in every call; the point fills
  // it greedily, the last item it takes fractional.
  LpSpec lp;
  lp.n = 200;
  lp.rows.push_back({std::vector<double>(lp.n), -kInf, 0.0});
  for (int j = 0; j < lp.n; ++j) lp.rows[0].a[j] = 3 + j % 11;
  lp.rows[0].upper = 500;
  lp.lower.assign(lp.n, 0.0);
  lp.upper.assign(lp.n, 1.0);
  lp.integer.assign(lp.n, true);
  lp.x.assign(lp.n, 0.0);
  double room = lp.rows[0].upper;
  for (int j = 0; j < lp.n && room > 0; ++j) {
    lp.x[j] = std::min(1.0, room / lp.rows[0].a[j]);
    room -= lp.x[j] * lp.rows[0].a[j];
  }
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  // Two generators, as CBC's threads run clones side by side.
  std::atomic<bool> written{false};
  std::atomic<ll> calls[2] = {{0}, {0}};
  ll cuts[2] = {0, 0};
  std::vector<std::thread> separators;
  for (int t = 0; t < 2; ++t)
    separators.emplace_back([&, t] {
      OsiClpSolverInterface si;  // each its own: Osi caches copies of the matrix
      load(lp, si);
      KnapsackCutGenerator gen;
      gen.setMaxCoversPerRow(lp.n);
      while (!written.load()) {
        OsiCuts cs;
        gen.generateCuts(si, cs);
        cuts[t] += cs.sizeRowCuts();
        ++calls[t];
      }
    });
  while (calls[0].load() == 0 || calls[1].load() == 0) std::this_thread::yield();
  // At least kLines lines, and on until each generator has run kCalls more
  // times, so that they overlap however the threads are scheduled.
  constexpr ll kLines = 100000, kCalls = 20;
  const ll firstCalls[2] = {calls[0].load(), calls[1].load()};
  ll lines = 0;
  while (lines < kLines || calls[0].load() < firstCalls[0] + kCalls ||
         calls[1].load() < firstCalls[1] + kCalls)
    std::cout << "line " + std::to_string(lines++) + "\n";
  written.store(true);
  for (std::thread& t : separators) t.join();
  std::cout.rdbuf(old);
  std::string expected;
  for (ll i = 0; i < lines; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_GT(cuts[0], 0);
  EXPECT_GT(cuts[1], 0);
  EXPECT_TRUE(captured.str() == expected)
      << captured.str().size() << " of " << expected.size() << " bytes arrived";
}

TEST(CbcObject, CloneCopyAndAssignmentKeepSettings) {
  KnapsackCutGenerator gen;
  gen.setVerbosity(2);
  gen.setViolationTolerance(0.25);
  gen.setMaxCoversPerRow(3);
  gen.setMaxCoversInTree(4);
  gen.setMaxCutsPerRow(5);
  gen.setAggressiveness(7);
  auto same = [](const KnapsackCutGenerator& g) {
    EXPECT_EQ(g.verbosity(), 2);
    EXPECT_EQ(g.violationTolerance(), 0.25);
    EXPECT_EQ(g.maxCoversPerRow(), 3);
    EXPECT_EQ(g.maxCoversInTree(), 4);
    EXPECT_EQ(g.maxCutsPerRow(), 5);
    EXPECT_EQ(g.getAggressiveness(), 7);
  };
  CglCutGenerator* clone = gen.clone();
  auto* typed = dynamic_cast<KnapsackCutGenerator*>(clone);
  ASSERT_NE(typed, nullptr);
  same(*typed);
  delete clone;
  KnapsackCutGenerator copy(gen);
  same(copy);
  KnapsackCutGenerator assigned;
  assigned = gen;
  same(assigned);
  // The clone works on its own: the original may be gone.
  CglCutGenerator* c2 = gen.clone();
  {
    KnapsackCutGenerator quiet;
    gen = quiet;
  }
  OsiClpSolverInterface si;
  load(coverExample(), si);
  OsiCuts cs;
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  c2->generateCuts(si, cs);
  std::cout.rdbuf(old);
  EXPECT_GT(cs.sizeRowCuts(), 0);
  delete c2;
}

// ------------------------------------------------------- end to end ---

// Largest profit of a single knapsack with signed weights and profits: items
// of negative weight are complemented (y = 1 - x) so that the table runs over
// non-negative weights.
ll knapsackOptimum(const kpgen::Instance& inst) {
  ll cap = inst.capacity, base = 0;
  std::vector<ll> w, p;
  for (ll i = 0; i < inst.size(); ++i) {
    if (inst.weights[i] < 0) {
      cap -= inst.weights[i];
      base += inst.profits[i];
      w.push_back(-inst.weights[i]);
      p.push_back(-inst.profits[i]);
    } else {
      w.push_back(inst.weights[i]);
      p.push_back(inst.profits[i]);
    }
  }
  if (cap < 0) return LLONG_MIN;
  std::vector<ll> best(cap + 1, 0);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (ll c = cap; c >= w[i]; --c) best[c] = std::max(best[c], best[c - w[i]] + p[i]);
  return base + best[cap];
}

// CBC alone, the way an embedding program sets it up by hand: no
// preprocessing, no other generators, ours at every node. Returns the value
// and the statistics of the generator CBC ran (its own clone).
struct BareRun {
  ll value = LLONG_MIN;
  bool proven = false;
  KnapsackCutGenerator::Statistics stats;
};

BareRun bareCbc(const cbcmip::BinaryProblem& b) {
  OsiClpSolverInterface si;
  cbcmip::loadModel(b, si);
  si.messageHandler()->setLogLevel(0);
  CbcModel model(si);
  model.setLogLevel(0);
  model.messageHandler()->setLogLevel(0);
  model.setMaximumSeconds(60);
  KnapsackCutGenerator gen;
  model.addCutGenerator(&gen, 1, "twinsieve");
  model.branchAndBound();
  BareRun run;
  run.proven = model.isProvenOptimal();
  run.stats = twinsieve::knapsackCutStatistics(model);
  const double* sol = model.bestSolution();
  if (sol) {
    ll value = 0;
    for (ll j = 0; j < b.n; ++j) {
      if (sol[j] > 0.5) value += b.profit[j];
    }
    for (std::size_t i = 0; i < b.weight.size(); ++i) {
      ll lhs = 0;
      for (ll j = 0; j < b.n; ++j)
        if (sol[j] > 0.5) lhs += b.weight[i][j];
      EXPECT_LE(lhs, b.capacity[i]) << "row " << i;
    }
    run.value = value;
  }
  return run;
}

struct Config {
  const char* name;
  bool add;
  bool replace;
};
const Config kConfigs[] = {
    {"default", false, false}, {"added", true, false}, {"replaced", true, true}};

cbcmip::Options optionsFor(const Config& c, const KnapsackCutGenerator& gen) {
  cbcmip::Options o;
  o.timeLimit = 60;
  if (c.add) o.extraCuts.push_back(&gen);
  o.knapsackCoverOff = c.replace;
  return o;
}

TEST(CbcEndToEnd, SingleKnapsacksMatchDynamicProgramming) {
  KnapsackCutGenerator gen;
  ll cutsInBareRuns = 0;
  for (const kpgen::ClassName& cls : kpgen::classNames) {
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
      kpgen::Recipe recipe;
      recipe.kind = cls.value;
      recipe.n = 40;
      recipe.range = 1000;
      recipe.seed = seed;
      const kpgen::Instance inst = kpgen::generate(recipe);
      const ll optimum = knapsackOptimum(inst);
      ASSERT_NE(optimum, LLONG_MIN);
      for (const Config& c : kConfigs) {
        const cbcmip::Result r = cbcmip::solve(inst, optionsFor(c, gen));
        EXPECT_TRUE(r.proven) << cls.name << " seed " << seed << " " << c.name;
        EXPECT_TRUE(r.feasible) << cls.name << " seed " << seed << " " << c.name;
        EXPECT_EQ(r.value, optimum) << cls.name << " seed " << seed << " " << c.name;
      }
      const BareRun bare = bareCbc(cbcmip::fromKnapsack(inst));
      EXPECT_TRUE(bare.proven) << cls.name << " seed " << seed << " bare";
      EXPECT_EQ(bare.value, optimum) << cls.name << " seed " << seed << " bare";
      cutsInBareRuns += bare.stats.cutsAdded;
    }
  }
  EXPECT_GT(cutsInBareRuns, 0);  // the runs above did use the generator's cuts
}

TEST(CbcEndToEnd, Mknap1MatchesTheKnownOptima) {
  std::ifstream in(MKNAP1_PATH);
  ASSERT_TRUE(in) << MKNAP1_PATH;
  std::vector<mknap::Problem> problems;
  std::string error;
  ASSERT_TRUE(mknap::readOrLibrary(in, problems, error)) << error;
  ASSERT_EQ(problems.size(), 7u);
  KnapsackCutGenerator gen;
  ll cutsInBareRuns = 0;
  for (std::size_t q = 0; q < problems.size(); ++q) {
    const mknap::Problem& p = problems[q];
    for (const Config& c : kConfigs) {
      const cbcmip::Result r = cbcmip::solve(p, optionsFor(c, gen));
      EXPECT_TRUE(r.proven) << "problem " << q + 1 << " " << c.name;
      EXPECT_EQ(r.value, p.optimum) << "problem " << q + 1 << " " << c.name;
    }
    const BareRun bare = bareCbc(cbcmip::fromMknap(p));
    EXPECT_TRUE(bare.proven) << "problem " << q + 1 << " bare";
    EXPECT_EQ(bare.value, p.optimum) << "problem " << q + 1 << " bare";
    cutsInBareRuns += bare.stats.cutsAdded;
  }
  EXPECT_GT(cutsInBareRuns, 0);
}

}  // namespace
