#!/usr/bin/env python3
"""Give an H.265 stream's SPS VCL HRD parameters beside its NAL ones.

x265 writes hrd_parameters with nal_hrd_parameters_present_flag 1 and
vcl_hrd_parameters_present_flag 0 only. This rewrites every SPS of an Annex B
stream so that both are set: the flag is turned on and a sub_layer_hrd_parameters
set for the VCL (H.265 E.2.2, E.2.3) is put right behind the NAL one, with the
values given below. The bit positions come from ffmpeg's trace_headers dump of the
input, so nothing here parses H.265 itself. Prefix SEI units (buffering period and
picture timing) are left out: with VCL parameters they would need VCL fields too.

Only the simple form x265 writes is handled: one sub-layer, one CPB, no sub-picture
parameters. Anything else is refused.

Usage: add_vcl_hrd.py IN.h265 OUT.h265
"""
import re
import subprocess
import sys

# The VCL set written: bit_rate_value_minus1, cpb_size_value_minus1, cbr_flag.
VCL_BIT_RATE_VALUE_MINUS1 = 1999
VCL_CPB_SIZE_VALUE_MINUS1 = 2999
VCL_CBR_FLAG = 1

SPS, PREFIX_SEI = 33, 39


def fail(message):
    sys.exit(f"add_vcl_hrd: {message}")


def split_annexb(data):
    """NAL units (without start codes) of an Annex B stream."""
    starts = [m.end() for m in re.finditer(b"\x00\x00\x01", data)]
    units = []
    for i, s in enumerate(starts):
        end = starts[i + 1] - 3 if i + 1 < len(starts) else len(data)
        unit = data[s:end]
        # The zero byte of a following four-byte start code, and trailing zeros.
        units.append(unit.rstrip(b"\x00") if i + 1 < len(starts) else unit)
    return units


def unescape(unit):
    out, zeros = bytearray(), 0
    for b in unit:
        if zeros >= 2 and b == 3:
            zeros = 0
            continue
        out.append(b)
        zeros = zeros + 1 if b == 0 else 0
    return bytes(out)


def escape(rbsp):
    out, zeros = bytearray(), 0
    for b in rbsp:
        if zeros >= 2 and b <= 3:
            out.append(3)
            zeros = 0
        out.append(b)
        zeros = zeros + 1 if b == 0 else 0
    return bytes(out)


def to_bits(data):
    return "".join(f"{b:08b}" for b in data)


def from_bits(bits):
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def ue(value):
    code = f"{value + 1:b}"
    return "0" * (len(code) - 1) + code


def first_sps_elements(path):
    """(position, name, value) of the elements of the first SPS in ffmpeg's dump."""
    dump = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-i", path, "-c", "copy",
         "-bsf:v", "trace_headers", "-f", "null", "-"],
        capture_output=True, text=True, check=True).stderr
    elements, inside = [], False
    for line in dump.splitlines():
        if "[trace_headers" not in line:
            continue
        body = line.split("]", 1)[1].strip()
        m = re.match(r"(\d+)\s+(\S+)\s+[01]+ = (-?\d+)$", body)
        if m is None:
            if inside:
                break
            inside = body == "Sequence Parameter Set"
            continue
        if inside:
            elements.append((int(m.group(1)), m.group(2), int(m.group(3))))
    if not elements:
        fail(f"no SPS in the dump of {path}")
    return elements


def main():
    if len(sys.argv) != 3:
        fail("usage: add_vcl_hrd.py IN.h265 OUT.h265")
    source, target = sys.argv[1], sys.argv[2]
    elements = first_sps_elements(source)
    values = {name: value for _, name, value in elements}
    pos = {name: p for p, name, _ in elements}
    want = {"sps_max_sub_layers_minus1": 0, "nal_hrd_parameters_present_flag": 1,
            "vcl_hrd_parameters_present_flag": 0, "sub_pic_hrd_params_present_flag": 0,
            "cpb_cnt_minus1[0]": 0}
    for name, value in want.items():
        if values.get(name) != value:
            fail(f"{source}: {name} is {values.get(name)}, only {value} is handled")
    vcl_flag = pos["vcl_hrd_parameters_present_flag"]
    nal_set_end = pos["cbr_flag[0]"] + 1

    vcl_set = (ue(VCL_BIT_RATE_VALUE_MINUS1) + ue(VCL_CPB_SIZE_VALUE_MINUS1) +
               str(VCL_CBR_FLAG))
    out = bytearray()
    sps_seen = 0
    for unit in split_annexb(open(source, "rb").read()):
        nal_type = (unit[0] >> 1) & 0x3F
        if nal_type == PREFIX_SEI:
            continue
        if nal_type == SPS:
            bits = to_bits(unescape(unit))
            if bits[vcl_flag] != "0" or "1" not in bits:
                fail(f"{source}: an SPS that is not the one ffmpeg traced")
            payload = bits[:bits.rindex("1")]  # without rbsp_stop_one_bit and padding
            payload = (payload[:vcl_flag] + "1" + payload[vcl_flag + 1:nal_set_end] +
                       vcl_set + payload[nal_set_end:])
            payload += "1"
            payload += "0" * (-len(payload) % 8)
            unit = escape(from_bits(payload))
            sps_seen += 1
        out += b"\x00\x00\x00\x01" + unit
    if sps_seen == 0:
        fail(f"{source}: no SPS")
    open(target, "wb").write(out)


if __name__ == "__main__":
    main()
