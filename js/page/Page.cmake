# SPDX-License-Identifier: MIT
# The command that writes the file page as one self-contained HTML file,
# page/index.html in the built package's folder, after the package's
# CommonJS build, which it inlines.  Sets OSTRAND_JS_PAGE to its path.  For
# the tarball to ship the page, js/package/CMakeLists.txt includes this
# before its npm pack and lists OSTRAND_JS_PAGE among that command's inputs.
set(page_source_dir "${PROJECT_SOURCE_DIR}/js/page")
set(page_sources index.html page.css page.js start-worker.js hash-worker.js ostrandsum-lines.js
    build-page.mjs)
list(TRANSFORM page_sources PREPEND "${page_source_dir}/")
set(OSTRAND_JS_PAGE "${OSTRAND_JS_PACKAGE_DIR}/page/index.html")
add_custom_command(OUTPUT "${OSTRAND_JS_PAGE}"
    COMMAND "${OSTRAND_NODE}" "${page_source_dir}/build-page.mjs"
            --package-cjs "${OSTRAND_JS_PACKAGE_DIR}/index.cjs" --out "${OSTRAND_JS_PAGE}"
    DEPENDS ${page_sources} "${OSTRAND_JS_PACKAGE_DIR}/index.cjs"
    COMMENT "Writing the file page"
    VERBATIM)
