// The desktop core's texts for routes read from stdin, one "fromX fromZ toX
// toZ" a line, printed one line each as
//   heading<TAB>kilometres<TAB>miles<TAB>time<TAB>total
// or the error box's text, with '.' as the decimal separator. The route goes
// through Route as the main window drives it (two picks, then Compute), so
// the web page's digits can be held against these line by line
// (tests/web/digits.test.mjs).
#include "places/Globals.h"
#include "route/Route.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::int64_t v[4];
        if (!(in >> v[0] >> v[1] >> v[2] >> v[3])) {
            std::fprintf(stderr, "route_texts: not four integers: %s\n", line.c_str());
            return 2;
        }
        // A fresh state a route: nothing carries over from the line before.
        Globals globals;
        Route route(globals);
        route.StartUp();
        route.Pick(static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]));
        route.Pick(static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3]));
        const Computed computed = route.Compute(".");
        if (!computed.flightTime) {
            // The error box ends every message with a full stop.
            out.append(computed.error);
            out += ".\n";
            continue;
        }
        const FlightTime& f = *computed.flightTime;
        out += computed.heading ? std::to_string(*computed.heading) : std::string();
        out += '\t' + f.kilometresText + '\t' + f.milesText + '\t' + f.timeText + '\t' + f.totalSecondsText + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
