# quorvane_template_packages: the key and package file name of each activity type's template, in
# pairs, as resources/templates/packages.txt lists them (a line "<key> <file name>", lines
# starting with # left out). Both the packing of the templates and the exporter read them here.
set(template_package_list ${PROJECT_SOURCE_DIR}/resources/templates/packages.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template_package_list})
file(STRINGS ${template_package_list} template_package_lines REGEX "^[^#]")
set(quorvane_template_packages)
foreach(line ${template_package_lines})
    if(NOT line MATCHES "^([a-z_]+) ([A-Za-z0-9_]+)$")
        message(FATAL_ERROR "${template_package_list}: not \"<key> <file name>\": ${line}")
    endif()
    list(APPEND quorvane_template_packages ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
list(LENGTH quorvane_template_packages found)
if(NOT found EQUAL 18)
    message(FATAL_ERROR "Expected nine template packages in ${template_package_list}")
endif()
