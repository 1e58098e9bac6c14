// first_solution.h - what multiknapsack posts for its search at posting:
// the first solution found by a fixed list of steps before the proof, with
// its root-solution brancher, and the cardinality's brancher
// (first_solution.cpp).
#ifndef TWINSIEVE_GECODE_MKP_FIRST_SOLUTION_H
#define TWINSIEVE_GECODE_MKP_FIRST_SOLUTION_H

#include <gecode/int.hh>

#include <memory>

#include "gecode/mkp/cardinality_search.h"
#include "gecode/mkp/multiknapsack_experiments.h"
#include "gecode/mkp/problem.h"

namespace twinsieve {

// With options.firstSolution: the greedy, the greedy per promising count,
// polish, the local search, polish, the discrepancy search, polish, in that
// order, each from the best point so far, and rootSolution with the last
// one. With options.cardinality: then postCardinality, its LPs below K = k
// as `subtree` says (their rows shown to `link`), with its item brancher
// when countItems. Ahead of every brancher the caller posts later.
void postFirstSolution(Gecode::Home home, const std::shared_ptr<const Mkp>& problem,
                       const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                       const MultiknapsackOptions& options,
                       const MultiknapsackExperiments& experiments, const CountSubtree& subtree,
                       const NodeLpLink& link, bool countItems);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_FIRST_SOLUTION_H
