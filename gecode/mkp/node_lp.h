// node_lp.h - the LP of a multidimensional knapsack solved again in the
// search and held by one propagator (node_lp.cpp).
#ifndef TWINSIEVE_GECODE_MKP_NODE_LP_H
#define TWINSIEVE_GECODE_MKP_NODE_LP_H

#include <gecode/int.hh>

#include <memory>

#include "gecode/mkp/problem.h"

namespace twinsieve {

// Solves the LP of the rows W x <= b on the box of a node each time `step`
// more items are assigned along a path (and at the first propagation), and
// holds the surrogate row of the tightest: a propagator that fails the node
// when the row's exact bound falls below profit.min, bounds profit.max and
// fixes each item whose reduced cost on the row exceeds the bound's margin
// over profit.min. With exactBudget > 0, at the row's
// fixpoint also the exact check of the row with the count (the rows of all 1
// or all -1 among W x <= b): the node fails when no 0/1 point of the box
// meets both at profit >= profit.min, decided within exactBudget moves; only
// on nodes whose free items times the rows checked are at most exactSize
// (0: on every node).
void postNodeLp(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                std::shared_ptr<const Mkp> problem, int step, long long exactBudget = 0,
                long long exactSize = 0);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_NODE_LP_H
