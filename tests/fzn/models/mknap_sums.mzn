% mknap_sums.mzn - the multidimensional knapsack written with plain sums, the
% way OR-Library models usually are (the structure finder's case).
include "mknap_data.mzn";
array[1..n] of var 0..1: x;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * x[j]) <= b[i]);
solve maximize sum(j in 1..n)(p[j] * x[j]);
output ["profit = \(sum(j in 1..n)(p[j] * fix(x[j])));\nx = \(x);\n"];
