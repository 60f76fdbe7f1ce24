// The XML back end: the tree saved (read back with Wine's MSXML), lookups, blobs, modes,
// folders, and files that are refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <msxml2.h>

#include <cstring>
#include <string>
#include <vector>

#include "atl/bstr.h"
#include "atl/com_ptr.h"
#include "persist/persistence_impl.h"
#include "persist/xml_persistence.h"
#include "settings_object.h"

using persist_test::CTestSettings;
using persist_test::FileText;
using persist_test::FreshPath;
using persist_test::LeftoverTempFiles;
using persist_test::WriteText;

namespace {

// A back end with one reference of the test's; Commit saves what was written.
class Xml {
public:
    // Init is expected to answer S_OK for a missing or malformed file too; such a file shows
    // itself only at the first Read. The check is an EXPECT because ASSERT returns from the
    // function, which a constructor does not allow.
    Xml(const std::string& file, const char* title = "T") : m_p(new CNXXMLFilePersistence) {
        m_p->AddRef();
        EXPECT_EQ(m_p->Init(file.c_str(), title), S_OK);
    }
    // Does not call Commit, so a test that wants its values in the file must do so before the
    // scope ends.
    ~Xml() { m_p->Release(); }
    CNXXMLFilePersistence* operator->() { return m_p; }

private:
    CNXXMLFilePersistence* m_p;
};

// The file loaded by MSXML itself, created from its ProgID.
VtComPtr<IXMLDOMDocument> LoadWithMsxml(const std::string& path) {
    VtComPtr<IXMLDOMDocument> doc;
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(L"Msxml2.DOMDocument", &clsid), S_OK);
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, doc.OutVoid()),
        S_OK);
    // With async off, load returns only once the document is parsed; otherwise ok and the tree
    // could be looked at too early.
    doc->put_async(VARIANT_FALSE);
    // Blank text between elements makes no nodes, so get_firstChild in the tests lands on an
    // element even in an indented file.
    doc->put_preserveWhiteSpace(VARIANT_FALSE);
    VtBstr wide;
    wide.AssignNarrow(path.c_str(), CP_ACP);
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    // The variant only borrows the string that wide holds, so there is no VariantClear, which
    // would free it.
    V_BSTR(&v) = wide.Get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(doc->load(v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    return doc;
}

// Keeps the low byte of each UTF-16 unit, which is right for characters up to U+00FF and loses the
// rest. A null BSTR gives an empty string, as its length is 0.
std::string Narrow(BSTR s) {
    std::string out;
    for (UINT i = 0; i < SysStringLen(s); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// Element children of node as name and text.
std::vector<std::pair<std::string, std::string>> Children(IXMLDOMNode* node) {
    // Takes direct children only, in document order. The text of a child includes that of its own
    // descendants, so a section shows as one pair with its values run together.
    std::vector<std::pair<std::string, std::string>> out;
    VtComPtr<IXMLDOMNodeList> list;
    node->get_childNodes(list.Out());
    long n = 0;
    list->get_length(&n);
    for (long i = 0; i < n; ++i) {
        VtComPtr<IXMLDOMNode> child;
        list->get_item(i, child.Out());
        DOMNodeType type;
        child->get_nodeType(&type);
        // Comments and text nodes are passed over, so the sizes that the tests check count
        // elements alone.
        if (type != NODE_ELEMENT)
            continue;
        VtBstr name;
        VtBstr text;
        child->get_nodeName(name.Out());
        child->get_text(text.Out());
        out.push_back({Narrow(name.Get()), Narrow(text.Get())});
    }
    return out;
}

// COM is needed for MSXML, which the tests use to inspect saved files. Interface pointers are
// locals of the test bodies, so they are released before TearDown leaves COM.
class XmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override {
        // Checked after each test, so a save that leaves its temporary file behind fails the test
        // that caused it.
        EXPECT_EQ(LeftoverTempFiles(), 0);
        CoUninitialize();
    }
};

TEST_F(XmlTest, SavedTree) {
    const std::string path = FreshPath("tree.xml");
    CTestSettings o;
    o.Fill();
    CNXPersistenceImpl front;
    // A title with each character that attribute text escapes.
    ASSERT_EQ(front.SaveToXmlFile(path.c_str(), "It's <A> & B", &o), S_OK);

    // The file is read by MSXML rather than by the back end, so a mistake shared by its writer and
    // reader would still show.
    VtComPtr<IXMLDOMDocument> doc = LoadWithMsxml(path);
    VtComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
    ASSERT_TRUE(root);
    VtBstr rootName;
    root->get_nodeName(rootName.Out());
    EXPECT_EQ(Narrow(rootName.Get()), "doc");
    VtBstr attr;
    attr.AssignWide(L"title");
    VARIANT title;
    VariantInit(&title);
    // The parser resolves the escapes, so the title must come back as it was passed. The variant
    // owns the string it receives and is cleared below.
    ASSERT_EQ(root->getAttribute(attr.Get(), &title), S_OK);
    EXPECT_EQ(Narrow(V_BSTR(&title)), "It's <A> & B");
    VariantClear(&title);

    // The root must have exactly one child element, the section that holds the values.
    const auto top = Children(root.Get());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].first, "PARAMETERS");
    VtComPtr<IXMLDOMNode> first;
    root->get_firstChild(first.Out());
    const auto values = Children(first.Get());
    // One element for each value, in the order in which Serialize moves them.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], std::make_pair(std::string("Count"), std::string("-123456")));
    EXPECT_EQ(values[1], std::make_pair(std::string("Gain"), std::string("2.5")));
    EXPECT_EQ(values[2], std::make_pair(std::string("Name"), std::string("Vorn settings")));
    // 100 bytes: 136 Base64 characters, an LF behind the first 72 (RFC 4648 alphabet).
    EXPECT_EQ(values[3].first, "Blob");
    // 99 bytes give 33 groups of 4 characters and the last byte gives 4 more, 136 in all; the line
    // feed makes 137. The short second line has no line feed behind it.
    ASSERT_EQ(values[3].second.size(), 137u);
    EXPECT_EQ(values[3].second[72], '\n');
    // The bits of 03 0A 11 split into 0, 48, 40 and 17, which are A, w, o and R.
    EXPECT_EQ(values[3].second.substr(0, 4), "AwoR");  // 03 0A 11
    // The text ends at 137, so its last group starts at 133. The byte is 0xB8, whose bits split
    // into 46 and 0: u and A, then two padding signs.
    EXPECT_EQ(values[3].second.substr(133), "uA==");   // the last byte, 99 * 7 + 3 = 0x2B8
}

TEST_F(XmlTest, LookupsAndKinds) {
    const std::string path = FreshPath("lookups.xml");
    // The file sets traps for the lookup: a Gain outside the section, two names that differ only
    // in case, and an empty element in front of a filled one of the same name.
    WriteText(path,
              "<?xml version='1.0'?><doc title='x'><other><Gain>9</Gain></other>"
              "<PARAMETERS><Gain>7</Gain><gain>8</gain><Empty></Empty><Empty>e2</Empty>"
              "<Text>hi</Text><Bad>abc</Bad><Blob>AAEC</Blob><Blank/></PARAMETERS></doc>");
    Xml x(path);
    LONG n = 0;
    // Any case finds the first element that has text.
    EXPECT_EQ(x->Read(&n, 4, "GAIN", kValueTyped, VT_I4), S_OK);
    // 7 and not 9, since elements outside PARAMETERS are not searched, and not 8, since the first
    // match wins.
    EXPECT_EQ(n, 7);
    char text[8];
    // The first Empty has no text and is passed over, so the second one answers.
    EXPECT_EQ(x->Read(text, sizeof(text), "empty", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "e2");
    // A missing key reads as an empty text with S_OK, while the typed and binary kinds below
    // answer E_FAIL. A caller cannot tell a missing text from an empty one.
    EXPECT_EQ(x->Read(text, sizeof(text), "Missing", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(x->Read(&n, 4, "Missing", kValueTyped, VT_I4), E_FAIL);
    BYTE block[4] = {9, 9, 9, 9};
    EXPECT_EQ(x->Read(block, 3, "Missing", kValueBinary, VT_EMPTY), E_FAIL);
    // The element is there, but it has no text to give three bytes.
    EXPECT_EQ(x->Read(block, 3, "Blank", kValueBinary, VT_EMPTY), E_FAIL);
    // The text is longer than the room: refused, nothing written.
    std::memset(text, 'x', sizeof(text));
    // "hi" needs three characters with its terminator and the room is two.
    EXPECT_EQ(x->Read(text, 2, "Text", kValueText, VT_EMPTY),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(text[0], 'x');
    // A text that does not convert: the conversion's failure, the value untouched.
    n = 55;
    EXPECT_EQ(x->Read(&n, 4, "Bad", kValueTyped, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n, 55);
    // A blob of exactly the size asked for; longer or shorter is refused untouched.
    EXPECT_EQ(x->Read(block, 3, "Blob", kValueBinary, VT_EMPTY), S_OK);
    // AAEC decodes to 00 01 02.
    EXPECT_EQ(block[2], 2);
    std::memset(block, 9, sizeof(block));
    EXPECT_EQ(x->Read(block, 2, "Blob", kValueBinary, VT_EMPTY), E_FAIL);
    EXPECT_EQ(x->Read(block, 4, "Blob", kValueBinary, VT_EMPTY), E_FAIL);
    EXPECT_EQ(block[0], 9);
    // 5 is none of the three kinds. The answer then tells only whether the key was found: Text
    // exists, Missing does not.
    EXPECT_EQ(x->Read(block, 4, "Text", 5, VT_EMPTY), S_OK);
    EXPECT_EQ(x->Read(block, 4, "Missing", 5, VT_EMPTY), E_FAIL);
    // Opened for reading: writing is refused.
    EXPECT_EQ(x->Write(&n, 4, "New", kValueTyped, VT_I4), E_FAIL);
}

// A key finds the first element whose name equals it, both lower-cased in the thread's
// code page, under VarBstrCmp in the user's default locale; the expected element comes
// from oleaut32's VarBstrCmp on names lower-cased by hand.
TEST_F(XmlTest, KeysCompareAsVarBstrCmp) {
    const std::string path = FreshPath("compare.xml");
    // UTF-8: C3 9F sharp s, C3 84 A with diaeresis.
    WriteText(path,
              "<?xml version='1.0'?><doc><PARAMETERS><coop>1</coop><Strasse>2</Strasse>"
              "<Stra\xC3\x9F"
              "e>3</Stra\xC3\x9F"
              "e><\xC3\x84rger>4</\xC3\x84rger>"
              "<x1>5</x1></PARAMETERS></doc>");
    // In the order of the elements in the file, because index i stands for the element whose text
    // is i + 1.
    const wchar_t* const kLowerNames[] = {L"coop", L"strasse", L"stra\u00DFe", L"\u00E4rger",
                                          L"x1"};
    struct Case {
        const char* key;  // code page 1252
        const wchar_t* lower;
    };
    // The lower-case forms are spelled out by hand so that the expectation does not lean on the
    // lower-casing under test. "STRA\xDF" and "E" are separate literals because E is a hex digit
    // and would join the escape.
    const Case kCases[] = {
        {"COOP", L"coop"},
        {"co\xADop", L"co\u00ADop"},  // a soft hyphen
        {"STRASSE", L"strasse"},
        {"STRA\xDF"
         "E",
         L"stra\u00DFe"},
        {"\xC4RGER", L"\u00E4rger"},
        {"x1", L"x1"},
        {"x2", L"x2"},
    };
    Xml x(path);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        LONG expected = -1;
        // Stops at the first equal name, as the lookup must.
        for (size_t i = 0; i < 5 && expected < 0; ++i) {
            VtBstr a;
            VtBstr b;
            a.AssignWide(c.lower);
            b.AssignWide(kLowerNames[i]);
            // Whether the soft hyphen counts is left to VarBstrCmp: the test asks only that the
            // back end agrees with it, whichever way it decides.
            if (VarBstrCmp(a.Get(), b.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ)
                expected = static_cast<LONG>(i) + 1;
        }
        LONG n = -1;
        const HRESULT hr = x->Read(&n, 4, c.key, kValueTyped, VT_I4);
        // No name is equal, as for x2, so the lookup must fail and not settle for a similar
        // element.
        if (expected < 0) {
            EXPECT_EQ(hr, E_FAIL);
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(n, expected);
        }
    }
}

TEST_F(XmlTest, WritesAndModes) {
    const std::string path = FreshPath("writes.xml");
    {
        Xml x(path);
        const LONG one = 1;
        EXPECT_EQ(x->Write(&one, 4, "a", kValueTyped, VT_I4), S_OK);
        EXPECT_EQ(x->Write("first", 0, "s", kValueText, VT_EMPTY), S_OK);
        // A second Write under the same key adds another element and does not replace the first,
        // which is the one that a later Read finds.
        EXPECT_EQ(x->Write("second", 0, "s", kValueText, VT_EMPTY), S_OK);
        EXPECT_EQ(x->Write("", 0, "e", kValueText, VT_EMPTY), S_OK);
        EXPECT_EQ(x->Write(nullptr, 0, "z", kValueBinary, VT_EMPTY), S_OK);
        // The blanks make this no XML name, so it cannot become an element.
        EXPECT_EQ(x->Write(&one, 4, "not a name", kValueTyped, VT_I4), E_FAIL);
        // 7 is no known kind.
        EXPECT_EQ(x->Write(&one, 4, "k", 7, VT_I4), E_FAIL);
        // An empty string is refused as a typed value, although the text kind accepted one under
        // e.
        BSTR empty = SysAllocString(L"");
        EXPECT_EQ(x->Write(&empty, sizeof(empty), "k", kValueTyped, VT_BSTR), E_FAIL);
        SysFreeString(empty);
        char back[8];
        // An object that has been written to refuses to read, even a key it has just taken;
        // reading needs a new object after Commit.
        EXPECT_EQ(x->Read(back, sizeof(back), "a", kValueText, VT_EMPTY), E_FAIL);
        // The writes so far are held in memory; the file appears only with Commit.
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(x->Commit(), S_OK);
    }
    Xml r(path);
    char text[8];
    EXPECT_EQ(r->Read(text, sizeof(text), "S", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(r->Read(text, sizeof(text), "e", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "");
    // The empty element of a block of no bytes reads back as that block; an absent key
    // does not.
    BYTE none[1];
    EXPECT_EQ(r->Read(none, 0, "z", kValueBinary, VT_EMPTY), S_OK);
    EXPECT_EQ(r->Read(none, 0, "Absent", kValueBinary, VT_EMPTY), E_FAIL);
    // The empty element holds a block of exactly no bytes, so asking for one byte fails.
    EXPECT_EQ(r->Read(none, 1, "z", kValueBinary, VT_EMPTY), E_FAIL);
    VtComPtr<IXMLDOMDocument> doc = LoadWithMsxml(path);
    VtComPtr<IXMLDOMElement> root;
    doc->get_documentElement(root.Out());
    ASSERT_TRUE(root);
    VtComPtr<IXMLDOMNode> section;
    root->get_firstChild(section.Out());
    const auto values = Children(section.Get());
    ASSERT_EQ(values.size(), 5u);
    // The joined names check both order and content: a, s, s, e, z. The refused writes have left
    // no element.
    EXPECT_EQ(
        values[0].first + values[1].first + values[2].first + values[3].first + values[4].first,
        "assez");
    EXPECT_EQ(values[0].second, "1");
}

// Keys are element names: one that is no XML 1.0 Name is refused, and the file keeps
// loading with every other value; names beyond ASCII that are Names round-trip.
TEST_F(XmlTest, KeysMustBeXmlNames) {
    // In the tests' code page 1252: B5 micro sign, B0 degree sign, D7 multiplication
    // sign, A0 no-break space, BF inverted question mark; F6 DF C0 letters.
    const char* const kRefused[] = {"Delay_\xB5s",
                                    "a\xB0",
                                    "a\xD7",
                                    "a\xA0"
                                    "b",
                                    "\xBF"
                                    "a",
                                    "9a",
                                    "a b",
                                    ""};
    // Letters beyond ASCII that XML allows in a name, so the refusals above are not simply a ban
    // on non-ASCII keys.
    const char kLetters[] = "Gr\xF6\xDF\xC0";
    for (const char* key : kRefused) {
        SCOPED_TRACE(key);
        const std::string path = FreshPath("names.xml");
        const LONG one = 1;
        const LONG two = 2;
        {
            Xml x(path);
            ASSERT_EQ(x->Write(&one, 4, "Other", kValueTyped, VT_I4), S_OK);
            // The refused Write stands between two good ones, which shows that it spoils neither
            // what is already held nor what follows.
            EXPECT_EQ(x->Write(&two, 4, key, kValueTyped, VT_I4), E_FAIL);
            ASSERT_EQ(x->Write(&two, 4, kLetters, kValueTyped, VT_I4), S_OK);
            ASSERT_EQ(x->Commit(), S_OK);
        }
        Xml r(path);
        LONG n = 0;
        EXPECT_EQ(r->Read(&n, 4, "Other", kValueTyped, VT_I4), S_OK);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(r->Read(&n, 4, kLetters, kValueTyped, VT_I4), S_OK);
        EXPECT_EQ(n, 2);
    }
}

// Texts read back as written, blanks and line ends included.
TEST_F(XmlTest, TextsKeepTheirBlanks) {
    const std::string path = FreshPath("blanks.xml");
    // An XML parser turns CR LF and a lone CR into LF, so "a\r\nb" returns intact only if the save
    // protects the CR. Texts of nothing but blanks are at risk too, since parsers commonly drop
    // them.
    const char* const kTexts[] = {"  a b  ", "   ", "\ta\n", "a\r\nb", "a\rb", "\n", "x"};
    BSTR wide = SysAllocString(L"  wide  ");
    {
        Xml x(path);
        int i = 0;
        for (const char* text : kTexts) {
            const std::string key = "t" + std::to_string(i++);
            ASSERT_EQ(x->Write(text, 0, key.c_str(), kValueText, VT_EMPTY), S_OK);
        }
        // A typed string is passed by the address of its BSTR, with the size of the pointer and
        // not that of the text.
        ASSERT_EQ(x->Write(&wide, sizeof(wide), "w", kValueTyped, VT_BSTR), S_OK);
        ASSERT_EQ(x->Commit(), S_OK);
    }
    SysFreeString(wide);
    Xml r(path);
    int i = 0;
    for (const char* text : kTexts) {
        // PrintToString shows tabs and line ends as escapes, so a failing text can be recognised
        // in the output.
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string key = "t" + std::to_string(i++);
        char back[16] = {};
        EXPECT_EQ(r->Read(back, sizeof(back), key.c_str(), kValueText, VT_EMPTY), S_OK);
        EXPECT_EQ(std::string(back), text);
    }
    BSTR back = nullptr;
    // Read allocates the string and the caller frees it. A typed string keeps its blanks, unlike
    // the typed numbers in TypedValuesAndBlocksReadWithoutBlanks.
    ASSERT_EQ(r->Read(&back, sizeof(back), "w", kValueTyped, VT_BSTR), S_OK);
    EXPECT_EQ(std::wstring(back), L"  wide  ");
    SysFreeString(back);
}

// A character that XML 1.0 cannot carry fails the Write, which adds nothing; the file
// still holds every other value.
TEST_F(XmlTest, TextsXmlCannotCarryAreRefused) {
    const std::string path = FreshPath("chars.xml");
    // Four control characters that XML 1.0 excludes, and DEL, which it allows and which must
    // therefore be stored.
    const char* const kTexts[] = {"x\x01y", "x\x0By", "x\x0Cy", "x\x1Fy", "\x7F"};
    // The noncharacters U+FFFE and U+FFFF and surrogates without their partner. They go through
    // the typed string because a narrow text cannot spell them.
    const wchar_t* const kWide[] = {L"x\xFFFEy", L"x\xFFFF", L"x\xD800y", L"\xDC00"};
    {
        Xml x(path);
        ASSERT_EQ(x->Write("before", 0, "s", kValueText, VT_EMPTY), S_OK);
        for (const char* text : kTexts) {
            SCOPED_TRACE(testing::PrintToString(text));
            const HRESULT hr = x->Write(text, 0, "bad", kValueText, VT_EMPTY);
            // DEL is an XML character.
            EXPECT_EQ(hr, text[0] == '\x7F' ? S_OK : E_INVALIDARG);
        }
        for (const wchar_t* text : kWide) {
            BSTR s = SysAllocString(text);
            EXPECT_EQ(x->Write(&s, sizeof(s), "bad", kValueTyped, VT_BSTR), E_INVALIDARG);
            SysFreeString(s);
        }
        ASSERT_EQ(x->Write("after", 0, "s", kValueText, VT_EMPTY), S_OK);
        ASSERT_EQ(x->Commit(), S_OK);
    }
    VtComPtr<IXMLDOMDocument> doc = LoadWithMsxml(path);
    VtComPtr<IXMLDOMElement> root;
    doc->get_documentElement(root.Out());
    ASSERT_TRUE(root);
    VtComPtr<IXMLDOMNode> section;
    root->get_firstChild(section.Out());
    const auto values = Children(section.Get());
    // Nine texts were tried under "bad" and only DEL was accepted, so three elements remain:
    // before, DEL and after.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].second, "before");
    EXPECT_EQ(values[1].first, "bad");
    EXPECT_EQ(values[1].second, "\x7F");
    EXPECT_EQ(values[2].second, "after");
}

// Typed values and blocks are read without the blanks around them, as files written or
// edited by hand always were: a blank element is passed over.
TEST_F(XmlTest, TypedValuesAndBlocksReadWithoutBlanks) {
    const std::string path = FreshPath("edited.xml");
    // Values sit on lines of their own, as an indenting editor leaves them. The first Gain and
    // None hold nothing but blanks.
    WriteText(path,
              "<?xml version='1.0'?>\n<doc title='x'>\n  <PARAMETERS>\n"
              "    <Count>\n      42\n    </Count>\n"
              "    <Gain>   </Gain>\n    <Gain>\t2.5 </Gain>\n"
              "    <Blob>\n      AAEC\n    </Blob>\n"
              "    <None>  </None>\n"
              "  </PARAMETERS>\n</doc>\n");
    Xml x(path);
    LONG n = 0;
    EXPECT_EQ(x->Read(&n, 4, "Count", kValueTyped, VT_I4), S_OK);
    EXPECT_EQ(n, 42);
    double d = 0;
    // The blank first Gain is skipped and the second gives 2.5 once its tab and space are dropped.
    EXPECT_EQ(x->Read(&d, 8, "Gain", kValueTyped, VT_R8), S_OK);
    EXPECT_EQ(d, 2.5);
    BYTE block[3] = {};
    EXPECT_EQ(x->Read(block, 3, "Blob", kValueBinary, VT_EMPTY), S_OK);
    EXPECT_EQ(block[2], 2);
    // With the blanks dropped None is an empty block, which satisfies a request for no bytes; the
    // typed Read of the same element fails, as there is no number in it.
    EXPECT_EQ(x->Read(block, 0, "None", kValueBinary, VT_EMPTY), S_OK);
    EXPECT_EQ(x->Read(&n, 4, "None", kValueTyped, VT_I4), E_FAIL);
}

TEST_F(XmlTest, BlobSizesRoundTrip) {
    // 1, 2 and 3 bytes cover both lengths of padding and none. 54 bytes fill one line of 72
    // characters exactly, so 55 is the first size that needs a second line.
    for (int n : {1, 2, 3, 54, 55, 56, 57, 200, 1000}) {
        SCOPED_TRACE(n);
        const std::string path = FreshPath("blob.xml");
        std::vector<BYTE> block(static_cast<size_t>(n));
        // 31 is odd, so the pattern repeats only after 256 bytes and a byte out of place changes
        // the block.
        for (int i = 0; i < n; ++i)
            block[static_cast<size_t>(i)] = static_cast<BYTE>(i * 31 + 5);
        {
            Xml x(path);
            ASSERT_EQ(x->Write(block.data(), n, "b", kValueBinary, VT_EMPTY), S_OK);
            ASSERT_EQ(x->Commit(), S_OK);
        }
        if (n == 54) {
            // 72 characters and a line feed.
            const std::string file = FileText(path);
            const size_t start = file.find("<b>") + 3;
            // A full line gets its line feed even when nothing follows it, so the closing tag
            // stands at 73.
            EXPECT_EQ(file.substr(start + 72, 1), "\n");
            EXPECT_EQ(file.substr(start + 73, 4), "</b>");
        }
        Xml r(path);
        std::vector<BYTE> back(static_cast<size_t>(n));
        ASSERT_EQ(r->Read(back.data(), n, "B", kValueBinary, VT_EMPTY), S_OK);
        EXPECT_EQ(back, block);
    }
}

TEST_F(XmlTest, BadFilesAreRefused) {
    // The external entity below points to this file. If the parser expanded it, the Read would
    // succeed and hand out this text.
    const std::string secret = FreshPath("secret.txt");
    WriteText(secret, "SECRET-CONTENT");
    struct Case {
        const char* name;
        std::string xml;
    };
    const Case kCases[] = {
        {"not well formed", "<doc><PARAMETERS><a>1</a></PARAMETERS>"},
        {"internal DTD",
         "<?xml version='1.0'?><!DOCTYPE doc [<!ENTITY e 'expanded'>]>"
         "<doc><PARAMETERS><a>&e;</a></PARAMETERS></doc>"},
        {"external entity", "<?xml version='1.0'?><!DOCTYPE doc [<!ENTITY e SYSTEM '" + secret +
                                "'>]><doc><PARAMETERS><a>&e;</a></PARAMETERS></doc>"},
        {"empty file", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = FreshPath("bad.xml");
        // The four cases share one path; FreshPath removes the previous file before the next is
        // written.
        WriteText(path, c.xml);
        VtBstr wide;
        wide.AssignNarrow(path.c_str(), CP_ACP);
        EXPECT_FALSE(CNXXMLFilePersistence::IsXmlFile(wide.Get()));
        Xml x(path);
        char text[32];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(x->Read(text, sizeof(text), "a", kValueText, VT_EMPTY), E_FAIL);
        // The second Read shows that the refusal lasts: a failed load must not leave a state in
        // which a later Read behaves differently.
        EXPECT_EQ(x->Read(text, sizeof(text), "a", kValueText, VT_EMPTY), E_FAIL);
        // The caller's buffer stays as it was. This differs from a missing key in a good file,
        // where the text kind stores an empty string.
        EXPECT_EQ(text[0], 'x');
    }
    VtBstr ini;
    const std::string iniPath = FreshPath("probe.ini");
    WriteText(iniPath, "[S]\nk=v\n");
    ini.AssignNarrow(iniPath.c_str(), CP_ACP);
    EXPECT_FALSE(CNXXMLFilePersistence::IsXmlFile(ini.Get()));
    VtBstr missing;
    missing.AssignNarrow(FreshPath("missing.xml").c_str(), CP_ACP);
    EXPECT_FALSE(CNXXMLFilePersistence::IsXmlFile(missing.Get()));
    const std::string good = FreshPath("good.xml");
    // IsXmlFile asks only whether the file is acceptable XML, whatever its root is called, so TRUE
    // does not promise that there are settings in it.
    WriteText(good, "<anything/>");
    VtBstr goodPath;
    goodPath.AssignNarrow(good.c_str(), CP_ACP);
    EXPECT_TRUE(CNXXMLFilePersistence::IsXmlFile(goodPath.Get()));
    // Well formed, without PARAMETERS: kinds 0 and 2 fail, kind 1 reads empty.
    Xml x(good);
    LONG n;
    char text[4];
    EXPECT_EQ(x->Read(&n, 4, "a", kValueTyped, VT_I4), E_FAIL);
    EXPECT_EQ(x->Read(text, 4, "a", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "");
}

// The file is opened by its path, which is no URL: a '%' in it is a '%'.
TEST_F(XmlTest, PathsWithPercentSigns) {
    // In a URL %41 stands for A, so a path taken for one would lead to dAir and 50Aoff.xml.
    const std::string folder = FreshPath("d%41ir");
    CreateDirectoryA(folder.c_str(), nullptr);
    // The sign is tried in the file name alone and then in the folder as well.
    for (const std::string& path : {FreshPath("50%41off.xml"), folder + "\\50%41off.xml"}) {
        SCOPED_TRACE(path);
        DeleteFileA(path.c_str());
        CTestSettings saved;
        saved.Fill();
        CNXPersistenceImpl front;
        ASSERT_EQ(front.SaveToXmlFile(path.c_str(), "T", &saved), S_OK);
        // The name on disk is checked directly, because a save and a load that both decoded the
        // path would agree with each other and hide the mistake.
        EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        VtBstr wide;
        wide.AssignNarrow(path.c_str(), CP_ACP);
        EXPECT_TRUE(CNXXMLFilePersistence::IsXmlFile(wide.Get()));
        CTestSettings loaded;
        ASSERT_EQ(front.LoadFromXmlFile(path.c_str(), "T", &loaded), S_OK);
        EXPECT_TRUE(loaded.SameSettings(saved));
        DeleteFileA(path.c_str());
    }
    // Works only on an empty folder, which is why the loop deletes each file when it is done.
    RemoveDirectoryA(folder.c_str());
}

// What would cost the parser time out of proportion is refused before it parses: a
// file larger than 16 MiB, a tag of more than 64 attributes.
TEST_F(XmlTest, FilesBeyondTheLimitsAreRefused) {
    const size_t kLimit = 16 * 1024 * 1024;
    // A settings file of n bytes, made up to its length with short comments (a parser
    // may limit the length of one node).
    auto fileOf = [](size_t n) {
        // The tail is counted into each step of the padding, so the result has exactly n bytes. A
        // comment is 17 bytes long, and the 0 to 16 bytes left over are filled with spaces. n must
        // be at least the length of the opening part and the tail, since the subtraction is
        // unsigned.
        const std::string tail = "</doc>";
        const std::string comment = "<!-- padding -->\n";
        std::string xml = "<?xml version='1.0'?><doc title='T'><PARAMETERS><a>1</a></PARAMETERS>";
        while (xml.size() + comment.size() + tail.size() <= n)
            xml += comment;
        xml.append(n - xml.size() - tail.size(), ' ');
        return xml + tail;
    };
    // The root element with n attributes, its title included.
    auto attributes = [](int n) {
        std::string tag = "<?xml version='1.0'?><doc title='T'";
        // Starts at 1 because title is already one attribute: for 64 it adds a1 to a63. The names
        // differ because XML forbids repeating one in a tag.
        for (int i = 1; i < n; ++i)
            tag += " a" + std::to_string(i) + "='1'";
        return tag + "><PARAMETERS><a>1</a></PARAMETERS></doc>";
    };
    struct Case {
        const char* name;
        std::string xml;
        bool loads;
    };
    // Each limit is tried at its last allowed value and one beyond. The file with 200,000
    // attributes is about 2.4 MB, far below the size limit, so it is the attribute count that
    // refuses it.
    const Case kCases[] = {
        {"16 MiB", fileOf(kLimit), true},
        {"16 MiB and a byte", fileOf(kLimit + 1), false},
        {"64 attributes", attributes(64), true},
        {"65 attributes", attributes(65), false},
        {"200,000 attributes", attributes(200000), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = FreshPath("limits.xml");
        WriteText(path, c.xml);
        // Makes sure that the file has the intended length to the byte; a line feed written as CR
        // LF would move the cases off the limit.
        ASSERT_EQ(persist_test::FileBytes(path).size(), c.xml.size());
        VtBstr wide;
        wide.AssignNarrow(path.c_str(), CP_ACP);
        // The probe and the Read below must agree, so that a file reported as XML can also be
        // loaded.
        EXPECT_EQ(CNXXMLFilePersistence::IsXmlFile(wide.Get()), c.loads ? TRUE : FALSE);
        Xml x(path);
        LONG n = 0;
        EXPECT_EQ(x->Read(&n, 4, "a", kValueTyped, VT_I4), c.loads ? S_OK : E_FAIL);
    }
    DeleteFileA(FreshPath("limits.xml").c_str());
}

TEST_F(XmlTest, FoldersAndUntouchedFiles) {
    const std::string base = FreshPath("tree");
    // Neither a nor b exists yet, and the path mixes both separators, so Commit has to create the
    // folders whichever separator divides them.
    const std::string path = base + "\\a\\b/s.xml";
    {
        Xml x(path);
        const LONG one = 1;
        ASSERT_EQ(x->Write(&one, 4, "a", kValueTyped, VT_I4), S_OK);
        ASSERT_EQ(x->Commit(), S_OK);
    }
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(path.c_str());
    // Folders go from the innermost outwards, since RemoveDirectoryA takes only an empty one.
    RemoveDirectoryA((base + "\\a\\b").c_str());
    RemoveDirectoryA((base + "\\a").c_str());
    RemoveDirectoryA(base.c_str());

    // No Write: an existing file stays, none is made.
    const std::string kept = FreshPath("kept.xml");
    WriteText(kept, "<old/>");
    {
        Xml x(kept);
        // S_FALSE tells the caller that there was nothing to save. It still passes SUCCEEDED, so a
        // caller who needs to know must compare the value itself.
        EXPECT_EQ(x->Commit(), S_FALSE);
    }
    // Saving an empty tree here would have replaced the old content.
    EXPECT_EQ(FileText(kept), "<old/>");
}

}  // namespace
