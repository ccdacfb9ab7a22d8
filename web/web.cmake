# The web page, built by the web preset (Emscripten) into the build folder: index.html, the
# game's hobrane.js and hobrane.wasm, the web app manifest with its icon, and the service
# worker that keeps them for offline play. The folder is served as static files as it is
# (tools/serve-web.sh).
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)

# WebGL 2 only; memory grows past the 16 MB start (a long run needs about 40 MB); IDBFS for
# the data directory, mounted and read before main by pre.js; no threads (the level meshes on
# the main thread, so any static host serves the page without cross-origin isolation). Module.abort
# is there for the browser test, which stops a running game with it.
target_link_options(hobrane PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall,abort
  -lidbfs.js
  --pre-js ${web_dir}/pre.js)
set_property(TARGET hobrane APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)

# The page's own files, copied beside the program; the service worker gets a cache name
# made from the hashes of everything it keeps, so a new build replaces the old cache.
set(page_files index.html manifest.webmanifest icon-192.png icon-512.png)
set(page_outputs)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/${file} ${CMAKE_BINARY_DIR}/${file}
                     DEPENDS ${web_dir}/${file})
  list(APPEND page_outputs ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -DTEMPLATE=${web_dir}/sw.js
                           "-DFILES=index.html\\;hobrane.js\\;hobrane.wasm\\;manifest.webmanifest\\;icon-192.png\\;icon-512.png"
                           -P ${web_dir}/stamp_worker.cmake
                   DEPENDS hobrane ${web_dir}/sw.js ${web_dir}/stamp_worker.cmake ${page_outputs})
add_custom_target(web_page ALL DEPENDS ${page_outputs} ${CMAKE_BINARY_DIR}/sw.js)
