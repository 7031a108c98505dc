#!/bin/sh
# Makes the local certificate authority, the stand-in's server certificate and an
# untrusted certificate for the tests. Usage: make-certificates.sh OUTPUT_DIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
cat > san.cnf <<'CNF'
[req]
distinguished_name = dn
[dn]
[server]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
CNF
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Quorvane Local CA" \
    -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr \
    2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile san.cnf -extensions server -out server.pem 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
    -keyout untrusted.key -out untrusted.pem -config san.cnf -extensions server 2>/dev/null
rm -f server.csr ca.srl
