// Access to the committed test data from tests in both builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt_test {

// Folder of tests/data, spelled so the running build can open it (a Z: path under Wine).
std::string DataDir();
// A scratch folder inside the build tree, for files a test writes.
std::string TempDir();
std::string DataPath(const std::string& relative);

// Whole file, or empty with *ok false when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path, bool* ok = nullptr);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Clip names listed in tests/data/clips/MANIFEST.
std::vector<std::string> ClipNames();
// tests/data/clips/<name><ext>, and that file read whole (as ReadFileBytes).
std::string ClipPath(const std::string& name, const std::string& ext);
std::vector<uint8_t> ReadClipFile(const std::string& name, const std::string& ext,
                                  bool* ok = nullptr);

}  // namespace vt_test
