// first_solution.cpp - the searches multiknapsack runs at posting, as a list
// of steps over one state: the incumbent point, the cardinality plans of
// the box (built once per incumbent) and the plan the count brancher gets;
// see first_solution.h.
#include "gecode/mkp/first_solution.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/lds.h"
#include "gecode/mkp/lns.h"
#include "gecode/mkp/preproof.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// How many counts of items, most promising first, the greedy starts from
// besides its own. The other budgets are the options' (firstSolution.lns,
// firstSolution.lds), their sum the bound on the nodes searched here.
constexpr std::size_t kGreedyCounts = 4;

class FirstSolution {
 public:
  FirstSolution(const std::shared_ptr<const Mkp>& problem, const Box& box, long long floor,
                const MultiknapsackOptions& options, const MultiknapsackExperiments& experiments)
      : problem(*problem), box(box), floor(floor), options(options), experiments(experiments),
        cardinality(options.cardinality.enabledFor(problem->m)), order(surrogateOrder(*problem, box)),
        point(mkpHeuristic(*problem, box, order)), greedy(point.value),
        plans(problem, box, point.found ? point.value : LLONG_MIN / 2) {
    if (cardinality) counts = plan(point.found ? point.value : LLONG_MIN / 2);
  }

  // The greedy again for the most promising counts an improving point can
  // hold, each in the order of its own count's reduced costs and with at
  // most that many items: the optimum's count is often not the LP's best.
  void greedyByCounts() {
    startsAt = std::max(floor - 1, point.value);
    const CardinalityPlan& starts = cardinality ? counts : plans.at(startsAt);
    for (std::size_t t = 0; t < std::min<std::size_t>(starts.order.size(), kGreedyCounts); ++t) {
      const int k = starts.order[t];
      if (starts.rows[k].trivial) continue;
      MkpPoint start =
          mkpHeuristic(problem, box, reducedCostOrder(problem.n, problem.p.data(), starts.rows[k]), k);
      if (start.found && start.value > point.value) point = std::move(start);
    }
  }
  // The cores of the root LP and of the most promising counts' LPs, those
  // the greedy started from; on problems of the experiments' size, with the
  // node LP.
  void coreSearch(const CountSubtree& subtree) {
    const MultiknapsackOptions::FirstSolution::Core& core = options.firstSolution.core;
    if (core.lps == 0 || problem.m < experiments.coreMinRows || problem.n > experiments.coreMaxItems ||
        subtree.nodeLpStep == 0)
      return;
    const SurrogateRow root = surrogateRow(problem, box);
    std::vector<CoreLp> lps(1, CoreLp{-1, &root});
    const CardinalityPlan& starts = cardinality ? counts : plans.at(startsAt);
    for (std::size_t t = 0; t < starts.order.size() && lps.size() < static_cast<std::size_t>(core.lps); ++t)
      lps.push_back(CoreLp{starts.order[t], &starts.rows[static_cast<std::size_t>(starts.order[t])]});
    const long long searched = point.value;
    CoreBudget budget;
    budget.size = static_cast<std::size_t>(core.size);
    budget.nodes = core.nodes;
    budget.flipCore = static_cast<std::size_t>(core.flipCore);
    budget.flips = static_cast<std::size_t>(core.flips);
    budget.flipNodes = core.flipNodes;
    statistics.coreNodes = improveByCores(problem, box, lps, point, budget, subtree, options.halt);
    adopt(searched);
  }
  // Two items out, refill: what the greedy's own moves miss.
  void polish() { mkpPolish(problem, box, order, point); }
  // Large-neighbourhood search; with the cardinality, its rounds by count.
  void localSearch() {
    const MultiknapsackOptions::FirstSolution::Lns& lns = options.firstSolution.lns;
    const long long before = point.value;
    statistics.lnsNodes = improveByLns(problem, box, order, point, lns.rounds, lns.free,
                                       static_cast<unsigned long>(lns.nodes),
                                       cardinality ? &counts : nullptr, options.halt);
    if (point.value > before) polish();
    if (cardinality && point.value > greedy) counts = plan(point.value);
  }
  // Limited discrepancy search, on problems of the experiments' size range.
  void discrepancySearch() {
    const MultiknapsackOptions::FirstSolution::Lds& lds = options.firstSolution.lds;
    if (lds.nodes == 0 || problem.n < experiments.ldsMinItems || problem.n > experiments.ldsMaxItems)
      return;
    const long long searched = point.value;
    statistics.ldsNodes = twinsieve::discrepancySearch(plans, box, order, point, lds.discrepancies,
                                                       static_cast<unsigned long>(lds.nodes), options.halt);
    adopt(searched);
  }

  const Mkp& problem;
  const Box& box;
  const long long floor;  // profit.min at posting
  const MultiknapsackOptions& options;
  const MultiknapsackExperiments& experiments;
  const bool cardinality;
  const std::vector<int> order;  // the surrogate order of the box
  MkpPoint point;                // the incumbent
  const long long greedy;        // its profit from the greedy alone
  CardinalityPlans plans;
  CardinalityPlan counts;  // the count brancher's, with cardinality
  long long startsAt = 0;  // the incumbent of the plan the greedy's counts came from
  MultiknapsackStatistics statistics;

 private:
  // Only points above max(the incumbent, profit.min - 1) are improving.
  CardinalityPlan plan(long long value) { return plans.at(std::max(floor - 1, value)); }
  // A better point from a search: polished, and the count brancher's plan
  // made again for its value, keeping the bounds known before.
  void adopt(long long searched) {
    if (point.value <= searched) return;
    polish();
    if (!cardinality) return;
    const std::vector<long long> known = counts.bound;
    counts = plan(point.value);
    for (std::size_t k = 0; k < known.size(); ++k) counts.bound[k] = std::min(counts.bound[k], known[k]);
  }
};

}  // namespace

void postFirstSolution(Home home, const std::shared_ptr<const Mkp>& problem, const BoolVarArgs& x,
                       IntVar profit, const MultiknapsackOptions& options,
                       const MultiknapsackExperiments& experiments, const CountSubtree& subtree,
                       const NodeLpLink& link, bool countItems) {
  const Box box = Box::of(x);
  FirstSolution f(problem, box, profit.min(), options, experiments);
  // Without the first solution's brancher, the greedy's point only narrows
  // the counts.
  if (options.firstSolution.enabled && f.point.found) {
    f.greedyByCounts();
    f.polish();
    f.statistics.greedy = f.point.value;
    f.coreSearch(subtree);
    f.localSearch();
    f.discrepancySearch();
    f.statistics.found = true;
    f.statistics.first = f.point.value;
    if (options.statistics) *options.statistics = f.statistics;
  }
  const bool usable = f.point.found && f.point.value >= profit.min() && f.point.value <= profit.max();
  if (options.firstSolution.enabled && usable) rootSolution(home, x, f.point.x, profit, true);
  if (!f.cardinality || home.failed()) return;
  postCardinality(home, x, profit, problem, std::move(f.counts), subtree,
                  countItems ? &f.order : nullptr, link);
}

}  // namespace twinsieve
