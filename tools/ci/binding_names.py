#!/usr/bin/env python3
"""Scene bindings keep the data's spelling in their string and a house-style C++ name:
fails naming each `.field("x", &C::m)` / `.op("X", &C::m)` in src/ whose m is not
lowerCamelCase (a private member may end in one underscore). Misspellings it cannot see."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
binding = re.compile(r'\.(field|op)\(\s*"([^"]*)"\s*,\s*&\s*([\w:]+)::(\w+)')
house = re.compile(r"[a-z][a-zA-Z0-9]*_?")
bad, count = [], 0
for path in sorted((root / "src").rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    text = path.read_text()
    for m in binding.finditer(text):
        count += 1
        if not house.fullmatch(m.group(4)):
            line = text.count("\n", 0, m.start()) + 1
            bad.append(f'{path.relative_to(root)}:{line}: {m.group(1)} "{m.group(2)}" binds {m.group(3)}::{m.group(4)}')
for b in bad:
    print(b)
if count == 0:
    sys.exit("binding names: no bindings found under src/")
print(f"binding names: {len(bad)} of {count} bindings not lowerCamelCase")
sys.exit(1 if bad else 0)
