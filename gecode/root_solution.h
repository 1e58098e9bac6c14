// root_solution.h - a first solution at the root: a brancher whose one
// choice is a given 0/1 assignment or what it leaves out. Defined in
// root_solution.cpp; part of <twinsieve/gecode.h>. For a knapsack, the
// heuristic that finds the assignment is in knapsack/heuristic.h.
#ifndef TWINSIEVE_GECODE_ROOT_SOLUTION_H
#define TWINSIEVE_GECODE_ROOT_SOLUTION_H

#include <vector>

#include <gecode/int.hh>

namespace twinsieve {

/// @name The root-solution brancher
//@{
/// Posts a brancher, to come before every other one of an optimisation model
/// solved with branch and bound (BAB, or restarts with BAB): its one choice
/// assigns x[i] = values[i] for every i (alternative 0), or asks for an
/// objective strictly better than that assignment's (alternative 1; larger
/// with maximize, smaller without). It offers the two only after checking,
/// in a clone of the space with the model's propagators and branchers, that
/// the assignment leaves a solved space with the objective assigned;
/// otherwise its one alternative changes nothing and the search goes on as
/// without it. So the first solution appears at depth 1 through the ordinary
/// search, and the rest of the search starts from its value. Not for
/// satisfaction models or a search for every solution (the overloads without
/// an objective are): alternative 1 leaves out the solutions no better than
/// the assignment. Works with every engine.
/// Throws Int::ArgumentSizeMismatch, Int::NotZeroOne (a value or, for IntVar
/// items, a domain outside 0..1).
void rootSolution(Gecode::Home home, const Gecode::BoolVarArgs& x, const std::vector<int>& values,
                  Gecode::IntVar objective, bool maximize);
void rootSolution(Gecode::Home home, const Gecode::IntVarArgs& x, const std::vector<int>& values,
                  Gecode::IntVar objective, bool maximize);
/// The same for a satisfaction model: alternative 1 excludes exactly the
/// assignment of x (a clause: some x[i] != values[i]), so the alternatives
/// split the space and every search, for all solutions too, stays complete.
void rootSolution(Gecode::Home home, const Gecode::BoolVarArgs& x, const std::vector<int>& values);
void rootSolution(Gecode::Home home, const Gecode::IntVarArgs& x, const std::vector<int>& values);
//@}

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_ROOT_SOLUTION_H
