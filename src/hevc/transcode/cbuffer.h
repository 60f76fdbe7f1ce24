// The transcoders' own growable output buffer: one block from the runtime heap, filled
// from the front and handed to an IMultiplexer sink in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hevc/transcode/h26x_transcoder_result.h"
#include "hevc/transcode/media_sample_container.h"
#include "hevc/transcode/multiplexer.h"
#include "platform/vt_platform.h"

// The largest block a buffer grows to. Far above any picture or sample, and it keeps
// every offset and count of a buffer inside 32-bit signed range.
constexpr int64_t kCBufferMaxCapacity = int64_t{1} << 30;

// Replaces the allocator behind every cBuffer block (realloc semantics: a null block
// allocates, a null answer is a failure that leaves the block as it was). nullptr
// restores the runtime heap. Answers the previous hook. Tests inject failures with it.
using CBufferReallocFn = void* (*)(void* block, size_t size);
CBufferReallocFn SetCBufferReallocHook(CBufferReallocFn hook);

// Content is [m_pBegin, m_pWrite); m_pBegin <= m_pWrite <= m_pLimit. Results are
// kTranscodeDone, kTranscodeNothing or kTranscodeFailed.
class cBuffer {
public:
    // A failed allocation leaves an empty buffer of capacity 0; the first Append then
    // grows it from nothing.
    explicit cBuffer(int32_t capacity);
    virtual ~cBuffer();
    cBuffer(const cBuffer&) = delete;
    cBuffer& operator=(const cBuffer&) = delete;

    // Empties the content; the block stays.
    virtual void Reset();
    // When not empty and target is given: appends the content to target, then Reset.
    virtual int32_t MoveTo(cBuffer* target);
    // When not empty: delivers the content without properties, then Reset.
    virtual int32_t Flush();

    // Appends count bytes, growing as needed. A negative count, or null data with a
    // positive count, is refused; a count of 0 appends nothing. Inline, as Reserve and
    // Deliver: they run for every unit and every sample.
    int32_t Append(const BYTE* data, int32_t count) {
        if (count < 0 || (count > 0 && !data)) {
            return kTranscodeFailed;
        }
        if (count == 0) {
            return kTranscodeDone;
        }
        const int32_t reserved = Reserve(count);
        if (reserved != kTranscodeDone) {
            return reserved;
        }
        std::memcpy(m_pWrite, data, static_cast<size_t>(count));
        m_pWrite += count;
        return kTranscodeDone;
    }
    // Makes room for count more bytes.
    int32_t Reserve(int32_t count) {
        if (count < 0) {
            return kTranscodeFailed;
        }
        // The room left, not m_pWrite + count: that sum can pass the end of the address
        // space.
        const int64_t room = m_pLimit - m_pWrite;
        if (count > room) {
            return Grow(static_cast<int32_t>(count - room));
        }
        return kTranscodeDone;
    }
    // Appends [begin, end); an empty or reversed range appends nothing and is no failure.
    int32_t AppendRange(const BYTE* begin, const BYTE* end) {
        if (!begin || !end || end <= begin) {
            return kTranscodeDone;
        }
        const ptrdiff_t count = end - begin;
        if (count > kCBufferMaxCapacity) {
            return kTranscodeFailed;
        }
        return Append(begin, static_cast<int32_t>(count));
    }
    // Enlarges the block by twice the shortfall or by its own capacity, whichever is
    // more, never beyond kCBufferMaxCapacity. On failure the block, content and capacity
    // stay and the answer is kTranscodeFailed.
    int32_t Grow(int32_t shortfall);
    // One WritePacket call on the sink (none without a sink). Without properties: stream
    // 0, zero times, flags 0, picture type 6.
    int32_t Deliver(const BYTE* data, int32_t count, const cMediaSampleContainer* props) {
        if (!m_pSink) {
            return kTranscodeDone;
        }
        if (props) {
            m_pSink->WritePacket(props->m_dwStream, data, count, props->m_tStart, props->m_tStop,
                                 props->m_dwFlags, count, count, props->m_dwPictureType);
        } else {
            m_pSink->WritePacket(0, data, count, 0, 0, 0, count, count, kPictureTypeOther);
        }
        return kTranscodeDone;
    }

    void SetSink(IMultiplexer* sink) { m_pSink = sink; }
    IMultiplexer* Sink() const { return m_pSink; }
    const BYTE* Data() const { return m_pBegin; }
    int32_t Size() const { return static_cast<int32_t>(m_pWrite - m_pBegin); }
    int32_t Capacity() const { return m_cbCapacity; }
    bool IsEmpty() const { return m_pWrite == m_pBegin; }

protected:
    BYTE* m_pBlock = nullptr;  // owned
    BYTE* m_pBegin = nullptr;  // always m_pBlock
    BYTE* m_pLimit = nullptr;  // m_pBegin + m_cbCapacity
    BYTE* m_pWrite = nullptr;
    int32_t m_cbCapacity = 0;
    IMultiplexer* m_pSink = nullptr;  // not owned
};
