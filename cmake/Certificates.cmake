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
add_custom_target(certificates ALL DEPENDS ${QUORVANE_CERT_FILES})
