// Whether two paths name one file, judged by the file's identity (device and inode, or
// volume and file index) after the paths resolve, not by their text.
#pragma once

#include <string>

namespace toolfiles {

// True when both paths exist and are the same file. A path that does not exist is no
// file, so the answer is false then.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace toolfiles
