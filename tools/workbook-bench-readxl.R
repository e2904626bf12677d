# The readxl side of bench/WorkbookBench.cpp, run with Debian's Rscript (tools/install-bench-references).
#
#   Rscript workbook-bench-readxl.R FILE.xls FILE.xlsx [RUNS]
#       reads every cell of "Sheet1" of each with readxl and prints the best of RUNS (default 3)
#       as "readxl-xls WALL CPU" and "readxl-xlsx WALL CPU", in seconds
suppressPackageStartupMessages(library(readxl))
arguments <- commandArgs(trailingOnly = TRUE)
runs <- if (length(arguments) >= 3) as.integer(arguments[3]) else 3
best <- function(path) {
  wall <- Inf
  cpu <- Inf
  for (i in seq_len(runs)) {
    taken <- system.time(sheet <- read_excel(path, sheet = "Sheet1", col_names = FALSE, .name_repair = "minimal"))
    wall <- min(wall, taken[["elapsed"]])
    cpu <- min(cpu, taken[["user.self"]] + taken[["sys.self"]])
  }
  sprintf("%.6f %.6f", wall, cpu)
}
cat("readxl-xls", best(arguments[1]), "\n")
cat("readxl-xlsx", best(arguments[2]), "\n")
