#!/usr/bin/env bash
# Makes the page's download, build-web/talvane-<version>-web.zip: the static
# files of build-web/site/ (scripts/build-web.sh), index.html at the root,
# for any web server or static host to serve as they are. Writes its
# checksum into build-web/SHA256SUMS and prints its size.
#
# The same commit gives the same zip, byte for byte, in any folder, at any
# time, for any user, umask, locale or time zone (scripts/reproduce.sh web
# checks it): the entries go in in one order, each dated with the last
# commit (SOURCE_DATE_EPOCH) and with the modes of a umask of 022.
#
# JOBS: compilers at once (scripts/lib/common.sh).
set -euo pipefail
me=package-web
. "$(dirname "$0")/lib/common.sh"
release_build "$root"
"$root/scripts/build-web.sh"
out="$root/build-web"
version="$(sed -n 's/^project(Talvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || die "no version in project() of CMakeLists.txt"
zip="talvane-$version-web.zip"
rm -f "$out/$zip"
python3 - "$out/site" "$out/$zip" <<'PY'
import os, sys, time, zipfile
site, target = sys.argv[1], sys.argv[2]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]  # a zip dates from 1980 on
names = []
for folder, dirs, files in os.walk(site):
    names += [os.path.relpath(os.path.join(folder, f), site) for f in files]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in sorted(names, key=lambda n: n.encode()):
        info = zipfile.ZipInfo(name.replace(os.sep, "/"), stamp)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(site, name), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
PY
write_checksums "$out" "$zip"
echo "web zip: $out/$zip"
echo "  size:    $(stat -c %s "$out/$zip") bytes, $(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$out/$zip") files"
echo "  SHA-256: $(cut -d' ' -f1 "$out/SHA256SUMS")"
