// nal_unit_type, H.265 7.4.2.2 Table 7-1: VCL types 0 to 31 (IRAP 16 to 23), non-VCL
// types 32 to 63. The header's first byte carries the type in bits 6 to 1.
#pragma once

struct H265Nalu {
    enum Type : unsigned {
        TRAIL_N = 0,
        TRAIL_R = 1,
        TSA_N = 2,
        TSA_R = 3,
        STSA_N = 4,
        STSA_R = 5,
        RADL_N = 6,
        RADL_R = 7,
        RASL_N = 8,
        RASL_R = 9,
        RSV_VCL_N10 = 10,
        RSV_VCL_R15 = 15,
        BLA_W_LP = 16,
        BLA_W_RADL = 17,
        BLA_N_LP = 18,
        IDR_W_RADL = 19,
        IDR_N_LP = 20,
        CRA_NUT = 21,
        RSV_IRAP_VCL22 = 22,
        RSV_IRAP_VCL23 = 23,
        RSV_VCL24 = 24,
        RSV_VCL31 = 31,
        VPS_NUT = 32,
        SPS_NUT = 33,
        PPS_NUT = 34,
        AUD_NUT = 35,
        EOS_NUT = 36,
        EOB_NUT = 37,
        FD_NUT = 38,
        PREFIX_SEI_NUT = 39,
        SUFFIX_SEI_NUT = 40,
        RSV_NVCL41 = 41,
        RSV_NVCL44 = 44,  // 41 to 44 may open an access unit (H.265 7.4.2.4.4)
        RSV_NVCL47 = 47,
        UNSPEC48 = 48,
        UNSPEC55 = 55,  // 48 to 55 may open an access unit, 56 to 63 follow its slices
        UNSPEC56 = 56,
        UNSPEC63 = 63,
    };
};
