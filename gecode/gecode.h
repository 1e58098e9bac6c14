// gecode.h - placeholder of the Gecode module's header on the mkp branch.
#ifndef TWINSIEVE_GECODE_GECODE_H
#define TWINSIEVE_GECODE_GECODE_H

#include <gecode/int.hh>

#include <vector>

namespace twinsieve {

// Reasoning only (the caller enforces profit = sum p x): sum w x <= capacity,
// fails when the relaxation cannot reach profit.min, bounds profit.max.
void knapsackRelaxation(Gecode::Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                        long long capacity, Gecode::IntVar profit);

}  // namespace twinsieve

// --- multidimensional knapsack (multiknapsack.cpp, surrogate.cpp; built with CLP) ---
namespace twinsieve {

// What multiknapsack posts besides the rows and the profit equation; the
// defaults are the full model, the others exist to measure the parts.
struct MultiknapsackOptions {
  bool rowPropagators = true;  // one relaxation propagator per row that can bind
  bool surrogate = true;       // the rows added up with the LP's duals, and its propagator
};

// w holds m = b.size() rows of n = x.size() weights, row after row:
// sum_j w[i*n + j] * x[j] <= b[i] for every row i; profit = sum_j p[j] * x[j].
// Throws Int::ArgumentSizeMismatch when p.size() != n or w.size() != m * n,
// Int::OutOfLimits for a value outside Gecode's integer limits. Fails the
// space when the rows are proven infeasible at posting.
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, const MultiknapsackOptions& options,
                   Gecode::IntPropLevel ipl = Gecode::IPL_DEF);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_GECODE_H
