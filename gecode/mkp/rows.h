// rows.h - the constraints of a multidimensional knapsack itself, as
// multiknapsack and the searches before the proof post them (rows.cpp).
#ifndef TWINSIEVE_GECODE_MKP_ROWS_H
#define TWINSIEVE_GECODE_MKP_ROWS_H

#include <gecode/int.hh>

#include "gecode/mkp/problem.h"

namespace twinsieve {

// With sums, profit = sum p x and every row with Gecode's linear; with
// rowPropagators, knapsackRelaxation on every row that can bind (its largest
// activity exceeds its capacity). Data within Gecode's int.
void postRows(Gecode::Home home, const Mkp& problem, const Gecode::BoolVarArgs& x,
              Gecode::IntVar profit, bool sums, bool rowPropagators, Gecode::IntPropLevel ipl);

// knapsackRelaxation on the surrogate row of the LP on the box of x as it
// stands, unless it repeats a row that has its own (rowPropagators); fails
// home when the row proves the box holds no point of the rows.
void postSurrogate(Gecode::Home home, const Mkp& problem, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, bool rowPropagators);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_ROWS_H
