# The libraries of a browser build, made for WebAssembly by tools/web.sh from Debian's own source
# packages into ORBIT_WEB_PREFIX; each stands in under the name the desktop build finds it by.
set(ORBIT_WEB_PREFIX "" CACHE PATH "where tools/web.sh installed the libraries built for the web")
set(ORBIT_SQLITE_SOURCE "" CACHE PATH "the SQLite source folder holding sqlite3.c")
set(ORBIT_WEB_FONTS "" CACHE PATH "where tools/web.sh wrote the page's cut-down fonts")
if(NOT ORBIT_WEB_PREFIX OR NOT ORBIT_SQLITE_SOURCE OR NOT ORBIT_WEB_FONTS)
  message(FATAL_ERROR "a browser build is made by tools/web.sh, which sets ORBIT_WEB_PREFIX, "
                      "ORBIT_SQLITE_SOURCE and ORBIT_WEB_FONTS")
endif()

# Emscripten's SDL2 port would be downloaded; this SDL2 was built from Debian's source.
list(PREPEND CMAKE_PREFIX_PATH ${ORBIT_WEB_PREFIX})
find_package(SDL2 REQUIRED CONFIG PATHS ${ORBIT_WEB_PREFIX}/lib/cmake/SDL2 NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

enable_language(C)
add_library(orbit_sqlite STATIC ${ORBIT_SQLITE_SOURCE}/sqlite3.c)
target_include_directories(orbit_sqlite SYSTEM PUBLIC ${ORBIT_SQLITE_SOURCE})
# The browser's file system has no shared memory for a write-ahead log, and one thread.
target_compile_definitions(orbit_sqlite PRIVATE SQLITE_OMIT_WAL SQLITE_THREADSAFE=0
    SQLITE_OMIT_LOAD_EXTENSION)
add_library(SQLite::SQLite3 ALIAS orbit_sqlite)

add_library(orbit_web_zlib INTERFACE)
target_include_directories(orbit_web_zlib SYSTEM INTERFACE ${ORBIT_WEB_PREFIX}/include)
target_link_libraries(orbit_web_zlib INTERFACE ${ORBIT_WEB_PREFIX}/lib/libz.a)
add_library(ZLIB::ZLIB ALIAS orbit_web_zlib)

# OpenAL and OpenGL ES 3 (as WebGL 2) come with Emscripten itself.
set(OPENAL_INCLUDE_DIR "")
set(OPENAL_LIBRARY -lopenal)
add_library(orbit_web_gl INTERFACE)
target_link_options(orbit_web_gl INTERFACE -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sFULL_ES3=1)
add_library(OpenGL::GL ALIAS orbit_web_gl)
add_library(OpenGL::EGL ALIAS orbit_web_gl)

# Header-only libraries from the machine's /usr/include, seen alone: the whole folder would bring
# the machine's C library headers in place of Emscripten's.
set(ORBIT_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${ORBIT_WEB_HEADERS})
foreach(dir glm stb nlohmann)
  if(EXISTS /usr/include/${dir} AND NOT EXISTS ${ORBIT_WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${ORBIT_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(orbit_web_glm INTERFACE)
target_include_directories(orbit_web_glm SYSTEM INTERFACE ${ORBIT_WEB_HEADERS}
    ${PROJECT_SOURCE_DIR}/web/include)
add_library(glm::glm ALIAS orbit_web_glm)
set(GLM_INCLUDE_DIRS ${ORBIT_WEB_HEADERS})
add_library(orbit_web_json INTERFACE)
target_include_directories(orbit_web_json SYSTEM INTERFACE ${ORBIT_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS orbit_web_json)
set(STB_INCLUDE_DIR ${ORBIT_WEB_HEADERS})

# The leaderboard server's verifier of the page's runs: the same simulation, run headless under
# Node, the catalogue built in. Called once orbit_replay is defined.
function(orbit_web_verifier)
  add_executable(orbit-rush-verify ${PROJECT_SOURCE_DIR}/web/verify.cpp)
  orbit_target(orbit-rush-verify)
  target_link_libraries(orbit-rush-verify PRIVATE orbit_replay nlohmann_json::nlohmann_json)
  target_link_options(orbit-rush-verify PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
      -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1
      "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/verify-pre.js"
      "SHELL:--embed-file ${ORBIT_CATALOGUE}@${ORBIT_CATALOGUE}")
  set_target_properties(orbit-rush-verify PROPERTIES SUFFIX ".js" LINK_DEPENDS
      "${PROJECT_SOURCE_DIR}/web/verify-pre.js;${ORBIT_CATALOGUE}")
endfunction()
