// count_search.h - searches of single counts of items and the limited
// discrepancy search of a multidimensional knapsack, before the proof
// (count_search.cpp).
#ifndef TWINSIEVE_GECODE_MKP_COUNT_SEARCH_H
#define TWINSIEVE_GECODE_MKP_COUNT_SEARCH_H

#include <functional>
#include <vector>

#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/preproof.h"

namespace twinsieve {

// Searches of single counts: for the first `counts` counts of plan.order
// whose bound exceeds point.value, a branch and bound with sum x = k and
// profit > point.value, multiknapsack's count branching by plans, items by
// the certainty of that count's LP (plan.rows[k]), each first to its rounded
// value, with the node LP every nodeLpStep assignments (0: none); the
// counts in turn, node limits doubled every turn, `nodes` in all. point
// changes only to a better one. A search that ends proves every point with
// that count at most point.value: plan.bound[k] is lowered to it (exact).
// Data within Gecode's int. Returns the nodes explored.
long long searchCounts(CardinalityPlans& plans, const Box& box, MkpPoint& point,
                       CardinalityPlan& plan, int counts, unsigned long nodes, int nodeLpStep,
                       const std::function<bool()>& halt = {});

// Limited discrepancy search: for d = 0, 1, ..., discrepancies, a branch and
// bound with profit > point.value and multiknapsack's count branching by
// plans, below each count the items in `order`, 1 first, with at most d
// second alternatives along a path; `nodes` in all. point changes only to a
// better one; proves nothing. Data within Gecode's int. Returns the nodes
// explored.
long long discrepancySearch(CardinalityPlans& plans, const Box& box, const std::vector<int>& order,
                            MkpPoint& point, int discrepancies, unsigned long nodes,
                            const std::function<bool()>& halt = {});

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_COUNT_SEARCH_H
