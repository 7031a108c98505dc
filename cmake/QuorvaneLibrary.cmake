# quorvane_add_folder_library(NAME FOLDERS...): one shared library from the sources of its
# subsystem folders, each folder a public include path; data files under <folder>/data/ are
# embedded as Qt resources at ":/<folder>/data/<file>".
function(quorvane_add_folder_library name)
    set(sources)
    set(data_files)
    foreach(folder ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND sources ${found})
        file(GLOB_RECURSE found_data CONFIGURE_DEPENDS ${folder}/data/*)
        list(APPEND data_files ${found_data})
    endforeach()
    add_library(${name} SHARED ${sources})
    foreach(folder ${ARGN})
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    endforeach()
    if(data_files)
        qt_add_resources(${name} ${name}_data PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
                         FILES ${data_files})
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
