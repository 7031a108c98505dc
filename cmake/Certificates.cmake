# Certificates for the stand-in service and the tests, made fresh in the build tree.
set(QUORVANE_CERT_DIR ${CMAKE_BINARY_DIR}/certs)
set(QUORVANE_CERT_FILES
    ${QUORVANE_CERT_DIR}/ca.pem ${QUORVANE_CERT_DIR}/server.pem ${QUORVANE_CERT_DIR}/server.key
    ${QUORVANE_CERT_DIR}/untrusted.pem ${QUORVANE_CERT_DIR}/untrusted.key
    ${QUORVANE_CERT_DIR}/private-root.pem ${QUORVANE_CERT_DIR}/private-root-server.pem
    ${QUORVANE_CERT_DIR}/private-root-server.key)
add_custom_command(
    OUTPUT ${QUORVANE_CERT_FILES}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make-certificates.sh ${QUORVANE_CERT_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-certificates.sh
    COMMENT "Making the local certificate authority and certificates")
# The build's programs trust the stand-in's authority through a link to it beside them, which
# also marks their folder as the build's (BuildFolder): the install leaves it out, and no path
# of the build is compiled in, so the installed bytes do not depend on where the build was made.
set(QUORVANE_BUILD_AUTHORITY_LINK build-ca.pem)
file(RELATIVE_PATH authority_from_output ${QUORVANE_OUTPUT_DIR} ${QUORVANE_CERT_DIR}/ca.pem)
add_custom_command(
    OUTPUT ${QUORVANE_OUTPUT_DIR}/${QUORVANE_BUILD_AUTHORITY_LINK}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVANE_OUTPUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${authority_from_output}
            ${QUORVANE_OUTPUT_DIR}/${QUORVANE_BUILD_AUTHORITY_LINK}
    DEPENDS ${QUORVANE_CERT_DIR}/ca.pem
    COMMENT "Linking the stand-in's certificate authority beside the build's programs"
    VERBATIM)
add_custom_target(certificates ALL
    DEPENDS ${QUORVANE_CERT_FILES} ${QUORVANE_OUTPUT_DIR}/${QUORVANE_BUILD_AUTHORITY_LINK})
quorvane_add_run_time_part(certificates)
