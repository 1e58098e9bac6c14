% knapsack_global_sat.mzn - knapsack_global.mzn as a satisfaction problem: every
% packing of row 1 with a profit of at least target.
include "mknap_data.mzn";
include "knapsack.mzn";
int: target;
array[1..n] of var 0..1: x;
var 0..b[1]: load;
var target..sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
solve satisfy;
output ["profit = \(profit);\nx = \(x);\n"];
