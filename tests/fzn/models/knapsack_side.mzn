% knapsack_side.mzn - one knapsack in plain sums (row 1 of the data) with side
% constraints the finder leaves to Gecode: of every five items by index, the
% first and the last exclude each other, and so do items 1 and 2.
include "mknap_data.mzn";
array[1..n] of var 0..1: x;
constraint sum(j in 1..n)(w[1, j] * x[j]) <= b[1];
constraint forall(k in 1..n div 5)(x[5 * k - 4] + x[5 * k] <= 1);
constraint x[1] + x[2] <= 1;
solve maximize sum(j in 1..n)(p[j] * x[j]);
output ["profit = \(sum(j in 1..n)(p[j] * fix(x[j])));\nx = \(x);\n"];
