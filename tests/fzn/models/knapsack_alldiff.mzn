% knapsack_alldiff.mzn - a knapsack (global) mixed with all_different: the
% chosen items take the first places of a packing order.
include "mknap_data.mzn";
include "knapsack.mzn";
include "all_different.mzn";
array[1..n] of var 0..1: x;
array[1..n] of var 1..n: place;
var 0..b[1]: load;
var 0..sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
constraint all_different(place);
constraint forall(j in 1..n)(x[j] = 1 <-> place[j] <= sum(x));
solve maximize profit;
output ["profit = \(profit);\nx = \(x);\n"];
