// refresh.h - the LP of a multidimensional knapsack solved again a few
// times along a path of the search, each row it gives posted (refresh.cpp).
#ifndef TWINSIEVE_GECODE_MKP_REFRESH_H
#define TWINSIEVE_GECODE_MKP_REFRESH_H

#include <gecode/int.hh>

#include <memory>

#include "gecode/mkp/problem.h"

namespace twinsieve {

// Solves the LP of the rows W x <= b again on the box of a node each time
// `step` more items are assigned, at most `count` times along a path, and
// posts the relaxation propagator on its surrogate row.
void postSurrogateRefresh(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                          std::shared_ptr<const Mkp> problem, int step, int count);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_REFRESH_H
