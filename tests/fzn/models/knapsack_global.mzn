% knapsack_global.mzn - one knapsack through the knapsack global (row 1 of the data).
include "mknap_data.mzn";
include "knapsack.mzn";
array[1..n] of var 0..1: x;
var 0..b[1]: load;
var 0..sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
solve maximize profit;
output ["profit = \(profit);\nx = \(x);\n"];
