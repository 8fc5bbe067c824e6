#!/bin/sh
# Validates the metainfo, alone or in an installed tree, strictly: any
# finding but a pedantic hint fails.
# The one exception is AppStream 0.16's "unknown-tag developer": the
# <developer> tag is what AppStream 1.0 asks for (and lintian with it), and
# the package built on one release is installed on the other. Everything
# else 0.16 finds still fails.
#   appstream_check.sh validate <metainfo file>
#   appstream_check.sh validate-tree <installed prefix>
out="$(appstreamcli "$1" --no-net --strict "$2" 2>&1)"
status=$?
echo "$out"
[ "$status" -ne 0 ] || exit 0
version="$(appstreamcli --version | sed -n 's/.*version: *//p')"
case "$version" in
  0.*) ;;
  *) exit 1 ;;
esac
others="$(printf '%s\n' "$out" | grep -E '^ *[EWI]: ' | grep -v ': unknown-tag developer$')"
findings="$(printf '%s\n' "$out" | grep -cE '^ *[EWI]: ')"
[ "$findings" -gt 0 ] && [ -z "$others" ] || exit 1
echo "appstream_check: AppStream $version does not know 1.0's developer tag; nothing else was found"
