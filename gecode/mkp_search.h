// mkp_search.h - what multiknapsack posts for its search: the cardinality
// variable with its propagator and brancher (cardinality_search.cpp).
#ifndef TWINSIEVE_GECODE_MKP_SEARCH_H
#define TWINSIEVE_GECODE_MKP_SEARCH_H

#include <gecode/int.hh>

#include <vector>

#include "gecode/cardinality.h"

namespace twinsieve {

// Posts K = sum x, a propagator that removes every k with plan.bound[k] <
// profit.min, bounds profit by the largest bound left and, once K is fixed,
// posts the relaxation propagator on plan.rows[k] and, with
// plan.refreshStep > 0, a refresh of the LP with sum x = k (with
// plan.nodeLpStep > 0, that LP held by postNodeLp's propagator); and a brancher
// on K that tries plan.order first. p, w, b: the problem (as multiknapsack).
// With rootOrder, a brancher on the items too, after K: by reduced cost on
// the row of K's count, by rootOrder while K is free.
void postCardinality(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                     const std::vector<long long>& p, const std::vector<long long>& w,
                     const std::vector<long long>& b, CardinalityPlan plan,
                     const std::vector<int>* rootOrder);

// Solves the LP of the rows W x <= b again on the box of a node each time
// `step` more items are assigned, at most `count` times along a path, and
// posts the relaxation propagator on its surrogate row (multiknapsack.cpp).
void postSurrogateRefresh(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                          const std::vector<long long>& p, const std::vector<long long>& w,
                          const std::vector<long long>& b, int step, int count);

// p, then w, then b, as the propagators here hold them.
Gecode::SharedArray<long long> problemData(const std::vector<long long>& p,
                                           const std::vector<long long>& w,
                                           const std::vector<long long>& b);

// Solves the LP of the rows W x <= b on the box of a node each time `step`
// more items are assigned along a path (and at the first propagation), and
// holds the surrogate row of the tightest: a propagator that fails the node
// when the row's exact bound falls below profit.min, bounds profit.max and
// fixes each item whose reduced cost on the row exceeds the bound's margin
// over profit.min (mkp_node_lp.cpp). With exactBudget > 0, at the row's
// fixpoint also the exact check of the row with the count (the rows of all 1
// or all -1 among W x <= b): the node fails when no 0/1 point of the box
// meets both at profit >= profit.min, decided within exactBudget moves; only
// on nodes whose free items times the rows checked are at most exactSize
// (0: on every node).
void postNodeLp(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                const std::vector<long long>& p, const std::vector<long long>& w,
                const std::vector<long long>& b, int step, long long exactBudget = 0,
                long long exactSize = 0);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_SEARCH_H
