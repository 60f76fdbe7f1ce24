// The settings object of the persistence tests: an integer, a double, a text and a
// binary block, moved in that order under the keys Count, Gain, Name and Blob; and Ref,
// which holds a back end for a scope.
#pragma once

#include <string>
#include <vector>

#include "persist/persistence.h"

namespace persist_test {

// A new back end of type T, held by one reference for the scope.
template <class T>
class Ref {
public:
    Ref() : m_p(new T) { m_p->AddRef(); }
    ~Ref() { m_p->Release(); }
    T* operator->() { return m_p; }

private:
    T* m_p;
};

class CTestSettings : public INXSerializable {
public:
    explicit CTestSettings(size_t blobSize = 100) : blob(blobSize) {}
    virtual ~CTestSettings() = default;

    HRESULT Serialize(CNXArchive* archive) override;

    // Values that differ from a fresh object's in every field.
    void Fill();
    bool SameSettings(const CTestSettings& other) const;

    LONG count = 0;
    double gain = 0;
    char name[64] = {};
    std::vector<BYTE> blob;  // none: not moved at all

    // Test controls: the answer of Serialize, the index of the value after which it
    // stops with failAfterHr, and the calls seen.
    HRESULT answer = S_OK;
    int stopAfter = -1;
    HRESULT stopHr = E_ABORT;
    int calls = 0;
    // Results of the reads or writes, in order.
    std::vector<HRESULT> results;
};

// An object without settings of its own, whose Serialize answers answer.
class CAnswerOnly : public INXSerializable {
public:
    explicit CAnswerOnly(HRESULT hr) : answer(hr) {}
    virtual ~CAnswerOnly() = default;
    HRESULT Serialize(CNXArchive*) override {
        ++calls;
        return answer;
    }
    HRESULT answer;
    int calls = 0;
};

// Scratch paths for the Windows tests, the file (and a temporary beside it) removed.
std::string FreshPath(const std::string& name);
std::wstring Wide(const std::string& s);
std::vector<BYTE> FileBytes(const std::string& path);
std::string FileText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool KeyExists(HKEY root, const char* subkey);
// Files in the scratch folder whose names start with the temporary-file prefix.
int LeftoverTempFiles();

}  // namespace persist_test
