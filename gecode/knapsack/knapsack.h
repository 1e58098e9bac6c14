// knapsack.h - the knapsack constraint as Gecode constraints: the
// full constraint (both sums as variables) and its relaxation reasoning
// alone. Defined in knapsack/knapsack.cpp; part of <twinsieve/gecode.h>.
//
// The propagators behind these functions keep one Twinsieve per search
// thread, shared by every space of a search and brought to each space's own
// assignment when that space propagates, so that cloning a space copies no
// Twinsieve state. Parallel search, recomputation and restarts are safe.
#ifndef TWINSIEVE_GECODE_KNAPSACK_KNAPSACK_H
#define TWINSIEVE_GECODE_KNAPSACK_KNAPSACK_H

#include <vector>

#include <gecode/int.hh>

namespace twinsieve {

/// @name The knapsack constraint
//@{
/// Posts load = sum of w[i]*x[i] and profit = sum of p[i]*x[i]; w and p may
/// be zero or negative. With capacity load.max and threshold profit.min as
/// they move, the propagator fails when the linear relaxation cannot reach
/// the threshold, bounds profit.max by the exact floor of the relaxation
/// bound, raises load.min to the exact least weight that reaches the
/// threshold, assigns every item the relaxation forces, and propagates both
/// sums to bounds (as Gecode's linear does). Every propagation level gives
/// the same propagation. Throws Int::ArgumentSizeMismatch, Int::OutOfLimits
/// (a coefficient or a sum beyond Gecode's int limits).
void knapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::BoolVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
/// The same over integer variables whose domains lie within 0..1 (what
/// MiniZinc hands over); also throws Int::NotZeroOne.
void knapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::IntVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
//@}

/// @name The knapsack reasoning alone
//@{
/// For rows whose coefficients do not fit Gecode's int (a surrogate row) and
/// for callers that post the sums themselves: sum_j w[j]*x[j] <= capacity (a
/// constant), profit.min as the threshold (profit must equal
/// sum_j p[j]*x[j], which the caller enforces, e.g. with linear); fails when
/// the relaxation cannot reach profit.min, bounds profit.max by the exact
/// floor of the relaxation bound, assigns every x the filter forces. Any
/// capacity is allowed. Throws Int::ArgumentSizeMismatch, Int::OutOfLimits
/// (the absolute values of w, or those of p, adding up to more than 2^62:
/// Twinsieve::sumLimit, the core's numeric contract).
void knapsackRelaxation(Gecode::Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                        long long capacity, Gecode::IntVar profit);
/// The same over IntVar items whose domains lie within 0..1.
void knapsackRelaxation(Gecode::Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::IntVarArgs& x,
                        long long capacity, Gecode::IntVar profit);
//@}

/// \name The exact tier beyond the LP bound
/// Besides the LP bound, the propagator runs an exact dynamic program over a
/// core of free items around the critical item: a node whose best completion
/// is below the threshold fails, otherwise profit.max drops to that best. Its
/// work is bounded per run and per propagation. On by default;
/// TWINSIEVE_KP_DP=off (or 0) in the environment turns it off at start.
//@{
// Turns the tier on or off for the whole process (every knapsack propagator).
void knapsackDpTier(bool on);
bool knapsackDpTierOn();

// Counts over the whole process since its start.
struct KnapsackDpStatistics {
  long long runs = 0;        // dynamic programs run
  long long failures = 0;    // nodes failed by one
  long long bounds = 0;      // profit bounds lowered by one (node not failed)
  long long stopped = 0;     // runs given up at their state budget
  long long states = 0;      // states made over all runs
};
KnapsackDpStatistics knapsackDpStatistics();
//@}

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_KNAPSACK_H
