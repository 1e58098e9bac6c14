% mknap_eq_search.mzn - a multidimensional knapsack as a satisfaction
% problem, the way users state "find a packing of value z": the rows, the
% profit as an equality, and an annotated search.
include "../../tests/fzn/models/mknap_data.mzn";
int: target;
array[1..n] of var 0..1: x;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * x[j]) <= b[i]);
constraint sum(j in 1..n)(p[j] * x[j]) = target;
solve :: int_search(x, input_order, indomain_max) satisfy;
output ["profit = \(sum(j in 1..n)(p[j] * fix(x[j])));\n"];
