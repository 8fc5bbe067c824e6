"""Writes <site>/sw.js from web/sw.js with this build's version and files:
every file of the site but the worker itself and the licences, each with its
SHA-256, and the version a hash of those. The same files give the same
script, byte for byte; any changed file gives a new one, which is what
makes browsers install the new build.
    stamp_service_worker.py <site> <web/sw.js>
"""
import hashlib
import json
import os
import sys

site, source = sys.argv[1], sys.argv[2]
names = []
for folder, _, files in os.walk(site):
    names += [os.path.relpath(os.path.join(folder, f), site).replace(os.sep, "/") for f in files]
# The licences are read by people, not by the page; the worker cannot hold itself.
names = sorted((n for n in names if n != "sw.js" and not n.startswith("licenses/")), key=str.encode)
digests = {}
for name in names:
    with open(os.path.join(site, name), "rb") as f:
        digests[name] = hashlib.sha256(f.read()).hexdigest()
version = hashlib.sha256("".join(f"{n}\0{d}\n" for n, d in digests.items()).encode()).hexdigest()[:16]

with open(source, encoding="utf-8") as f:
    text = f.read()
for placeholder, value in (("'@VERSION@'", json.dumps(version)),
                           ("{ '@FILES@': '' }", json.dumps(digests, indent=2, ensure_ascii=True))):
    if text.count(placeholder) != 1:
        sys.exit(f"stamp_service_worker.py: {source} holds {placeholder} {text.count(placeholder)} times, not once")
    text = text.replace(placeholder, value)
with open(os.path.join(site, "sw.js"), "w", encoding="utf-8", newline="\n") as f:
    f.write(text)
print(version)
