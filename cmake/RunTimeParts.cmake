# What the program runs or loads at run time besides the libraries it links: building the program
# builds each of them, in the build they lie in the program's own folder, and an install puts them
# into a folder of the program's own under the library folder, where the program's run path finds
# them, so their names clash with no other package's.
set(QUORVANE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quorvane)
set(QUORVANE_DATADIR ${CMAKE_INSTALL_DATADIR}/quorvane)
# The data folder as the installed libraries see it, so that it moves with the prefix given at
# install time.
file(RELATIVE_PATH QUORVANE_DATADIR_FROM_LIBRARIES ${CMAKE_INSTALL_FULL_LIBDIR}/quorvane
     ${CMAKE_INSTALL_FULL_DATADIR}/quorvane)
add_custom_target(quorvane_run_time_parts)

# quorvane_add_run_time_part(TARGET): makes TARGET (a library, a program or the data files) a part
# of the program's run time.
function(quorvane_add_run_time_part target)
    add_dependencies(quorvane_run_time_parts ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_OUTPUT_DIR})
        install(TARGETS ${target} RUNTIME DESTINATION ${QUORVANE_PRIVATE_LIBDIR})
    elseif(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
        set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUORVANE_OUTPUT_DIR})
        install(TARGETS ${target} LIBRARY DESTINATION ${QUORVANE_PRIVATE_LIBDIR})
    endif()
endfunction()
