/*
 * Runs a save or load by making a back end for the chosen storage and passing it to RunSerialize,
 * which calls the object's Serialize and turns exceptions into an HRESULT. Memory blocks, binary
 * files and single registry values share one byte format, written and read through an IStream; INI
 * files, XML files and registry keys have back ends of their own. Saves to a binary or INI file
 * build the new content in a temporary file and replace the target last. The archives of one
 * instance all work with the same m_bVersion.
 */
#include "persist/persistence_impl.h"

#include <cstring>
#include <memory>
#include <new>

#include "atl/com_ptr.h"
#include "atl/handles.h"
#include "atl/text.h"
#include "buffers/last_error.h"
#include "persist/block_read_stream.h"
#include "persist/ini_persistence.h"
#include "persist/reg_persistence.h"
#include "persist/reg_values.h"
#include "persist/settings_file.h"
#include "persist/stream_persistence.h"
#include "persist/temp_file_beside.h"
#include "persist/xml_persistence.h"

namespace {

constexpr ULONG kFileChunk = 1024;
// Block lengths are carried in a ULONG, so a longer stream is refused instead of having its size
// cut.
constexpr ULONGLONG kMaxBlockSize = 0xFFFFFFFFULL;

// A back end with one reference of the caller's, released when this goes.
template <class T>
class BackendRef {
public:
    // A back end starts with a count of 0, so this AddRef makes it 1 and the Release in the
    // destructor deletes it. When memory runs out the pointer is NULL, which the users test
    // through operator bool.
    BackendRef() : m_p(new (std::nothrow) T) {
        if (m_p)
            m_p->AddRef();
    }
    // A copy would release the same reference a second time.
    BackendRef(const BackendRef&) = delete;
    BackendRef& operator=(const BackendRef&) = delete;
    ~BackendRef() {
        if (m_p)
            m_p->Release();
    }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p;
};

HRESULT NarrowPath(const wchar_t* path, VtNarrowText* narrow) {
    if (!path)
        return E_POINTER;
    // The conversion is asked to be exact, since a path with substituted characters could name
    // another file.
    return narrow->AssignWide(path, -1, CP_THREAD_ACP, /*exact=*/true);
}

// The profile functions look for a bare file name in the Windows folder and take any
// other name as a path.
HRESULT ProfilePath(const char* file, VtNarrowText* path) {
    // An empty name would otherwise resolve to the Windows folder itself.
    if (!file || !*file)
        return E_INVALIDARG;
    char full[MAX_PATH];
    DWORD n;
    // With the Windows folder at C:\Windows, "a.ini" becomes C:\Windows\a.ini: n goes from 10 to
    // 11 with the backslash and to 16 with the name. A name holding a backslash, a slash or a
    // colon is resolved against the current directory instead.
    if (std::strpbrk(file, "\\/:")) {
        n = GetFullPathNameA(file, MAX_PATH, full, nullptr);
    } else {
        n = GetWindowsDirectoryA(full, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            const size_t length = std::strlen(file);
            // Folder, backslash, name and NUL must fit into MAX_PATH characters; the copy below
            // takes the NUL along.
            if (n + 1 + length >= MAX_PATH)
                return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
            full[n++] = '\\';
            std::memcpy(full + n, file, length + 1);
            n += static_cast<DWORD>(length);
        }
    }
    if (n == 0)
        return FailureFromLastError();
    // Both functions answer the size they need when the buffer is too small, so full holds no
    // usable path in this case.
    if (n >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    return path->Assign(full);
}

}  // namespace

CNXPersistenceImpl::~CNXPersistenceImpl() = default;

// The one place where Serialize is called. No exception leaves it: a step may throw
// CNXHRFailedException from deep inside Serialize and its HRESULT becomes the result.
HRESULT CNXPersistenceImpl::RunSerialize(INXPersistence* backend, int mode, INXSerializable* obj) {
    if (!obj)
        return E_POINTER;
    HRESULT hr;
    try {
        // Built inside the try block, so the archive is gone, and its reference to the back end
        // with it, before a handler runs.
        CNXArchive archive(backend, mode, &m_bVersion);
        hr = obj->Serialize(&archive);
    } catch (const CNXHRFailedException& e) {
        hr = e.m_hr;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // Other success codes, such as S_FALSE, are reported as S_OK.
    return FAILED(hr) ? hr : S_OK;
}

// For operations that need nothing after Serialize. The back end is released on return, so a save
// with a closing step, such as SaveToXmlFile with its Commit, holds its own BackendRef instead.
template <class T, class... InitArgs>
HRESULT CNXPersistenceImpl::RunBackend(int mode, INXSerializable* obj, InitArgs... initArgs) {
    BackendRef<T> backend;
    if (!backend)
        return E_OUTOFMEMORY;
    const HRESULT hr = backend->Init(initArgs...);
    if (FAILED(hr))
        return hr;
    return RunSerialize(backend.Get(), mode, obj);
}

HRESULT CNXPersistenceImpl::CreateMemoryStream(IStream** stream) {
    // TRUE lets the stream free its memory with its last release.
    return CreateStreamOnHGlobal(nullptr, TRUE, stream);
}

HRESULT CNXPersistenceImpl::SaveToStream(IStream* stream, INXSerializable* obj) {
    if (!stream)
        return E_POINTER;
    BackendRef<CNXStreamPersistence> backend;
    if (!backend)
        return E_OUTOFMEMORY;
    backend->Attach(stream);
    return RunSerialize(backend.Get(), kArchiveSave, obj);
}

HRESULT CNXPersistenceImpl::LoadFromStream(IStream* stream, INXSerializable* obj) {
    return LoadFromStreamChecked(stream, obj, false);
}

// With useAll, the load succeeds only when the object has read the stream to its end. The check
// comes after Serialize, so when it fails the object has already taken the values; they are not
// put back.
HRESULT CNXPersistenceImpl::LoadFromStreamChecked(IStream* stream, INXSerializable* obj,
                                                  bool useAll) {
    if (!stream)
        return E_POINTER;
    BackendRef<CNXStreamPersistence> backend;
    if (!backend)
        return E_OUTOFMEMORY;
    backend->Attach(stream);
    HRESULT hr = RunSerialize(backend.Get(), kArchiveLoad, obj);
    if (FAILED(hr) || !useAll)
        return hr;
    // Bytes left behind the last value: the stored settings are not this object's.
    BYTE extra;
    ULONG got = 0;
    // One byte is asked for as a probe: at the end of the stream the read delivers none and got
    // stays 0.
    hr = stream->Read(&extra, 1, &got);
    if (FAILED(hr))
        return hr;
    return got == 0 ? S_OK : E_FAIL;
}

// On success the stream stands at its first byte, ready to be read. After a failed save *stream
// may still hold the new stream, so the caller releases it either way.
HRESULT CNXPersistenceImpl::SaveToTempStream(IStream** stream, INXSerializable* obj) {
    *stream = nullptr;
    HRESULT hr = CreateMemoryStream(stream);
    if (FAILED(hr))
        return hr;
    hr = SaveToStream(*stream, obj);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero = {};
    hr = (*stream)->Seek(zero, STREAM_SEEK_SET, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CNXPersistenceImpl::LoadFromTempStream(IStream* stream, INXSerializable* obj) {
    if (!stream)
        return E_POINTER;
    LARGE_INTEGER zero = {};
    const HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    return LoadFromStream(stream, obj);
}

// Leaves the stream at its end, so a caller that wants to read must seek back first. A failure
// gives 0, the same as an empty stream.
ULONGLONG CNXPersistenceImpl::GetStreamSize(IStream* stream) {
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    if (!stream || FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)))
        return 0;
    return end.QuadPart;
}

// Saves the object to a temporary stream to measure it, so this costs a whole Serialize, and 0
// also stands for a failed save.
ULONGLONG CNXPersistenceImpl::GetSerializedSize(INXSerializable* obj) {
    VtComPtr<IStream> stream;
    if (FAILED(SaveToTempStream(stream.Out(), obj)))
        return 0;
    return GetStreamSize(stream.Get());
}

// SaveToTempStream with the size added; *size stays 0 on failure.
HRESULT CNXPersistenceImpl::SaveToBlockStream(IStream** stream, ULONG* size, INXSerializable* obj) {
    *size = 0;
    HRESULT hr = SaveToTempStream(stream, obj);
    if (FAILED(hr))
        return hr;
    const ULONGLONG n = GetStreamSize(*stream);
    if (n > kMaxBlockSize)
        return E_FAIL;
    LARGE_INTEGER zero = {};
    // GetStreamSize moved to the end; without this seek the reader would find no bytes.
    hr = (*stream)->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    *size = static_cast<ULONG>(n);
    return S_OK;
}

// block must have room for the size from GetSerializedSize, as no capacity is given. The object is
// serialised completely before the first byte is copied, so a failing Serialize leaves the block
// as it was.
HRESULT CNXPersistenceImpl::SaveToMemory(BYTE* block, INXSerializable* obj) {
    if (!block)
        return E_INVALIDARG;
    VtComPtr<IStream> stream;
    ULONG n = 0;
    HRESULT hr = SaveToBlockStream(stream.Out(), &n, obj);
    if (FAILED(hr))
        return hr;
    return SUCCEEDED(ReadExact(stream.Get(), block, n)) ? S_OK : E_FAIL;
}

HRESULT CNXPersistenceImpl::LoadFromMemory(const BYTE* block, INXSerializable* obj) {
    VtComPtr<IStream> stream;
    // A NULL block is read as an empty one. For any other the length is unknown, so the object's
    // own reads decide where it ends, and the check for leftover bytes cannot be used: its probe
    // would read beyond the block.
    stream.Attach(CreateBlockReadStream(block, block ? kUnknownBlockLength : 0));
    if (!stream)
        return E_OUTOFMEMORY;
    return LoadFromStream(stream.Get(), obj);
}

HRESULT CNXPersistenceImpl::LoadFromMemory(const BYTE* block, ULONG length, INXSerializable* obj) {
    VtComPtr<IStream> stream;
    stream.Attach(CreateBlockReadStream(block, length));
    if (!stream)
        return E_OUTOFMEMORY;
    // The length is known here, so a block longer than the object's settings is refused: if the
    // object reads 12 of 16 bytes, the result is E_FAIL.
    return LoadFromStreamChecked(stream.Get(), obj, true);
}

HRESULT CNXPersistenceImpl::SaveToBinaryFile(const wchar_t* path, INXSerializable* obj) {
    VtNarrowText target;
    HRESULT hr = NarrowPath(path, &target);
    if (FAILED(hr))
        return hr;
    // Serialised first: a failing Serialize touches no file.
    VtComPtr<IStream> stream;
    hr = SaveToTempStream(stream.Out(), obj);
    if (FAILED(hr))
        return hr;

    // The target is touched by the final MoveOver alone, so a failure to create or fill the
    // temporary file leaves the old content in place.
    CTempFileBeside temp;
    hr = temp.Create(target.Get());
    if (SUCCEEDED(hr))
        hr = temp.WriteFrom(stream.Get());
    if (FAILED(hr))
        return hr;
    return temp.MoveOver(target.Get());
}

HRESULT CNXPersistenceImpl::LoadFromBinaryFile(const wchar_t* path, INXSerializable* obj) {
    VtNarrowText source;
    HRESULT hr = NarrowPath(path, &source);
    if (FAILED(hr))
        return hr;
    // Share mode 0: the open fails while the file is open elsewhere, and nobody can change it
    // during the read.
    VtFileHandle file(CreateFileA(source.Get(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FailureFromLastError();
    VtComPtr<IStream> stream;
    hr = CreateMemoryStream(stream.Out());
    if (FAILED(hr))
        return hr;
    BYTE chunk[kFileChunk];
    // Copies the whole file before the object sees any of it, so a read error leaves the object's
    // settings unchanged. A successful read of 0 bytes marks the end of the file.
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), chunk, kFileChunk, &got, nullptr))
            return FailureFromLastError();
        if (got == 0)
            break;
        hr = WriteExact(stream.Get(), chunk, got);
        if (FAILED(hr))
            return hr;
    }
    // The writes left the stream at its end, hence the variant that rewinds. Bytes behind the last
    // value are ignored here.
    return LoadFromTempStream(stream.Get(), obj);
}

HRESULT CNXPersistenceImpl::SaveToIniFile(const char* file, const char* section,
                                          INXSerializable* obj) {
    // The section is rewritten in a copy of the file, which replaces the file only when
    // the whole save succeeded.
    VtNarrowText target;
    // Resolved as the profile functions would do it, so that a bare name is saved where
    // LoadFromIniFile will look for it.
    HRESULT hr = ProfilePath(file, &target);
    if (FAILED(hr))
        return hr;
    CTempFileBeside temp;
    hr = temp.Create(target.Get());
    if (FAILED(hr))
        return hr;
    // Copying the existing file first keeps its other sections. FALSE allows overwriting, which is
    // needed because Create has already made the temporary file.
    if (GetFileAttributesA(target.Get()) != INVALID_FILE_ATTRIBUTES &&
        !CopyFileA(target.Get(), temp.Path(), FALSE))
        return FailureFromLastError();

    BackendRef<CNXIniFilePersistence> backend;
    if (!backend)
        return E_OUTOFMEMORY;
    // The back end gets the temporary file's path, not the target's, so its first Write clears the
    // section in the copy.
    hr = backend->Init(temp.Path(), section);
    if (FAILED(hr))
        return hr;
    hr = RunSerialize(backend.Get(), kArchiveSave, obj);
    if (FAILED(hr))
        return hr;
    // Nothing written: the file stays as it was, and none is made.
    if (backend->IsFirstWrite())
        return S_OK;
    // The profile functions may hold the file's content: out to the file, then to the disk.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp.Path());
    hr = temp.Flush();
    if (FAILED(hr))
        return hr;
    return temp.MoveOver(target.Get());
}

// The size is checked before any value is read. A name that cannot be resolved skips the check and
// goes on to the back end, whose Init refuses a NULL file or section.
HRESULT CNXPersistenceImpl::LoadFromIniFile(const char* file, const char* section,
                                            INXSerializable* obj) {
    VtNarrowText path;
    if (SUCCEEDED(ProfilePath(file, &path))) {
        const HRESULT hr = CheckSettingsFileSize(path.Get());
        if (FAILED(hr))
            return hr;
    }
    return RunBackend<CNXIniFilePersistence>(kArchiveLoad, obj, file, section);
}

HRESULT CNXPersistenceImpl::SaveToXmlFile(const char* file, const char* title,
                                          INXSerializable* obj) {
    BackendRef<CNXXMLFilePersistence> backend;
    if (!backend)
        return E_OUTOFMEMORY;
    HRESULT hr = backend->Init(file, title);
    if (FAILED(hr))
        return hr;
    hr = RunSerialize(backend.Get(), kArchiveSave, obj);
    if (FAILED(hr))
        return hr;
    // Reached only after a successful Serialize, so a save that failed halfway is not committed.
    hr = backend->Commit();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CNXPersistenceImpl::LoadFromXmlFile(const char* file, const char* title,
                                            INXSerializable* obj) {
    return RunBackend<CNXXMLFilePersistence>(kArchiveLoad, obj, file, title);
}

HRESULT CNXPersistenceImpl::SaveToRegistryKey(HKEY root, const char* subkey, INXSerializable* obj) {
    return RunBackend<CNXRegReadablePersistence>(kArchiveSave, obj, root, subkey);
}

HRESULT CNXPersistenceImpl::LoadFromRegistryKey(HKEY root, const char* subkey,
                                                INXSerializable* obj) {
    return RunBackend<CNXRegReadablePersistence>(kArchiveLoad, obj, root, subkey);
}

// Stores the settings as one binary value, in the same bytes as SaveToMemory. They are complete in
// memory before the registry is written, so a failing Serialize leaves the old value alone.
HRESULT CNXPersistenceImpl::SaveToRegistryValue(HKEY root, const char* subkey,
                                                const char* valueName, INXSerializable* obj) {
    VtComPtr<IStream> stream;
    ULONG n = 0;
    HRESULT hr = SaveToBlockStream(stream.Out(), &n, obj);
    if (FAILED(hr))
        return hr;
    // An empty result still gets one byte, while n keeps the true length of 0 for the write.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[n == 0 ? 1 : n]);
    if (!block)
        return E_OUTOFMEMORY;
    if (FAILED(ReadExact(stream.Get(), block.get(), n)))
        return E_FAIL;
    return RegWriteBinary(root, subkey, valueName, block.get(), n) ? S_OK : E_FAIL;
}

HRESULT CNXPersistenceImpl::LoadFromRegistryValue(HKEY root, const char* subkey,
                                                  const char* valueName, INXSerializable* obj) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!RegReadBinaryAlloc(root, subkey, valueName, &data, &size))
        return E_FAIL;
    // Takes over the buffer, so it is freed on return whether or not the load succeeds.
    std::unique_ptr<BYTE[]> block(data);
    // The stored size goes along, which selects the overload that refuses leftover bytes.
    return LoadFromMemory(block.get(), size, obj);
}
