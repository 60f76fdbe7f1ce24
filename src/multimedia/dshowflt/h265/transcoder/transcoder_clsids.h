// The module's two COM classes: the "Vorn H265 Transcoder" filter and its About page.
#pragma once

#include "platform/vt_platform.h"

// {6E2B7C51-3A4D-4E8F-9B1C-0D5A7E3F2C81}
inline constexpr GUID CLSID_H265Transcoder = {
    0x6e2b7c51, 0x3a4d, 0x4e8f, {0x9b, 0x1c, 0x0d, 0x5a, 0x7e, 0x3f, 0x2c, 0x81}};

// {46CA7758-F641-43BD-9965-AE8DEB03F146}
inline constexpr GUID CLSID_H265TranscoderAbout = {
    0x46ca7758, 0xf641, 0x43bd, {0x99, 0x65, 0xae, 0x8d, 0xeb, 0x03, 0xf1, 0x46}};
