#!/bin/sh
# Makes the local certificate authority, the stand-in's server certificate, an untrusted
# certificate for the tests, and a private root with a server certificate of its own that tests
# hand to a process as its system store. Usage: make-certificates.sh OUTPUT_DIR
set -eu
# ECDSA P-256 keys: a server signs a handshake with one at a small part of an RSA key's cost, and
# every TLS library of the supported systems accepts them.
new_key="-newkey ec -pkeyopt ec_paramgen_curve:P-256"
out=$1
mkdir -p "$out"
cd "$out"
cat > san.cnf <<'CNF'
[req]
distinguished_name = dn
[dn]
[server]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
CNF
openssl req -x509 $new_key -nodes -days 3650 -subj "/CN=Quorvane Local CA" \
    -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req $new_key -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr \
    2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile san.cnf -extensions server -out server.pem 2>/dev/null
openssl req -x509 $new_key -nodes -days 3650 -subj "/CN=127.0.0.1" \
    -keyout untrusted.key -out untrusted.pem -config san.cnf -extensions server 2>/dev/null
openssl req -x509 $new_key -nodes -days 3650 -subj "/CN=Quorvane Test Private Root" \
    -keyout private-root.key -out private-root.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
openssl req $new_key -nodes -subj "/CN=127.0.0.1" -keyout private-root-server.key \
    -out private-root-server.csr 2>/dev/null
openssl x509 -req -in private-root-server.csr -CA private-root.pem -CAkey private-root.key \
    -CAcreateserial -days 3650 -extfile san.cnf -extensions server \
    -out private-root-server.pem 2>/dev/null
rm -f server.csr ca.srl private-root-server.csr private-root.srl
