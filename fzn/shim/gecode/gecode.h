// gecode.h (TEMPORARY stand-in) - the declarations of the Gecode module's
// knapsack API, so that fzn-twinsieve builds and runs before that module is on
// this branch. The functions post plain linear constraints: correct answers,
// none of the propagator's pruning. fzn/CMakeLists.txt uses this directory only
// when the target twinsieve_gecode does not exist; delete it once it does.
#ifndef TWINSIEVE_FZN_SHIM_GECODE_H
#define TWINSIEVE_FZN_SHIM_GECODE_H

#include <gecode/int.hh>
#include <vector>

namespace twinsieve {
void knapsack(Gecode::Home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::BoolVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
void knapsack(Gecode::Home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::IntVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
void knapsackRelaxation(Gecode::Home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                        long long capacity, Gecode::IntVar profit);
void knapsackRelaxation(Gecode::Home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::IntVarArgs& x,
                        long long capacity, Gecode::IntVar profit);
void multiknapsack(Gecode::Home, const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
}  // namespace twinsieve

#endif
