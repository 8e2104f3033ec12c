# The shell's native targets, shared by the viewer's build and the benchmark's: the generator of the
# embedded files, the injected scripts, the libraries of the shell, and the watcher of its window. REPO
# is the repository's root.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl glesv2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(ACL REQUIRED IMPORTED_TARGET libacl)
find_package(nlohmann_json REQUIRED)

set(GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${GENERATED})

# --- Build-time generator of the embedded files ------------------------------------------------------
add_executable(embed ${REPO}/tools/embed/embed.cpp)
target_link_libraries(embed PRIVATE PkgConfig::BROTLI PkgConfig::GLIB PkgConfig::PIXBUF)

add_custom_command(
  OUTPUT ${GENERATED}/window_icon.cpp
  COMMAND embed icon ${GENERATED}/window_icon.cpp ${REPO}/icons/32x32.png
  DEPENDS embed ${REPO}/icons/32x32.png
  COMMENT "Embedding the window icon")

# A script injected into every page, kept as a JavaScript file: its text becomes the C string `name`.
function(embed_script output header name script)
  add_custom_command(
    OUTPUT ${output}
    COMMAND embed text ${output} ${header} ${name} ${script}
    DEPENDS embed ${script}
    COMMENT "Embedding the script ${name}")
endfunction()
embed_script(${GENERATED}/bridge_script.cpp shell/gtk/gtk_bridge_script.h shell::gtk::bridgeSource
             ${REPO}/src/shell/gtk/bridge.js)
embed_script(${GENERATED}/link_router_script.cpp lib/link_router_script.h app::linkRouterScript
             ${REPO}/src/lib/linkRouter.js)

# --- Native side -------------------------------------------------------------------------------------
# The pure core of our shell: no GTK or WebKit include, tested without a display.
file(GLOB SHELL_CORE_SOURCES CONFIGURE_DEPENDS ${REPO}/src/shell/core/*.cpp)
add_library(shell_core STATIC ${SHELL_CORE_SOURCES})
target_include_directories(shell_core PUBLIC ${REPO}/src)
target_link_libraries(shell_core PUBLIC PkgConfig::GLIB PkgConfig::BROTLI PkgConfig::ACL nlohmann_json::nlohmann_json)

# Every GTK and WebKit call lives here.
file(GLOB SHELL_GTK_SOURCES CONFIGURE_DEPENDS ${REPO}/src/shell/*.cpp ${REPO}/src/shell/gtk/*.cpp)
add_library(shell_gtk STATIC ${SHELL_GTK_SOURCES} ${GENERATED}/bridge_script.cpp)
target_link_libraries(shell_gtk PUBLIC shell_core PkgConfig::WEBKIT PkgConfig::EGL)

# The window's colour until the page's first frame is the selection screen's background, taken from the
# page's style sheet so that the two never differ.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${REPO}/page/style.css)
file(READ ${REPO}/page/style.css PAGE_STYLE)
string(REGEX MATCH "\\.selectLayer {[^}]*[ \n]background: (#[0-9a-fA-F]+);" SELECT_LAYER_RULE "${PAGE_STYLE}")
if(NOT SELECT_LAYER_RULE)
  message(FATAL_ERROR "page/style.css gives .selectLayer no background colour")
endif()
file(CONFIGURE OUTPUT ${GENERATED}/selection_background.cpp CONTENT
  "#include \"lib/selection_background.h\"\nconst char* const app::selectionBackground = \"${CMAKE_MATCH_1}\";\n")

file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${REPO}/src/lib/*.cpp)
add_library(app STATIC ${APP_SOURCES} ${GENERATED}/window_icon.cpp ${GENERATED}/link_router_script.cpp
                       ${GENERATED}/selection_background.cpp)
target_link_libraries(app PUBLIC shell_gtk)

# --- Watches a window from outside: mapped, then painted as its settled picture ---------------------
add_executable(paint_watch ${REPO}/tools/paint-watch/paint_watch.c ${REPO}/tools/paint-watch/picture.c)
target_link_libraries(paint_watch PRIVATE PkgConfig::X11)
