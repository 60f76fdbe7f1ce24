/*
 * Builds paths from two folders fixed at compile time and reads or writes whole files there. The
 * clip functions sit on top: names come from the manifest, and a name plus an extension gives a
 * file to read. Files are opened in binary mode, so line ends reach the caller untranslated.
 */
#include "common/test_files.h"

#include <cstdio>

namespace vt_test {

std::string DataDir() {
    return VT_TEST_DATA_DIR;
}
std::string TempDir() {
    return VT_TEST_TMP_DIR;
}
std::string DataPath(const std::string& relative) {
    return DataDir() + "/" + relative;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, bool* ok) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (ok)
        *ok = f != nullptr;
    if (!f)
        return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}

std::vector<std::string> ClipNames() {
    std::vector<std::string> names;
    std::vector<uint8_t> manifest = ReadFileBytes(DataPath("clips/MANIFEST"));
    std::string line;
    for (uint8_t c : manifest) {
        // Either character ends a line, so CR LF produces an empty line between the two, which is
        // skipped.
        if (c == '\n' || c == '\r') {
            if (!line.empty())
                names.push_back(line);
            line.clear();
        } else {
            line.push_back((char)c);
        }
    }
    // Keeps a last name that has no line end behind it.
    if (!line.empty())
        names.push_back(line);
    return names;
}

std::string ClipPath(const std::string& name, const std::string& ext) {
    return DataPath("clips/" + name + ext);
}

std::vector<uint8_t> ReadClipFile(const std::string& name, const std::string& ext, bool* ok) {
    return ReadFileBytes(ClipPath(name, ext), ok);
}

}  // namespace vt_test
