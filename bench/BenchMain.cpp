// The main of every benchmark program (BenchRun::Main): child runs, the cores, the benchmarks and
// the programs' summaries.
#include "BenchRun.h"

int main(int argc, char** argv)
{
    return BenchRun::Main(argc, argv);
}
