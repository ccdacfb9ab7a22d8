#!/usr/bin/env python3
"""tools/check-links.py on small made-up projects: each fault it must see, and the link
patterns it must let through (a header reached through a PUBLIC link, a backend's files of
their own prefix, a test helper header no module owns)."""

import os
import runpy
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "check-links.py")
# The script's file name has a dash, so it is loaded by path; its functions become attributes.
check_links = types.SimpleNamespace(**runpy.run_path(SCRIPT, run_name="check_links"))


class Project:
    """A source tree and the link graph the configure step would write for it."""

    def __init__(self, root):
        self.root = root
        self.lines = [f"root\t{root}"]

    def file(self, path, *includes):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("#pragma once\n" if path.endswith(".h") else "")
            for inc in includes:
                f.write(f'#include "{inc}"\n')
            f.write("#include <vector>\n")

    def target(self, name, kind, sources, links="", public=None, includes="src"):
        self.lines.append(f"target\t{name}\t{kind}\t{self.root}")
        self.lines.append(f"sources\t{name}\t{';'.join(sources)}")
        self.lines.append(f"includes\t{name}\t{os.path.join(self.root, includes)}")
        self.lines.append(f"links\t{name}\t{links}")
        self.lines.append(f"public\t{name}\t{links if public is None else public}")

    def faults(self):
        path = os.path.join(self.root, "link-graph.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines) + "\n")
        return check_links.find_faults(path)[0]


class CheckLinks(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.p = Project(self._dir.name)
        p = self.p
        # core <- scene, and input, a header-only module.
        p.file("src/core/rng.h")
        p.file("src/core/rng.cpp", "core/rng.h")
        p.target("hobrane_core", "STATIC_LIBRARY", ["src/core/rng.cpp"])
        p.file("src/input/input_event.h")
        p.target("hobrane_input", "INTERFACE_LIBRARY", [])
        p.file("src/scene/node.h", "core/rng.h")
        p.file("src/scene/node.cpp", "scene/node.h")
        p.target("hobrane_scene", "STATIC_LIBRARY", ["src/scene/node.cpp"], "hobrane_core")

    def tearDown(self):
        self._dir.cleanup()

    def test_a_sound_graph_has_no_faults(self):
        self.assertEqual(self.p.faults(), [])

    def test_a_header_of_a_module_not_linked_is_named_where_it_is_included(self):
        p = self.p
        p.file("src/gui/control.h", "scene/node.h", "input/input_event.h")
        p.file("src/gui/control.cpp", "gui/control.h")
        p.target("hobrane_gui", "STATIC_LIBRARY", ["src/gui/control.cpp"], "hobrane_scene")
        faults = p.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith("src/gui/control.h:3: hobrane_gui includes "
                                             '"input/input_event.h" of hobrane_input'), faults[0])

    def test_a_module_reached_through_a_public_link_may_be_included(self):
        p = self.p
        p.file("src/world/builder.cpp", "scene/node.h", "core/rng.h")
        p.target("hobrane_world", "STATIC_LIBRARY", ["src/world/builder.cpp"], "hobrane_scene")
        self.assertEqual(p.faults(), [])

    def test_a_link_only_dependency_does_not_pass_its_headers_on(self):
        p = self.p
        # scene links core privately: what links scene may not include core.
        p.lines = [l for l in p.lines if not l.startswith("public\thobrane_scene")]
        p.lines.append("public\thobrane_scene\t$<LINK_ONLY:hobrane_core>")
        p.file("src/world/builder.cpp", "scene/node.h", "core/rng.h")
        p.target("hobrane_world", "STATIC_LIBRARY", ["src/world/builder.cpp"], "hobrane_scene")
        faults = p.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertIn('hobrane_world includes "core/rng.h" of hobrane_core', faults[0])

    def test_a_module_linked_but_never_included_is_a_fault(self):
        p = self.p
        p.file("src/traffic/car.cpp", "core/rng.h")
        p.target("hobrane_traffic", "STATIC_LIBRARY", ["src/traffic/car.cpp"], "hobrane_core;hobrane_scene")
        faults = p.faults()
        self.assertEqual(faults, ["./CMakeLists.txt: hobrane_traffic links hobrane_scene, but none of its "
                                  "files includes a header of it"])

    def test_headers_of_a_module_are_checked_even_when_no_source_includes_them(self):
        p = self.p
        p.file("src/camera/rig.h", "input/input_event.h")
        p.file("src/camera/rig.cpp", "scene/node.h")
        p.target("hobrane_camera", "STATIC_LIBRARY", ["src/camera/rig.cpp"], "hobrane_scene")
        faults = p.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("src/camera/rig.h:2: hobrane_camera includes", faults[0])

    def test_a_backend_owns_the_headers_of_its_prefix(self):
        p = self.p
        p.file("src/platform/platform.h", "input/input_event.h")
        p.file("src/platform/platform.cpp", "platform/platform.h")
        p.file("src/platform/sdl_keys.h")
        p.file("src/platform/sdl_platform.h", "platform/platform.h", "platform/sdl_keys.h")
        p.file("src/platform/sdl_platform.cpp", "platform/sdl_platform.h")
        p.target("hobrane_platform", "STATIC_LIBRARY", ["src/platform/platform.cpp"], "hobrane_input")
        p.target("hobrane_platform_sdl", "STATIC_LIBRARY", ["src/platform/sdl_platform.cpp"], "hobrane_platform")
        p.file("src/game/shell.cpp", "platform/platform.h")
        p.target("hobrane_shell", "STATIC_LIBRARY", ["src/game/shell.cpp"], "hobrane_platform")
        self.assertEqual(p.faults(), [])
        # The shell reaching for the SDL backend's header (one with no .cpp of its own) is seen.
        p.file("src/game/shell.cpp", "platform/platform.h", "platform/sdl_keys.h")
        faults = p.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertIn('hobrane_shell includes "platform/sdl_keys.h" of hobrane_platform_sdl', faults[0])

    def test_a_test_helper_header_counts_as_part_of_the_test_that_includes_it(self):
        p = self.p
        p.file("tests/gui/fixtures.h", "input/input_event.h")
        p.file("tests/gui/control_test.cpp", "gui/fixtures.h", "scene/node.h")
        p.target("hobrane_tests", "EXECUTABLE", ["tests/gui/control_test.cpp"], "hobrane_scene", includes="tests")
        faults = p.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith("tests/gui/fixtures.h:2: hobrane_tests includes"), faults[0])


if __name__ == "__main__":
    sys.exit(unittest.main())
