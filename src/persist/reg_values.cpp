/*
 * Reads and writes single registry values, opening the key anew for each call. The readers first
 * ask for type and length, then fetch the bytes and check both again, because another process can
 * change the value between the two queries. Strings cross between UTF-16 and narrow bytes in
 * CP_THREAD_ACP.
 */
#include "persist/reg_values.h"

#include <memory>
#include <new>

#include "atl/bstr.h"
#include "atl/handles.h"
#include "atl/text.h"

namespace {

BOOL OpenForReading(HKEY root, const char* subkey, VtRegKey* key) {
    return RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, key->Out()) == ERROR_SUCCESS;
}

BOOL OpenForWriting(HKEY root, const char* subkey, VtRegKey* key) {
    return RegCreateKeyExA(root, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key->Out(),
                           nullptr) == ERROR_SUCCESS;
}

BOOL QueryTypeAndLength(HKEY key, const char* name, DWORD* type, DWORD* length) {
    *length = 0;
    // A null data pointer makes the call report the type and byte count without copying anything.
    return RegQueryValueExA(key, name, nullptr, type, nullptr, length) == ERROR_SUCCESS;
}

}  // namespace

BOOL RegReadBinaryExact(HKEY root, const char* subkey, const char* name, void* data, DWORD size) {
    VtRegKey key;
    if (!OpenForReading(root, subkey, &key))
        return FALSE;
    DWORD type = 0;
    DWORD length = 0;
    if (!QueryTypeAndLength(key.Get(), name, &type, &length))
        return FALSE;
    if (type != REG_BINARY || length != size)
        return FALSE;
    // got goes in as the room in data, so a value that has grown since the first query fails the
    // call, and one that has shrunk fails the comparison.
    DWORD got = size;
    return RegQueryValueExA(key.Get(), name, nullptr, &type, static_cast<BYTE*>(data), &got) ==
               ERROR_SUCCESS &&
           type == REG_BINARY && got == size;
}

BOOL RegReadBinaryAlloc(HKEY root, const char* subkey, const char* name, BYTE** data, DWORD* size) {
    *data = nullptr;
    *size = 0;
    VtRegKey key;
    if (!OpenForReading(root, subkey, &key))
        return FALSE;
    DWORD type = 0;
    if (!QueryTypeAndLength(key.Get(), name, &type, size) || type != REG_BINARY)
        return FALSE;
    // An empty value still gets a one-byte block, while *size stays 0.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[*size == 0 ? 1 : *size]);
    if (!block)
        return FALSE;
    DWORD got = *size;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, block.get(), &got) != ERROR_SUCCESS ||
        type != REG_BINARY || got != *size)
        return FALSE;
    *data = block.release();
    return TRUE;
}

BOOL RegReadString(HKEY root, const char* subkey, const char* name, BSTR* text) {
    VtRegKey key;
    if (!OpenForReading(root, subkey, &key))
        return FALSE;
    DWORD type = 0;
    DWORD length = 0;
    if (!QueryTypeAndLength(key.Get(), name, &type, &length) || type != REG_SZ)
        return FALSE;
    // One byte more than the value, so that an unterminated value ends inside the buffer.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!buffer)
        return FALSE;
    DWORD got = length;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.get()),
                         &got) != ERROR_SUCCESS ||
        type != REG_SZ || got > length)
        return FALSE;
    // got is at most length, so this index lies inside the extra byte at worst. A stored "abc"
    // with terminator has length 4, the buffer has 5 bytes, and buffer[4] is set.
    buffer[got] = 0;
    VtBstr value;
    if (FAILED(value.AssignNarrow(buffer.get(), CP_THREAD_ACP)))
        return FALSE;
    // The old string is freed only once the new one is ready, so a failed read leaves *text as it
    // was. On entry *text must be NULL or a valid BSTR.
    SysFreeString(*text);
    *text = value.Detach();
    return TRUE;
}

BOOL RegWriteBinary(HKEY root, const char* subkey, const char* name, const void* data, DWORD size) {
    VtRegKey key;
    if (!OpenForWriting(root, subkey, &key))
        return FALSE;
    return RegSetValueExA(key.Get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

BOOL RegWriteString(HKEY root, const char* subkey, const char* name, const BSTR* text) {
    VtNarrowText narrow;
    const BSTR s = text ? *text : nullptr;
    // SysStringLen answers 0 for NULL, which makes a null text an empty one. Converting before the
    // key is opened means a failed conversion creates no key.
    if (FAILED(narrow.AssignWide(s, static_cast<int>(SysStringLen(s)), CP_THREAD_ACP)))
        return FALSE;
    VtRegKey key;
    if (!OpenForWriting(root, subkey, &key))
        return FALSE;
    // The byte count of a REG_SZ includes its terminator: "abc" is stored as 4 bytes.
    return RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(narrow.Get()),
                          static_cast<DWORD>(narrow.Length()) + 1) == ERROR_SUCCESS;
}
