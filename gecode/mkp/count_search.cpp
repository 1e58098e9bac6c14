// count_search.cpp - searches of single counts of items and the limited
// discrepancy search before the proof (count_search.h): branch and bound
// with multiknapsack's own parts (preproof.h), the counts in turn with node
// limits doubled every turn. Deterministic (node limits only).
#include "gecode/mkp/count_search.h"

#include <gecode/int.hh>

#include <algorithm>
#include <memory>
#include <vector>

#include "gecode/mkp/item_order.h"
#include "gecode/mkp/multiknapsack.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// One count's search, resumed with a larger node limit each turn.
struct Run {
  int count = 0;
  std::unique_ptr<PreProofRun> run;
  bool done = false;
};

// The search of multiknapsack's own parts for a better point than `point`,
// its count branching by `plans`, with a node LP every nodeLpStep
// assignments below K = k.
PreProofSearch improving(CardinalityPlans& plans, const Box& box, const MkpPoint& point,
                         long long most, int nodeLpStep) {
  PreProofSearch search;
  search.problem = plans.problem();
  search.box = box;
  search.least = point.value + 1;
  search.most = most;
  search.plan = &plans.searching(search.least);
  const MultiknapsackOptions::NodeLp nodeLp;  // the check's own budget
  search.subtree = CountSubtree{nodeLpStep, nodeLp.exactBudget, nodeLp.exactSize, 0, 0};
  return search;
}

}  // namespace

long long searchCounts(CardinalityPlans& plans, const Box& box, MkpPoint& point,
                       CardinalityPlan& plan, int counts, unsigned long nodes, int nodeLpStep,
                       const std::function<bool()>& halt) {
  const Mkp& problem = *plans.problem();
  const long long n = problem.n, m = problem.m;
  const long long* p = problem.p.data();
  if (!point.found || n == 0 || m == 0 || counts <= 0 || nodes == 0) return 0;
  long long most = 0;
  for (long long j = 0; j < n; ++j) most += std::max(0LL, p[j]);
  if (most > Int::Limits::max || point.value >= most || point.value < Int::Limits::min) return 0;
  std::vector<Run> runs;
  for (std::size_t t = 0; t < plan.order.size() && runs.size() < static_cast<std::size_t>(counts); ++t) {
    const int k = plan.order[t];
    const SurrogateRow& row = plan.rows[static_cast<std::size_t>(k)];
    if (row.trivial || plan.bound[static_cast<std::size_t>(k)] <= point.value) continue;
    PreProofSearch search = improving(plans, box, point, most, nodeLpStep);
    search.count = k;
    search.order = certaintyOrder(n, p, row, search.first);
    PreProofSpace root(search);
    runs.emplace_back();
    runs.back().count = k;
    runs.back().run.reset(new PreProofRun(root, true, halt));
  }
  // Each turn gives every search still open `limit` more nodes, doubled the
  // next turn, until the budget is spent; a search that ends proves its count.
  unsigned long limit = std::max<unsigned long>(1, nodes / (32 * std::max<std::size_t>(1, runs.size())));
  unsigned long spent = 0;
  for (bool open = true; open && spent < nodes && !(halt && halt()); limit *= 2) {
    open = false;
    for (Run& r : runs) {
      if (r.done || spent >= nodes) continue;
      const unsigned long before = r.run->nodes();
      r.run->limit(before + std::min(limit, nodes - spent));
      while (std::unique_ptr<PreProofSpace> s = r.run->next()) {
        if (s->profit.val() > point.value) {
          point.value = s->profit.val();
          readPoint(*s, point.x);
        }
      }
      spent += r.run->nodes() - before;
      if (r.run->stopped()) {
        open = true;
        continue;
      }
      // Every point with sum x = count is at most the best this search met
      // or below its floor, both at most the point's value now.
      r.done = true;
      plan.bound[static_cast<std::size_t>(r.count)] =
          std::min(plan.bound[static_cast<std::size_t>(r.count)], point.value);
    }
  }
  return static_cast<long long>(spent);
}

long long discrepancySearch(CardinalityPlans& plans, const Box& box, const std::vector<int>& order,
                            MkpPoint& point, int discrepancies, unsigned long nodes,
                            const std::function<bool()>& halt) {
  const Mkp& problem = *plans.problem();
  const long long n = problem.n, m = problem.m;
  const long long* p = problem.p.data();
  if (!point.found || n == 0 || m == 0 || discrepancies < 0 || nodes == 0) return 0;
  long long most = 0;
  for (long long j = 0; j < n; ++j) most += std::max(0LL, p[j]);
  if (most > Int::Limits::max || point.value < Int::Limits::min) return 0;
  unsigned long spent = 0;
  for (int d = 0; d <= discrepancies && spent < nodes && point.value < most && !(halt && halt());
       ++d) {
    // The counts branched first, by their bounds, as in multiknapsack's own
    // search; the discrepancies are counted on the items only.
    PreProofSearch search = improving(plans, box, point, most, 0);
    search.order = order;
    search.discrepancies = d;
    PreProofSpace root(search);
    PreProofRun run(root, true, halt);
    run.limit(nodes - spent);
    while (std::unique_ptr<PreProofSpace> s = run.next()) {
      point.value = s->profit.val();
      readPoint(*s, point.x);
    }
    spent += run.nodes();
  }
  return static_cast<long long>(spent);
}

}  // namespace twinsieve
