// The seed writer: the target's own QuenFuzzSeeds, written into the folder it is given.
#include "FuzzSupport.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    OrvalisSDK::FuzzSupport::SeedSet seeds;
    QuenFuzzSeeds(seeds);
    if (!seeds.WriteTo(argv[1])) {
        std::fprintf(stderr, "%s: cannot write seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
