#include "h265s/h265s_file.h"

#include <cstring>
#include <new>

namespace h265s {
namespace {

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

int64_t ReadI64(const uint8_t* p) {
    const uint64_t v = (uint64_t{ReadU32(p)} << 32) | ReadU32(p + 4);
    return static_cast<int64_t>(v);
}

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void PutI64(uint8_t* p, int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    PutU32(p, static_cast<uint32_t>(u >> 32));
    PutU32(p + 4, static_cast<uint32_t>(u));
}

bool IsKnownFourcc(const uint8_t* p) {
    return std::memcmp(p, "hvc1", 4) == 0 || std::memcmp(p, "hev1", 4) == 0;
}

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
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(v));
    return text;
}

void SampleHeader(const Sample& s, uint8_t* h) {
    PutU32(h, s.flags);
    PutI64(h + 4, s.start);
    PutI64(h + 12, s.stop);
    PutU32(h + 20, static_cast<uint32_t>(s.data.size()));
}

}  // namespace

bool HasMagic(const uint8_t* bytes, size_t size) {
    return bytes && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

bool Parse(const uint8_t* bytes, size_t size, File* file, std::string* error) {
    if (!bytes && size) {
        return Fail(error, "h265s: no data");
    }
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
    const uint32_t recordLength = ReadU32(bytes + 12);
    if (recordLength > size - kFileHeaderBytes) {
        return Fail(error, "h265s: hvcC length " + std::to_string(recordLength) +
                               " runs past the end of the file (" +
                               std::to_string(size - kFileHeaderBytes) + " bytes follow)");
    }
    try {
        std::memcpy(file->fourcc, bytes + 8, 4);
        file->hvcc.assign(bytes + kFileHeaderBytes, bytes + kFileHeaderBytes + recordLength);
        file->samples.clear();
        size_t pos = kFileHeaderBytes + recordLength;
        while (pos < size) {
            const size_t index = file->samples.size();
            const std::string where =
                "h265s: sample " + std::to_string(index) + " at offset " + std::to_string(pos);
            if (size - pos < kSampleHeaderBytes) {
                return Fail(error, where + ": " + std::to_string(size - pos) +
                                       " bytes left, a sample header takes 24");
            }
            Sample s;
            s.flags = ReadU32(bytes + pos);
            s.start = ReadI64(bytes + pos + 4);
            s.stop = ReadI64(bytes + pos + 12);
            const uint32_t sampleSize = ReadU32(bytes + pos + 20);
            if (s.flags & ~kKnownFlags) {
                return Fail(error, where + ": unknown flags " + Hex(s.flags));
            }
            pos += kSampleHeaderBytes;
            if (sampleSize > size - pos) {
                return Fail(error, where + ": size " + std::to_string(sampleSize) +
                                       " runs past the end of the file (" +
                                       std::to_string(size - pos) + " bytes follow)");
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

bool ReadSampleFile(const std::string& path, File* file, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return Fail(error, path + ": cannot open");
    }
    std::vector<uint8_t> bytes;
    bool ok = true;
    try {
        uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        ok = !std::ferror(f);
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return Fail(error, path + ": out of memory");
    }
    std::fclose(f);
    if (!ok) {
        return Fail(error, path + ": read error");
    }
    std::string why;
    if (!Parse(bytes.data(), bytes.size(), file, &why)) {
        return Fail(error, path + ": " + why);
    }
    return true;
}

bool Serialize(const File& file, std::vector<uint8_t>* bytes, std::string* error) {
    if (file.hvcc.size() > UINT32_MAX) {
        return Fail(error, "h265s: hvcC record too large for its length field");
    }
    try {
        bytes->clear();
        uint8_t header[kFileHeaderBytes];
        std::memcpy(header, kMagic, sizeof kMagic);
        std::memcpy(header + 8, file.fourcc, 4);
        PutU32(header + 12, static_cast<uint32_t>(file.hvcc.size()));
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
            return false;
        }
    }
    return w.Close(error);
}

Writer::~Writer() {
    if (file_) {
        std::fclose(file_);
    }
}

bool Writer::Open(const std::string& path, const char fourcc[4], const uint8_t* hvcc,
                  size_t hvccSize, std::string* error) {
    if (file_) {
        return Fail(error, path_ + ": already open");
    }
    if (hvccSize > UINT32_MAX || (!hvcc && hvccSize)) {
        return Fail(error, path + ": bad hvcC record");
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        return Fail(error, path + ": cannot create");
    }
    path_ = path;
    uint8_t header[kFileHeaderBytes];
    std::memcpy(header, kMagic, sizeof kMagic);
    std::memcpy(header + 8, fourcc, 4);
    PutU32(header + 12, static_cast<uint32_t>(hvccSize));
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header ||
        (hvccSize && std::fwrite(hvcc, 1, hvccSize, file_) != hvccSize)) {
        return Fail(error, path_ + ": write error");
    }
    return true;
}

bool Writer::WriteSample(uint32_t flags, int64_t start, int64_t stop, const uint8_t* data,
                         size_t size, std::string* error) {
    if (!file_) {
        return Fail(error, "h265s: writer not open");
    }
    if (size > UINT32_MAX || (!data && size)) {
        return Fail(error, path_ + ": bad sample");
    }
    uint8_t h[kSampleHeaderBytes];
    PutU32(h, flags);
    PutI64(h + 4, start);
    PutI64(h + 12, stop);
    PutU32(h + 20, static_cast<uint32_t>(size));
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        (size && std::fwrite(data, 1, size, file_) != size)) {
        return Fail(error, path_ + ": write error");
    }
    return true;
}

bool Writer::Close(std::string* error) {
    if (!file_) {
        return true;
    }
    const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok || !closed) {
        return Fail(error, path_ + ": write error");
    }
    return true;
}

}  // namespace h265s
