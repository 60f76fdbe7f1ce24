// All H.265 parameter-set records and the reader that fills them.
#pragma once

#include "hevc/syntax/h265_hrd.h"
#include "hevc/syntax/h265_parse_result.h"
#include "hevc/syntax/h265_pps.h"
#include "hevc/syntax/h265_ptl.h"
#include "hevc/syntax/h265_rps.h"
#include "hevc/syntax/h265_scaling_list.h"
#include "hevc/syntax/h265_slice_header.h"
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/h265_vps.h"
#include "hevc/syntax/h265_vui.h"
#include "hevc/syntax/rbsp_bit_reader.h"
