// lns.h - large-neighbourhood search from a point of a multidimensional
// knapsack, before the proof (lns.cpp).
#ifndef TWINSIEVE_GECODE_MKP_LNS_H
#define TWINSIEVE_GECODE_MKP_LNS_H

#include <functional>
#include <vector>

#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/heuristic.h"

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

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_LNS_H
