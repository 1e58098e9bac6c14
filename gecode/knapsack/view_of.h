// view_of.h - internal to the Gecode module: the view type that stands for
// each kind of item variable, so that one propagator or brancher template
// serves BoolVar and 0/1 IntVar items alike.
#ifndef TWINSIEVE_GECODE_KNAPSACK_VIEW_OF_H
#define TWINSIEVE_GECODE_KNAPSACK_VIEW_OF_H

#include <gecode/int.hh>

namespace twinsieve {
namespace detail {

template <class Var>
struct ViewOf;
template <>
struct ViewOf<Gecode::BoolVar> {
  using type = Gecode::Int::BoolView;
};
template <>
struct ViewOf<Gecode::IntVar> {
  using type = Gecode::Int::IntView;
};

}  // namespace detail
}  // namespace twinsieve

#endif
