cmake_minimum_required(VERSION 3.25)

# Proves that the build keeps the layers of cmake/Layers.cmake apart. For every target, a probe
# is preprocessed with the very flags the build uses for the target's own sources (from
# compile_commands.json) and asks for every header of every layer: none may be found that the
# target's folder may not include, and each one it may include is found by some target of it. No source may include a path that climbs out of its
# folder ("../"), which would reach any folder whatever the include paths say.
#
# cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build> -DPROBE_DIR=<folder> -P check_layering.cmake

include(${SOURCE_DIR}/cmake/Layers.cmake)

set(failures 0)
macro(fail text)
    message(SEND_ERROR "${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

# The uses of each layer folder (as uses_<folder>) and the list of layer folders.
set(layer_folders)
foreach(layer ${quorvane_layers})
    string(REGEX MATCH "^([^:]+):(.*)$" layer "${layer}")
    set(folder ${CMAKE_MATCH_1})
    separate_arguments(uses_${folder} UNIX_COMMAND "${CMAKE_MATCH_2}")
    list(APPEND layer_folders ${folder})
endforeach()

# The headers folder may include (relative to SOURCE_DIR), "QWidget" standing for Qt's widgets.
function(allowed_headers folder result_var)
    file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
    foreach(use ${uses_${folder}})
        if(use STREQUAL "widgets")
            list(APPEND headers QWidget)
        elseif(DEFINED uses_${use})
            allowed_headers(${use} used)
            list(APPEND headers ${used})
        else()
            message(FATAL_ERROR "${folder} uses ${use}, which is no layer")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    set(${result_var} "${headers}" PARENT_SCOPE)
endfunction()

# A probe that prints a line for each header of every layer that it finds.
set(probe_text "#if __has_include(<QWidget>)\nlayering_found \"QWidget\"\n#endif\n")
foreach(folder ${layer_folders})
    file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
        get_filename_component(name ${header} NAME)
        string(APPEND probe_text
               "#if __has_include(\"${name}\")\nlayering_found \"${header}\"\n#endif\n")
    endforeach()
endforeach()
file(MAKE_DIRECTORY ${PROBE_DIR})
set(probe ${PROBE_DIR}/layering_probe.cpp)
file(WRITE ${probe} "${probe_text}")

# The compile command of the first source of each target that lies in the target's own folder
# (as the list command_<target>), that folder (folder_<target>) and the folder the command runs
# in (directory_<target>). Generated sources and sources of other folders compiled into the
# target are left out.
file(READ ${BINARY_DIR}/compile_commands.json commands)
string(JSON command_count LENGTH "${commands}")
math(EXPR last_command "${command_count} - 1")
set(targets)
set(probed_folders)
foreach(index RANGE ${last_command})
    string(JSON entry GET "${commands}" ${index})
    string(JSON command GET "${entry}" command)
    string(JSON source GET "${entry}" file)
    # Ninja runs every command in the build folder, Make in the target's own folder.
    if(NOT command MATCHES " -o ([^ ]*/)?CMakeFiles/([^/ ]+)\\.dir/")
        continue()
    endif()
    set(target ${CMAKE_MATCH_2})
    string(JSON directory GET "${entry}" directory)
    file(RELATIVE_PATH target_folder ${BINARY_DIR} "${directory}/${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/$" "" target_folder "${target_folder}")
    cmake_path(IS_PREFIX BINARY_DIR "${source}" generated)
    # A unity build compiles a generated file that includes the target's own sources: the first
    # one stands for them.
    if(generated AND source MATCHES "/Unity/unity_[0-9]+_cxx\\.cxx$")
        file(STRINGS "${source}" unity_include REGEX "^#include \"" LIMIT_COUNT 1)
        string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" source "${unity_include}")
        cmake_path(IS_PREFIX BINARY_DIR "${source}" generated)
    endif()
    file(RELATIVE_PATH source ${SOURCE_DIR} "${source}")
    get_filename_component(folder "${source}" DIRECTORY)
    if(generated OR DEFINED command_${target} OR NOT "${folder}/" MATCHES "^${target_folder}/")
        continue()
    endif()
    list(APPEND targets ${target})
    set(folder_${target} ${folder})
    set(directory_${target} ${directory})
    separate_arguments(command_${target} UNIX_COMMAND "${command}")
endforeach()
if(NOT targets)
    message(FATAL_ERROR "No compile commands in ${BINARY_DIR}/compile_commands.json")
endif()

# The command with its source and object file replaced by the probe, preprocessed to the output,
# the target's folder searched first as for its own sources.
function(probe_command command folder result_var)
    set(probe_command)
    set(skip_next FALSE)
    foreach(argument ${command})
        if(skip_next)
            set(skip_next FALSE)
        elseif(argument MATCHES "^-(o|c)$")
            set(skip_next TRUE)
        else()
            list(APPEND probe_command "${argument}")
        endif()
    endforeach()
    list(APPEND probe_command -iquote ${SOURCE_DIR}/${folder} -E ${probe})
    set(${result_var} "${probe_command}" PARENT_SCOPE)
endfunction()

foreach(target ${targets})
    set(folder ${folder_${target}})
    string(REGEX REPLACE "/.*" "" top_folder "${folder}")
    if(top_folder IN_LIST quorvane_unlayered_folders)
        continue()
    endif()
    if(NOT folder IN_LIST layer_folders)
        fail("${folder} (target ${target}) has no layer in cmake/Layers.cmake")
        continue()
    endif()
    probe_command("${command_${target}}" ${folder} probe_command)
    execute_process(COMMAND ${probe_command} WORKING_DIRECTORY ${directory_${target}}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        fail("${target}: the probe did not preprocess:\n${errors}")
        continue()
    endif()
    string(REGEX MATCHALL "layering_found \"[^\"]+\"" found "${output}")
    list(TRANSFORM found REPLACE "layering_found \"([^\"]+)\"" "\\1")
    allowed_headers(${folder} allowed)
    foreach(header ${found})
        if(NOT header IN_LIST allowed)
            fail("${target} in ${folder} sees ${header}, which it does not use")
        endif()
    endforeach()
    list(APPEND found_in_${folder} ${found})
    list(APPEND probed_folders ${folder})
endforeach()

# A target may see less than its folder uses (a small program beside a library), but each header
# the folder uses is seen by one of its targets, so the probes are known to use the build's paths.
list(REMOVE_DUPLICATES probed_folders)
foreach(folder ${probed_folders})
    allowed_headers(${folder} allowed)
    foreach(header ${allowed})
        if(NOT header IN_LIST found_in_${folder})
            fail("no target in ${folder} sees ${header}, which it uses")
        endif()
    endforeach()
endforeach()

# Every include of the program's sources, of every folder with a CMakeLists.txt (build folders
# have none), names its header without climbing out of the including folder.
file(GLOB source_folders LIST_DIRECTORIES true ${SOURCE_DIR}/*)
foreach(source_folder ${source_folders})
    if(NOT EXISTS ${source_folder}/CMakeLists.txt)
        continue()
    endif()
    file(GLOB_RECURSE sources ${source_folder}/*.cpp ${source_folder}/*.h)
    foreach(source ${sources})
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(include ${includes})
            if(include MATCHES "[\"</]\\.\\.[/\\\\]")
                file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
                fail("${name} climbs out of its folder: ${include}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures} layering checks failed")
endif()
