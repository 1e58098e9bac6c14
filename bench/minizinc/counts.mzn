% counts.mzn - the knapsack global over counts 0..u (row 1 of the data).
include "../../tests/fzn/models/mknap_data.mzn";
include "knapsack.mzn";
int: u;
array[1..n] of var 0..u: x;
var 0..b[1]: load;
var 0..u * sum(p): profit;
constraint knapsack([w[1, j] | j in 1..n], p, x, load, profit);
solve maximize profit;
output ["profit = \(profit);\n"];
