// threshold_point.cpp - a point of a multidimensional knapsack at or above a
// threshold of its profit, for a satisfaction model's root solution; see
// threshold_point.h.
#include "gecode/mkp/threshold_point.h"

#include <gecode/int.hh>

#include <algorithm>
#include <climits>
#include <memory>

#include "gecode/item_order.h"
#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/preproof.h"

namespace twinsieve {

using namespace Gecode;

MkpPoint thresholdPoint(const Mkp& problem, const Box& box,
                        long long least, long long most, unsigned long nodes) {
  const long long n = problem.n;
  const long long* p = problem.p.data();
  const SurrogateRow row = surrogateRow(problem, box);
  const std::vector<long long> a = row.trivial ? std::vector<long long>(n, 0) : row.weight;
  const std::vector<int> order = efficiencyOrder(n, p, a.data());
  MkpPoint point = mkpHeuristic(problem, box, order);
  if (point.found && point.value >= least && point.value <= most) return point;
  const long long greedy = point.found ? point.value : LLONG_MIN / 2;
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
  CardinalityPlans byCounts(std::make_shared<const Mkp>(problem), box, greedy);
  struct Plan {
    std::vector<int> order, first;
    bool counts;
    unsigned long share;
  };
  std::vector<Plan> plans(1, Plan{{}, {}, false, 16});
  plans[0].order = certaintyOrder(n, p, row, plans[0].first);
  std::vector<std::unique_ptr<PreProofRun>> runs;
  auto start = [&](const Plan& plan) {
    PreProofSearch search;
    search.problem = byCounts.problem();
    search.box = box;
    search.least = least;
    search.most = most;
    search.order = plan.order;
    search.first = plan.first;
    search.improving = false;
    if (plan.counts) {  // multiknapsack's search by counts, its items too
      search.plan = &byCounts.searching(least);
      search.countItems = &order;
    }
    PreProofSpace root(search);
    if (root.status() == SS_FAILED) return false;  // the LP bound misses least
    runs.emplace_back(new PreProofRun(root, false, {}));
    return true;
  };
  if (!start(plans[0])) return point;
  unsigned long limit = std::min<unsigned long>(nodes / 8, 500), spent = 0;
  while (true) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      PreProofRun& r = *runs[k];
      const unsigned long before = r.nodes();
      r.limit(std::max<unsigned long>(1, limit * plans[k].share / plans[0].share));
      const std::unique_ptr<PreProofSpace> s = r.next();
      spent += r.nodes() - before;
      if (s) {
        point.found = true;
        point.value = s->profit.val();
        readPoint(*s, point.x);
        return point;
      }
      // Searched to the end: no point at all, which the model's search finds again.
      if (!r.stopped() || spent >= nodes) return point;
      if (plans.size() > 1) continue;
      // The others only once the first turn of the first found nothing: most
      // small problems never need their LPs.
      const CardinalityPlan& byCount = byCounts.at(least - 1);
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
