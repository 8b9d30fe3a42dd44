#!/usr/bin/env python3
"""Lists the application's own icon names ("orvandel-...") that the sources use but the resource
bundle lacks. Usage: missing_icons.py [SOURCE_TREE ...] (default: this tree). The icons are looked
up in this tree's interface/resources/icons. Prints nothing when every name has its SVG."""
import os
import re
import sys

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = re.compile(r'orvandel-[A-Za-z0-9_-]+')
SOURCES = ('.cpp', '.hpp', '.h', '.c', '.ui', '.json', '.xml')
SKIP_DIRS = {'.git', 'build', 'build-asan'}

# Strings of the same form that are no icons: temporary files and folders, error quarks, object
# data keys, the resource bundle itself, and the name a test uses for an icon that must not exist.
NOT_ICONS = re.compile(r'XXXXXX|-quark$|-$|^orvandel-(binding|no-such-icon|resources|transpose-export'
                       r'|query-MMDDHHMMSS)$')

# Names built at run time: "orvandel-server-" and the lower-cased provider of a connection.
PROVIDERS = ('mysql', 'mariadb', 'sqlite', 'unknown')


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith('build')]
        for f in files:
            if f.endswith(SOURCES):
                yield os.path.join(folder, f)


def kinds(root):
    """The object kinds' words: "orvandel-object-" and the lower-cased kind is an icon name."""
    path = os.path.join(root, 'marnel', 'meta', 'db_object.cpp')
    if not os.path.exists(path):
        return []
    text = open(path, encoding='utf-8').read()
    body = text[text.index('kNames'):]
    body = body[:body.index('};')]
    return [k.lower() for k in re.findall(r'"([A-Z_]+)"', body) if k not in ('UNKNOWN', 'CLASSIFIER', 'CONSTRAINT')]


def used(roots):
    names = set()
    for root in roots:
        for path in sources(root):
            if '/resources/icons/' in path:
                continue
            text = open(path, encoding='utf-8', errors='replace').read()
            names.update(n for n in NAME.findall(text) if not NOT_ICONS.search(n))
            if 'object_picker.cpp' in path and '"orvandel-object-" +' in text:
                names.update('orvandel-object-' + k for k in kinds(root))
        names.update('orvandel-server-' + p for p in PROVIDERS)
    return names


def present():
    have = set()
    for folder, _, files in os.walk(os.path.join(HERE, 'interface', 'resources', 'icons')):
        have.update(f[:-4] for f in files if f.endswith('.svg'))
    return have


def main():
    roots = sys.argv[1:] or [HERE]
    if '--list' in roots:
        roots.remove('--list')
        print('\n'.join(sorted(used(roots or [HERE]))))
        return
    for name in sorted(used(roots) - present()):
        print(name)


if __name__ == '__main__':
    main()
