// make_hostile_bmps <outdir>: writes the damaged map pictures of
// HostileBmps.cpp, and cases.tsv naming what is wrong with each and the
// error box the map window shows for it. Put any of them in a data folder
// as ColorMap.bmp to see the box by hand.
#include "tools/HostileBmps.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_hostile_bmps <outdir>\n";
        return 2;
    }
    try {
        const auto cases = HostileBmps();
        WriteHostileBmps(argv[1], cases);
        std::cout << cases.size() << " pictures and cases.tsv written to " << argv[1] << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
