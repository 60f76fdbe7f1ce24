/*
 * Reads and writes length-prefixed sample files, either as one buffer or as a stream. Parse and
 * Reader share ParseFileHeader and ParseSampleHeader, so both accept the same magic, FOURCCs and
 * flags; Serialize and Writer lay out the same two headers. ReadSampleFile and WriteSampleFile run
 * the streaming classes over a File. Reader needs Open before Next, which moves an offset and an
 * index past every good sample for use in messages. Writer needs Open, then WriteSample per
 * sample, then Close, which commits the output.
 */
#include "h265s/h265s_file.h"

#include <cstring>
#include <new>

#include "hevc/nal/config_record_bytes.h"

namespace h265s {
namespace {

using config_record::ReadBe32;
using config_record::WriteBe32;

int64_t ReadI64(const uint8_t* p) {
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Words FFFFFFFF and FFFFFFFE combine to -2.
    const uint64_t v = (uint64_t{ReadBe32(p)} << 32) | ReadBe32(p + 4);
    return static_cast<int64_t>(v);
}

void PutI64(uint8_t* p, int64_t v) {
    // Going through the unsigned type keeps the bit pattern of negative times, so ReadI64 gets the
    // same value back.
    const uint64_t u = static_cast<uint64_t>(v);
    WriteBe32(p, static_cast<uint32_t>(u >> 32));
    WriteBe32(p + 4, static_cast<uint32_t>(u));
}

bool IsKnownFourcc(const uint8_t* p) {
    return std::memcmp(p, "hvc1", 4) == 0 || std::memcmp(p, "hev1", 4) == 0;
}

// Always returns false, so a caller can report and leave in one statement. A null error drops the
// text.
bool Fail(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
    return false;
}

std::string PrintableFourcc(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        // Bytes from 0x80 up become '?' whether char is signed (negative, below 0x20) or unsigned
        // (not below 0x7F).
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(v));
    return text;
}

// h must have room for kSampleHeaderBytes. The fields sit at offsets 0, 4, 12 and 20, where
// ParseSampleHeader reads them. The caller has already checked that the data size fits 32 bits.
void SampleHeader(const Sample& s, uint8_t* h) {
    WriteBe32(h, s.flags);
    PutI64(h + 4, s.start);
    PutI64(h + 12, s.stop);
    WriteBe32(h + 20, static_cast<uint32_t>(s.data.size()));
}

}  // namespace

bool HasMagic(const uint8_t* bytes, size_t size) {
    return bytes && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

namespace {

// The length test must come first, because the later checks read up to byte 15. fourcc and
// recordLength are set only on success.
bool ParseFileHeader(const uint8_t* bytes, size_t size, char fourcc[4], uint32_t* recordLength,
                     std::string* error) {
    if (size < kFileHeaderBytes) {
        return Fail(error, "h265s: file of " + std::to_string(size) +
                               " bytes is shorter than the 16-byte header");
    }
    if (!HasMagic(bytes, size)) {
        return Fail(error, "h265s: the file does not begin with \"H265SMP1\"");
    }
    if (!IsKnownFourcc(bytes + 8)) {
        return Fail(error, "h265s: sample entry '" + PrintableFourcc(bytes + 8) +
                               "' is neither hvc1 nor hev1");
    }
    std::memcpy(fourcc, bytes + 8, 4);
    *recordLength = ReadBe32(bytes + 12);
    return true;
}

std::string SampleWhere(size_t index, uint64_t offset) {
    return "h265s: sample " + std::to_string(index) + " at offset " + std::to_string(offset);
}

// h must hold a full sample header. The fields are filled before the flags are judged, so *s and
// *size are changed even on failure.
bool ParseSampleHeader(const uint8_t* h, const std::string& where, Sample* s, uint32_t* size,
                       std::string* error) {
    s->flags = ReadBe32(h);
    s->start = ReadI64(h + 4);
    s->stop = ReadI64(h + 12);
    *size = ReadBe32(h + 20);
    // Any bit outside the three known ones is refused: flags 0x9 leave 0x8 after the mask.
    if (s->flags & ~kKnownFlags) {
        return Fail(error, where + ": unknown flags " + Hex(s->flags));
    }
    return true;
}

// PastTheEnd("size", 100, 40) gives "size 100 runs past the end of the file (40 bytes follow)".
std::string PastTheEnd(const std::string& what, uint64_t length, uint64_t follow) {
    return what + " " + std::to_string(length) + " runs past the end of the file (" +
           std::to_string(follow) + " bytes follow)";
}

}  // namespace

bool Parse(const uint8_t* bytes, size_t size, File* file, std::string* error) {
    // Null with size 0 goes on to ParseFileHeader, which rejects it as too short.
    if (!bytes && size) {
        return Fail(error, "h265s: no data");
    }
    uint32_t recordLength = 0;
    if (!ParseFileHeader(bytes, size, file->fourcc, &recordLength, error)) {
        return false;
    }
    // The subtraction can't wrap, as ParseFileHeader has ensured at least 16 bytes. In a 20-byte
    // file a record length of 5 fails, since only 4 bytes follow.
    if (recordLength > size - kFileHeaderBytes) {
        return Fail(error,
                    "h265s: " + PastTheEnd("hvcC length", recordLength, size - kFileHeaderBytes));
    }
    try {
        file->hvcc.assign(bytes + kFileHeaderBytes, bytes + kFileHeaderBytes + recordLength);
        file->samples.clear();
        size_t pos = kFileHeaderBytes + recordLength;
        // Ending exactly at size is the normal finish, so a file with just a header and record
        // yields no samples. A remainder of 1 to 23 bytes is an error.
        while (pos < size) {
            const std::string where = SampleWhere(file->samples.size(), pos);
            if (size - pos < kSampleHeaderBytes) {
                return Fail(error, where + ": " + std::to_string(size - pos) +
                                       " bytes left, a sample header takes 24");
            }
            Sample s;
            uint32_t sampleSize = 0;
            if (!ParseSampleHeader(bytes + pos, where, &s, &sampleSize, error)) {
                return false;
            }
            pos += kSampleHeaderBytes;
            // Comparing with what is left, rather than adding sampleSize to pos, avoids overflow.
            // pos already stands past the sample header here.
            if (sampleSize > size - pos) {
                return Fail(error, where + ": " + PastTheEnd("size", sampleSize, size - pos));
            }
            s.data.assign(bytes + pos, bytes + pos + sampleSize);
            pos += sampleSize;
            file->samples.push_back(std::move(s));
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "h265s: out of memory");
    }
    return true;
}

// Samples read before an error stay in *file, so its content counts only when this returns true.
bool ReadSampleFile(const std::string& path, File* file, std::string* error) {
    Reader reader;
    if (!reader.Open(path, error)) {
        return false;
    }
    try {
        std::memcpy(file->fourcc, reader.fourcc(), 4);
        file->hvcc = reader.hvcc();
        file->samples.clear();
        for (;;) {
            // A fresh Sample each round, because its buffer is moved into the list below.
            Sample s;
            ReadResult r = reader.Next(&s, error);
            if (r == ReadResult::kEnd) {
                return true;
            }
            if (r == ReadResult::kError) {
                return false;
            }
            file->samples.push_back(std::move(s));
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, path + ": out of memory");
    }
}

// Copies the FOURCC and flags as given; the caller must supply hvc1 or hev1 and known flags, as
// Parse accepts nothing else. On failure *bytes may hold a partial file.
bool Serialize(const File& file, std::vector<uint8_t>* bytes, std::string* error) {
    if (file.hvcc.size() > UINT32_MAX) {
        return Fail(error, "h265s: hvcC record too large for its length field");
    }
    try {
        bytes->clear();
        uint8_t header[kFileHeaderBytes];
        std::memcpy(header, kMagic, sizeof kMagic);
        std::memcpy(header + 8, file.fourcc, 4);
        WriteBe32(header + 12, static_cast<uint32_t>(file.hvcc.size()));
        bytes->insert(bytes->end(), header, header + sizeof header);
        bytes->insert(bytes->end(), file.hvcc.begin(), file.hvcc.end());
        for (size_t i = 0; i < file.samples.size(); ++i) {
            const Sample& s = file.samples[i];
            if (s.data.size() > UINT32_MAX) {
                return Fail(error,
                            "h265s: sample " + std::to_string(i) + " too large for its size field");
            }
            uint8_t h[kSampleHeaderBytes];
            SampleHeader(s, h);
            bytes->insert(bytes->end(), h, h + sizeof h);
            bytes->insert(bytes->end(), s.data.begin(), s.data.end());
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "h265s: out of memory");
    }
    return true;
}

bool WriteSampleFile(const std::string& path, const File& file, std::string* error) {
    Writer w;
    if (!w.Open(path, file.fourcc, file.hvcc.data(), file.hvcc.size(), error)) {
        return false;
    }
    for (const Sample& s : file.samples) {
        if (!w.WriteSample(s.flags, s.start, s.stop, s.data.data(), s.data.size(), error)) {
            // Returning without Close leaves the output uncommitted, and w drops it on
            // destruction.
            return false;
        }
    }
    return w.Close(error);
}

bool Writer::Open(const std::string& path, const char fourcc[4], const uint8_t* hvcc,
                  size_t hvccSize, std::string* error) {
    if (open_) {
        return Fail(error, path_ + ": already open");
    }
    if (hvccSize > UINT32_MAX || (!hvcc && hvccSize)) {
        return Fail(error, path + ": bad hvcC record");
    }
    std::string why;
    if (!out_.Open(path, &why)) {
        return Fail(error, why);
    }
    // Set before the header is written, so after a write error the writer still counts as open and
    // refuses another Open until Close or Discard.
    open_ = true;
    path_ = path;
    uint8_t header[kFileHeaderBytes];
    std::memcpy(header, kMagic, sizeof kMagic);
    std::memcpy(header + 8, fourcc, 4);
    WriteBe32(header + 12, static_cast<uint32_t>(hvccSize));
    if (!out_.Write(header, sizeof header) || !out_.Write(hvcc, hvccSize)) {
        return Fail(error, path_ + ": write error");
    }
    return true;
}

bool Writer::WriteSample(uint32_t flags, int64_t start, int64_t stop, const uint8_t* data,
                         size_t size, std::string* error) {
    if (!open_) {
        return Fail(error, "h265s: writer not open");
    }
    if (size > UINT32_MAX || (!data && size)) {
        return Fail(error, path_ + ": bad sample");
    }
    uint8_t h[kSampleHeaderBytes];
    WriteBe32(h, flags);
    PutI64(h + 4, start);
    PutI64(h + 12, stop);
    WriteBe32(h + 20, static_cast<uint32_t>(size));
    if (!out_.Write(h, sizeof h) || !out_.Write(data, size)) {
        return Fail(error, path_ + ": write error");
    }
    return true;
}

// Closing a writer that isn't open succeeds and does nothing. open_ is cleared before the commit,
// so a second call returns true even if the first failed: the first result is the one to heed.
bool Writer::Close(std::string* error) {
    if (!open_) {
        return true;
    }
    open_ = false;
    std::string why;
    if (!out_.Commit(&why)) {
        return Fail(error, why);
    }
    return true;
}

void Writer::Discard() {
    open_ = false;
    out_.Discard();
}

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::Open(const std::string& path, std::string* error) {
    path_ = path;
    std::string why;
    if (!in_.Open(path, &why)) {
        return Fail(error, why);
    }
    uint8_t header[kFileHeaderBytes];
    size_t got = 0;
    if (!in_.ReadExact(header, sizeof header, &got, &why)) {
        // A non-empty reason is a read error. An empty one means the input ended early, and
        // ParseFileHeader is then run on the short count for its message.
        if (!why.empty()) {
            return Fail(error, why);
        }
        ParseFileHeader(header, got, fourcc_, &recordLength_, &why);
        return Fail(error, path + ": " + why);
    }
    if (!ParseFileHeader(header, got, fourcc_, &recordLength_, &why)) {
        return Fail(error, path + ": " + why);
    }
    if (!in_.ReadPiece(recordLength_, &hvcc_, &why)) {
        return Fail(error, why);
    }
    // ReadPiece can succeed with fewer bytes than asked, so a truncated record shows only in the
    // size.
    if (hvcc_.size() != recordLength_) {
        return Fail(error,
                    path + ": h265s: " + PastTheEnd("hvcC length", recordLength_, hvcc_.size()));
    }
    offset_ = kFileHeaderBytes + recordLength_;
    return true;
}

// offset_ and index_ advance only after a whole sample, so an error names the sample that failed.
// *sizeOut is set once the header parses, even if reading the data then fails.
ReadResult Reader::Next(Sample* sample, std::string* error, bool skipData, uint32_t* sizeOut) {
    const std::string where = SampleWhere(index_, offset_);
    uint8_t h[kSampleHeaderBytes];
    size_t got = 0;
    std::string why;
    if (!in_.ReadExact(h, sizeof h, &got, &why)) {
        if (!why.empty()) {
            Fail(error, why);
            return ReadResult::kError;
        }
        // No bytes at all is the clean end of the file; 1 to 23 bytes are a cut-off header.
        if (got == 0) {
            return ReadResult::kEnd;
        }
        Fail(error, path_ + ": " + where + ": " + std::to_string(got) +
                        " bytes left, a sample header takes 24");
        return ReadResult::kError;
    }
    uint32_t size = 0;
    if (!ParseSampleHeader(h, where, sample, &size, &why)) {
        Fail(error, path_ + ": " + why);
        return ReadResult::kError;
    }
    if (sizeOut) {
        *sizeOut = size;
    }
    if (skipData) {
        sample->data.clear();
        if (!in_.Skip(size, &why)) {
            // An empty reason means the data ran out while skipping, so the message is made here.
            Fail(error, why.empty() ? path_ + ": " + where + ": size " + std::to_string(size) +
                                          " runs past the end of the file"
                                    : why);
            return ReadResult::kError;
        }
    } else if (!in_.ReadPiece(size, &sample->data, &why)) {
        Fail(error, why);
        return ReadResult::kError;
    }
    // Only a real read fills data; after a skip it is empty and would fail this test.
    if (!skipData && sample->data.size() != size) {
        Fail(error, path_ + ": " + where + ": " + PastTheEnd("size", size, sample->data.size()));
        return ReadResult::kError;
    }
    // A sample of 100 bytes moves the offset by 124, to the next sample header.
    offset_ += kSampleHeaderBytes + size;
    ++index_;
    return ReadResult::kSample;
}

}  // namespace h265s
