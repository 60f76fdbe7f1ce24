// CNXPersistenceImpl: saves and loads an INXSerializable's settings to and from one
// storage per operation. Each operation makes the back end for its storage, wraps it in
// a CNXArchive with the direction and the version byte, and calls Serialize; no
// exception leaves an operation, and a success other than S_OK is answered as S_OK.
//
// The binary forms (file, memory block, registry blob value) hold the stream format of
// CNXStreamPersistence. Saves to files never leave a half-written file: the settings
// are serialised first and written to a temporary file in the same folder, which
// reaches the disk before it replaces the target; a failing Serialize or a failed write
// leaves the old file as it was, and a read-only target is refused (E_ACCESSDENIED).
#pragma once

#include <objidl.h>

#include "persist/persistence.h"

class CNXPersistenceImpl {
public:
    CNXPersistenceImpl() = default;
    virtual ~CNXPersistenceImpl();

    // Wide paths reach the file functions in CP_THREAD_ACP without best-fit mapping; a
    // path the code page cannot hold fails with ERROR_NO_UNICODE_TRANSLATION.
    virtual HRESULT SaveToBinaryFile(const wchar_t* path, INXSerializable* obj);
    virtual HRESULT LoadFromBinaryFile(const wchar_t* path, INXSerializable* obj);
    virtual HRESULT SaveToIniFile(const char* file, const char* section, INXSerializable* obj);
    // A settings file larger than kMaxSettingsFileSize is refused before it is read
    // (HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)); a larger XML file does not load.
    virtual HRESULT LoadFromIniFile(const char* file, const char* section, INXSerializable* obj);
    virtual HRESULT SaveToXmlFile(const char* file, const char* title, INXSerializable* obj);
    virtual HRESULT LoadFromXmlFile(const char* file, const char* title, INXSerializable* obj);
    // One REG_BINARY value holding the stream form.
    virtual HRESULT SaveToRegistryValue(HKEY root, const char* subkey, const char* valueName,
                                        INXSerializable* obj);
    // Loads from the value's own bytes; a value that the settings do not use up whole is
    // refused with E_FAIL.
    virtual HRESULT LoadFromRegistryValue(HKEY root, const char* subkey, const char* valueName,
                                          INXSerializable* obj);
    // One registry value per setting.
    virtual HRESULT SaveToRegistryKey(HKEY root, const char* subkey, INXSerializable* obj);
    virtual HRESULT LoadFromRegistryKey(HKEY root, const char* subkey, INXSerializable* obj);
    // The block carries no length: the load reads exactly the bytes that the stored
    // values occupy, as their own counts give them, and no more.
    virtual HRESULT LoadFromMemory(const BYTE* block, INXSerializable* obj);
    // The block must hold GetSerializedSize(obj) bytes.
    virtual HRESULT SaveToMemory(BYTE* block, INXSerializable* obj);
    // The caller's stream from its current position; left where the last value ended.
    virtual HRESULT SaveToStream(IStream* stream, INXSerializable* obj);
    virtual HRESULT LoadFromStream(IStream* stream, INXSerializable* obj);

    // A block of known length: the values must lie within it and use it up whole.
    HRESULT LoadFromMemory(const BYTE* block, ULONG length, INXSerializable* obj);

    // The size of the stream form of the current settings; 0 when they cannot be
    // serialised.
    ULONGLONG GetSerializedSize(INXSerializable* obj);
    // The settings into a new memory stream, left at its start. On failure the caller
    // still releases a stream that was made.
    HRESULT SaveToTempStream(IStream** stream, INXSerializable* obj);
    HRESULT LoadFromTempStream(IStream* stream, INXSerializable* obj);
    // The stream's length (it is left at its end); 0 when the seek fails.
    ULONGLONG GetStreamSize(IStream* stream);
    HRESULT CreateMemoryStream(IStream** stream);

private:
    // Builds the archive around backend, calls Serialize and answers its result (S_OK
    // for any success), catching whatever a step throws.
    HRESULT RunSerialize(INXPersistence* backend, int mode, INXSerializable* obj);
    // A back end of type T made with Init(initArgs...), then RunSerialize.
    template <class T, class... InitArgs>
    HRESULT RunBackend(int mode, INXSerializable* obj, InitArgs... initArgs);
    HRESULT LoadFromStreamChecked(IStream* stream, INXSerializable* obj, bool useAll);
    // SaveToTempStream for a caller that reads the whole stream form into one block:
    // *size is its length (E_FAIL above 32 bits), and the stream is left at its start.
    HRESULT SaveToBlockStream(IStream** stream, ULONG* size, INXSerializable* obj);

    BYTE m_bVersion = 0;
};
