#pragma once

// Files of the build that the tests use, fixed by the build.
namespace test_paths {
inline constexpr const char* ca_file = QUORVANE_TEST_CERT_DIR "/ca.pem";
inline constexpr const char* server_certificate = QUORVANE_TEST_CERT_DIR "/server.pem";
inline constexpr const char* server_key = QUORVANE_TEST_CERT_DIR "/server.key";
inline constexpr const char* untrusted_certificate = QUORVANE_TEST_CERT_DIR "/untrusted.pem";
inline constexpr const char* untrusted_key = QUORVANE_TEST_CERT_DIR "/untrusted.key";
inline constexpr const char* output_dir = QUORVANE_TEST_OUTPUT_DIR;
} // namespace test_paths
