// The value kinds and directions of the settings library, shared by its portable and
// Win32 parts.
#pragma once

// How a value is stored. Typed: the value's bytes as they lie in a VARIANT's data area
// (size at most 8). Text: NUL-terminated narrow text in CP_THREAD_ACP; on Read, size is
// the destination's capacity. Binary: size bytes.
enum ValueKind {
    kValueTyped = 0,
    kValueText = 1,
    kValueBinary = 2,
};

enum ArchiveMode {
    kArchiveSave = 0,
    kArchiveLoad = 1,
};
