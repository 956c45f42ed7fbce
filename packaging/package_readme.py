#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a package's README from its audience's page of docs/.

The Python package's README (python/README.md, which the sdist, the wheel's
metadata and PyPI show) is the page docs/python.md as a package index shows
it: the same text and examples, without the markers of the README tests,
without what only a reader of the source tree can use (the parts between
<!-- package-readme: tree-only --> and <!-- package-readme: /tree-only -->,
a whole paragraph or a few words) and with the links into the tree as plain
text, since a package index has no tree to link into; for the Python
package also without the markers of the quoted figures.  What is left must not
point into the tree (a path of the checkout, a relative link, "the
repository"): the script refuses to write or pass such a README.  The npm package's README (js/package/template/README.md,
which the package build copies into the package) is in the same way the part
of docs/javascript.md between the lines <!-- package-readme: begin --> and
<!-- package-readme: end -->, where the README tests run its examples as the
package's own test does.  Each README is committed, so that a build from the
package's folder alone finds it; the tests readme.package_readme_python and
readme.package_readme_npm check that it is what this script writes, so that
README and page cannot drift.

Usage:
    package_readme.py PACKAGE --check|--write     (from the project's root)
"""

import argparse
import re
import sys

# package: (page, README, title, whether the README is checked for wording
# that points into the source tree)
PACKAGES = {
    "python": ("docs/python.md", "python/README.md", "ostrand: the CityHash 1.1 family for Python",
               True),
    "npm": ("docs/javascript.md", "js/package/template/README.md", "ostrand", False),
}
MARKER = re.compile(r"^<!--\s*readme-test:.*-->\s*\n", re.MULTILINE)
LINK = re.compile(r"\[([^\]]+)\]\((?!https?:)[^)]*\)")
FIGURE = re.compile(r"<!-- figure \S+ -->(.*?)<!-- /figure -->")
TREE_ONLY = re.compile(r"<!-- package-readme: tree-only -->.*?<!-- package-readme: /tree-only -->\n?",
                       re.DOTALL)
# Wording that only a reader of the checkout can follow: "the repository",
# paths of the tree's folders, relative links.
TREE_WORDING = re.compile(r"\brepository\b|\bcheckout\b|(?<![\w/.])(?:\.\./|build/|bench/|docs/|"
                          r"scripts/|packaging/|python/|hash/|cmake/)|\]\((?!https?:)")


BEGIN, END = "<!-- package-readme: begin -->\n", "<!-- package-readme: end -->\n"


def package_readme(page_text, page, title, plain=False):
    if BEGIN in page_text:
        body = "\n" + page_text.split(BEGIN, 1)[1].split(END, 1)[0]
    else:
        body = page_text.split("\n", 1)[1]
    body = TREE_ONLY.sub("", body)
    body = MARKER.sub("", body)
    body = LINK.sub(r"\1", body)
    if plain:
        # The figures' markers serve the tree's check of the figures only.
        body = FIGURE.sub(r"\1", body)
    return (f"# {title}\n\n<!-- Written by packaging/package_readme.py from {page}: "
            f"edit the page, then run the script. -->\n{body}")


def tree_pointer(readme_text):
    """(line number, words) of the first wording of a README that points
    into the source tree, or None.  The comment that names the page the
    README is written from (its third line) is for the tree's readers."""
    for number, line in enumerate(readme_text.split("\n"), start=1):
        found = TREE_WORDING.search(line) if number != 3 else None
        if found:
            return number, found.group(0)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("package", choices=sorted(PACKAGES))
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    args = parser.parse_args()
    page, readme, title, plain = PACKAGES[args.package]
    with open(page, encoding="utf-8") as f:
        wanted = package_readme(f.read(), page, title, plain)
    pointer = tree_pointer(wanted) if plain else None
    if pointer:
        number, words = pointer
        print(f"{readme}:{number}: '{words}' points into the source tree, which a package "
              f"index does not show: reword {page} or mark the part "
              "<!-- package-readme: tree-only -->", file=sys.stderr)
        return 1
    if args.write:
        with open(readme, "w", encoding="utf-8") as f:
            f.write(wanted)
        print(f"package_readme: wrote {readme} from {page}")
        return 0
    with open(readme, encoding="utf-8") as f:
        if f.read() != wanted:
            print(f"{readme} is not what {page} makes of it: run "
                  f"packaging/package_readme.py {args.package} --write", file=sys.stderr)
            return 1
    print(f"package_readme: {readme} is {page} as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
