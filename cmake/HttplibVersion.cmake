# The stand-in builds on inner workings of cpp-httplib that change from one version to the next
# (standin/TlsHttpServer.h lists them): another version stops the configuration here with one line,
# rather than the build with errors that name none of them. Read from the header the compiler
# takes, so that it can be tried with any header:
#   cmake -DHTTPLIB_HEADER=<folder>/httplib.h -P cmake/HttplibVersion.cmake
function(quorvane_check_httplib_version header)
    file(STRINGS ${header} defined REGEX "^#define CPPHTTPLIB_VERSION \"[^\"]*\"" LIMIT_COUNT 1)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" version "${defined}")
    if(NOT version MATCHES "^0\\.11\\.[0-9]+$")
        message(FATAL_ERROR "The stand-in is written for cpp-httplib 0.11, not '${version}'")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    quorvane_check_httplib_version(${HTTPLIB_HEADER})
endif()
