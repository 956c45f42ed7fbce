# SPDX-License-Identifier: MIT
# The package's tests under Node's own runner, one ctest per file (js.<name>),
# against the package in the build tree; hash_cli (hash/tests/cli) gives the
# C library's results to compare with.  js.fuzz is a bounded run of the
# stateful fuzzer (the fuzz stage runs it longer).
set(js_test_dir "${CMAKE_CURRENT_SOURCE_DIR}/test")
set(js_tests vectors inputs streaming memory growth agreement batch package types)
foreach(name IN LISTS js_tests)
    add_test(NAME js.${name}
        COMMAND "${OSTRAND_NODE}" --test "${js_test_dir}/${name}.test.mjs")
endforeach()
add_test(NAME js.fuzz COMMAND "${OSTRAND_NODE}" "${js_test_dir}/module-fuzz.mjs" --seconds 4 --seed 8)
foreach(name IN LISTS js_tests ITEMS fuzz)
    set_tests_properties(js.${name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "OSTRAND_JS_PACKAGE=${OSTRAND_JS_PACKAGE_DIR};OSTRAND_JS_TARBALL=${OSTRAND_JS_TARBALL};OSTRAND_HASH_CLI=$<TARGET_FILE:ostrand_hash_cli>;OSTRAND_VERSION=${PROJECT_VERSION};OSTRAND_NPM=${OSTRAND_NPM}")
endforeach()
