# SPDX-License-Identifier: MIT
# The one Python interpreter of the build, for the Python package and for the
# test tools.  Debian's interpreter is the one that has the distribution's
# packages (setuptools, wheel, venv, numpy, xxhash, pyelftools, pefile), so it
# is taken before any other python3 earlier on PATH, a pyenv build for
# instance; -DPython3_EXECUTABLE chooses another (pip's build passes its own).
# The minimum is the Python package's (pyproject.toml's requires-python); a
# tool that needs more says so where it is set up.
if(NOT DEFINED Python3_EXECUTABLE AND NOT DEFINED Python3_ROOT_DIR AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter")
endif()
set(OSTRAND_PYTHON_MINIMUM 3.8)
find_package(Python3 ${OSTRAND_PYTHON_MINIMUM} COMPONENTS Interpreter)
