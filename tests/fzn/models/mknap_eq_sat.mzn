% mknap_eq_sat.mzn - mknap_sums.mzn as a satisfaction problem with the profit
% as an equality (every packing of profit exactly target): the finder's
% threshold row from an equality.
include "mknap_data.mzn";
int: target;
array[1..n] of var 0..1: x;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * x[j]) <= b[i]);
constraint sum(j in 1..n)(p[j] * x[j]) = target;
solve satisfy;
output ["profit = \(sum(j in 1..n)(p[j] * fix(x[j])));\nx = \(x);\n"];
