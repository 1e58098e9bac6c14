// test_solver.cpp - the search driver: the branch and bound against an exact
// dynamic-programming oracle on random instances (the program's own draws and
// instances given directly, negative and zero values included), searches
// started from random fixings, the faults of a literal reading of the search
// (an item listed twice or in both lists, a leaf of bound -infinity), the
// listing and the report byte for byte, repeatability with one seed, and the
// program knapsolve itself run as a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kp/kp.h"
#include "solver/solver.h"
#include "twinsieve/twinsieve.h"

namespace {

const unsigned char FREE = 255;
const long long NONE = std::numeric_limits<long long>::min();

// ---------------------------------------------------------------------------
// Oracle: the largest profit of a subset of weight <= capacity that agrees with
// the fixings (255 free), by dynamic programming over the exact weight, shifted
// by the sum of the negative weights. NONE when no subset fits.
long long optimum(const std::vector<long long>& w, const std::vector<long long>& p,
                  long long capacity, const std::vector<unsigned char>& fix) {
  long long low = 0, high = 0;
  for (long long v : w) (v < 0 ? low : high) += v;
  const long long size = high - low + 1;
  std::vector<long long> best(size, NONE);
  best[-low] = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    std::vector<long long> next(size, NONE);
    for (long long s = 0; s < size; ++s) {
      if (best[s] == NONE) continue;
      if (fix[i] != 1) next[s] = std::max(next[s], best[s]);
      if (fix[i] != 0) next[s + w[i]] = std::max(next[s + w[i]], best[s] + p[i]);
    }
    best.swap(next);
  }
  long long answer = NONE;
  for (long long s = 0; s < size && s + low <= capacity; ++s) answer = std::max(answer, best[s]);
  return answer;
}

long long optimum(const std::vector<long long>& w, const std::vector<long long>& p,
                  long long capacity) {
  return optimum(w, p, capacity, std::vector<unsigned char>(w.size(), FREE));
}

long long optimumByEnumeration(const std::vector<long long>& w, const std::vector<long long>& p,
                               long long capacity, const std::vector<unsigned char>& fix) {
  long long answer = NONE;
  const size_t n = w.size();
  for (unsigned long mask = 0; mask < (1ul << n); ++mask) {
    long long weight = 0, profit = 0;
    bool agrees = true;
    for (size_t i = 0; i < n; ++i) {
      const unsigned x = (mask >> i) & 1u;
      if (fix[i] != FREE && fix[i] != x) agrees = false;
      weight += w[i] * x;
      profit += p[i] * x;
    }
    if (agrees && weight <= capacity) answer = std::max(answer, profit);
  }
  return answer;
}

// ---------------------------------------------------------------------------
// Captures what is written to one of the standard streams (fd 1 or 2).
class Capture {
 public:
  explicit Capture(int fd) : fd_(fd) {
    std::fflush(stdout);
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(fd_);
    dup2(fileno(file_), fd_);
  }
  std::string finish() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_, fd_);
    close(saved_);
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    std::fclose(file_);
    return text;
  }

 private:
  int fd_;
  int saved_;
  std::FILE* file_;
};

// "%-<width>d" written out by hand.
std::string leftAligned(long long value, size_t width) {
  std::string s = std::to_string(value);
  while (s.size() < width) s += ' ';
  return s;
}

struct Drawn {
  std::vector<long long> w, p;
  long long capacity;
  std::string listing;
};

// The program's draws for one seed, made here independently, and the listing
// they must give.
Drawn drawAsTheProgram(unsigned seed) {
  Drawn d;
  srand(seed);
  const long long n = rand() % 20 + 20;
  d.capacity = rand() % 100 + 100;
  d.listing = "The problem: \n";
  for (long long i = 0; i < n; ++i) {
    const long long profit = rand() % 200 - 100;
    const long long weight = rand() % 200 - 100;
    d.p.push_back(profit);
    d.w.push_back(weight);
    d.listing += "   " + std::to_string(i) + ": p: " + leftAligned(profit, 4) +
                 " \t w: " + leftAligned(weight, 4) + " \n";
  }
  d.listing += "\n";
  return d;
}

// Both subproblems as a freshly built propagator has them, apart from the
// threshold and the cached bound.
void expectAllFree(Twinsieve& ts, const std::vector<long long>& w,
                   const std::vector<long long>& p, long long capacity) {
  const long long n = static_cast<long long>(w.size());
  Twinsieve fresh(n, w.data(), p.data(), capacity, 0);
  const KPSUB* subs[] = {ts.primarySub, ts.complementSub};
  const KPSUB* refs[] = {fresh.primarySub, fresh.complementSub};
  for (int side = 0; side < 2; ++side) {
    const KPSUB* s = subs[side];
    const KPSUB* r = refs[side];
    for (long long q = 0; q < n; ++q) {
      ASSERT_EQ(s->fixState[q], FREE) << "side " << side << " position " << q;
      ASSERT_EQ(s->freeWeight[q], r->freeWeight[q]);
      ASSERT_EQ(s->freeProfit[q], r->freeProfit[q]);
    }
    EXPECT_EQ(s->fixedOneProfit, 0);
    EXPECT_EQ(s->fixedComplementedProfit, 0);
    EXPECT_EQ(s->residualCapacity - s->capacity, r->residualCapacity - r->capacity);
    EXPECT_EQ(s->residualThreshold - s->threshold, r->residualThreshold - r->threshold);
    EXPECT_EQ(s->nonPositiveWeightSum, r->nonPositiveWeightSum);
    EXPECT_EQ(s->nonPositiveProfitSum, r->nonPositiveProfitSum);
    if (s->positiveCount > 0) {
      EXPECT_EQ(s->profitTree[1], r->profitTree[1]);
      EXPECT_EQ(s->weightTree[1], r->weightTree[1]);
    }
  }
}

// The recorded solution: distinct items that agree with the fixings, within
// the capacity, whose profit is bestProfit.
void expectConsistentSolution(const Solver& s, const std::vector<unsigned char>& fix) {
  std::set<long long> chosen;
  long long weight = 0, profit = 0;
  for (long long item : *s.bestItems) {
    ASSERT_GE(item, 0);
    ASSERT_LT(item, s.numberOfItems);
    EXPECT_TRUE(chosen.insert(item).second) << "item " << item << " included twice";
    weight += s.weights[item];
    profit += s.profits[item];
  }
  for (long long i = 0; i < s.numberOfItems; ++i) {
    if (fix[i] == 1) {
      EXPECT_TRUE(chosen.count(i)) << "item " << i << " was fixed to 1";
    } else if (fix[i] == 0) {
      EXPECT_FALSE(chosen.count(i)) << "item " << i << " was fixed to 0";
    }
  }
  EXPECT_LE(weight, s.capacity);
  EXPECT_EQ(profit, s.bestProfit);
}

// Everything a finished root search must leave, against the oracle.
void expectSolved(Solver& s, const std::vector<long long>& w, const std::vector<long long>& p,
                  long long capacity) {
  const long long n = static_cast<long long>(w.size());
  const long long best = optimum(w, p, capacity);
  EXPECT_GE(s.nodesExplored, 1);
  if (best == NONE) {
    EXPECT_FALSE(s.solutionFound);
  } else if (best >= 0) {
    ASSERT_TRUE(s.solutionFound);
    EXPECT_EQ(s.bestProfit, best);
  } else if (s.solutionFound) {
    // Every completion misses the threshold 0 the search starts with: the
    // first leaf it happens to reach need not be optimal, only a solution.
    EXPECT_LE(s.bestProfit, best);
  }
  if (s.solutionFound) {
    expectConsistentSolution(s, std::vector<unsigned char>(n, FREE));
    EXPECT_EQ(s.propagator->profitThreshold, s.bestProfit);
  }
  EXPECT_TRUE(s.fixedToOne->empty());
  std::vector<long long> freeSorted(s.freeItems->begin(), s.freeItems->end());
  std::sort(freeSorted.begin(), freeSorted.end());
  ASSERT_EQ(static_cast<long long>(freeSorted.size()), n);
  for (long long i = 0; i < n; ++i) ASSERT_EQ(freeSorted[i], i);
  expectAllFree(*s.propagator, w, p, capacity);
}

// ---------------------------------------------------------------------------

TEST(Oracle, DynamicProgrammingAgreesWithEnumeration) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    std::vector<long long> w(n), p(n);
    std::vector<unsigned char> fix(n);
    for (int i = 0; i < n; ++i) {
      w[i] = std::uniform_int_distribution<int>(-30, 30)(rng);
      p[i] = std::uniform_int_distribution<int>(-30, 30)(rng);
      const int f = std::uniform_int_distribution<int>(0, 5)(rng);
      fix[i] = f < 4 ? FREE : static_cast<unsigned char>(f - 4);
    }
    const long long capacity = std::uniform_int_distribution<int>(-60, 60)(rng);
    ASSERT_EQ(optimum(w, p, capacity, fix), optimumByEnumeration(w, p, capacity, fix))
        << "round " << round;
  }
}

// The program's own instances: seeded constructor, quiet listing checked too.
TEST(SolverOracle, SeededRunsFindTheOptimum) {
  const unsigned seeds = 2000;
  long long nodes = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Drawn d = drawAsTheProgram(seed);
    Capture err(2);
    Solver s(seed);
    const std::string listing = err.finish();
    ASSERT_EQ(listing, d.listing);
    ASSERT_EQ(s.numberOfItems, static_cast<long long>(d.w.size()));
    ASSERT_EQ(s.capacity, d.capacity);
    s.search();
    expectSolved(s, d.w, d.p, d.capacity);
    nodes += s.nodesExplored;
    if (HasFailure()) return;
  }
  std::printf("seeded runs: %u seeds (1..%u), %lld nodes\n", seeds, seeds, nodes);
}

struct Shape {
  int minItems, maxItems, minValue, maxValue, minCapacity, maxCapacity, zeroOneIn;
};

// Instances given directly: small values with many zeros (weightless items,
// items without profit), negative capacities, and the program's ranges.
TEST(SolverOracle, GivenInstancesFindTheOptimum) {
  const Shape shapes[] = {
      {0, 8, -6, 6, -10, 12, 3},
      {0, 16, -12, 12, -25, 40, 4},
      {10, 24, -100, 99, 100, 199, 0},
  };
  std::mt19937 rng(4242);
  long long instances = 0;
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 1000; ++round, ++instances) {
      const int n = std::uniform_int_distribution<int>(shape.minItems, shape.maxItems)(rng);
      std::vector<long long> w(n), p(n);
      auto value = [&]() -> long long {
        if (shape.zeroOneIn && std::uniform_int_distribution<int>(0, shape.zeroOneIn)(rng) == 0)
          return 0;
        return std::uniform_int_distribution<int>(shape.minValue, shape.maxValue)(rng);
      };
      for (int i = 0; i < n; ++i) {
        w[i] = value();
        p[i] = value();
      }
      const long long capacity =
          std::uniform_int_distribution<int>(shape.minCapacity, shape.maxCapacity)(rng);
      const unsigned seed = static_cast<unsigned>(rng());
      std::ostringstream trace;
      trace << "instance " << instances << " seed " << seed << " capacity " << capacity
            << " (w,p):";
      for (int i = 0; i < n; ++i) trace << " (" << w[i] << "," << p[i] << ")";
      SCOPED_TRACE(trace.str());
      Solver s(n, w.data(), p.data(), capacity, seed);
      EXPECT_EQ(s.profitThreshold, 0);
      EXPECT_EQ(s.nodesExplored, 0);
      EXPECT_FALSE(s.solutionFound);
      EXPECT_EQ(s.bestProfit, -1);
      s.search();
      expectSolved(s, w, p, capacity);
      EXPECT_EQ(s.profitThreshold, 0);
      if (HasFailure()) return;
    }
  }
  std::printf("given instances: %lld\n", instances);
}

// Searches that start from a node with random fixings (and lists to match):
// the result is the best completion of those fixings, and the node leaves
// lists and propagator exactly as it found them. Counts how often the node's
// filter lists an item twice, in both lists, or against a fixing in force.
TEST(SolverOracle, SearchFromFixedNodesRestoresItsState) {
  std::mt19937 rng(99);
  long long twice = 0, both = 0, againstFixing = 0, states = 0;
  for (int round = 0; round < 6000; ++round, ++states) {
    const int n = std::uniform_int_distribution<int>(1, 10)(rng);
    std::vector<long long> w(n), p(n);
    std::vector<unsigned char> fix(n);
    for (int i = 0; i < n; ++i) {
      const int zw = std::uniform_int_distribution<int>(0, 3)(rng);
      const int zp = std::uniform_int_distribution<int>(0, 3)(rng);
      w[i] = zw == 0 ? 0 : std::uniform_int_distribution<int>(-9, 9)(rng);
      p[i] = zp == 0 ? 0 : std::uniform_int_distribution<int>(-9, 9)(rng);
      const int f = std::uniform_int_distribution<int>(0, 4)(rng);
      fix[i] = f < 3 ? FREE : static_cast<unsigned char>(f - 3);
    }
    const long long capacity = std::uniform_int_distribution<int>(-10, 25)(rng);
    const unsigned seed = static_cast<unsigned>(rng());
    std::ostringstream trace;
    trace << "round " << round << " seed " << seed << " capacity " << capacity
          << " (w,p,fix):";
    for (int i = 0; i < n; ++i) trace << " (" << w[i] << "," << p[i] << "," << int(fix[i]) << ")";
    SCOPED_TRACE(trace.str());

    Solver s(n, w.data(), p.data(), capacity, seed);
    std::vector<long long> items;
    std::vector<unsigned char> codes;
    s.freeItems->clear();
    for (int i = 0; i < n; ++i) {
      if (fix[i] == FREE) {
        s.freeItems->push_back(i);
        continue;
      }
      items.push_back(i);
      codes.push_back(fix[i]);
      if (fix[i] == 1) s.fixedToOne->push_back(i);
    }
    s.propagator->update(items.data(), static_cast<long long>(items.size()), codes.data(), 0);
    const std::list<long long> freeBefore = *s.freeItems;
    const std::list<long long> onesBefore = *s.fixedToOne;

    {  // What the first node's filter reports (report only: fixes nothing).
      std::vector<long long> ones(2 * n), zeros(2 * n);
      long long o = 0, z = 0;
      if (s.propagator->filter(ones.data(), zeros.data(), o, z, 1) > 0) {
        std::multiset<long long> inOnes(ones.begin(), ones.begin() + o);
        std::set<long long> inZeros(zeros.begin(), zeros.begin() + z);
        bool t = false, b = false, a = false;
        for (long long item : inOnes) {
          if (inOnes.count(item) > 1) t = true;
          if (inZeros.count(item)) b = true;
          if (fix[item] == 0) a = true;
        }
        for (long long item : inZeros)
          if (fix[item] == 1) a = true;
        twice += t;
        both += b;
        againstFixing += a;
      }
    }

    s.search();

    const long long best = optimum(w, p, capacity, fix);
    if (best != NONE && best >= 0) {
      ASSERT_TRUE(s.solutionFound);
      EXPECT_EQ(s.bestProfit, best);
    }
    if (best == NONE) {
      EXPECT_FALSE(s.solutionFound);
    }
    if (s.solutionFound) {
      expectConsistentSolution(s, fix);
      if (best != NONE) {
        EXPECT_LE(s.bestProfit, best);
      }
    }
    std::vector<long long> freeAfter(s.freeItems->begin(), s.freeItems->end());
    std::vector<long long> freeSorted(freeBefore.begin(), freeBefore.end());
    std::sort(freeAfter.begin(), freeAfter.end());
    EXPECT_EQ(freeAfter, freeSorted);
    EXPECT_EQ(*s.fixedToOne, onesBefore);
    for (int i = 0; i < n; ++i) {
      const KPSUB* sub = s.propagator->primarySub;
      unsigned char y = sub->fixState[sub->positionOf[i]];
      unsigned char x = (y == FREE || !sub->complemented[i]) ? y : 1 - y;
      ASSERT_EQ(x, fix[i]) << "item " << i << " after the search";
    }
    if (HasFailure()) return;
  }
  std::printf("node states %lld: filter listed an item twice in %lld, in both lists in %lld, "
              "against a fixing in force in %lld\n",
              states, twice, both, againstFixing);
  EXPECT_GT(twice, 0);
  EXPECT_GT(both, 0);
}

// (weight, profit) (0, 6), (12, 2), (-7, -3), capacity 17: once item 2 is
// fixed to 1, item 0 is found by the primary's one filter and by the
// complement's zero filter. Taken literally the search then fixes it to 1
// twice, lists it twice among the included items and releases it twice.
TEST(SolverMends, WeightlessItemFoundByBothFiltersIsCountedOnce) {
  std::vector<long long> w = {0, 12, -7};
  std::vector<long long> p = {6, 2, -3};
  {
    Twinsieve ts(3, w.data(), p.data(), 17, 0);
    long long item = 2;
    unsigned char one = 1;
    ts.update(&item, 1, &one, 0);
    long long ones[6], zeros[6], o = 0, z = 0;
    ASSERT_GE(ts.filter(ones, zeros, o, z, 1), 0);
    EXPECT_EQ(std::count(ones, ones + o, 0), 2) << "the case no longer lists item 0 twice";
  }
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Solver s(3, w.data(), p.data(), 17, seed);
    s.search();
    expectSolved(s, w, p, 17);
    EXPECT_EQ(s.bestProfit, 8);  // items 0 and 1
    if (HasFailure()) return;
  }
}

// (weight, profit) (-3, 1), (-3, -3), capacity -4: the root's filter lists
// item 1 among the ones and the zeros (and item 0 among the ones). The request
// holds both codes; applied in order, item 1 ends at 0, and the lists must
// say so. That leaf weighs -3 > -4: its bound is -infinity, and as the first
// leaf it must not be recorded (only {0, 1} fits, with profit -2 < 0).
TEST(SolverMends, ItemInBothListsAndLeafOfBoundMinusInfinity) {
  std::vector<long long> w = {-3, -3};
  std::vector<long long> p = {1, -3};
  {
    Twinsieve ts(2, w.data(), p.data(), -4, 0);
    long long ones[4], zeros[4], o = 0, z = 0;
    ASSERT_GE(ts.filter(ones, zeros, o, z, 1), 0);
    EXPECT_EQ(std::count(ones, ones + o, 1), 1) << "the case no longer lists item 1 as 1";
    EXPECT_EQ(std::count(zeros, zeros + z, 1), 1) << "the case no longer lists item 1 as 0";
  }
  for (unsigned seed = 0; seed < 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Solver s(2, w.data(), p.data(), -4, seed);
    s.search();
    EXPECT_FALSE(s.solutionFound);
    EXPECT_EQ(s.bestProfit, -1);
    EXPECT_TRUE(s.bestItems->empty());
    EXPECT_EQ(s.nodesExplored, 1);
    expectSolved(s, w, p, -4);
  }
}

// ---------------------------------------------------------------------------
// Output.

// The report of a state set by hand, against text written from the format
// strings: gains of IEEE divisions by zero, negative zero, 64-bit values shown
// by their low 32 bits, sums taken from the arrays and not from bestProfit.
TEST(SolverOutput, ReportByteForByte) {
  std::vector<long long> w = {0, 0, 0, -3, 4, -7, 12};
  std::vector<long long> p = {6, -4, 0, 0, 10, -3, -100};
  Solver s(7, w.data(), p.data(), 5, 1);
  s.bestProfit = 16;
  s.nodesExplored = (1LL << 32) + 123456;
  s.bestItems->assign({4, 0, 5});
  volatile double zero = 0.0;
  const std::string nan = std::signbit(zero / zero) ? "-nan" : "nan";
  const std::string expected =
      "\n\n"
      "The Problem: \n"
      "   Number of items: 7 \n"
      "   Profit threshold: 0 \n"
      "   Weight threshold: 5 \n"
      "   Optimal profit: 16 \n"
      "   Number of nodes explored: 123456 \n"
      "\n"
      "   Problem: \n"
      "      0  : p: 6    \t w: 0    \t gain: inf\n"
      "      1  : p: -4   \t w: 0    \t gain: -inf\n"
      "      2  : p: 0    \t w: 0    \t gain: " + nan + "\n"
      "      3  : p: 0    \t w: -3   \t gain: -0.000000\n"
      "      4  : p: 10   \t w: 4    \t gain: 2.500000\n"
      "      5  : p: -3   \t w: -7   \t gain: 0.428571\n"
      "      6  : p: -100 \t w: 12   \t gain: -8.333333\n"
      "\n"
      "   Included items: \n"
      "      4 | 0 | 5 | \n"
      "\n"
      "   Accumulated profit: 13 \n"
      "   Accumulated weight: -3 \n";
  Capture out(1);
  Capture err(2);
  s.printSolution();
  const std::string errText = err.finish();
  const std::string outText = out.finish();
  EXPECT_EQ(outText, expected);
  EXPECT_EQ(errText, "");
}

TEST(SolverOutput, ReportOfAnEmptySolution) {
  std::vector<long long> w = {50, 7};
  std::vector<long long> p = {-1, 3};
  Solver s(2, w.data(), p.data(), 5, 3);
  s.search();
  ASSERT_TRUE(s.solutionFound);
  ASSERT_EQ(s.bestProfit, 0);
  const std::string nodes = std::to_string(s.nodesExplored);
  const std::string expected =
      "\n\n"
      "The Problem: \n"
      "   Number of items: 2 \n"
      "   Profit threshold: 0 \n"
      "   Weight threshold: 5 \n"
      "   Optimal profit: 0 \n"
      "   Number of nodes explored: " + nodes + " \n"
      "\n"
      "   Problem: \n"
      "      0  : p: -1   \t w: 50   \t gain: -0.020000\n"
      "      1  : p: 3    \t w: 7    \t gain: 0.428571\n"
      "\n"
      "   Included items: \n"
      "      \n"
      "\n"
      "   Accumulated profit: 0 \n"
      "   Accumulated weight: 0 \n";
  Capture out(1);
  s.printSolution();
  EXPECT_EQ(out.finish(), expected);
}

std::string fullRun(unsigned seed) {
  Capture out(1);
  Capture err(2);
  Solver* s = new Solver(seed);
  s->search();
  s->printSolution();
  delete s;
  const std::string e = err.finish();
  return e + "\x1e" + out.finish();
}

TEST(SolverOutput, SameSeedSameOutput) {
  for (unsigned seed : {5u, 77u, 1234u}) {
    const std::string first = fullRun(seed);
    const std::string second = fullRun(seed);
    EXPECT_EQ(first, second) << "seed " << seed;
    EXPECT_NE(first.find("The problem: \n"), std::string::npos);
    EXPECT_NE(first.find("   Optimal profit: "), std::string::npos);
  }
  EXPECT_NE(fullRun(5), fullRun(6));
}

// ---------------------------------------------------------------------------
// The program itself.

struct ChildRun {
  int status;
  std::string out, err;
  time_t before, after;
};

ChildRun runKnapsolve() {
  ChildRun run;
  std::FILE* outFile = std::tmpfile();
  std::FILE* errFile = std::tmpfile();
  std::fflush(stdout);
  std::fflush(stderr);
  run.before = time(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    execl(KNAPSOLVE_PATH, KNAPSOLVE_PATH, "ignored", "--arguments", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.after = time(nullptr);
  run.status = status;
  auto slurp = [](std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    return text;
  };
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  return run;
}

long long numberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return NONE;
  return std::stoll(text.substr(at + label.size()));
}

TEST(Knapsolve, RunsToTheOptimumAndRepeatsWithinOneSecond) {
  int checked = 0;
  for (int attempt = 0; attempt < 10 && checked < 2; ++attempt) {
    const ChildRun a = runKnapsolve();
    const ChildRun b = runKnapsolve();
    ASSERT_TRUE(WIFEXITED(a.status));
    EXPECT_EQ(WEXITSTATUS(a.status), 0);
    // The seed is the clock's second: only runs started and ended within one
    // second are known to have used it.
    if (a.before != a.after || a.after != b.before || b.before != b.after) continue;
    ++checked;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    const Drawn d = drawAsTheProgram(static_cast<unsigned>(a.before));
    EXPECT_EQ(a.err, d.listing);
    const long long best = optimum(d.w, d.p, d.capacity);
    EXPECT_EQ(numberAfter(a.out, "   Optimal profit: "), best);
    EXPECT_EQ(numberAfter(a.out, "   Accumulated profit: "), best);
    EXPECT_EQ(numberAfter(a.out, "   Profit threshold: "), 0);
    EXPECT_EQ(numberAfter(a.out, "   Number of items: "), static_cast<long long>(d.w.size()));
    EXPECT_EQ(numberAfter(a.out, "   Weight threshold: "), d.capacity);
    // The included items: distinct, within the capacity.
    const size_t at = a.out.find("   Included items: \n      ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream line(a.out.substr(at + 26, a.out.find('\n', at + 26) - at - 26));
    std::set<long long> chosen;
    long long weight = 0, item;
    std::string bar;
    while (line >> item >> bar) {
      EXPECT_EQ(bar, "|");
      EXPECT_TRUE(chosen.insert(item).second);
      weight += d.w[item];
    }
    EXPECT_LE(weight, d.capacity);
    EXPECT_EQ(numberAfter(a.out, "   Accumulated weight: "), weight);
  }
  EXPECT_GT(checked, 0) << "no pair of runs fell within one second";
}

}  // namespace
