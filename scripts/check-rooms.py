#!/usr/bin/env python3
"""The order of rooms, kept: every quoted #include of the program's own sources must name a file
of its own room or of a room earlier in the order docs/architecture.md gives, and no two files may
include each other, directly or round a longer circle.

    check-rooms.py [TOP]        # TOP: the tree's top folder (default: this script's parent's)

A header and its source count as one file, and so do a header and the per-system sources in the
linux/ and win32/ folders beside it that carry it out. Tests, benchmarks, the simulator and the
fuzz targets stand outside the order and may include any room; no room includes them. Prints one
line per fault and exits 1 when there is any.
"""
import os
import re
import subprocess
import sys

ORDER_MARK = "<!-- the order of rooms, read by scripts/check-rooms.py -->"
PRODUCT = ("text", "stream", "link", "capture", "serve", "viewer")
SYSTEM_FOLDERS = ("linux", "win32")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_order(top):
    """The rooms in order, from the fenced block after ORDER_MARK: one room a line."""
    try:
        with open(os.path.join(top, "docs", "architecture.md"), encoding="utf-8") as page:
            lines = page.read().splitlines()
    except OSError as error:
        sys.exit(f"check-rooms: no order of rooms to keep: {error.strerror}: docs/architecture.md")
    try:
        start = lines.index(ORDER_MARK)
    except ValueError:
        sys.exit("check-rooms: docs/architecture.md has no order of rooms (" + ORDER_MARK + ")")
    rooms, inside = [], False
    for line in lines[start + 1:]:
        if line.startswith("```"):
            if inside:
                break
            inside = True
        elif inside and line.strip():
            rooms.append(line.split()[0])
    if not rooms:
        sys.exit("check-rooms: the order of rooms in docs/architecture.md is empty")
    return rooms


def room_of(path, rooms):
    """The room a file sits in: the longest room its path starts with."""
    best = None
    for room in rooms:
        if path.startswith(room + "/") and (best is None or len(room) > len(best)):
            best = room
    return best


def unit_of(path, present):
    """A header and its sources, the per-system ones included, as one file."""
    stem, _ = os.path.splitext(path)
    folder, name = os.path.split(stem)
    parent, system = os.path.split(folder)
    if system in SYSTEM_FOLDERS and os.path.join(parent, name) + ".h" in present:
        return os.path.join(parent, name)
    return stem


def included(top, source, present):
    """(line number, file) for each quoted include of `source` that names a tracked file."""
    found = []
    with open(os.path.join(top, source), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            for candidate in (os.path.normpath(name), os.path.normpath(os.path.join(os.path.dirname(source), name))):
                if candidate in present:
                    found.append((number, candidate))
                    break
    return found


def circles(graph):
    """The strongly connected groups of more than one file (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, groups, counter = {}, {}, set(), [], [], 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    rooms = room_order(top)
    tracked = subprocess.run(["git", "-C", top, "ls-files", "*.h", "*.cpp", "*.c"], capture_output=True, text=True,
                             check=True).stdout.split()
    present = set(tracked)
    product = [path for path in tracked if path.split("/")[0] in PRODUCT]
    faults = []
    graph, why = {}, {}
    for source in product:
        room = room_of(source, rooms)
        if room is None:
            faults.append(f"{source}: in no room of the order in docs/architecture.md")
            continue
        here = unit_of(source, present)
        graph.setdefault(here, set())
        for number, target in included(top, source, present):
            if target.split("/")[0] not in PRODUCT:
                faults.append(f"{source}:{number}: includes {target}, which no room of the program may use")
                continue
            target_room = room_of(target, rooms)
            if target_room is None:
                continue  # said once for the file itself
            if rooms.index(target_room) > rooms.index(room):
                faults.append(f"{source}:{number}: includes {target}, from {target_room}, "
                              f"which comes after {room} in the order of rooms")
            there = unit_of(target, present)
            if there != here:
                graph[here].add(there)
                why.setdefault((here, there), f"{source}:{number}")
    for group in circles(graph):
        links = [why[(a, b)] + " -> " + b for a in group for b in sorted(graph[a]) if b in group]
        faults.append("an include circle between " + ", ".join(group) + ": " + "; ".join(links))
    for fault in faults:
        print("check-rooms: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
