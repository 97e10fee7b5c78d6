#!/usr/bin/env python3
"""Checks the shape of src/ that the compilers cannot see.

- No two files of the jobs, the window or the start-up include each other,
  directly or through others of their folder (a file and its header count
  as one).
- The jobs never include the window port: they reach the window through
  their host only.
- The program has one message loop: WaitEvent is called in one file.
- Only the settings layer opens the Settings file.

Prints each finding and exits with 1 when there is any.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                    pathlib.Path(__file__).resolve().parent.parent / "src")
LAYERED = ("jobs", "ui", "app")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def sources():
    for path in sorted(ROOT.rglob("*")):
        if path.suffix in (".h", ".cc") and not path.stem.endswith("_test"):
            yield path


def unit(path):
    """A file's unit: its folder below src and its name without suffix."""
    rel = path.relative_to(ROOT)
    return str(rel.with_suffix(""))


def include_graph():
    graph = {}
    for path in sources():
        me = unit(path)
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            other = str(pathlib.Path(name).with_suffix(""))
            same_folder = pathlib.Path(other).parent == pathlib.Path(me).parent
            if other != me and same_folder and \
                    pathlib.Path(me).parts[0] in LAYERED:
                graph.setdefault(me, set()).add(other)
    return graph


def cycles(graph):
    found = []
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                found.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return found


def main():
    findings = []
    for cycle in cycles(include_graph()):
        findings.append("include cycle: " + " -> ".join(cycle))
    for path in sources():
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(ROOT)
        if rel.parts[0] == "jobs" and '#include "platform/gui.h"' in text:
            findings.append(f"{rel}: a job includes the window port")
        if re.search(r"\bWaitEvent\(", text) and rel.parts[0] == "ui" \
                and rel.name != "event_pump.cc":
            findings.append(f"{rel}: a message loop besides the event pump")
        if rel.parts[0] in ("jobs", "app", "schedule") and \
                re.search(r"\bWaitEvent\(", text):
            findings.append(f"{rel}: a message loop outside the window")
        if rel.parts[0] != "settings" and \
                re.search(r"\.Open\(\s*kSettingsFile", text):
            findings.append(f"{rel}: opens the Settings file itself")
    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
