// items.h - the finder's items: the model's 0/1 variables, Boolean or
// integer, each under one key whatever alias the model reaches it by, and the
// Boolean variables the propagators take for them. Host-module code: Gecode's
// types and conventions.
#ifndef TWINSIEVE_FZN_ITEMS_H
#define TWINSIEVE_FZN_ITEMS_H

#include "fzn/recording.h"

#include <gecode/flatzinc.hh>

#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {

// A row over items: (item key, coefficient) pairs.
using ItemRow = std::vector<std::pair<long long, long long>>;

// An item of the finder: a Boolean variable (key 2k) or an integer variable
// with a domain within 0..1 that is no alias of a Boolean one (key 2k+1);
// false for any other term and for the objective variable (an index into iv,
// or -1).
bool itemKey(Gecode::FlatZinc::FlatZincSpace& fg, const Term& t, int objective, long long& key);

// The row's terms merged per item, zero coefficients dropped, in the order of
// first appearance; false when a term is no 0/1 item.
bool itemRow(Gecode::FlatZinc::FlatZincSpace& fg, const Row& row, int objective, ItemRow& out);

// The items of the keys as Boolean variables: integer items get a Boolean
// channelled to them (posted here).
Gecode::BoolVarArgs itemVars(Gecode::FlatZinc::FlatZincSpace& fg,
                             const std::vector<long long>& keys);

}  // namespace fzn
}  // namespace twinsieve

#endif
