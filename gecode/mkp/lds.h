// lds.h - the limited discrepancy search of a multidimensional knapsack,
// before the proof (lds.cpp).
#ifndef TWINSIEVE_GECODE_MKP_LDS_H
#define TWINSIEVE_GECODE_MKP_LDS_H

#include <functional>
#include <vector>

#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/preproof.h"

namespace twinsieve {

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

#endif  // TWINSIEVE_GECODE_MKP_LDS_H
