% mknap_eq_search_sat.mzn - mknap_eq_sat.mzn with the search annotated as
% users write it: the root solution of the threshold's knapsack comes first,
% then the model's own search.
include "mknap_data.mzn";
int: target;
array[1..n] of var 0..1: x;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * x[j]) <= b[i]);
constraint sum(j in 1..n)(p[j] * x[j]) = target;
solve :: int_search(x, input_order, indomain_max) satisfy;
output ["profit = \(sum(j in 1..n)(p[j] * fix(x[j])));\nx = \(x);\n"];
