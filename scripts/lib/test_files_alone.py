#!/usr/bin/env python3
"""Prints the objects of the single-file checks that a change may have broken.

A test file that misses an #include compiles in its batch when an earlier file of the batch includes
the header (tests/CMakeLists.txt); a file of the interface library compiles when the precompiled
headers hold it (cmake/OrvandelTargets.cmake). Such a file is either new or changed, or a header it
relied on lost an #include. So the files checked are those that differ from the base, and every file
whose compile read a header that lost an #include since the base. The base is where the branch left
main; on main itself, where the last merge began (the commit before HEAD where there is no merge).
Without a main branch, every file. Usage: test_files_alone.py SOURCE_DIR BUILD_DIR [BASE]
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
            base = git(top, "merge-base", "HEAD", ref).strip()
        except subprocess.CalledProcessError:
            continue
        if named or base != git(top, "rev-parse", "HEAD").strip():
            return base
        # On main the branch's base is HEAD itself and would check nothing: check what the last
        # merge brought, and what came after it.
        merge = git(top, "rev-list", "--first-parent", "--merges", "-n", "1", "HEAD").strip()
        try:
            return git(top, "rev-parse", (merge or "HEAD") + "^1").strip()
        except subprocess.CalledProcessError:
            return None
    return None


def main():
    top, build = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    ninja = ["ninja", "-C", build]
    targets = subprocess.run(ninja + ["-t", "targets", "all"], check=True, capture_output=True, text=True).stdout
    # tests/CMakeFiles/<target>_alone.dir/alone/<source path>.o and
    # <area>/CMakeFiles/<library>_alone.dir/<path in the area>.o, by source path; the library's own
    # objects, by the same path, tell which files read a header.
    alone = {}
    library = {}
    for line in targets.splitlines():
        match = re.match(r"^(tests/CMakeFiles/[^/]+_alone\.dir/alone/(.+)\.o):", line)
        if match:
            alone[match.group(2)] = match.group(1)
            continue
        match = re.match(r"^((\w+)/CMakeFiles/(\w+)_alone\.dir/(.+\.cpp)\.o):", line)
        if match:
            area, name, path = match.group(2), match.group(3), match.group(4)
            alone[area + "/" + path] = match.group(1)
            library[f"{area}/CMakeFiles/{name}.dir/{path}.o"] = area + "/" + path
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
    # A changed header is checked through the file beside it.
    picked |= {alone[path[: -len(".hpp")] + ".cpp"] for path in changed
               if path.endswith(".hpp") and path[: -len(".hpp")] + ".cpp" in alone}
    if thinner:
        deps = subprocess.run(ninja + ["-t", "deps"], check=True, capture_output=True, text=True).stdout
        batch = source = None
        for line in deps.splitlines():
            if line and not line.startswith(" "):
                batch = line.split(":")[0] if "/batches/" in line else None
                source = library.get(line.split(":")[0])
            elif source and os.path.realpath(os.path.join(build, line.strip())) in thinner:
                picked.add(alone[source])
                source = None
            elif batch and os.path.realpath(os.path.join(build, line.strip())) in thinner:
                batch_file = os.path.join(build, "tests", "batches", os.path.basename(batch)[: -len(".o")])
                with open(batch_file) as included:
                    for path in re.findall(r'#include "([^"]+)"', included.read()):
                        if path in alone:
                            picked.add(alone[path])
                batch = None
    for target in sorted(picked):
        print(target)


if __name__ == "__main__":
    main()
