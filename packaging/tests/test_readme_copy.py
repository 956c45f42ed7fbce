# SPDX-License-Identifier: MIT
"""The README runner's copy of the source tree: what belongs to the source,
and never a build tree or the copy itself."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_blocks  # noqa: E402


def write(path, text="x"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def files_under(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


class CopySource(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="readme-copy-"))
        self.source = self.scratch / "ostrand"
        write(self.source / "CMakeLists.txt")
        write(self.source / "hash" / "CityHash.h")

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.scratch)], check=True)

    def test_a_tree_without_git_leaves_out_build_trees_and_the_copy(self):
        # As under dpkg-buildpackage: the build folder, with the copy deep
        # inside it, lies in the source tree under a name of its own.
        for build in ("obj-x86_64-linux-gnu", "redhat-linux-build", "docs/out"):
            write(self.source / build / "CMakeCache.txt")
            write(self.source / build / "bin" / "program")
        target = self.source / "obj-x86_64-linux-gnu" / "packaging" / "work" / "readme" / "ostrand"
        readme_blocks.copy_source(str(self.source), str(target))
        self.assertEqual(files_under(target), ["CMakeLists.txt", "hash/CityHash.h"])

    def test_a_copy_inside_a_plain_folder_of_the_source_is_not_copied_again(self):
        target = self.source / "scratch" / "copy"
        write(self.source / "scratch" / "notes.txt")
        readme_blocks.copy_source(str(self.source), str(target))
        self.assertEqual(files_under(target),
                         ["CMakeLists.txt", "hash/CityHash.h", "scratch/notes.txt"])

    def test_a_git_checkout_gives_its_tracked_files_only(self):
        git = ["git", "-C", str(self.source), "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "."], check=True)
        subprocess.run(git + ["commit", "-qm", "tree"], check=True)
        # What following the README leaves behind, ignored or not.
        write(self.source / "app" / "build" / "CMakeCache.txt")
        write(self.source / "untracked.txt")
        target = self.scratch / "copy"
        readme_blocks.copy_source(str(self.source), str(target))
        self.assertEqual(files_under(target), ["CMakeLists.txt", "hash/CityHash.h"])


if __name__ == "__main__":
    unittest.main()
