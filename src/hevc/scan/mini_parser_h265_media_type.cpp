// CMiniParserH265::GetMediaType: the scanner's stream as a DirectShow media type.
#include <cstring>

#include "baseclasses/media_type.h"
#include "hevc/scan/mini_parser_h265.h"
#include "platform/dshow_guids.h"

namespace {

constexpr DWORD kFourccH265 = VtFourcc('H', '2', '6', '5');
constexpr GUID kSubtypeH265 = VtFourccGuid(kFourccH265);  // MEDIASUBTYPE_H265
constexpr DWORD kBitmapInfoHeaderSize = 40;

}  // namespace

HRESULT CMiniParserH265::GetMediaType(CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&kSubtypeH265);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(TRUE);

    // The format block is a VIDEOINFOHEADER with the header bytes directly behind it. With 80
    // header bytes it takes 88 + 80 = 168 bytes, while biSize counts from bmiHeader only: 40 + 80
    // = 120.
    const ULONG headerSize = static_cast<ULONG>(m_Header.m_nSize);
    BYTE* block = mt->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER)) + headerSize);
    if (!block)
        return E_OUTOFMEMORY;
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    FillVideoInfoHeader(vih);
    // Both fields are set after FillVideoInfoHeader, so they stand whatever it wrote there.
    vih->bmiHeader.biCompression = kFourccH265;
    vih->bmiHeader.biSize = kBitmapInfoHeaderSize + headerSize;
    // An empty header may have no data pointer, and memcpy must not get a null one even for zero
    // bytes.
    if (headerSize > 0)
        std::memcpy(block + sizeof(VIDEOINFOHEADER), m_Header.m_pData, headerSize);
    return S_OK;
}
