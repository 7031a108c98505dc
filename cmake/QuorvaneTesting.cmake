# quorvane_add_test(NAME SOURCES... LIBS... [ARGS...] [WRAPPER...]): one Qt Test executable
# registered with CTest, run with ARGS, through the WRAPPER command when one is given.
# Every test runs without a display, with settings of its own, never the user's, and in a working
# folder of its own.
function(quorvane_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ARGS;WRAPPER" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test quorvane_test_support ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    foreach(source ${ARG_SOURCES})
        quorvane_moc_test_source(${name} ${source})
    endforeach()
    quorvane_reuse_test_headers(${name} ${ARG_LIBS})
    # The libraries under test keep the build's optimisation; the tests' own code compiles a
    # fifth faster without it.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    # A working folder of its own too: what the test or the code under test writes to a relative
    # path stays in it, out of the folder the tests share.
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}> ${ARG_ARGS}
             WORKING_DIRECTORY ${home}/work)
    set(env
        QT_QPA_PLATFORM=offscreen
        HOME=${home}
        XDG_CONFIG_HOME=${home}/config
        XDG_DATA_HOME=${home}/data
        XDG_CACHE_HOME=${home}/cache
        XDG_RUNTIME_DIR=${home}/runtime)
    if(QUORVANE_SANITIZE)
        list(APPEND env
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    if(QUORVANE_SANITIZE_THREADS)
        list(APPEND env
            "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    file(MAKE_DIRECTORY ${home}/runtime ${home}/work)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Every test parses the same Qt and JSON headers, which cost a third of its compile time, so clang
# precompiles them once for the tests with widgets and once for those without. (g++ reads the whole
# of its 300 MB header into every compile, which costs more than it saves.) The test header picks
# its main function by the Qt modules linked, so the two kinds cannot share one.
function(quorvane_add_test_header_hosts)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    set(headers <QTest> <nlohmann/json.hpp>)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_headers_host.cpp "")
    foreach(kind core widgets)
        add_library(quorvane_test_headers_${kind} OBJECT
                    ${CMAKE_CURRENT_BINARY_DIR}/test_headers_host.cpp)
        target_link_libraries(quorvane_test_headers_${kind} PRIVATE Qt6::Test quorvane_test_support
                              nlohmann_json::nlohmann_json)
        set_target_properties(quorvane_test_headers_${kind} PROPERTIES AUTOMOC OFF)
        # A precompiled header is only read with the options it was made with: the tests' own.
        target_compile_options(quorvane_test_headers_${kind} PRIVATE $<$<CONFIG:Release>:-O0>)
    endforeach()
    target_link_libraries(quorvane_test_headers_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(quorvane_test_headers_core PRIVATE ${headers})
    target_precompile_headers(quorvane_test_headers_widgets PRIVATE ${headers} <QtWidgets>)
endfunction()

function(quorvane_reuse_test_headers name)
    if(NOT TARGET quorvane_test_headers_core)
        return()
    endif()
    # The test header's macros name the test's folder, so only tests beside the hosts share them.
    get_target_property(host_folder quorvane_test_headers_core BINARY_DIR)
    if(NOT host_folder STREQUAL CMAKE_CURRENT_BINARY_DIR)
        return()
    endif()
    quorvane_links_widgets(widgets ${ARGN})
    if(widgets)
        target_precompile_headers(${name} REUSE_FROM quorvane_test_headers_widgets)
    else()
        target_precompile_headers(${name} REUSE_FROM quorvane_test_headers_core)
    endif()
endfunction()

# quorvane_links_widgets(RESULT TARGETS...): whether any of TARGETS links Qt Widgets, directly or
# through the libraries it links.
function(quorvane_links_widgets result)
    set(found FALSE)
    foreach(target ${ARGN})
        if(target STREQUAL "Qt6::Widgets")
            set(found TRUE)
        elseif(TARGET ${target})
            get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
            if(links)
                string(REGEX REPLACE "\\$<LINK_ONLY:([^>]*)>" "\\1" links "${links}")
                quorvane_links_widgets(found ${links})
            endif()
        endif()
        if(found)
            break()
        endif()
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# Runs moc on a test source that includes its own moc file. A test's classes need nothing from the
# headers it includes, so moc reads the source alone: AUTOMOC would follow every include, which
# takes longer than compiling the moc file.
function(quorvane_moc_test_source target source)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(base ${source} NAME_WE)
    file(STRINGS ${source} includes_moc REGEX "^#include \"${base}\\.moc\"")
    if(NOT includes_moc)
        return()
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    # moc makes no folder, and only Ninja makes those of a command's outputs.
    add_custom_command(OUTPUT ${folder}/${base}.moc
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND Qt6::moc ${source} -o ${folder}/${base}.moc
        DEPENDS ${source} Qt6::moc
        COMMENT "moc ${base}.cpp" VERBATIM)
    target_sources(${target} PRIVATE ${folder}/${base}.moc)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
