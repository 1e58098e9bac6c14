% knapsack_bounded.mzn - the knapsack global with items of domain 0..2 (up to
% two copies of each): the library's decomposition, not the native constraint.
include "mknap_data.mzn";
include "knapsack.mzn";
array[1..n] of var 0..2: x;
var 0..b[1]: load;
var 0..2 * sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
solve maximize profit;
output ["profit = \(profit);\nx = \(x);\n"];
