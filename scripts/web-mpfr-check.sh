#!/usr/bin/env bash
# Checks that the MPFR (on mini-gmp) scripts/web-deps.sh builds for WebAssembly
# round as the host's do: one C++ program, built with em++ against that
# prefix and run under node, and built with g++ against the host's libmpfr,
# must print the same 64-bit results (atan2 and the four operations, in hex,
# so no digit is lost). Exits 77 where scripts/web-deps.sh does (or where
# the host's g++ or node is missing), 1 when the two differ.
#
# Environment it reads: as scripts/web-deps.sh (XDG_CACHE_HOME, NODE_PATH).
set -euo pipefail
me=web-mpfr-check
. "$(dirname "$0")/lib/common.sh"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
status=0
prefix="$("$root/scripts/web-deps.sh")" || status=$?
[ "$status" != 77 ] || skip "scripts/web-deps.sh skipped"
[ "$status" = 0 ] || die "scripts/web-deps.sh failed (exit $status)"
command -v g++ >/dev/null || skip "no g++"
command -v node >/dev/null || skip "no node"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/probe.cpp" <<'CPP'
#include <cstdio>
#include <string>
#ifdef MPFR_USE_MINI_GMP
typedef long int gmp_randstate_t[1];
#endif
#include <mpfr.h>

// Every bit, in hexadecimal: mpfr_printf's %Ra is not there on mini-gmp.
static std::string Exact(mpfr_srcptr x)
{
    mpfr_exp_t exponent = 0;
    char* digits = mpfr_get_str(nullptr, &exponent, 16, 0, x, MPFR_RNDN);
    std::string text = std::string(digits) + "@" + std::to_string(exponent);
    mpfr_free_str(digits);
    return text;
}

int main()
{
    // Quadrant edges, a tiny and a huge ratio, and the Earth's radii.
    const double pairs[][2] = {{1.0, 1.0}, {0.5, -2.0}, {-3.0e-5, 7.25}, {123.456, -0.001},
                               {-1.0, -1.0e-300}, {6378137.0, 6356752.314245}};
    mpfr_t y, x, r, s;
    mpfr_inits2(64, y, x, r, s, static_cast<mpfr_ptr>(nullptr));
    for (const auto& p : pairs) {
        mpfr_set_d(y, p[0], MPFR_RNDN);
        mpfr_set_d(x, p[1], MPFR_RNDN);
        mpfr_atan2(r, y, x, MPFR_RNDN);
        mpfr_mul(s, y, x, MPFR_RNDN);
        mpfr_abs(s, s, MPFR_RNDN);
        mpfr_sqrt(s, s, MPFR_RNDN);
        mpfr_div(s, s, r, MPFR_RNDN);
        mpfr_add_d(s, s, p[1], MPFR_RNDN);
        std::printf("atan2(%a, %a) = %s; %s\n", p[0], p[1], Exact(r).c_str(), Exact(s).c_str());
    }
    std::printf("MPFR %s\n", mpfr_get_version());
    mpfr_clears(y, x, r, s, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
CPP
start=$SECONDS
g++ -O2 "$work/probe.cpp" -o "$work/native" -lmpfr -lgmp
echo "$me: native probe built in $((SECONDS - start)) s"
start=$SECONDS
em++ -O2 -DMPFR_USE_MINI_GMP -I"$prefix/include" "$work/probe.cpp" "$prefix/lib/libmpfr.a" -o "$work/probe.js"
echo "$me: wasm probe built in $((SECONDS - start)) s"
"$work/native" >"$work/native.txt"
# emscripten 3.1.6 fetches its .wasm with fetch() wherever there is one,
# and node's takes no file path.
node --no-experimental-fetch "$work/probe.js" >"$work/wasm.txt"
if cmp -s "$work/native.txt" "$work/wasm.txt"; then
  report 0 "MPFR at 64 bits rounds the same in wasm as on the host"
else
  report 1 "MPFR at 64 bits rounds the same in wasm as on the host" "$(diff "$work/native.txt" "$work/wasm.txt" | head -n 6 | tr '\n' ' ')"
fi
[ "$checks_failed" = 0 ]
