#pragma once

// Files of the build that the tests use, fixed by the build.
namespace test_paths {
inline constexpr const char* ca_file = QUORVANE_TEST_CERT_DIR "/ca.pem";
inline constexpr const char* server_certificate = QUORVANE_TEST_CERT_DIR "/server.pem";
inline constexpr const char* server_key = QUORVANE_TEST_CERT_DIR "/server.key";
inline constexpr const char* untrusted_certificate = QUORVANE_TEST_CERT_DIR "/untrusted.pem";
inline constexpr const char* untrusted_key = QUORVANE_TEST_CERT_DIR "/untrusted.key";
// A root that no real store holds, for tests that hand a process a system store of their own.
inline constexpr const char* private_root = QUORVANE_TEST_CERT_DIR "/private-root.pem";
inline constexpr const char* private_root_server_certificate =
    QUORVANE_TEST_CERT_DIR "/private-root-server.pem";
inline constexpr const char* private_root_server_key =
    QUORVANE_TEST_CERT_DIR "/private-root-server.key";
inline constexpr const char* output_dir = QUORVANE_TEST_OUTPUT_DIR;
// Where an installed activities library finds the data files, relative to its own folder.
inline constexpr const char* data_folder_from_libraries = QUORVANE_TEST_DATADIR_FROM_LIBRARIES;
} // namespace test_paths
