// test_knapsack_dp.cpp - the knapsack propagator's exact tier beyond the LP
// bound: its dynamic program against enumeration on small instances of every
// generator class and family and on signed data with ties (any free set,
// capacity and threshold, a budget that runs out), and the propagator with
// the tier on and off against enumeration: every solution at a threshold
// counted, and the optimum under branch and bound. A failure prints the seed.
// Also the traced program (the point it finds) and the root heuristic's
// exchanges: it reaches the cardinality bound where p = w + c.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include <gecode/int.hh>
#include <gecode/search.hh>

#include "bench/gen/generator.h"
#include "gecode/gecode.h"
#include "gecode/knapsack/knapsack_dp.h"

namespace {

using namespace Gecode;
using twinsieve::detail::KnapsackDp;

struct Case {
  std::vector<long long> w, p;
  long long capacity;
  std::string name;
};

// Small instances: every generator class at R = 60 (capacities 1/4 to 3/4 of
// the weights), and signed ones with many equal items.
std::vector<Case> cases(int n, int seeds) {
  std::vector<Case> out;
  std::vector<kpgen::ClassName> all(std::begin(kpgen::classNames), std::end(kpgen::classNames));
  all.insert(all.end(), std::begin(kpgen::familyNames), std::end(kpgen::familyNames));
  for (const kpgen::ClassName& entry : all) {
    if (entry.value == kpgen::InstanceClass::Knapsolve) continue;
    for (int s = 1; s <= seeds; ++s) {
      kpgen::Recipe r;
      r.kind = entry.value;
      r.n = n;
      r.range = 60;
      r.h = 1 + s % 3;
      r.series = 3;
      r.seed = static_cast<std::uint64_t>(s);
      const kpgen::Instance inst = kpgen::generate(r);
      out.push_back({inst.weights, inst.profits, inst.capacity,
                     std::string(entry.name) + " seed " + std::to_string(s)});
    }
  }
  for (int s = 1; s <= 3 * seeds; ++s) {
    kpgen::Rng rng(static_cast<std::uint64_t>(1000 + s));
    Case c;
    const long long spread = 1 + s % 6;  // small spreads repeat items
    for (int i = 0; i < n; ++i) {
      c.w.push_back(rng.uniform(-spread, 3 * spread));
      c.p.push_back(rng.uniform(-spread, 3 * spread));
    }
    c.capacity = rng.uniform(-spread, 6 * spread);
    c.name = "signed seed " + std::to_string(1000 + s);
    out.push_back(c);
  }
  return out;
}

// The largest profit of a subset of the items in mask that weighs at most
// capacity, LLONG_MIN when none does.
long long bestByEnumeration(const Case& c, unsigned mask, long long capacity) {
  const int n = static_cast<int>(c.w.size());
  long long best = LLONG_MIN;
  for (unsigned s = 0; s < (1u << n); ++s) {
    if (s & ~mask) continue;
    long long w = 0, p = 0;
    for (int i = 0; i < n; ++i)
      if (s >> i & 1u) w += c.w[static_cast<std::size_t>(i)], p += c.p[static_cast<std::size_t>(i)];
    if (w <= capacity) best = std::max(best, p);
  }
  return best;
}

TEST(KnapsackDp, AnswersAsEnumerationOnEveryClass) {
  long long unknown = 0, decided = 0;
  for (const Case& c : cases(11, 4)) {
    KnapsackDp dp(c.w, c.p);
    kpgen::Rng rng(7);
    for (int round = 0; round < 12; ++round) {
      const unsigned mask = round == 0 ? (1u << c.w.size()) - 1
                                       : static_cast<unsigned>(rng.uniform(0, (1 << c.w.size()) - 1));
      const long long capacity = c.capacity + rng.uniform(-5, 5);
      const long long best = bestByEnumeration(c, mask, capacity);
      const long long thresholds[] = {best == LLONG_MIN ? 0 : best - 3, best == LLONG_MIN ? 0 : best,
                                      best == LLONG_MIN ? 0 : best + 1, LLONG_MIN / 4};
      for (long long threshold : thresholds) {
        for (long long budget : {1LL << 30, 3LL}) {
          SCOPED_TRACE(c.name + " round " + std::to_string(round) + " mask " +
                       std::to_string(mask) + " capacity " + std::to_string(capacity) +
                       " threshold " + std::to_string(threshold) + " budget " +
                       std::to_string(budget));
          const KnapsackDp::Result r =
              dp.solve([mask](int i) { return (mask >> i & 1u) != 0; }, capacity, threshold, budget);
          if (r.outcome == KnapsackDp::Outcome::Unknown) {
            ASSERT_EQ(budget, 3) << "a large budget always decides";
            ++unknown;
            continue;
          }
          ++decided;
          if (best == LLONG_MIN || best < threshold) {
            ASSERT_EQ(r.outcome, KnapsackDp::Outcome::Below) << "best " << r.best;
          } else {
            ASSERT_EQ(r.outcome, KnapsackDp::Outcome::Best);
            ASSERT_EQ(r.best, best);
          }
        }
      }
    }
  }
  EXPECT_GT(unknown, 0);
  EXPECT_GT(decided, 0);
}

// The traced program behind the root heuristic: its point fits, and it is
// the optimum whenever the program ended within its budget.
TEST(KnapsackDp, BestPointFitsAndIsOptimalWhenComplete) {
  long long complete = 0, stopped = 0;
  for (const Case& c : cases(12, 4)) {
    KnapsackDp dp(c.w, c.p);
    for (long long capacity : {c.capacity - 3, c.capacity, c.capacity + 4}) {
      for (long long budget : {1LL << 30, 2LL}) {
        SCOPED_TRACE(c.name + " capacity " + std::to_string(capacity) + " budget " +
                     std::to_string(budget));
        const long long best = bestByEnumeration(c, ~0u, capacity);
        std::vector<int> values;
        bool done = false;
        if (!dp.bestPoint(capacity, budget, values, done)) {
          ASSERT_EQ(best, LLONG_MIN);
          continue;
        }
        ASSERT_NE(best, LLONG_MIN);
        long long w = 0, p = 0;
        for (std::size_t i = 0; i < c.w.size(); ++i)
          if (values[i]) w += c.w[i], p += c.p[i];
        ASSERT_LE(w, capacity);
        if (done) {
          ASSERT_EQ(p, best);
        }
        ++(done ? complete : stopped);
      }
    }
  }
  EXPECT_GT(complete, 0);
  EXPECT_GT(stopped, 0);
}

// Items, the two sums and the tier's propagation; the sums' domains start at
// the threshold (profit) and end at the capacity (load).
class Model : public IntMaximizeSpace {
 public:
  Model(const Case& c, long long threshold)
      : x(*this, static_cast<int>(c.w.size()), 0, 1), load(*this, -1000, static_cast<int>(c.capacity)),
        profit(*this, static_cast<int>(std::max(-1000LL, threshold)), 1000) {
    IntArgs w, p;
    for (std::size_t i = 0; i < c.w.size(); ++i) w << static_cast<int>(c.w[i]), p << static_cast<int>(c.p[i]);
    twinsieve::knapsack(*this, w, p, x, load, profit);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Model(Model& other) : IntMaximizeSpace(other) {
    x.update(*this, other.x);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar load, profit;
};

long long countByEnumeration(const Case& c, long long threshold) {
  const int n = static_cast<int>(c.w.size());
  long long count = 0;
  for (unsigned s = 0; s < (1u << n); ++s) {
    long long w = 0, p = 0;
    for (int i = 0; i < n; ++i)
      if (s >> i & 1u) w += c.w[static_cast<std::size_t>(i)], p += c.p[static_cast<std::size_t>(i)];
    count += w <= c.capacity && p >= threshold;
  }
  return count;
}

class TierSwitch {
 public:
  explicit TierSwitch(bool on) : before(twinsieve::knapsackDpTierOn()) { twinsieve::knapsackDpTier(on); }
  ~TierSwitch() { twinsieve::knapsackDpTier(before); }

 private:
  bool before;
};

TEST(KnapsackDp, PropagatorCountsAndOptimaAsEnumerationWithTierOnAndOff) {
  const twinsieve::KnapsackDpStatistics start = twinsieve::knapsackDpStatistics();
  for (bool on : {true, false}) {
    TierSwitch tier(on);
    for (const Case& c : cases(12, 2)) {
      const long long best = bestByEnumeration(c, ~0u, c.capacity);
      SCOPED_TRACE(c.name + (on ? " tier on" : " tier off"));
      {
        Model* root = new Model(c, -1000);
        BAB<Model> engine(root);
        delete root;
        long long found = LLONG_MIN;
        while (Model* s = engine.next()) {
          found = s->profit.val();
          delete s;
        }
        ASSERT_EQ(found, best);
      }
      if (best == LLONG_MIN) continue;
      for (long long threshold : {best - 7, best - 1, best, best + 1}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        Model* root = new Model(c, threshold);
        DFS<Model> engine(root);
        delete root;
        long long count = 0;
        while (Model* s = engine.next()) {
          ++count;
          delete s;
        }
        ASSERT_EQ(count, countByEnumeration(c, threshold));
      }
    }
  }
  // The cases above must exercise the tier, or the "on" half proves nothing.
  const twinsieve::KnapsackDpStatistics end = twinsieve::knapsackDpStatistics();
  EXPECT_GT(end.runs, start.runs);
  EXPECT_GT(end.failures, start.failures);
  EXPECT_GT(end.bounds, start.bounds);
}

// p = w + 100: every solution holds at most k items (the k lightest fill the
// capacity) and so gains at most capacity + 100 k. Here the core around the
// critical item trades only items of about the same weight; the bound is
// reached by trading a light item for a heavy one.
TEST(KnapsackHeuristic, ReachesTheCardinalityBoundOnStronglyCorrelatedItems) {
  for (int seed = 1; seed <= 3; ++seed) {
    kpgen::Recipe recipe;
    recipe.kind = kpgen::InstanceClass::StronglyCorrelated;
    recipe.n = 100000;
    recipe.range = 1000;
    recipe.h = 50;
    recipe.series = 100;
    recipe.seed = static_cast<std::uint64_t>(seed);
    const kpgen::Instance inst = kpgen::generate(recipe);
    std::vector<long long> sorted(inst.weights);
    std::sort(sorted.begin(), sorted.end());
    long long k = 0, load = 0;
    while (load + sorted[static_cast<std::size_t>(k)] <= inst.capacity) load += sorted[static_cast<std::size_t>(k++)];
    const twinsieve::KnapsackHeuristicResult r =
        twinsieve::knapsackHeuristic(inst.weights, inst.profits, inst.capacity);
    long long w = 0, p = 0;
    for (std::size_t i = 0; i < inst.weights.size(); ++i)
      if (r.values[i]) w += inst.weights[i], p += inst.profits[i];
    EXPECT_TRUE(r.found && w == r.load && p == r.profit && w <= inst.capacity) << "seed " << seed;
    EXPECT_EQ(r.profit, inst.capacity + 100 * k) << "seed " << seed;
  }
}

}  // namespace
