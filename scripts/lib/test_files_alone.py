#!/usr/bin/env python3
"""Prints the objects of the single-file check (tests/CMakeLists.txt) that a change may have broken.

A test file that misses an #include compiles in its batch when an earlier file of the batch includes
the header. Such a file is either new or changed, or a header it relied on lost an #include. So the
files checked are those that differ from the base (the commit where the branch left main), and every
file of a batch whose compile read a header that lost an #include since the base. Without a base
(no main branch), every file. Usage: test_files_alone.py SOURCE_DIR BUILD_DIR [BASE]
"""
import os
import re
import subprocess
import sys


def git(top, *args):
    return subprocess.run(["git", "-C", top, *args], check=True, capture_output=True, text=True).stdout


def base_of(top, named):
    for ref in [named] if named else ["main", "origin/main"]:
        try:
            return git(top, "merge-base", "HEAD", ref).strip()
        except subprocess.CalledProcessError:
            continue
    return None


def main():
    top, build = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    ninja = ["ninja", "-C", build]
    targets = subprocess.run(ninja + ["-t", "targets", "all"], check=True, capture_output=True, text=True).stdout
    # tests/CMakeFiles/<target>_alone.dir/alone/<source path>.o, by source path.
    alone = {}
    for line in targets.splitlines():
        match = re.match(r"^(tests/CMakeFiles/[^/]+_alone\.dir/alone/(.+)\.o):", line)
        if match:
            alone[match.group(2)] = match.group(1)
    base = base_of(top, sys.argv[3] if len(sys.argv) > 3 else None)
    if base is None:
        print("\n".join(sorted(alone.values())))
        return

    changed = set(git(top, "diff", "--name-only", base, "--").split())
    changed |= set(git(top, "ls-files", "--others", "--exclude-standard").split())
    # Headers that lost an #include: what a file read through them may be gone.
    thinner = set()
    current = None
    for line in git(top, "diff", "-U0", base, "--").splitlines():
        if line.startswith("--- "):
            current = line[6:] if line.startswith("--- a/") else None
        elif current and line.startswith("-#include") and not current.endswith(".cpp"):
            thinner.add(os.path.join(top, current))

    picked = {alone[path] for path in changed if path in alone}
    if thinner:
        deps = subprocess.run(ninja + ["-t", "deps"], check=True, capture_output=True, text=True).stdout
        batch = None
        for line in deps.splitlines():
            if line and not line.startswith(" "):
                batch = line.split(":")[0] if "/batches/" in line else None
            elif batch and os.path.realpath(os.path.join(build, line.strip())) in thinner:
                source = os.path.join(build, "tests", "batches", os.path.basename(batch)[: -len(".o")])
                with open(source) as included:
                    for path in re.findall(r'#include "([^"]+)"', included.read()):
                        if path in alone:
                            picked.add(alone[path])
                batch = None
    for target in sorted(picked):
        print(target)


if __name__ == "__main__":
    main()
