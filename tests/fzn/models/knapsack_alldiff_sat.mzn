% knapsack_alldiff_sat.mzn - knapsack_alldiff.mzn as a satisfaction problem:
% each packing counts once per order of its items and of the others.
include "mknap_data.mzn";
include "knapsack.mzn";
include "all_different.mzn";
int: target;
array[1..n] of var 0..1: x;
array[1..n] of var 1..n: place;
var 0..b[1]: load;
var target..sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
constraint all_different(place);
constraint forall(j in 1..n)(x[j] = 1 <-> place[j] <= sum(x));
solve satisfy;
output ["profit = \(profit);\nx = \(x);\nplace = \(place);\n"];
