// lds.cpp - the limited discrepancy search before the proof (lds.h): branch
// and bound with multiknapsack's own parts (preproof.h). Deterministic (node
// limits only).
#include "gecode/mkp/lds.h"

#include <gecode/int.hh>

#include <algorithm>
#include <memory>
#include <vector>

namespace twinsieve {

using namespace Gecode;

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
    PreProofSearch search;
    search.problem = plans.problem();
    search.box = box;
    search.least = point.value + 1;
    search.most = most;
    search.plan = &plans.searching(search.least);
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
