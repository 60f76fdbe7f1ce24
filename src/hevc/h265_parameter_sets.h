// All H.265 parameter-set records and the reader that fills them.
#pragma once

#include "hevc/h265_parse_result.h"
#include "hevc/h265_ptl.h"
#include "hevc/h265_hrd.h"
#include "hevc/h265_scaling_list.h"
#include "hevc/h265_vps.h"
#include "hevc/h265_rps.h"
#include "hevc/h265_vui.h"
#include "hevc/h265_sps.h"
#include "hevc/h265_pps.h"
#include "hevc/h265_slice_header.h"
#include "hevc/rbsp_bit_reader.h"
