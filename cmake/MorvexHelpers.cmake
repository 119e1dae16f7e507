# Shared precompiled header for Qt, reused by every target so that it is built once.
add_library(morvex_pch STATIC "${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp")
# Only QtCore, so that targets linking further Qt modules (extra QT_*_LIB definitions) can reuse it.
target_link_libraries(morvex_pch PUBLIC Qt6::Core)
set(MORVEX_PCH_HEADERS
  "${CMAKE_SOURCE_DIR}/cmake/qt_assert_guard.h"
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QVariant> <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QTimer>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonValue>
  <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QUrlQuery> <QtCore/QFuture>
  <functional> <memory> <optional> <variant> <vector>)
target_precompile_headers(morvex_pch PRIVATE ${MORVEX_PCH_HEADERS})
# morvex_pch_not_cached(target): GCC's precompiled header keeps the folder of each header it read,
# and the cache hands one made in another clone to this one, where "#pragma once" no longer knows
# those headers and every class is defined twice. Made here, it is made for this folder.
function(morvex_pch_not_cached target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
  endif()
endfunction()
morvex_pch_not_cached(morvex_pch)

# morvex_use_pch(target): reuse the shared Qt precompiled header.
function(morvex_use_pch target)
  target_precompile_headers(${target} REUSE_FROM morvex_pch)
endfunction()

# morvex_link_tested(target scope libs...): link libraries into a test program or a test's helper.
# Where the application's libraries come in one shared library, a library of it gives the target
# its headers and definitions, and the shared library gives the code.
function(morvex_link_tested target scope)
  get_property(bundled GLOBAL PROPERTY MORVEX_TEST_BUNDLED)
  set(own)
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST bundled)
      target_include_directories(${target} ${scope} "$<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>")
      target_compile_definitions(${target} ${scope} "$<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>")
      target_compile_options(${target} ${scope} "$<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_OPTIONS>")
      # Sources are generated (moc, resources) before any program that compiles against them.
      add_dependencies(${target} ${lib})
      list(APPEND own morvex_test_bundle)
    else()
      list(APPEND own ${lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES own)
  target_link_libraries(${target} ${scope} ${own})
endfunction()

# morvex_add_test(NAME name SOURCES ... LIBS ... [BACKEND] [QML] [ARGS ...]): one QtTest program
# under CTest; ARGS are given to the program (e.g. the test functions to run).
function(morvex_add_test)
  cmake_parse_arguments(T "BACKEND;QML" "NAME;TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  qt_add_executable(${T_NAME} ${T_SOURCES})
  morvex_link_tested(${T_NAME} PRIVATE ${T_LIBS})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
  if(T_BACKEND)
    target_link_libraries(${T_NAME} PRIVATE morvex_test_support)
  endif()
  # Programs built on the room fixtures share the precompiled room headers, the others QtCore's.
  set(pch morvex_pch)
  foreach(source IN LISTS T_SOURCES)
    if(source MATCHES "\\.cpp$")
      file(STRINGS "${source}" fixture REGEX "#include \"(joined_room|room_window_fixture|meeting_window_fixture)\\.h\"")
      if(fixture)
        set(pch morvex_room_test_pch)
      endif()
    endif()
  endforeach()
  target_precompile_headers(${T_NAME} REUSE_FROM ${pch})
  # A test program's classes are moc'ed into its own source, so the file AUTOMOC adds is empty:
  # loading the precompiled header would be nearly all of its cost.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "QT_QUICK_BACKEND=software"
    "MORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "MORVEX_DATA_DIR=${MORVEX_DATA_DIR}"
    "MORVEX_AUDIO_OUTPUT=null"
    # Tests read the program's trace lines, which an optimised build prints only on request.
    "MORVEX_DEBUG_CONSOLE=1"
    "ASAN_OPTIONS=detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/ubsan.supp")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_NAME IN_LIST MORVEX_SLOW_TESTS)
    set_tests_properties(${T_NAME} PROPERTIES COST 30)
  endif()
endfunction()

# A fresh build folder has no record of how long each test takes, so ctest would start the
# longest ones whenever they come and could leave one core working alone at the end: these start
# first.
set(MORVEX_SLOW_TESTS tst_room_window tst_demo_app tst_room_private_chats tst_core_services
  tst_real_chat_repo tst_chat_presence_mic tst_setting tst_socketio tst_webrtc tst_room_demo_path)

# morvex_add_subdirectories(): every direct subfolder that has a CMakeLists.txt, in name order,
# so that a new feature folder needs no edit of its parent.
function(morvex_add_subdirectories)
  file(GLOB children CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(dir "${child}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# morvex_targets_under(dir out): the targets defined so far in dir and in its subfolders.
function(morvex_targets_under dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    morvex_targets_under("${child}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# morvex_qml_bytecode_only(dir): every QML module under dir (so far) compiles its QML to byte code
# only. The cache generator reads its arguments when the build is generated, so setting them on
# modules that already exist is enough.
function(morvex_qml_bytecode_only dir)
  morvex_targets_under("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(uri)
      set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
  endforeach()
endfunction()

# morvex_web_view_test(name): a test program that makes web views. The browser engine runs as root
# only without its sandbox, draws without a graphics card offscreen, and under AddressSanitizer
# trips its own new/delete mismatch.
function(morvex_web_view_test name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
endfunction()

# morvex_generated_plugins_use_pch(dir): the QML plugin classes and their import files that Qt
# generates for each module under dir share the precompiled header too. Each is a few lines, but
# without it each parsed QtCore's headers again (120 files, about 3 s each in a sanitizer build).
function(morvex_generated_plugins_use_pch dir)
  morvex_targets_under("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(target MATCHES "plugin(_init)?$" AND NOT own AND NOT reused)
      morvex_use_pch(${target})
    endif()
  endforeach()
endfunction()

# morvex_unity_build(dir): every library under dir (so far) compiles its sources in batches, the
# sources QML modules generate from QML files among them.
function(morvex_unity_build dir)
  morvex_targets_under("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  endforeach()
endfunction()
