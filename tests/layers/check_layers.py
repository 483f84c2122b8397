#!/usr/bin/env python3
"""Checks that every #include "folder/..." in src/ and sim/ runs along an allowed arrow.

Arrows run down: the views and the runner above the application, the application above the
subsystems, the subsystems above the window port, everything above the OS layer. A folder
that includes one it may not (an arrow up, or across into a circle) fails the check, naming
the file, the line and the arrow.
"""
import os
import re
import sys

# Each folder and the folders it may include (its own always).
ALLOWED = {
    "platform": set(),
    "cardnumber": set(),
    "xml": set(),
    "window": {"platform"},
    "log": {"platform"},
    "compose": {"window", "platform"},
    "bridge": {"window", "platform"},
    "status": {"window", "platform"},
    "dialogs": {"window", "platform"},
    "reply": {"log", "window", "platform", "xml"},
    "history": {"cardnumber", "platform", "xml"},
    "app": {"compose", "bridge", "reply", "status", "log", "dialogs", "history", "window",
            "platform"},
    "gui": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history", "window",
            "platform"},
    "win32": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history", "window",
              "platform"},
    "runner": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history",
               "window", "platform", "cardnumber", "xml"},
    "sim": {"platform", "cardnumber", "xml"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/')


def folder_of(root, path):
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "sim":
        return "sim"
    if rel[0] == "src" and len(rel) > 2:
        return rel[1]
    return None


def find_cycle(edges):
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return trail + [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [node])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = []
    edges = {}
    for top in ("src", "sim"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                folder = folder_of(root, path)
                if folder is None:
                    continue
                if folder not in ALLOWED:
                    problems.append(f"{os.path.relpath(path, root)}: folder '{folder}' has no "
                                    "place in the layers (add it to tests/layers/check_layers.py)")
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) == folder:
                            continue
                        target = m.group(1)
                        if not os.path.isdir(os.path.join(root, "src", target)):
                            continue  # a header of the folder's own subfolder, or a library's
                        edges.setdefault(folder, set()).add(target)
                        if target not in ALLOWED[folder]:
                            problems.append(f"{os.path.relpath(path, root)}:{number}: "
                                            f"{folder} -> {target} runs against the layers")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("a circle of includes: " + " -> ".join(cycle))
    for problem in problems:
        print(problem)
    print(f"check_layers: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
