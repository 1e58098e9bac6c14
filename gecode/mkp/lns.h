// lns.h - large-neighbourhood search from a point of a multidimensional
// knapsack, before the proof (lns.cpp).
#ifndef TWINSIEVE_GECODE_MKP_LNS_H
#define TWINSIEVE_GECODE_MKP_LNS_H

#include <functional>
#include <vector>

#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/cardinality_search.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

// Large-neighbourhood search: `rounds` times, every free item
// but `free` random ones kept as in point, the rest searched with
// multiknapsack for a strictly better point within `nodes` nodes; with a
// plan, round r asks sum x = k for k the (r mod 3)-th count of plan->order,
// with that count's row. Data within
// Gecode's int, as multiknapsack takes them. Returns the nodes its searches
// explored.
long long improveByLns(const Mkp& problem, const Box& box,
                       const std::vector<int>& order, MkpPoint& point, int rounds, int free,
                       unsigned long nodes, const CardinalityPlan* plan = nullptr,
                       const std::function<bool()>& halt = {});

// An LP whose reduced costs choose a core: the root's (count -1) or that of
// sum x = count, whose row is then posted with the count.
struct CoreLp {
  int count = -1;
  const SurrogateRow* row = nullptr;
};

// How much of the core search to run: a core of `size` items, grown by half
// while searched to its end within `nodes` nodes; then `flips` searches of
// the core of `flipCore` items, each with one more item, the next one in
// the LP's certainty, flipped off its side, within `flipNodes` nodes. A
// zero size, node limit or flip count leaves that part out.
struct CoreBudget {
  std::size_t size = 0;
  long long nodes = 0;
  std::size_t flipCore = 0, flips = 0;
  long long flipNodes = 0;
};

// Core search: per LP of `cores`, in turn, the free items whose reduced
// costs are largest in absolute value kept at the LP's side (1 for a
// positive one), the others (the core) searched by branch and bound for a
// point better than point, with the node LP of `search` (nodeLpStep 0:
// none; its refresh is not posted), as `budget` says. point changes only to
// a better one; proves nothing. Data within Gecode's int. Returns the nodes
// explored.
long long improveByCores(const Mkp& problem, const Box& box, const std::vector<CoreLp>& cores,
                         MkpPoint& point, const CoreBudget& budget, const CountSubtree& search,
                         const std::function<bool()>& halt = {});

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_LNS_H
