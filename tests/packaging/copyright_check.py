#!/usr/bin/python3
"""Checks the package's copyright file against the source tree it describes.

  copyright_check.py <packaging/copyright> <source dir> <metainfo>

Lintian does not read a binary package's copyright file as machine-readable,
so nothing else would notice a malformed one, a licence named but never
given, or a bundled third-party part (it comes with a LICENSE or COPYING
file of its own) that the file does not cover.
"""
import os
import re
import sys

from debian.copyright import Copyright

# The metainfo names licences as SPDX does, the copyright format as Debian
# does; only the names that differ need a line here.
SPDX_TO_DEP5 = {"MIT": "Expat"}


def licence_files(root):
    """Licence texts shipped inside the tree, other than the project's own."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        rel = os.path.relpath(folder, root)
        for name in files:
            if rel != "." and re.match(r"(LICEN[CS]E|COPYING|OFL)", name, re.I):
                yield os.path.join(rel, name)


def main():
    copyright_path, root, metainfo = sys.argv[1:4]
    errors = []
    with open(copyright_path, encoding="utf-8") as f:
        doc = Copyright(f, strict=True)  # raises on anything malformed

    given = {p.license.synopsis for p in doc.all_license_paragraphs()}
    used = set()
    for p in doc.all_files_paragraphs():
        name = p.license.synopsis
        used.add(name)
        if not p.license.text and name not in given:
            errors.append(f"Files: {' '.join(p.files)} names {name}, whose text is nowhere")
        if not p.copyright:
            errors.append(f"Files: {' '.join(p.files)} has no Copyright")
    for name in sorted(given - used):
        errors.append(f"License: {name} is given but no Files paragraph uses it")

    for path in licence_files(root):
        p = doc.find_files_paragraph(path)
        if p is None or p.files == ("*",):
            errors.append(f"{path} is a bundled part's licence, but no Files paragraph covers its folder")

    with open(metainfo, encoding="utf-8") as f:
        m = re.search(r"<project_license>(.*?)</project_license>", f.read())
    program = doc.find_files_paragraph("CMakeLists.txt")
    if m and program is not None:
        expected = SPDX_TO_DEP5.get(m.group(1), m.group(1))
        if program.license.synopsis != expected:
            errors.append(f"the program is {program.license.synopsis} here but "
                          f"{m.group(1)} in the metainfo")

    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
