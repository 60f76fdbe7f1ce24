// Replaces one function that this executable imports from a DLL, for the life of the
// object, by rewriting its slot in the import address table. Lets a test make a system
// call misbehave (a short write) where the code under test really calls it.
#pragma once

#include <windows.h>

namespace buffers_test {

class ImportPatch {
public:
    ImportPatch(const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool ok() const { return m_slot != nullptr; }
    // The function the slot held before.
    void* original() const { return m_original; }

private:
    void** m_slot;
    void* m_original;
};

}  // namespace buffers_test
