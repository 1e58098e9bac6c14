% knapsack_counts_sat.mzn - knapsack_counts.mzn as a satisfaction problem.
include "mknap_data.mzn";
include "knapsack.mzn";
int: u;
int: target;
array[1..n] of var 0..u: x;
var 0..b[1]: load;
var target..u * sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
solve satisfy;
output ["profit = \(profit);\nx = \(x);\n"];
