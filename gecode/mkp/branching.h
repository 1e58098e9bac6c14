// branching.h - the items of a multidimensional knapsack branched by
// multiknapsack itself (MultiknapsackOptions::branching): in a static order
// from the root LP, or at each node by the reduced costs of the row the node
// LP holds (branching.cpp).
#ifndef TWINSIEVE_GECODE_MKP_BRANCHING_H
#define TWINSIEVE_GECODE_MKP_BRANCHING_H

#include <gecode/int.hh>

#include <memory>

#include "gecode/mkp/multiknapsack.h"
#include "gecode/mkp/node_lp.h"
#include "gecode/mkp/problem.h"

namespace twinsieve {

// Posts the brancher of `order` on x (nothing for None). The static orders
// come from the LP on the box x has now; the node orders read `link`, and
// branch by efficiency where it holds no row.
void postItemBranching(Gecode::Home home, const Gecode::BoolVarArgs& x,
                       std::shared_ptr<const Mkp> problem,
                       MultiknapsackOptions::Branching::Order order, const NodeLpLink& link);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_BRANCHING_H
