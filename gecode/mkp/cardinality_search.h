// cardinality_search.h - the cardinality variable K = sum x of a
// multidimensional knapsack in the search: its propagator and brancher
// (cardinality_search.cpp).
#ifndef TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H
#define TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H

#include <gecode/int.hh>

#include <memory>
#include <vector>

#include "gecode/mkp/cardinality.h"

namespace twinsieve {

// Posts K = sum x, a propagator that removes every k with plan.bound[k] <
// profit.min, bounds profit by the largest bound left and, once K is fixed,
// posts the relaxation propagator on plan.rows[k] and, with
// plan.refreshStep > 0, a refresh of the LP with sum x = k (with
// plan.nodeLpStep > 0, that LP held by postNodeLp's propagator); and a brancher
// on K that tries plan.order first.
// With rootOrder, a brancher on the items too, after K: by reduced cost on
// the row of K's count, by rootOrder while K is free.
void postCardinality(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                     std::shared_ptr<const Mkp> problem, CardinalityPlan plan,
                     const std::vector<int>* rootOrder);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_CARDINALITY_SEARCH_H
