// heuristic.h - a near-optimal feasible point of a multidimensional 0/1
// knapsack, found before the search so that the search starts with a good
// incumbent: greedy by a given item order, then local search (drop one item
// and refill, swap one item in for one out) until no move improves.
#ifndef TWINSIEVE_GECODE_MKP_HEURISTIC_H
#define TWINSIEVE_GECODE_MKP_HEURISTIC_H

#include <climits>
#include <vector>

#include "gecode/mkp/problem.h"

namespace twinsieve {

struct MkpPoint {
  bool found = false;     // a point of the box that meets every row (checked in integers)
  std::vector<int> x;     // 0/1 per item
  long long value = 0;    // p x
};

// max p x s.t. W x <= b (m rows of n weights, row after row), lo <= x <= hi;
// data of any sign. `order` lists the items, the most worth taking first
// (multiknapsackOrder). Returns found = false when the greedy cannot reach
// a feasible point (not a proof of infeasibility). With `most`, the point
// holds at most that many items.
MkpPoint mkpHeuristic(const Mkp& problem, const Box& box,
                      const std::vector<int>& order, long long most = LLONG_MAX);

// The greedy's local search from a feasible point, with one more move (two
// items out, refill without them); point changes only to a better one.
void mkpPolish(const Mkp& problem, const Box& box, const std::vector<int>& order,
               MkpPoint& point);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_HEURISTIC_H
