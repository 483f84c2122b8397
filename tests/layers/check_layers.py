#!/usr/bin/env python3
"""Checks that every #include in src/ and sim/ runs along an allowed arrow.

Arrows run down: the views and the runner above the application, the application above the
subsystems, the subsystems above the window port, everything above the OS layer; the runner
reaches into sim/ only for the launcher, the fault plan and the rules. An include is resolved as the
compiler resolves it in our build: a quoted one beside the including file first, then (angle
ones too) under the include roots the libraries export: src/, include/ and the repository's
root, where sim headers are named by their path ("sim/faults/FaultPlan.h"). The folder of the
header found must be the includer's own or one it may use.

An include that finds none of our headers that way but whose name is the end of one's path is
found only through some folder's own include directory: a bare "Receipt.h" outside src/reply
and sim/ means one of two headers, depending on what a target links. It fails too, naming the
headers it could mean. So does a folder the table does not know, and a circle.
"""
import os
import re
import sys

# Each folder and the folders it may include (its own always). A folder of src/ is named as it
# is; one of sim/ by its path, since each is a library of its own.
ALLOWED = {
    "platform": set(),
    "cardnumber": set(),
    "editdistance": set(),
    # The XML leaf's texts are the process's own, converted to and from UTF-8 by the OS layer.
    "xml": {"platform"},
    "daylog": set(),
    "window": {"platform"},
    "log": {"platform"},
    "compose": {"window", "platform"},
    "bridge": {"window", "platform"},
    "status": {"window", "platform"},
    "dialogs": {"window", "platform"},
    "reply": {"log", "window", "platform", "xml"},
    # The history keeps the window's values at each press and saves the run as a scenario
    # with the scenario format's writer.
    "history": {"runner/format", "cardnumber", "platform", "xml"},
    "app": {"compose", "bridge", "reply", "status", "log", "dialogs", "history", "runner/format",
            "window", "platform"},
    "gui": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history", "window",
            "platform"},
    "win32": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history", "window",
              "platform"},
    # The runner starts its simulator with the launcher and checks fault and rules steps with
    # the simulator's own readers.
    "runner": {"app", "compose", "bridge", "reply", "status", "log", "dialogs", "history",
               "runner/format", "window", "platform", "cardnumber", "editdistance", "daylog",
               "sim/launch", "sim/faults", "sim/rules", "xml"},
    # The scenario format's control names and writer: below the history, which saves a run
    # with them, so the console needs nothing else of the runner (no YAML reader, no RE2).
    "runner/format": {"window", "platform", "cardnumber", "editdistance"},
    # The simulator; its main also sends faults to a running simulator through the launcher's
    # sender. Its replay reads day logs with the day-log leaf.
    "sim": {"sim/faults", "sim/launch", "sim/rules", "platform", "cardnumber", "editdistance",
            "daylog", "xml"},
    "sim/faults": {"editdistance"},
    "sim/rules": {"sim/faults", "editdistance"},
    "sim/launch": {"sim/faults", "sim/rules", "platform"},
    # The stand-in control writes its own error replies with the simulator's reply writer.
    "sim/control": {"sim", "sim/control/com", "platform"},
    "sim/control/com": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYERED = ("src", "sim")


def folder_of(root, path):
    """The layer of a file of src/ or sim/; None for anything else (include/, a library). A
    folder inside a folder of src/ is a layer of its own ("runner/format")."""
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "sim":
        return "/".join(rel[:-1])
    if rel[0] == "src" and len(rel) > 2:
        return "/".join(rel[1:-1])
    return None


def resolve(root, includer, spec, quoted):
    """The file an include finds in our tree as the compiler would, or None."""
    bases = [os.path.dirname(includer)] if quoted else []
    bases += [os.path.join(root, "src"), os.path.join(root, "include"), root]
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, spec))
        if os.path.isfile(candidate):
            return candidate
    return None


def headers_named(headers, spec):
    """Our headers that an include directory of their own would let `spec` find."""
    tail = "/" + spec.replace("\\", "/")
    return sorted(h for h in headers if ("/" + h).endswith(tail))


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


def sources(root):
    for top in LAYERED:
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(dirpath, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    problems = []
    edges = {}
    files = list(sources(root))
    headers = [os.path.relpath(f, root).replace(os.sep, "/") for f in files if f.endswith(".h")]
    for path in files:
        where = os.path.relpath(path, root)
        folder = folder_of(root, path)
        if folder is None:
            continue
        if folder not in ALLOWED:
            problems.append(f"{where}: folder '{folder}' has no place in the layers (add it to "
                            "tests/layers/check_layers.py)")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, spec = m.group(1) == '"', m.group(2)
                found = resolve(root, path, spec, quoted)
                if found is None:
                    meant = headers_named(headers, spec)
                    if meant:
                        problems.append(f"{where}:{number}: {spec} is found only through an "
                                        f"include directory ({' or '.join(meant)}): include it "
                                        "by its path")
                    continue  # a library's header, or one the build generates
                target = folder_of(root, found)
                if target is None:
                    if os.path.relpath(found, root).split(os.sep)[0] != "include":
                        problems.append(f"{where}:{number}: {spec} lies outside the layers")
                    continue  # the public plug-in interface, which any folder may use
                if target == folder:
                    continue
                edges.setdefault(folder, set()).add(target)
                if target not in ALLOWED[folder]:
                    problems.append(f"{where}:{number}: {folder} -> {target} runs against the "
                                    "layers")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("a circle of includes: " + " -> ".join(cycle))
    for problem in problems:
        print(problem)
    print(f"check_layers: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
