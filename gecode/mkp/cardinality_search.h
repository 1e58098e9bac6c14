// cardinality_search.h - the cardinality variable K = sum x of a
// multidimensional knapsack in the search: its propagator and brancher
// (cardinality_search.cpp).
#ifndef TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H
#define TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H

#include <gecode/int.hh>

#include <memory>
#include <vector>

#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/node_lp.h"

namespace twinsieve {

// The LPs solved again on the nodes below K = k, with sum x = k among the
// rows: the node LP (postNodeLp) every nodeLpStep assignments (0: none), with
// its exact check, and the refresh (postSurrogateRefresh) every refreshStep
// assignments, refreshCount times (0: none).
struct CountSubtree {
  int nodeLpStep = 0;
  long long exactBudget = 0, exactSize = 0;
  int refreshStep = 0, refreshCount = 0;
  // The count's own row as a relaxation propagator beside the node LP (the
  // node LP's first solve below K = k holds that row already).
  bool countRowWithNodeLp = false;
};

// Posts K = sum x, a propagator that removes every k with plan.bound[k] <
// profit.min, bounds profit by the largest bound left and, once K is fixed,
// posts the relaxation propagator on plan.rows[k] and the LPs of `subtree`
// with sum x = k; and a brancher
// on K that tries plan.order first.
// With rootOrder, a brancher on the items too, after K: by reduced cost on
// the row of K's count, by rootOrder while K is free. The node LP below
// K = k shows its rows to `link` (a brancher of the items reads them).
void postCardinality(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                     std::shared_ptr<const Mkp> problem, CardinalityPlan plan,
                     const CountSubtree& subtree, const std::vector<int>* rootOrder,
                     const NodeLpLink& link = NodeLpLink());

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H
