// globals.h - the native constraint twinsieve_knapsack, the solver library's
// knapsack global: the propagator over 0/1 items, counts expanded into 0/1
// items, and the linear decomposition where those pass Gecode's limits.
// Host-module code: Gecode's types and conventions.
#ifndef TWINSIEVE_FZN_GLOBALS_H
#define TWINSIEVE_FZN_GLOBALS_H

#include <gecode/flatzinc.hh>

namespace twinsieve {
namespace fzn {

// The poster of twinsieve_knapsack(w, p, x, W, P): W = sum w*x, P = sum p*x,
// x >= 0. In a RecordingSpace it records the global and what it became.
void postKnapsack(Gecode::FlatZinc::FlatZincSpace& s, const Gecode::FlatZinc::ConExpr& ce,
                  Gecode::FlatZinc::AST::Node* ann);

}  // namespace fzn
}  // namespace twinsieve

#endif
