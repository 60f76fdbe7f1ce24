// A transform's output pin answers IMediaSeeking and IMediaPosition for the pin that
// feeds the filter (CSeekingPassThrough): what the test source's recording IMediaSeeking
// answers and records is the truth. The pin is asked directly here; the filter tests
// ask Wine's graph.
#include <gtest/gtest.h>

#include <control.h>
#include <dshow.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace {

// Leaves out AM_SEEKING_CanSeekBackwards, which the source's default mask has. That gives the
// tests a capability to be refused.
constexpr DWORD kSourceCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
// Deliberately not a whole number of frames: 123456789 / 400000 is 308 with a remainder, so the
// frame format has to show the loss.
constexpr LONGLONG kSourceDuration = 123456789;  // 12.3456789 s, 308 whole frames
constexpr LONGLONG kSourcePreroll = 2000000;     // 0.2 s, 5 frames

// Release answers the count left after undoing the AddRef, so the object ends as it began. The
// number means something only while nobody else is taking or releasing references.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// One call of each method that asks upstream, with arguments it takes.
struct Call {
    const char* name;
    // Takes both interfaces so that one table can hold the calls of both; an entry uses one and
    // ignores the other.
    std::function<HRESULT(IMediaSeeking*, IMediaPosition*)> call;
};

// Only the HRESULT of each call is compared, so the output variables may stay uninitialised. The
// arguments are valid throughout, so that an error comes from the state upstream and not from the
// call. put_PrerollTime is not in the list: it answers E_NOTIMPL even when the source can seek.
std::vector<Call> UpstreamCalls() {
    using S = IMediaSeeking*;
    using P = IMediaPosition*;
    return {
        {"GetCapabilities",
         [](S s, P) {
             DWORD c;
             return s->GetCapabilities(&c);
         }},
        {"CheckCapabilities",
         [](S s, P) {
             // An in and out parameter, unlike the mask of GetCapabilities, so it needs a value
             // before the call.
             DWORD c = AM_SEEKING_CanSeekAbsolute;
             return s->CheckCapabilities(&c);
         }},
        {"IsFormatSupported", [](S s, P) { return s->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME); }},
        {"QueryPreferredFormat",
         [](S s, P) {
             GUID f;
             return s->QueryPreferredFormat(&f);
         }},
        {"GetTimeFormat",
         [](S s, P) {
             GUID f;
             return s->GetTimeFormat(&f);
         }},
        {"IsUsingTimeFormat", [](S s, P) { return s->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
        {"SetTimeFormat", [](S s, P) { return s->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
        {"GetDuration",
         [](S s, P) {
             LONGLONG t;
             return s->GetDuration(&t);
         }},
        {"GetStopPosition",
         [](S s, P) {
             LONGLONG t;
             return s->GetStopPosition(&t);
         }},
        {"GetCurrentPosition",
         [](S s, P) {
             LONGLONG t;
             return s->GetCurrentPosition(&t);
         }},
        {"ConvertTimeFormat",
         [](S s, P) {
             LONGLONG t;
             // Both formats are named, so the result does not hang on the current format.
             return s->ConvertTimeFormat(&t, &TIME_FORMAT_MEDIA_TIME, 1, &TIME_FORMAT_MEDIA_TIME);
         }},
        {"SetPositions",
         [](S s, P) {
             // Moves only the current position; the stop is null and flagged as not to be
             // positioned.
             LONGLONG t = 0;
             return s->SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr,
                                    AM_SEEKING_NoPositioning);
         }},
        {"GetPositions",
         [](S s, P) {
             LONGLONG a, b;
             return s->GetPositions(&a, &b);
         }},
        {"GetAvailable",
         [](S s, P) {
             LONGLONG a, b;
             return s->GetAvailable(&a, &b);
         }},
        {"SetRate", [](S s, P) { return s->SetRate(1.0); }},
        {"GetRate",
         [](S s, P) {
             double r;
             return s->GetRate(&r);
         }},
        {"GetPreroll",
         [](S s, P) {
             LONGLONG t;
             return s->GetPreroll(&t);
         }},
        {"get_Duration",
         [](S, P p) {
             REFTIME t;
             return p->get_Duration(&t);
         }},
        {"put_CurrentPosition", [](S, P p) { return p->put_CurrentPosition(1.0); }},
        {"get_CurrentPosition",
         [](S, P p) {
             REFTIME t;
             return p->get_CurrentPosition(&t);
         }},
        {"get_StopTime",
         [](S, P p) {
             REFTIME t;
             return p->get_StopTime(&t);
         }},
        {"put_StopTime", [](S, P p) { return p->put_StopTime(1.0); }},
        {"get_PrerollTime",
         [](S, P p) {
             REFTIME t;
             return p->get_PrerollTime(&t);
         }},
        {"put_Rate", [](S, P p) { return p->put_Rate(1.0); }},
        {"get_Rate",
         [](S, P p) {
             double r;
             return p->get_Rate(&r);
         }},
        {"CanSeekForward",
         [](S, P p) {
             LONG b;
             return p->CanSeekForward(&b);
         }},
        {"CanSeekBackward",
         [](S, P p) {
             LONG b;
             return p->CanSeekBackward(&b);
         }},
    };
}

// Sets the source's answers and asks the transform's output pin for both interfaces before
// anything is connected. Each test then chooses the state of the input for itself.
class SeekingPassThroughTest : public GraphTest {
protected:
    void SetUp() override {
        // The base class has to run first, because Seeking() goes through m_source, which is null
        // until then.
        GraphTest::SetUp();
        Seeking().m_capabilities = kSourceCapabilities;
        Seeking().m_duration = kSourceDuration;
        Seeking().m_preroll = kSourcePreroll;
        // This has to succeed with the input unconnected: the interfaces are there from the start,
        // and only their calls depend on what is upstream.
        ASSERT_EQ(S_OK, TransformOut()->QueryInterface(IID_IMediaSeeking, m_seeking.OutVoid()));
        ASSERT_EQ(S_OK, TransformOut()->QueryInterface(IID_IMediaPosition, m_position.OutVoid()));
    }
    void TearDown() override {
        // Both pointers hold references that count on the transform filter, so they are released
        // before the base class takes the graph down.
        m_seeking.Reset();
        m_position.Reset();
        GraphTest::TearDown();
    }
    // Connects only the input side. The output stays unconnected, since the calls travel from the
    // output pin up to the source and need nothing downstream.
    void ConnectInput() {
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), TransformIn(), nullptr));
    }
    CRecordingSeeking& Seeking() { return m_source->Pin()->m_seeking; }
    // Every upstream call answers `expected`, and leaves no reference behind on either
    // filter.
    void ExpectEveryCallAnswers(HRESULT expected) {
        // Counts are taken before and after the whole table. An interface fetched from the source
        // and not released would leave the second count higher.
        const ULONG sourceRefs = References(m_sourceRef.Get());
        const ULONG transformRefs = References(m_transformRef.Get());
        // EXPECT and not ASSERT, so that one wrong answer does not hide the others; the name tells
        // which call it was.
        for (const Call& c : UpstreamCalls())
            EXPECT_EQ(expected, c.call(m_seeking.Get(), m_position.Get())) << c.name;
        EXPECT_EQ(sourceRefs, References(m_sourceRef.Get()));
        EXPECT_EQ(transformRefs, References(m_transformRef.Get()));
    }

    VtComPtr<IMediaSeeking> m_seeking;
    VtComPtr<IMediaPosition> m_position;
};

// Two ways of being unconnected are tried. The second would catch an upstream interface that is
// remembered from the time when there was a connection.
TEST_F(SeekingPassThroughTest, WithTheInputUnconnectedEveryCallAnswersNotConnected) {
    {
        SCOPED_TRACE("never connected");
        ExpectEveryCallAnswers(VFW_E_NOT_CONNECTED);
    }
    ConnectInput();
    // Both ends are disconnected, since each pin keeps its own side of the connection.
    ASSERT_EQ(S_OK, m_graph->Disconnect(SourceOut()));
    ASSERT_EQ(S_OK, m_graph->Disconnect(TransformIn()));
    {
        SCOPED_TRACE("disconnected again");
        ExpectEveryCallAnswers(VFW_E_NOT_CONNECTED);
    }
    // The table contains calls that set positions; none of them may have reached the source in
    // either state.
    EXPECT_TRUE(Seeking().SetPositionsCalls().empty());
}

TEST_F(SeekingPassThroughTest, AnUpstreamPinWithoutSeekingAnswersNotImplemented) {
    // Set before connecting, so the peer has no seeking from the first call on. The expected
    // E_NOTIMPL keeps this case apart from an input that is not connected.
    m_source->Pin()->m_seekable = false;
    ConnectInput();
    ExpectEveryCallAnswers(E_NOTIMPL);
}

TEST_F(SeekingPassThroughTest, IMediaSeekingIsTheSourcesOwn) {
    ConnectInput();
    // Read after connecting, because the connection itself may hold references to the source.
    const ULONG sourceRefs = References(m_sourceRef.Get());

    DWORD caps = 0;
    EXPECT_EQ(S_OK, m_seeking->GetCapabilities(&caps));
    EXPECT_EQ(kSourceCapabilities, caps);
    // One capability the source has and one it lacks: the answer is S_FALSE and only the first bit
    // is left in the mask.
    caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekBackwards;
    EXPECT_EQ(S_FALSE, m_seeking->CheckCapabilities(&caps));
    EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_CanSeekAbsolute), caps);
    GUID format = GUID_NULL;
    EXPECT_EQ(S_OK, m_seeking->QueryPreferredFormat(&format));
    EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);
    EXPECT_EQ(S_OK, m_seeking->IsFormatSupported(&TIME_FORMAT_FRAME));
    EXPECT_EQ(S_FALSE, m_seeking->IsFormatSupported(&TIME_FORMAT_BYTE));

    // In frames: the source's format, its conversion.
    EXPECT_EQ(S_OK, m_seeking->SetTimeFormat(&TIME_FORMAT_FRAME));
    // Asked of the source directly, which shows that the format was set there and not merely kept
    // by the pin.
    EXPECT_EQ(TIME_FORMAT_FRAME, Seeking().TimeFormat());
    EXPECT_EQ(S_OK, m_seeking->GetTimeFormat(&format));
    EXPECT_EQ(TIME_FORMAT_FRAME, format);
    EXPECT_EQ(S_OK, m_seeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME));
    EXPECT_EQ(S_FALSE, m_seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    LONGLONG t1 = 0, t2 = 0;
    EXPECT_EQ(S_OK, m_seeking->GetDuration(&t1));
    // 123456789 / 400000 with the part frame dropped.
    EXPECT_EQ(308, t1);
    // The null source format means the current one, frames, so 10 frames become 10 * 400000 =
    // 4000000. The null has to reach the source as it is for this to come out.
    EXPECT_EQ(S_OK, m_seeking->ConvertTimeFormat(&t1, &TIME_FORMAT_MEDIA_TIME, 10, nullptr));
    EXPECT_EQ(4000000, t1);
    // A refusal comes back as the source gave it, and changes nothing.
    EXPECT_EQ(E_INVALIDARG, m_seeking->SetTimeFormat(&TIME_FORMAT_BYTE));
    EXPECT_EQ(TIME_FORMAT_FRAME, Seeking().TimeFormat());
    // Back to media time, because the positions below are given and compared in that format.
    EXPECT_EQ(S_OK, m_seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));

    // Media time counts units of 100 ns, so these are 3 s and 9 s.
    LONGLONG current = 30000000;
    LONGLONG stop = 90000000;
    EXPECT_EQ(S_OK, m_seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                            AM_SEEKING_AbsolutePositioning));
    const std::vector<SetPositionsCall> calls = Seeking().SetPositionsCalls();
    // One call on the pin has to arrive as one call at the source, with current and stop together.
    ASSERT_EQ(1u, calls.size());
    EXPECT_TRUE(calls[0].hasCurrent && calls[0].hasStop);
    EXPECT_EQ(30000000, calls[0].current);
    EXPECT_EQ(90000000, calls[0].stop);
    EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning), calls[0].currentFlags);
    EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning), calls[0].stopFlags);
    EXPECT_EQ(S_OK, m_seeking->GetPositions(&t1, &t2));
    EXPECT_EQ(30000000, t1);
    EXPECT_EQ(90000000, t2);
    EXPECT_EQ(S_OK, m_seeking->GetCurrentPosition(&t1));
    EXPECT_EQ(30000000, t1);
    EXPECT_EQ(S_OK, m_seeking->GetStopPosition(&t1));
    EXPECT_EQ(90000000, t1);
    EXPECT_EQ(S_OK, m_seeking->GetAvailable(&t1, &t2));
    EXPECT_EQ(0, t1);
    // In media time the duration comes back whole, unlike the 308 frames above.
    EXPECT_EQ(kSourceDuration, t2);
    EXPECT_EQ(S_OK, m_seeking->GetDuration(&t1));
    EXPECT_EQ(kSourceDuration, t1);
    EXPECT_EQ(S_OK, m_seeking->GetPreroll(&t1));
    EXPECT_EQ(kSourcePreroll, t1);

    EXPECT_EQ(S_OK, m_seeking->SetRate(2.0));
    EXPECT_EQ(2.0, Seeking().Rate());
    double rate = 0;
    EXPECT_EQ(S_OK, m_seeking->GetRate(&rate));
    EXPECT_EQ(2.0, rate);
    // The zero rate is refused by the source, and its earlier rate of 2.0 has to survive.
    EXPECT_EQ(E_INVALIDARG, m_seeking->SetRate(0.0));
    EXPECT_EQ(2.0, Seeking().Rate());

    EXPECT_EQ(sourceRefs, References(m_sourceRef.Get())) << "a reference left on the source";
}

// Seconds over the source's own time format, media time or frames (0.04 s each).
TEST_F(SeekingPassThroughTest, IMediaPositionWorksInSecondsOverTheSourcesTimeFormat) {
    struct FormatCase {
        const char* name;
        GUID format;
        REFTIME duration;  // of 123456789 media time
        LONGLONG twoSeconds;
        LONGLONG sixSeconds;
    };
    // Two seconds are 2 * 10000000 = 20000000 in media time, or 50 frames of 400000; six seconds
    // are three times that. The duration in frames is 308 * 0.04 = 12.32 s, less than the media
    // time value because the part frame is lost.
    const FormatCase kCases[] = {
        {"media time", TIME_FORMAT_MEDIA_TIME, 12.3456789, 20000000, 60000000},
        {"frames", TIME_FORMAT_FRAME, 12.32, 50, 150},  // 308 frames
    };
    ConnectInput();
    const ULONG sourceRefs = References(m_sourceRef.Get());
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Changed at the source and not through the pin, so the pin has to find out the format in
        // force when it converts.
        ASSERT_EQ(S_OK, Seeking().SetTimeFormat(&c.format));
        // The record grows over both cases, so each one looks only at the entries from this index
        // on: 0 for the first case, 2 for the second.
        const size_t before = Seeking().SetPositionsCalls().size();
        REFTIME seconds = 0;
        EXPECT_EQ(S_OK, m_position->get_Duration(&seconds));
        EXPECT_DOUBLE_EQ(c.duration, seconds);

        EXPECT_EQ(S_OK, m_position->put_CurrentPosition(2.0));
        EXPECT_EQ(S_OK, m_position->put_StopTime(6.0));
        const std::vector<SetPositionsCall> calls = Seeking().SetPositionsCalls();
        ASSERT_EQ(before + 2, calls.size());
        EXPECT_TRUE(calls[before].hasCurrent);
        EXPECT_EQ(c.twoSeconds, calls[before].current);
        EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning), calls[before].currentFlags);
        // Setting the current position must leave the stop alone, and the other way round, so each
        // property arrives as a call with only its own argument.
        EXPECT_FALSE(calls[before].hasStop);
        EXPECT_FALSE(calls[before + 1].hasCurrent);
        EXPECT_TRUE(calls[before + 1].hasStop);
        EXPECT_EQ(c.sixSeconds, calls[before + 1].stop);
        EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning), calls[before + 1].stopFlags);
        EXPECT_EQ(c.format, calls[before + 1].format);

        // 2 s and 6 s are whole numbers of frames, so they come back exact in both formats.
        EXPECT_EQ(S_OK, m_position->get_CurrentPosition(&seconds));
        EXPECT_DOUBLE_EQ(2.0, seconds);
        EXPECT_EQ(S_OK, m_position->get_StopTime(&seconds));
        EXPECT_DOUBLE_EQ(6.0, seconds);
        EXPECT_EQ(S_OK, m_position->get_PrerollTime(&seconds));
        // 2000000 units of 100 ns, or 5 frames of 0.04 s.
        EXPECT_DOUBLE_EQ(0.2, seconds);
    }
    ASSERT_EQ(S_OK, Seeking().SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));

    EXPECT_EQ(S_OK, m_position->put_Rate(0.5));
    EXPECT_EQ(0.5, Seeking().Rate());
    double rate = 0;
    EXPECT_EQ(S_OK, m_position->get_Rate(&rate));
    EXPECT_EQ(0.5, rate);
    LONG can = 0;
    EXPECT_EQ(S_OK, m_position->CanSeekForward(&can));
    // OATRUE is -1, the Automation form of true, so a comparison with 1 would fail.
    EXPECT_EQ(OATRUE, can);
    EXPECT_EQ(S_OK, m_position->CanSeekBackward(&can));
    EXPECT_EQ(OAFALSE, can);
    // Changed in the middle of the test: the new answer shows that the pin asks the source each
    // time and keeps no copy of the mask.
    Seeking().m_capabilities |= AM_SEEKING_CanSeekBackwards;
    EXPECT_EQ(S_OK, m_position->CanSeekBackward(&can));
    EXPECT_EQ(OATRUE, can);

    // No such time, nor a way to set the preroll through IMediaSeeking: nothing reaches
    // the source.
    const size_t before = Seeking().SetPositionsCalls().size();
    // NaN and infinity have no integer value. -1e300 is finite, but as 100 ns units it lies far
    // outside the range of LONGLONG.
    for (REFTIME bad : {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -1e300}) {
        EXPECT_EQ(E_INVALIDARG, m_position->put_CurrentPosition(bad)) << bad;
        EXPECT_EQ(E_INVALIDARG, m_position->put_StopTime(bad)) << bad;
    }
    EXPECT_EQ(E_NOTIMPL, m_position->put_PrerollTime(1.0));
    // The refused times must not be recorded, which shows that they are turned away before
    // SetPositions is called.
    EXPECT_EQ(before, Seeking().SetPositionsCalls().size());
    EXPECT_EQ(E_POINTER, m_position->get_Duration(nullptr));
    EXPECT_EQ(E_POINTER, m_position->CanSeekForward(nullptr));

    EXPECT_EQ(sourceRefs, References(m_sourceRef.Get())) << "a reference left on the source";
}

// IDispatch, as a script reaches the properties: by name, through the registered
// ActiveMovie type library.
TEST_F(SeekingPassThroughTest, IMediaPositionDispatchesByName) {
    // The property calls below read and set the source's values, so the input has to be connected.
    ConnectInput();
    UINT count = 0;
    EXPECT_EQ(S_OK, m_position->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    VtComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, m_position->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out()));
    EXPECT_TRUE(info);
    ITypeInfo* none = nullptr;
    // There is one type information, at index 0, so 1 is the first index out of range. The pointer
    // has to stay null.
    EXPECT_EQ(DISP_E_BADINDEX, m_position->GetTypeInfo(1, LOCALE_USER_DEFAULT, &none));
    EXPECT_EQ(nullptr, none);

    DISPID duration = 0;
    DISPID current = 0;
    // GetIDsOfNames takes pointers to non-const strings, and the cast is there only to fit that
    // signature.
    LPOLESTR durationName = const_cast<LPOLESTR>(L"Duration");
    LPOLESTR currentName = const_cast<LPOLESTR>(L"CurrentPosition");
    LPOLESTR unknownName = const_cast<LPOLESTR>(L"NoSuchProperty");
    ASSERT_EQ(S_OK, m_position->GetIDsOfNames(IID_NULL, &durationName, 1, LOCALE_USER_DEFAULT,
                                              &duration));
    ASSERT_EQ(S_OK,
              m_position->GetIDsOfNames(IID_NULL, &currentName, 1, LOCALE_USER_DEFAULT, &current));
    // Asked in a call of its own, so that the failure does not touch the two identifiers used
    // below.
    DISPID unknown = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME,
              m_position->GetIDsOfNames(IID_NULL, &unknownName, 1, LOCALE_USER_DEFAULT, &unknown));

    DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK,
              m_position->Invoke(duration, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                 &noArguments, &result, nullptr, nullptr));
    // REFTIME is a double, which Automation carries as VT_R8.
    EXPECT_EQ(VT_R8, result.vt);
    EXPECT_DOUBLE_EQ(12.3456789, result.dblVal);
    VariantClear(&result);

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 3.0;
    // A property put passes its new value as a named argument with this identifier. That is why
    // the structure below counts one argument and one named argument.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&value, &putId, 1, 1};
    // A put yields no value, so the result pointer may be null.
    EXPECT_EQ(S_OK, m_position->Invoke(current, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                       &put, nullptr, nullptr, nullptr));
    const std::vector<SetPositionsCall> calls = Seeking().SetPositionsCalls();
    ASSERT_EQ(1u, calls.size());
    // 3.0 s in the source's media time: 3 * 10000000. The value went from the variant through the
    // property to SetPositions.
    EXPECT_EQ(30000000, calls[0].current);

    // The interface parameter of Invoke is reserved and has to be IID_NULL; any other value is
    // refused, even the interface's own identifier.
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
              m_position->Invoke(duration, IID_IMediaPosition, LOCALE_USER_DEFAULT,
                                 DISPATCH_PROPERTYGET, &noArguments, &result, nullptr, nullptr));
}

// Both interfaces belong to the pin: its identity, its other interfaces, and its
// reference count, which is the filter's.
TEST_F(SeekingPassThroughTest, TheInterfacesAreThePins) {
    // COM tells objects apart by their IUnknown pointer, so equal pointers here mean that pin,
    // seeking and position are one object.
    VtComPtr<IUnknown> pinIdentity;
    ASSERT_EQ(S_OK, TransformOut()->QueryInterface(IID_IUnknown, pinIdentity.OutVoid()));
    // The casts give both pointers one type, so that a single loop can ask them the same
    // questions.
    for (IUnknown* asked :
         {static_cast<IUnknown*>(m_seeking.Get()), static_cast<IUnknown*>(m_position.Get())}) {
        VtComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, asked->QueryInterface(IID_IUnknown, identity.OutVoid()));
        EXPECT_EQ(pinIdentity.Get(), identity.Get());
        VtComPtr<IPin> pin;
        ASSERT_EQ(S_OK, asked->QueryInterface(IID_IPin, pin.OutVoid()));
        EXPECT_EQ(TransformOut(), pin.Get());
        VtComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(S_OK, asked->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()));
        // Asking again gives the same pointer, from either interface: no new object is made for
        // each query.
        EXPECT_EQ(m_seeking.Get(), seeking.Get());
        VtComPtr<IMediaPosition> position;
        ASSERT_EQ(S_OK, asked->QueryInterface(IID_IMediaPosition, position.OutVoid()));
        EXPECT_EQ(m_position.Get(), position.Get());
    }
    // Read after the loop, when the pointers fetched in it have released their references.
    const ULONG filterRefs = References(m_transformRef.Get());
    EXPECT_EQ(filterRefs + 1, m_seeking->AddRef());
    // The count goes on from the AddRef made through the other interface, so both share one count.
    // The two releases bring it back to where it started.
    EXPECT_EQ(filterRefs + 2, m_position->AddRef());
    EXPECT_EQ(filterRefs + 1, m_seeking->Release());
    EXPECT_EQ(filterRefs, m_position->Release());
}

}  // namespace
