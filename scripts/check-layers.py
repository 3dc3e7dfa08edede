#!/usr/bin/python3
"""Checks that includes between the source folders point down.

Each folder under src/ may include its own headers and those of the folders listed
for it below; anything else (a dialog reaching into the table engine, the engine
reaching up into the suite's tables) is reported with its file and line.  Prints OK,
or one line per wrong include (exit status 1).

Usage: check-layers.py [src folder]   (default: src beside this script's folder)
"""
import os
import re
import sys

# Folder -> the folders its files may include, besides itself.  A folder not listed
# takes the rule of its nearest listed parent.
ALLOWED = {
    "base": [],
    "data/xbase": ["base"],
    "data/server": ["base", "data", "data/xbase"],
    "data": ["base", "data/xbase", "data/server"],
    "startup": ["base", "data", "shell/main_entry.h"],
    "transport": ["base"],
    "ui/platform": ["base"],
    "ui/platform/headless": ["base", "ui/platform"],
    "ui/platform/qt": ["base", "ui/platform"],
    "ui": ["base", "data", "startup", "ui/platform"],
    "reports": ["base", "data", "startup", "ui", "ui/platform"],
    "notify": ["base", "data", "startup", "transport", "reports", "ui", "ui/platform"],
    "shell": ["base", "data", "startup", "transport", "reports", "notify", "ui", "ui/platform"],
}
# Below data/, only data/ itself sees the engine and the server back end.
ENGINE = ("data/xbase/", "data/server/")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rule_for(folder):
    while folder and folder not in ALLOWED:
        folder = os.path.dirname(folder)
    return folder


def is_allowed(folder, target):
    own = rule_for(folder)
    if target.startswith(own + "/") and not (own == "data" and target.startswith(ENGINE)):
        return True
    for allowed in ALLOWED.get(own, []):
        if target == allowed or target.startswith(allowed + "/"):
            if allowed == "data" and target.startswith(ENGINE):
                continue
            return True
    return False


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    problems = []
    for root, _, files in os.walk(src):
        folder = os.path.relpath(root, src).replace(os.sep, "/")
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE_RE.match(line)
                    if m and "/" in m.group(1) and not is_allowed(folder, m.group(1)):
                        problems.append(f"{folder}/{name}:{number}: includes {m.group(1)}")
    for p in problems:
        print(p)
    if not problems:
        print("OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
