// threshold_point.cpp - a point of a multidimensional knapsack at or above a
// threshold of its profit, for a satisfaction model's root solution; see
// threshold_point.h.
#include "gecode/mkp/threshold_point.h"

#include <gecode/int.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <memory>

#include "gecode/gecode.h"
#include "gecode/item_order.h"
#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/item_order.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// The problem with its profit held in least..most from the start: every node
// whose LP bound misses least fails, as in a proof with that incumbent.
// Items in the given order, each first to its value in `first` (1 for every
// item when it is empty); with counts, multiknapsack's count branching and
// its item order below each count go first.
class ThresholdSpace : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  ThresholdSpace(const IntArgs& p, const IntArgs& w, const IntArgs& b, const long long* lo,
                 const long long* hi, int least, int most, const std::vector<int>& order,
                 const std::vector<int>& first, bool counts)
      : x(*this, p.size(), 0, 1), profit(*this, least, most) {
    for (int j = 0; j < x.size(); ++j)
      if (lo[j] == hi[j]) rel(*this, x[j], IRT_EQ, static_cast<int>(lo[j]));
    MultiknapsackOptions options;
    options.nodeLp.step = 0;
    options.refresh = {0, 0};
    options.cardinality.enabled = counts;
    options.cardinality.itemBranching = counts;
    multiknapsack(*this, p, w, b, x, profit, options);
    BoolVarArgs ordered;
    for (int j : order) ordered << x[j];
    if (first.empty()) {
      branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
      return;
    }
    std::vector<int> value;
    for (int j : order) value.push_back(first[static_cast<std::size_t>(j)]);
    branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL([value](const Space&, BoolVar, int i) {
             return value[static_cast<std::size_t>(i)];
           }));
  }
  ThresholdSpace(ThresholdSpace& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new ThresholdSpace(*this); }
};

// One search of the portfolio, resumed with a larger node limit each turn.
struct Run {
  std::unique_ptr<Search::NodeStop> stop;
  std::unique_ptr<DFS<ThresholdSpace>> engine;
};

}  // namespace

MkpPoint thresholdPoint(const Mkp& problem, const Box& box,
                        long long least, long long most, unsigned long nodes) {
  const long long n = problem.n, m = problem.m;
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  const SurrogateRow row = surrogateRow(problem, box);
  const std::vector<long long> a = row.trivial ? std::vector<long long>(n, 0) : row.weight;
  const std::vector<int> order = efficiencyOrder(n, p, a.data());
  MkpPoint point = mkpHeuristic(problem, box, order);
  if (point.found && point.value >= least && point.value <= most) return point;
  point = MkpPoint();
  if (least > most || least < Int::Limits::min || most > Int::Limits::max) return point;
  // Complete searches, run in turn with node limits doubled every turn, until
  // the budget is spent: the time to a first point is heavy-tailed and
  // differs between orders by far more than their cost per node. Per turn,
  // limit L for the order of the root LP's certainty with its rounded values
  // first (on Chu-Beasley 100x5 with the optimum as threshold: fewer nodes
  // than the surrogate order taken first on 16 of 22, up to 18 times fewer,
  // but up to 200 times more on a few); L/16 each for the
  // same order on the LPs of the three most promising counts (sum x = k gives
  // other duals, hence another order of the same problem; on a few problems
  // one of them is 5 to 30 times faster); L/4 for multiknapsack's search by
  // counts (far faster on a few where the others are slow).
  const IntArgs pa(std::vector<int>(p, p + n)), wa(std::vector<int>(w, w + m * n)),
      ba(std::vector<int>(b, b + m));
  struct Plan {
    std::vector<int> order, first;
    bool counts;
    unsigned long share;
  };
  std::vector<Plan> plans(1, Plan{{}, {}, false, 16});
  plans[0].order = certaintyOrder(n, p, row, plans[0].first);
  std::vector<Run> runs;
  auto start = [&](const Plan& plan) {
    ThresholdSpace root(pa, wa, ba, lo, hi, static_cast<int>(least), static_cast<int>(most),
                        plan.order, plan.first, plan.counts);
    if (root.status() == SS_FAILED) return false;  // the LP bound misses least
    runs.emplace_back();
    runs.back().stop.reset(new Search::NodeStop(0));
    Search::Options so;
    so.threads = 1;
    so.stop = runs.back().stop.get();
    runs.back().engine.reset(new DFS<ThresholdSpace>(&root, so));
    return true;
  };
  if (!start(plans[0])) return point;
  unsigned long limit = std::min<unsigned long>(nodes / 8, 500), spent = 0;
  while (true) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      Run& r = runs[k];
      const unsigned long before = r.engine->statistics().node;
      r.stop->limit(std::max<unsigned long>(1, limit * plans[k].share / plans[0].share));
      std::unique_ptr<ThresholdSpace> s(r.engine->next());
      spent += r.engine->statistics().node - before;
      if (s) {
        point.found = true;
        point.value = s->profit.val();
        point.x.resize(static_cast<std::size_t>(n));
        for (long long j = 0; j < n; ++j)
          point.x[static_cast<std::size_t>(j)] = s->x[static_cast<int>(j)].val();
        return point;
      }
      // Searched to the end: no point at all, which the model's search finds again.
      if (!r.engine->stopped() || spent >= nodes) return point;
      if (plans.size() > 1) continue;
      // The others only once the first turn of the first found nothing: most
      // small problems never need their LPs.
      const CardinalityPlan byCount = cardinalityPlan(problem, box, true, least - 1);
      for (std::size_t t = 0; t < byCount.order.size() && t < 3; ++t) {
        const SurrogateRow& kRow = byCount.rows[static_cast<std::size_t>(byCount.order[t])];
        if (kRow.trivial) continue;
        plans.push_back(Plan{{}, {}, false, 1});
        plans.back().order = certaintyOrder(n, p, kRow, plans.back().first);
      }
      plans.push_back(Plan{order, {}, true, 4});
      for (std::size_t t = 1; t < plans.size(); ++t)
        if (!start(plans[t])) return point;
    }
    limit *= 2;
  }
}

}  // namespace twinsieve
