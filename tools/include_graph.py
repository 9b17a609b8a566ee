#!/usr/bin/env python3
"""The include graph of assembler/: which module includes which.

    tools/include_graph.py [DIR]

Prints each module (a .h/.cpp pair counts as one) with the modules it
includes, then its layer: 0 for a module that includes no other, else one
more than the highest layer it includes. Exits with status 1 and prints the
cycle when the modules include each other in a circle.
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assembler")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)

modules = {}
for name in sorted(os.listdir(root)):
    base, ext = os.path.splitext(name)
    if ext not in (".h", ".cpp"):
        continue
    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
        text = f.read()
    deps = modules.setdefault(base, set())
    deps.update(d for d in include.findall(text) if d != base)
# Only the modules of this directory; platform headers are not nodes.
for base in modules:
    modules[base] = {d for d in modules[base] if d in modules}

def tangles():
    """The groups of modules that reach each other (Tarjan's components)."""
    index, low, stack, on, groups = {}, {}, [], set(), []

    def connect(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in modules[v]:
            if w not in index:
                connect(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(group)

    for v in sorted(modules):
        if v not in index:
            connect(v)
    return groups


layer = {}
state = {}  # 1 while on the stack, 2 when done


def visit(m, path):
    if state.get(m) == 2:
        return layer[m]
    if state.get(m) == 1:
        cycle = path[path.index(m):] + [m]
        print("cycle: " + " -> ".join(cycle))
        for group in tangles():
            print(f"{len(group)} modules include each other: " + " ".join(sorted(group)))
        sys.exit(1)
    state[m] = 1
    layer[m] = 1 + max((visit(d, path + [m]) for d in modules[m]), default=-1)
    state[m] = 2
    return layer[m]


for m in sorted(modules):
    visit(m, [])
for m in sorted(modules, key=lambda k: (layer[k], k)):
    deps = " ".join(sorted(modules[m])) or "-"
    print(f"{layer[m]:2d} {m:12s} {deps}")
print("no cycle")
