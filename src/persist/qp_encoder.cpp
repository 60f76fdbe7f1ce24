/*
 * Encodes bytes as quoted-printable text and decodes such text, both as state machines driven by
 * m_nState. Encode alternates between EncodeLine, which gathers escaped input in m_lineBuffer
 * until a line is ready, and FlushLine, which delivers it; Finish then closes the line still held.
 * Decode takes one input byte at a time and holds back bytes whose meaning depends on what
 * follows. Both directions share m_nState, m_nLinePos, m_nFlushPos and the line buffer, so one
 * must not start on the other's unfinished state.
 */
#include "persist/qp_encoder.h"

#include <cstring>

namespace {

// Indexed by a four-bit value. The digits must stay upper case, because UpperHexValue takes no
// others.
const char kHexDigits[] = "0123456789ABCDEF";

// Longest run of pending white space the decoder holds before delivering it.
constexpr int kMaxPendingWhite = 100;
constexpr int kLineBufferReserve = 100;

// Both state sets are kept in m_nState and start at 0, so the 0 from Reset suits either direction.
// The other values do not mix: kLineReady matches no case in Decode and ends there as
// kInvalidInput.
enum {
    kBuildingLine = 0,
    kLineReady = 1,
};

enum {
    kNormal = 0,
    kWhiteRun = 2,
    kSoftBreakWhite = 3,
    kDeliverPending = 4,
    kEqualsPending = 5,
    kHexPending = 6,
    kInvalidInput = 7,
};

// Written as they are: blank, '%' to '<', '>', '?', 'A'-'Z', '_', 'a'-'z'.
bool IsSafe(BYTE b) {
    return b == ' ' || (b >= 0x25 && b <= 0x3C) || b == '>' || b == '?' || (b >= 'A' && b <= 'Z') ||
           b == '_' || (b >= 'a' && b <= 'z');
}

// Wider than IsSafe: the encoder writes '!' as "=21", but the decoder also takes it unescaped.
bool IsPrintable(BYTE b) {
    return b >= 0x21 && b <= 0x7E && b != '=';
}

bool IsWhite(BYTE b) {
    return b == ' ' || b == '\t';
}

// Lower-case digits give -1, so "=3d" is not decoded as an escape: the held "=3" is delivered as
// it stands and 'd' follows as an ordinary character.
int UpperHexValue(BYTE b) {
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

}  // namespace

CNXQPEncoder::CNXQPEncoder()
    : m_bEscapeFrom(0), m_bEscapeDot(0), m_nLineEnd(0), m_nFlushPos(0), m_bFolded(false) {
    m_bFinalBreak = 1;
    if (m_lineBuffer.Reserve(kLineBufferReserve))
        std::memset(m_lineBuffer.m_pData, 0, kLineBufferReserve);
}

CNXQPEncoder::~CNXQPEncoder() = default;

// Also switches the "From " and leading-dot escapes off, so a caller that wants them must set them
// again afterwards. m_bFinalBreak is not touched here.
void CNXQPEncoder::Reset() {
    m_nState = 0;
    m_nInPos = 0;
    m_nOutPos = 0;
    m_nLinePos = 0;
    m_bEscapeFrom = 0;
    m_bEscapeDot = 0;
    m_nLineEnd = 0;
    m_nFlushPos = 0;
    m_bFolded = false;
    Empty();
    m_lineBuffer.Empty();
    if (m_lineBuffer.m_pData)
        std::memset(m_lineBuffer.m_pData, 0, static_cast<size_t>(m_lineBuffer.m_nCapacity));
}

// The line buffer holds m_nLineEnd bytes: the line (up to m_nLinePos) and a tail.
bool CNXQPEncoder::AppendToLine(const char* p, int n) {
    return InsertInLine(m_nLineEnd, p, n);
}

// p must not point into the line buffer, since growing may move the buffer and the shift
// overwrites bytes behind the insertion point. For the same reason callers fetch m_pData again
// after a call.
bool CNXQPEncoder::InsertInLine(int at, const char* p, int n) {
    if (!m_lineBuffer.Reserve(m_nLineEnd + n))
        return false;
    BYTE* line = m_lineBuffer.m_pData;
    std::memmove(line + at + n, line + at, static_cast<size_t>(m_nLineEnd - at));
    std::memcpy(line + at, p, static_cast<size_t>(n));
    m_nLineEnd += n;
    // An insertion exactly at the line's end counts as part of the line. That is why appending
    // lengthens the line when there is no tail, and why the two digits of a trailing escape need
    // no further adjustment.
    if (m_nLinePos >= at)
        m_nLinePos += n;
    return true;
}

bool CNXQPEncoder::AppendEscape(BYTE b) {
    const char escape[3] = {'=', kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    return AppendToLine(escape, 3);
}

bool CNXQPEncoder::AppendLineBreak() {
    return m_bCrLf ? AppendToLine("\r\n", 2) : AppendToLine("\n", 1);
}

// A final blank becomes "=20": '=' overwrites it and the digits go in behind. It runs before
// FoldLine because the line grows by two characters and may then need a fold.
bool CNXQPEncoder::EscapeTrailingWhite() {
    if (m_nLinePos == 0)
        return true;
    BYTE* last = m_lineBuffer.m_pData + m_nLinePos - 1;
    if (!IsWhite(*last))
        return true;
    const BYTE b = *last;
    const char digits[2] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    *last = '=';
    return InsertInLine(m_nLinePos, digits, 2);
}

// Works on the line up to m_nLinePos and leaves m_bFolded telling the caller whether a tail stays
// behind the ready part. A line that was not folded has no break yet; the caller appends one.
void CNXQPEncoder::FoldLine() {
    m_bFolded = false;
    BYTE* line = m_lineBuffer.m_pData;
    // "From " becomes "=46rom " and, below, a leading '.' becomes "=2E". These run before the
    // length test because each adds two characters. A tail left by a fold is checked in the same
    // way when its own turn comes.
    if (m_bEscapeFrom && m_nLinePos > 4 && std::memcmp(line, "From ", 5) == 0) {
        line[0] = '=';
        if (!InsertInLine(1, "46", 2))
            return;
        line = m_lineBuffer.m_pData;
    }
    if (m_bEscapeDot && m_nLinePos > 0 && line[0] == '.') {
        line[0] = '=';
        if (!InsertInLine(1, "2E", 2))
            return;
        line = m_lineBuffer.m_pData;
    }
    m_nFlushPos = 0;
    m_nLineEnd = m_nLinePos;
    if (m_nLinePos < m_nLineLength)
        return;

    // The search starts at m_nLineLength - 2 to leave room for the '=' of the soft break. With a
    // length of 72 the last usable blank is at index 70, so the cut is at 71 and the line has 72
    // characters with its '='.
    int cut = -1;
    for (int k = m_nLineLength - 2; k >= 0; --k) {
        if (line[k] == ' ') {
            cut = k + 1;  // the blank ends the first line
            break;
        }
    }
    if (cut < 0) {
        // No escape is split: its '=' moves behind the break with its digits.
        if (line[m_nLineLength - 3] == '=') {
            cut = m_nLineLength - 3;
        } else if (line[m_nLineLength - 2] == '=') {
            cut = m_nLineLength - 2;
        } else {
            // An escape that starts one place earlier, at m_nLineLength - 4, ends just before this
            // cut and stays whole.
            cut = m_nLineLength - 1;
        }
    }
    const char* softBreak = m_bCrLf ? "=\r\n" : "=\n";
    const int breakLen = m_bCrLf ? 3 : 2;
    // The ready part ends with the soft break; the rest stays as the next line's start.
    m_nLinePos = cut;
    if (!InsertInLine(cut, softBreak, breakLen))
        return;
    m_nLinePos = cut + breakLen;
    m_bFolded = m_nLineEnd > m_nLinePos;
}

void CNXQPEncoder::EncodeLine(const BYTE* src, int srcLen) {
    while (m_nInPos < srcLen) {
        const BYTE b = src[m_nInPos++];
        // Line ends are recognised by LF alone, so CRLF and LF input give the same output; m_bCrLf
        // decides which break is written.
        if (b == '\r')
            continue;
        if (b == '\n') {
            if (!EscapeTrailingWhite())
                return;
            FoldLine();
            if (m_bFolded) {
                --m_nInPos;  // the line break is read again behind the tail
                m_nState = kLineReady;
                return;
            }
            if (!AppendLineBreak())
                return;
            m_nLinePos = m_nLineEnd;
            m_nState = kLineReady;
            return;
        }
        bool added;
        if (IsSafe(b)) {
            const char c = static_cast<char>(b);
            added = AppendToLine(&c, 1);
        } else {
            added = AppendEscape(b);
        }
        if (!added)
            return;
        m_nLinePos = m_nLineEnd;
        // An escape can carry the line up to three characters past the limit, and FoldLine moves
        // the excess into the tail. A line of exactly the limit waits for the next byte, and is
        // folded too if that is a line feed.
        if (m_nLinePos > m_nLineLength) {
            FoldLine();
            m_nState = kLineReady;
            return;
        }
    }
}

// When the output fills up, m_nFlushPos keeps the place and the state stays kLineReady, so a later
// call goes on from there. Only after the whole ready part is out does the tail move to the front
// as the start of the next line.
void CNXQPEncoder::FlushLine(BYTE** ppOut, int* pCap) {
    while (m_nFlushPos < m_nLinePos && Put(ppOut, pCap, m_lineBuffer.m_pData[m_nFlushPos]))
        ++m_nFlushPos;
    if (m_nFlushPos < m_nLinePos)
        return;
    const int tail = m_nLineEnd - m_nLinePos;
    std::memmove(m_lineBuffer.m_pData, m_lineBuffer.m_pData + m_nLinePos,
                 static_cast<size_t>(tail));
    m_nLinePos = tail;
    m_nLineEnd = tail;
    m_nFlushPos = 0;
    m_nState = kBuildingLine;
}

// Closes the held line, looping because a fold leaves a tail that needs a pass of its own. With
// m_bFinalBreak, "ab" ends in a real line break; without it, it ends in '=' and a break, which
// decodes to "ab" alone. Input that ended in a line feed leaves nothing held, so no second break
// is added.
void CNXQPEncoder::Finish(BYTE** ppOut, int* pCap) {
    for (;;) {
        if (m_nState == kBuildingLine) {
            if (m_nLineEnd == 0)
                return;
            m_nLinePos = m_nLineEnd;
            if (m_bFinalBreak) {
                if (!EscapeTrailingWhite())
                    return;
                FoldLine();
                if (!m_bFolded) {
                    if (!AppendLineBreak())
                        return;
                    m_nLinePos = m_nLineEnd;
                }
            } else {
                // No trailing white space is escaped here, because the '=' of the soft break
                // follows it and it no longer ends the line.
                FoldLine();
                if (!m_bFolded) {
                    if (!(m_bCrLf ? AppendToLine("=\r\n", 3) : AppendToLine("=\n", 2)))
                        return;
                    m_nLinePos = m_nLineEnd;
                }
            }
            m_nState = kLineReady;
        }
        if (!*ppOut || !HasRoom(ppOut, pCap))
            return;
        const int before = m_nOutPos;
        FlushLine(ppOut, pCap);
        // A pass that delivers nothing must end the loop, or it would repeat for ever.
        if (m_nState == kLineReady && m_nOutPos == before)
            return;
    }
}

int CNXQPEncoder::Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int outCap;
    if (!BeginCall(src, &srcLen, dst, cap, &out, &outCap))
        return 0;
    for (;;) {
        if (m_nState == kBuildingLine) {
            if (m_nInPos >= srcLen)
                break;
            const int before = m_nInPos;
            EncodeLine(src, srcLen);
            if (m_nState == kBuildingLine && m_nInPos == before)
                break;  // the line buffer could not grow
        } else {
            if (!HasRoom(&out, &outCap))
                break;
            const int before = m_nOutPos;
            FlushLine(&out, &outCap);
            if (m_nState == kLineReady && m_nOutPos == before)
                break;
        }
    }
    Finish(&out, &outCap);
    return EndOutput();
}

bool CNXQPEncoder::AddPending(BYTE b) {
    if (!m_lineBuffer.Reserve(m_nLinePos + 1))
        return false;
    m_lineBuffer.m_pData[m_nLinePos++] = b;
    return true;
}

void CNXQPEncoder::ClearPending() {
    m_nLinePos = 0;
    m_nFlushPos = 0;
}

// Acts only in kDeliverPending; in the other states the held bytes are still undecided and must
// not go out.
void CNXQPEncoder::FlushPending(BYTE** ppOut, int* pCap) {
    if (m_nState != kDeliverPending)
        return;
    while (m_nFlushPos < m_nLinePos && Put(ppOut, pCap, m_lineBuffer.m_pData[m_nFlushPos]))
        ++m_nFlushPos;
    if (m_nFlushPos >= m_nLinePos) {
        ClearPending();
        m_nState = kNormal;
    }
}

int CNXQPEncoder::Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int outCap;
    if (!BeginCall(src, &srcLen, dst, cap, &out, &outCap))
        return 0;
    // Invalid input ends the call; in own-buffer mode nothing more is decoded until the
    // encoder is reset.
    while (m_nInPos < srcLen && m_nState != kInvalidInput && HasRoom(&out, &outCap)) {
        const BYTE b = src[m_nInPos];
        switch (m_nState) {
            case kNormal:
                ++m_nInPos;
                if (IsPrintable(b)) {
                    Put(&out, &outCap, b);
                } else if (IsWhite(b)) {
                    ClearPending();
                    if (!AddPending(b))
                        return EndOutput();
                    m_nState = kWhiteRun;
                } else if (b == '=') {
                    ClearPending();
                    if (!AddPending(b))
                        return EndOutput();
                    m_nState = kEqualsPending;
                } else if (b == '\n') {
                    ClearPending();
                    // A pass of the loop checks for room only once, while CR and LF are two bytes.
                    // Going through the pending buffer lets the LF wait if only the CR fits.
                    if ((m_bCrLf && !AddPending('\r')) || !AddPending('\n'))
                        return EndOutput();
                    m_nState = kDeliverPending;
                } else if (b != '\r') {
                    // Bytes from 0x80 up are still delivered before decoding stops; control
                    // characters and DEL are not.
                    if (b >= 0x80)
                        Put(&out, &outCap, b);
                    m_nState = kInvalidInput;
                }
                break;
            case kWhiteRun:
            case kSoftBreakWhite:
                if (IsWhite(b)) {
                    if (m_nLinePos >= kMaxPendingWhite) {
                        // A full run is delivered; the blank starts the next one.
                        m_nState = kDeliverPending;
                    } else {
                        ++m_nInPos;
                        if (!AddPending(b))
                            return EndOutput();
                    }
                } else if (b == '\n') {
                    // After a plain white run the line feed is left unread, so that kNormal turns
                    // it into a line break: "a", two blanks and a line feed give "a" and the
                    // break.
                    ClearPending();
                    if (m_nState == kSoftBreakWhite)
                        ++m_nInPos;  // '=' and white space before a line end: soft break
                    m_nState = kNormal;
                } else if (b == '\r') {
                    ++m_nInPos;
                } else {
                    // The byte is not consumed; once the held bytes are out, kNormal reads it
                    // again.
                    m_nState = kDeliverPending;
                }
                break;
            case kEqualsPending:
                if (UpperHexValue(b) >= 0) {
                    ++m_nInPos;
                    if (!AddPending(b))
                        return EndOutput();
                    m_nState = kHexPending;
                } else if (b == '\n') {
                    ++m_nInPos;
                    ClearPending();
                    m_nState = kNormal;
                } else if (b == '\r') {
                    ++m_nInPos;
                } else if (IsWhite(b)) {
                    ++m_nInPos;
                    if (!AddPending(b))
                        return EndOutput();
                    m_nState = kSoftBreakWhite;
                } else {
                    m_nState = kDeliverPending;
                }
                break;
            case kHexPending:
                if (UpperHexValue(b) >= 0) {
                    ++m_nInPos;
                    // The pending bytes are '=' at index 0 and the first digit at index 1. For
                    // "=3D" this gives 3 * 16 + 13 = 61, the '=' character.
                    const int high = UpperHexValue(m_lineBuffer.m_pData[1]);
                    Put(&out, &outCap, static_cast<BYTE>(high * 16 + UpperHexValue(b)));
                    ClearPending();
                    m_nState = kNormal;
                } else {
                    m_nState = kDeliverPending;
                }
                break;
            case kDeliverPending:
                FlushPending(&out, &outCap);
                break;
            default:
                m_nState = kInvalidInput;
                break;
        }
    }
    // A line feed as the last input byte leaves its break pending after the loop has ended, so it
    // is delivered here. White space or an incomplete escape at the end of the input is not.
    if (m_nState == kDeliverPending && HasRoom(&out, &outCap))
        FlushPending(&out, &outCap);
    return EndOutput();
}
