# quorvane_add_library_folder(LIBRARY FOLDER [USES LOWER...]): the sources of one subsystem
# folder of LIBRARY, compiled as the object library LIBRARY_FOLDER. They see the headers of their
# own folder and of the LOWER folders (with the folders those use), and no other folder's, so a
# folder that includes a higher folder's header fails to compile.
function(quorvane_add_library_folder library folder)
    cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
    set(target ${library}_${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    add_library(${target} OBJECT ${sources})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    list(TRANSFORM ARG_USES PREPEND ${library}_)
    target_link_libraries(${target} PUBLIC ${ARG_USES})
endfunction()

# quorvane_add_folder_library(NAME FOLDERS...): one shared library from the object libraries of
# its subsystem folders (quorvane_add_library_folder); its users see every folder's headers. Data
# files under <folder>/data/ are embedded as Qt resources at ":/<folder>/data/<file>".
function(quorvane_add_folder_library name)
    add_library(${name} SHARED)
    set(data_files)
    foreach(folder ${ARGN})
        # Linked directly, a folder's objects go into the library.
        target_link_libraries(${name} PUBLIC ${name}_${folder})
        file(GLOB_RECURSE found_data CONFIGURE_DEPENDS ${folder}/data/*)
        list(APPEND data_files ${found_data})
    endforeach()
    # Written in the first format, which keeps no file times: a later one would hold the time each
    # file was checked out, and the library would differ from one clone to the next.
    if(data_files)
        qt_add_resources(${name} ${name}_data PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
                         FILES ${data_files} OPTIONS --format-version 1)
    endif()
    quorvane_add_run_time_part(${name})
endfunction()
