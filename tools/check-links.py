#!/usr/bin/env python3
"""Checks that the link graph matches the includes.

Every module shares one include root (src/), so a file can include any module's header and
still build whether or not its target links that module. This check reads the targets the
configure step wrote (link-graph.txt in the build tree, see hobrane_write_link_graph in
CMakeLists.txt) and, for every library and executable, follows the #include "..." lines of
its sources and of the headers it owns. It prints one line per fault and fails when:

  - a target includes a header of a module it does not link, directly or through the PUBLIC
    (INTERFACE) links of what it links;
  - a target links a module none of its files includes.

A header belongs to the target that compiles the .cpp of the same name; else to the one target
that compiles the files of its prefix in its folder (render/gl.h and render/gl_create.h go with
render/gl_*.cpp, platform/sdl_*.h with platform/sdl_*.cpp: a module's backends and its GL part
live in files of their own prefix); else to the module of its folder (src/<name>/ is
hobrane_<name>, or the one library that compiles files there).
Headers no module owns (the tests' own helpers) count as part of the target that includes
them. Includes in angle brackets (the standard library, GLM, SDL, stb) are not followed.

Usage: check-links.py BUILD_DIR/link-graph.txt
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
HEADER_SUFFIXES = (".h", ".hpp", ".inl")
SOURCE_SUFFIXES = (".cpp", ".cc", ".c")


class Target:
    def __init__(self, name, kind, source_dir):
        self.name = name
        self.kind = kind
        self.source_dir = source_dir
        self.sources = []
        self.include_dirs = []
        self.links = []  # direct links (LINK_LIBRARIES, or INTERFACE_LINK_LIBRARIES of an INTERFACE library)
        self.public = []  # what a target linking this one links too (INTERFACE_LINK_LIBRARIES)

    @property
    def is_library(self):
        return self.kind in ("STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY")


def split_list(value):
    return [item for item in value.split(";") if item and item != "NOTFOUND" and not item.endswith("-NOTFOUND")]


def link_names(value):
    """The target names of a link list; $<LINK_ONLY:x> is linked but not passed on for headers."""
    names = []
    for item in split_list(value):
        if item.startswith("$<LINK_ONLY:") and item.endswith(">"):
            continue
        if item.startswith("$<"):
            continue
        names.append(item)
    return names


def read_graph(path):
    targets = {}
    root = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "root":
                root = fields[1]
            elif fields[0] == "target":
                targets[fields[1]] = Target(fields[1], fields[2], fields[3])
            else:
                kind, name, value = fields[0], fields[1], fields[2] if len(fields) > 2 else ""
                t = targets[name]
                if kind == "sources":
                    for s in split_list(value):
                        if s.startswith("$<"):
                            continue
                        full = os.path.normpath(os.path.join(t.source_dir, s))
                        if os.path.isfile(full):
                            t.sources.append(full)
                elif kind == "includes":
                    t.include_dirs = [d for d in split_list(value) if not d.startswith("$<")]
                elif kind == "links":
                    t.links = link_names(value)
                elif kind == "public":
                    t.public = link_names(value)
    if root is None:
        sys.exit(f"check-links: {path} names no source root")
    return root, targets


class Ownership:
    """Which library target each of the project's files belongs to."""

    def __init__(self, src_root, targets):
        self.by_file = {}
        self.compiled_by = {}  # .cpp path -> library that compiles it
        folder_targets = {}
        for t in targets.values():
            if not t.is_library:
                continue
            for s in t.sources:
                self.compiled_by.setdefault(s, t.name)
                self.by_file.setdefault(s, t.name)
                folder_targets.setdefault(os.path.dirname(s), set()).add(t.name)
        if os.path.isdir(src_root):
            for folder in sorted(os.listdir(src_root)):
                path = os.path.join(src_root, folder)
                if not os.path.isdir(path):
                    continue
                owner = self._folder_owner(folder, path, targets, folder_targets)
                for dirpath, _, files in os.walk(path):
                    for f in files:
                        full = os.path.join(dirpath, f)
                        if f.endswith(HEADER_SUFFIXES):
                            self.by_file[full] = self._header_owner(full, owner)

    @staticmethod
    def _folder_owner(folder, path, targets, folder_targets):
        named = "hobrane_" + folder
        if named in targets and targets[named].is_library:
            return named
        compiling = folder_targets.get(path, set())
        if len(compiling) == 1:
            return next(iter(compiling))
        return None

    def _header_owner(self, header, folder_owner):
        stem = os.path.splitext(header)[0]
        for suffix in SOURCE_SUFFIXES:
            if stem + suffix in self.compiled_by:
                return self.compiled_by[stem + suffix]
        folder = os.path.dirname(header)
        prefix = os.path.basename(stem).split("_")[0] + "_"
        by_prefix = {owner for source, owner in self.compiled_by.items()
                     if os.path.dirname(source) == folder and os.path.basename(source).startswith(prefix)}
        if len(by_prefix) == 1:
            return next(iter(by_prefix))
        return folder_owner

    def owned_headers(self, target_name):
        return sorted(f for f, owner in self.by_file.items() if owner == target_name and f.endswith(HEADER_SUFFIXES))

    def modules(self, src_root):
        """Library targets with files under src/: the game's modules."""
        prefix = src_root.rstrip(os.sep) + os.sep
        return {owner for f, owner in self.by_file.items() if f.startswith(prefix)}


_includes_cache = {}


def includes_of(path):
    cache = _includes_cache
    if path not in cache:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        found = []
        for m in INCLUDE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            found.append((m.group(1), line))
        cache[path] = found
    return cache[path]


def resolve(name, including_file, search_dirs):
    for d in [os.path.dirname(including_file)] + search_dirs:
        candidate = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def public_closure(target, targets):
    """What target can include: what it links and, from each, what that passes on."""
    seen = set()
    work = list(target.links)
    while work:
        name = work.pop()
        if name in seen or name not in targets:
            continue
        seen.add(name)
        work.extend(targets[name].public)
    return seen


def used_modules(target, ownership, src_root):
    """Each module target's files include, with where each is first included."""
    own_sources = set(target.sources)
    search_dirs = target.include_dirs + [src_root]
    start = list(target.sources)
    if target.is_library:
        start += ownership.owned_headers(target.name)
    seen = set(start)
    work = list(start)
    used = {}
    while work:
        path = work.pop()
        for name, line in includes_of(path):
            found = resolve(name, path, search_dirs)
            if found is None:
                continue
            owner = ownership.by_file.get(found)
            stem = os.path.splitext(found)[0]
            compiled_here = any(stem + s in own_sources for s in SOURCE_SUFFIXES)
            if owner is not None and owner != target.name and not compiled_here:
                used.setdefault(owner, (path, line, name))
                continue
            if found not in seen:
                seen.add(found)
                work.append(found)
    return used


def find_faults(graph_path):
    """One line per fault of the link graph, and how many targets were looked at."""
    _includes_cache.clear()
    root, targets = read_graph(graph_path)
    src_root = os.path.join(root, "src")
    ownership = Ownership(src_root, targets)
    modules = ownership.modules(src_root)
    faults = []
    for name in sorted(targets):
        t = targets[name]
        if not t.sources and not t.is_library:
            continue
        used = used_modules(t, ownership, src_root)
        allowed = public_closure(t, targets)
        for module in sorted(used):
            if module in allowed:
                continue
            path, line, header = used[module]
            faults.append(f"{os.path.relpath(path, root)}:{line}: {name} includes \"{header}\" of "
                          f"{module}, which it does not link")
        for module in sorted(set(t.links)):
            if module in modules and module not in used:
                faults.append(f"{os.path.relpath(t.source_dir, root) or '.'}/CMakeLists.txt: {name} links "
                              f"{module}, but none of its files includes a header of it")
    return faults, len(targets)


def check(graph_path):
    faults, target_count = find_faults(graph_path)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-links: {len(faults)} fault(s) in the link graph")
        return 1
    print(f"check-links: {target_count} targets, every include is linked and every module link is used")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
