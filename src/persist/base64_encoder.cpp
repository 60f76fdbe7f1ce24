/*
 * Converts bytes to line-broken Base64 text and back. Encoding is a state machine that writes at
 * most one character per step, so it can stop wherever the output room ends. Encode feeds the
 * input through EncodeStep and then lets Finish run FinishStep for the padding and a closing line
 * break. The state, the saved byte and the line position link the steps. Encode and Decode both
 * start with BeginCall and, once that succeeds, return through EndOutput.
 */
#include "persist/base64_encoder.h"

#include <climits>
#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// States of the encoder and decoder.
enum {
    // The order matters: EncodeStep advances through the first states by incrementing, and Decode
    // treats values from kFinished upwards as the end.
    kFirst = 0,   // expecting the first byte (character) of a group
    kSecond = 1,  // after the first
    kThird = 2,   // after the second
    kFourth = 3,  // after the third: encoding, its last character still due
    kCrDue = 4,
    kLfDue = 5,
    kTwoPads = 6,
    kOnePad = 7,
    kFinished = 8,  // the text ended (encoding: padded; decoding: '=' read)
    kInvalid = 9,   // decoding met a character outside the alphabet
};

// Negative, so that they cannot collide with the character values 0 to 63.
constexpr int kSkip = -1;
constexpr int kPad = -2;
constexpr int kBad = -3;

// RFC 4648 section 4 values; TAB, LF, FF, CR and blank skipped.
int DecodingClass(BYTE c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c) {
        case '+':
            return 62;
        case '/':
            return 63;
        case '=':
            return kPad;
        case '\t':
        case '\n':
        case 0x0C:
        case '\r':
        case ' ':
            return kSkip;
        default:
            return kBad;
    }
}

}  // namespace

CNXBase64Encoder::CNXBase64Encoder() : m_bSaved(0) {}

CNXBase64Encoder::~CNXBase64Encoder() = default;

int CNXBase64Encoder::GetEncodedSize(int n) {
    if (n <= 0)
        return 0;
    // Computed in 64 bits because the result outgrows an int for large n. Four bytes give (4 + 2)
    // / 3 * 4 = 8 characters.
    const int64_t size = (static_cast<int64_t>(n) + 2) / 3 * 4;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int CNXBase64Encoder::GetDecodedSize(int n) {
    if (n <= 0)
        return 0;
    // No clamp is needed, as the result stays below INT_MAX even for the largest n; 64 bits only
    // protect the addition. Five characters give (5 + 3) / 4 * 3 = 6.
    return static_cast<int>((static_cast<int64_t>(n) + 3) / 4 * 3);
}

// Clears the progress only; the line length and line break settings stay as they are.
void CNXBase64Encoder::Reset() {
    m_nState = kFirst;
    m_nInPos = 0;
    m_nOutPos = 0;
    m_nLinePos = 0;
    m_bSaved = 0;
}

void CNXBase64Encoder::FlushPending(BYTE**, int*) {}

// Only data characters pass through here and count towards the line length; padding and line
// breaks call Put directly.
bool CNXBase64Encoder::PutData(BYTE** ppOut, int* pCap, int value) {
    if (!Put(ppOut, pCap, static_cast<BYTE>(kAlphabet[value & 0x3F])))
        return false;
    ++m_nLinePos;
    return true;
}

void CNXBase64Encoder::LineBreakDue() {
    m_nLinePos = 0;
    m_nState = m_bCrLf ? kCrDue : kLfDue;
}

// The room is checked once at the top and each step writes one character, which is why the results
// of the writes below are ignored. The bytes 4D 61 6E give the values 19, 22, 5 and 46, that is
// "TWFu".
bool CNXBase64Encoder::EncodeStep(const BYTE* src, int srcLen, BYTE** ppOut, int* pCap) {
    if (!HasRoom(ppOut, pCap))
        return false;
    BYTE b;
    switch (m_nState) {
        case kFirst:
        case kSecond:
        case kThird:
            if (m_nInPos >= srcLen)
                return false;
            b = src[m_nInPos++];
            if (m_nState == kFirst) {
                PutData(ppOut, pCap, b >> 2);
            } else if (m_nState == kSecond) {
                PutData(ppOut, pCap, ((m_bSaved & 3) << 4) | (b >> 4));
            } else {
                PutData(ppOut, pCap, ((m_bSaved & 0x0F) << 2) | (b >> 6));
            }
            m_bSaved = b;
            ++m_nState;
            return true;
        // The fourth character comes wholly from the saved byte and reads no input, so it can
        // still be due after the last byte was consumed.
        case kFourth:
            PutData(ppOut, pCap, m_bSaved & 0x3F);
            m_nState = kFirst;
            // Tested only at the end of a group, so a line never breaks inside one. With 72
            // characters a line holds 18 groups, or 54 input bytes.
            if (m_nLinePos >= m_nLineLength)
                LineBreakDue();
            return true;
        case kCrDue:
            Put(ppOut, pCap, '\r');
            m_nState = kLfDue;
            return true;
        case kLfDue:
            Put(ppOut, pCap, '\n');
            m_nState = kFirst;
            return true;
        default:
            return false;
    }
}

// Completes the text from whatever state encoding stopped in. One leftover byte 4D gives "TQ==" by
// way of kTwoPads and kOnePad; two leftover bytes 4D 61 give "TWE=" by way of kOnePad.
bool CNXBase64Encoder::FinishStep(BYTE** ppOut, int* pCap) {
    if (m_nState == kFinished || !HasRoom(ppOut, pCap))
        return false;
    switch (m_nState) {
        case kFirst:
            m_nState = kFinished;
            // Replaces the finished state just set; the kLfDue step sets it again once the break
            // is written.
            if (m_bFinalBreak)
                LineBreakDue();
            return true;
        case kSecond:
            PutData(ppOut, pCap, (m_bSaved & 3) << 4);
            m_nState = kTwoPads;
            return true;
        case kThird:
            PutData(ppOut, pCap, (m_bSaved & 0x0F) << 2);
            m_nState = kOnePad;
            return true;
        case kFourth:
        case kOnePad:
            if (m_nState == kFourth) {
                PutData(ppOut, pCap, m_bSaved & 0x3F);
            } else {
                Put(ppOut, pCap, '=');  // padding does not count in the line
            }
            m_nState = kFinished;
            if (m_nLinePos >= m_nLineLength || m_bFinalBreak)
                LineBreakDue();
            return true;
        case kTwoPads:
            Put(ppOut, pCap, '=');
            m_nState = kOnePad;
            return true;
        case kCrDue:
            Put(ppOut, pCap, '\r');
            m_nState = kLfDue;
            return true;
        case kLfDue:
            // A break that Finish wrote ends the text.
            Put(ppOut, pCap, '\n');
            m_nState = kFinished;
            return true;
        default:
            return false;
    }
}

void CNXBase64Encoder::Finish(BYTE** ppOut, int* pCap) {
    // When the room runs out, the state still names the character that is due, so a further call
    // can continue from there.
    while (FinishStep(ppOut, pCap)) {
    }
}

int CNXBase64Encoder::Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int outCap;
    if (!BeginCall(src, &srcLen, dst, cap, &out, &outCap))
        return 0;
    // A text that already ended (own-buffer mode, not yet collected) takes nothing more.
    if (m_nState != kFinished) {
        // Ends as soon as the last byte is read, which may leave a character or a break due for
        // the next loop.
        while (m_nInPos < srcLen && EncodeStep(src, srcLen, &out, &outCap)) {
        }
        // The group's last character and a due line break.
        while ((m_nState == kFourth || m_nState == kCrDue || m_nState == kLfDue) &&
               EncodeStep(src, srcLen, &out, &outCap)) {
        }
        Finish(&out, &outCap);
    }
    return EndOutput();
}

int CNXBase64Encoder::Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int outCap;
    if (!BeginCall(src, &srcLen, dst, cap, &out, &outCap))
        return 0;
    // The room must cover the worst case before anything is decoded. "TQ==" needs room for 3 bytes
    // although it yields one.
    if (outCap < GetDecodedSize(srcLen))
        return EndOutput();
    while (m_nInPos < srcLen && m_nState < kFinished && HasRoom(&out, &outCap)) {
        const int v = DecodingClass(src[m_nInPos++]);
        if (v == kSkip)
            continue;
        // Bits saved from an incomplete group are dropped here, as they are when the input ends
        // without padding.
        if (v == kPad) {
            m_nState = kFinished;
            break;
        }
        if (v == kBad) {
            m_nState = kInvalid;
            break;
        }
        switch (m_nState) {
            case kFirst:
                m_nState = kSecond;
                break;
            case kSecond:
                // The cast to BYTE drops the bits that earlier output already used. "TWFu" has the
                // values 19, 22, 5 and 46: 19 * 4 + 1 = 77, then 22 * 16 + 1 = 353, cut to 97,
                // then 5 * 64 + 46 = 366, cut to 110.
                Put(&out, &outCap, static_cast<BYTE>((m_bSaved << 2) + (v >> 4)));
                m_nState = kThird;
                break;
            case kThird:
                Put(&out, &outCap, static_cast<BYTE>((m_bSaved << 4) + (v >> 2)));
                m_nState = kFourth;
                break;
            default:
                Put(&out, &outCap, static_cast<BYTE>((m_bSaved << 6) + v));
                m_nState = kFirst;
                break;
        }
        m_bSaved = static_cast<BYTE>(v);
    }
    // Every exit ends the same way, the invalid character's included: in caller-buffer
    // mode the next call starts afresh.
    return EndOutput();
}
