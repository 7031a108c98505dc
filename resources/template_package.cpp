// Packs an activity type's template into the zip archive the exporter reads:
// template_package PACKAGE MEMBER... packs the MEMBERs, paths relative to the current folder, in
// the order given. The package's bytes depend on the members' contents alone, not on where, when
// or by whom it is made: each member gets one fixed time and mode and no extra fields.
#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

namespace {

// 2026-01-01 00:00:00, kept as local time, which is UTC here.
constexpr std::time_t member_time = 1767225600;
// A plain file that its owner may write and everyone read.
constexpr zip_uint32_t member_attributes = 0100644u << 16;

bool add_member(zip_t* package, const char* name) {
    zip_source_t* source = zip_source_file(package, name, 0, -1);
    if (source == nullptr)
        return false;
    const zip_int64_t index = zip_file_add(package, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const auto member = static_cast<zip_uint64_t>(index);
    return zip_file_set_mtime(package, member, member_time, 0) == 0 &&
           zip_file_set_external_attributes(package, member, 0, ZIP_OPSYS_UNIX,
                                            member_attributes) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: template_package PACKAGE MEMBER...\n";
        return 2;
    }
    // A zip archive holds times as local ones: the same for every builder.
    setenv("TZ", "UTC0", 1);
    tzset();
    int error = 0;
    zip_t* package = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (package == nullptr) {
        std::cerr << "Cannot write the package " << argv[1] << '\n';
        return 1;
    }
    for (int index = 2; index < argc; ++index)
        if (!add_member(package, argv[index])) {
            std::cerr << "Cannot pack " << argv[index] << ": " << zip_strerror(package) << '\n';
            zip_discard(package);
            return 1;
        }
    if (zip_close(package) != 0) {
        std::cerr << "Cannot write the package " << argv[1] << ": " << zip_strerror(package)
                  << '\n';
        zip_discard(package);
        return 1;
    }
    return 0;
}
