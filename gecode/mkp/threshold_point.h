// threshold_point.h - a point of a multidimensional 0/1 knapsack whose profit
// reaches a given least value (a satisfaction model's threshold row), found
// before the model's own search so that it can be offered first.
#ifndef TWINSIEVE_GECODE_THRESHOLD_POINT_H
#define TWINSIEVE_GECODE_THRESHOLD_POINT_H

#include <vector>

#include "gecode/mkp/heuristic.h"

namespace twinsieve {

// A point of lo <= x <= hi with W x <= b (m rows of n weights, row after row)
// and least <= p x <= most: multiknapsack's greedy and local search first,
// then two depth-first searches of the whole problem with profit in
// least..most, multiknapsack's propagators pruning by the LP bound from the
// first node, run in turn within `nodes` nodes in all: items by decreasing
// absolute reduced cost of the root LP, each first to the LP's rounded
// value, and multiknapsack's search by counts. found = false when neither
// meets the threshold (no proof that no point does). Deterministic; data
// within Gecode's int.
MkpPoint thresholdPoint(const Mkp& problem, const Box& box,
                        long long least, long long most, unsigned long nodes);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_THRESHOLD_POINT_H
