# SPDX-License-Identifier: MIT
"""package_readme.py on small pages of its own: what a package README keeps
of its page, and the wording that points into the source tree, which the
Python package's README must not have."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import package_readme  # noqa: E402

PAGE = """# Page

Hashes keys.
<!-- package-readme: tree-only -->
From the repository root:

<!-- readme-test: venv run -->
```sh
pip install ./python
```

<!-- package-readme: /tree-only -->

A call costs <!-- figure python.call -->43<!-- /figure --> ns<!-- package-readme: tree-only --> ([figures](benchmarks/python.md),
`bench/python/run.sh`)<!-- package-readme: /tree-only -->, and [the other page](other.md) says more.

<!-- readme-test: venv python -->
```python
print(1)
```
"""


class PackageReadmeTest(unittest.TestCase):
    def test_a_package_readme_keeps_what_a_package_index_can_show(self):
        readme = package_readme.package_readme(PAGE, "docs/page.md", "title", plain=True)
        self.assertEqual(
            readme,
            "# title\n\n<!-- Written by packaging/package_readme.py from docs/page.md: edit the page, "
            "then run the script. -->\n\nHashes keys.\n\nA call costs 43 ns, and the other page "
            "says more.\n\n```python\nprint(1)\n```\n",
        )
        self.assertIsNone(package_readme.tree_pointer(readme))
        # The npm README keeps the figures' markers, as it always has.
        npm = package_readme.package_readme(PAGE, "docs/page.md", "title")
        self.assertIn("<!-- figure python.call -->43<!-- /figure -->", npm)

    def test_wording_that_points_into_the_tree_is_found(self):
        for line, words in [
            ("Run it from the repository root.", "repository"),
            ("The module lands in build/python-module/python/package.", "build/"),
            ("See `docs/python.md`.", "docs/"),
            ("Its tests are in `python/tests`.", "python/"),
            ("A link [here](../python/) stays.", "]("),
            ("Up one folder: ../python/setup.py.", "../"),
            ("Say `bench/python/run.sh`.", "bench/"),
        ]:
            with self.subTest(line):
                self.assertEqual(package_readme.tree_pointer(f"# t\n\n<!-- x -->\n\n{line}\n"), (5, words))
        for line in ["pip install ostrand", "Python 3.8 or later", "see https://example.org/docs/x",
                     "numpy.frombuffer(result)", "the sdist's project/ folder"]:
            with self.subTest(line):
                self.assertIsNone(package_readme.tree_pointer(f"# t\n\n<!-- x -->\n\n{line}\n"))


if __name__ == "__main__":
    unittest.main()
