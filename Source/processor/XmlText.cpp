#include "processor/XmlText.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace knurl
{
namespace
{
    bool isContinuation (unsigned char c) { return (c & 0xc0) == 0x80; }

    /** Length of the valid UTF-8 sequence at p (RFC 3629: no overlong forms, no
        surrogates, nothing above U+10FFFF), or 0 when it is not one. */
    int sequenceLength (const unsigned char* p, std::size_t available)
    {
        const unsigned char c = p[0];
        if (c < 0x80)
            return 1;
        int length = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            length = 2;
        else if (c >= 0xe0 && c <= 0xef)
        {
            length = 3;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            length = 4;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return 0;

        if ((std::size_t) length > available || p[1] < low || p[1] > high)
            return 0;
        for (int i = 2; i < length; ++i)
            if (! isContinuation (p[i]))
                return 0;
        return length;
    }

    bool startsWith (const std::string& s, std::size_t at, const char* prefix)
    {
        return s.compare (at, std::char_traits<char>::length (prefix), prefix) == 0;
    }

    bool startsWithIgnoringCase (const std::string& s, std::size_t at, const char* prefix)
    {
        for (std::size_t k = 0; prefix[k] != 0; ++k)
            if (at + k >= s.size() || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) s[at + k]) != (juce::juce_wchar) prefix[k])
                return false;
        return true;
    }

    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    /** The characters the framework's parser takes into element and attribute names (ASCII only). */
    bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
               || c == '.';
    }

    /** The '&' at s[at] must start one of the five predefined entities or a character
        reference to a character a string can hold: not zero, not a surrogate, nothing above
        U+10FFFF. Control characters and U+FFFE/U+FFFF are let through, because the
        framework's writer escapes them this way and what the product wrote must read back.
        Any other entity would send the parser to a document type definition. */
    bool referenceIsValid (const std::string& s, std::size_t at)
    {
        for (const char* entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWithIgnoringCase (s, at, entity))
                return true;
        if (at + 1 >= s.size() || s[at + 1] != '#')
            return false;
        std::size_t i = at + 2;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        unsigned long value = 0;
        int digits = 0;
        for (; i < s.size() && s[i] != ';'; ++i)
        {
            const int d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[i]);
            if (d < 0 || (! hex && d > 9) || ++digits > 8)
                return false;
            value = value * (hex ? 16u : 10u) + (unsigned long) d;
        }
        if (i >= s.size() || digits == 0)
            return false;
        return value >= 1 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
    }

    /** Just past the end of the start tag whose '<' is at s[i], or npos when it is not of
        the strict form the product writes: an ASCII name, then name="value" or name='value'
        pairs with no '<' in a value and no name twice, then ">" or "/>". The framework's
        parser reads a looser tag differently (a stray quote makes it take what follows as
        markup), and that would let nesting past the depth count. A name given twice is
        kept twice in a value tree: the first value is read, the last written back. */
    std::size_t endOfStartTag (const std::string& s, std::size_t i, bool& selfClosing)
    {
        constexpr auto none = std::string::npos;
        std::vector<std::string_view> attributes;
        const auto name = [&] {
            const auto first = i;
            while (i < s.size() && isNameChar (s[i]))
                ++i;
            return i > first;
        };
        const auto spaces = [&] {
            while (i < s.size() && isSpace (s[i]))
                ++i;
        };

        ++i;
        if (! name())
            return none;
        for (;;)
        {
            spaces();
            if (i >= s.size())
                return none;
            if (s[i] == '>' || s.compare (i, 2, "/>") == 0)
            {
                std::sort (attributes.begin(), attributes.end());
                if (std::adjacent_find (attributes.begin(), attributes.end()) != attributes.end())
                    return none;
                selfClosing = s[i] == '/';
                return i + (selfClosing ? 2 : 1);
            }
            const auto attribute = i;
            if (! name())
                return none;
            std::string_view attributeName (s.data() + attribute, i - attribute);
            if (attributeName.substr (0, 7) == "base64:") // the framework's form of a binary value of that name
                attributeName.remove_prefix (7);
            attributes.push_back (attributeName);
            spaces();
            if (i >= s.size() || s[i] != '=')
                return none;
            ++i;
            spaces();
            if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
                return none;
            const char quote = s[i++];
            for (; i < s.size() && s[i] != quote; ++i)
                if (s[i] == '<' || (s[i] == '&' && ! referenceIsValid (s, i)))
                    return none;
            if (i >= s.size())
                return none;
            ++i;
        }
    }

    /** A quick pass over the markup that needs no recursion of its own. */
    bool markupIsAcceptable (const std::string& s, int maxDepth)
    {
        int depth = 0;
        std::size_t i = 0;
        const auto skipTo = [&] (const char* terminator, std::size_t from) {
            const auto end = s.find (terminator, from);
            if (end == std::string::npos)
                return false;
            i = end + std::char_traits<char>::length (terminator);
            return true;
        };
        const auto firstMarkup = s.find_first_not_of (" \t\r\n");

        while (i < s.size())
        {
            const char c = s[i];
            if (c == '&')
            {
                if (! referenceIsValid (s, i))
                    return false;
                ++i;
                continue;
            }
            if (c != '<')
            {
                ++i;
                continue;
            }
            if (startsWith (s, i, "<!--"))
            {
                if (! skipTo ("-->", i + 4))
                    return false;
                continue;
            }
            if (startsWith (s, i, "<![CDATA["))
            {
                if (! skipTo ("]]>", i + 9))
                    return false;
                continue;
            }
            if (startsWith (s, i, "<!")) // DOCTYPE, ENTITY: never in our files
                return false;
            if (startsWith (s, i, "<?"))
            {
                // The declaration only. Inside an element the framework's parser loops
                // forever on a processing instruction that text follows.
                if (i != firstMarkup || ! skipTo ("?>", i + 2))
                    return false;
                continue;
            }
            if (startsWith (s, i, "</"))
            {
                if (--depth < 0 || ! skipTo (">", i + 2))
                    return false;
                continue;
            }

            bool selfClosing = false;
            const auto end = endOfStartTag (s, i, selfClosing);
            if (end == std::string::npos || ++depth > maxDepth)
                return false;
            if (selfClosing)
                --depth;
            i = end;
        }
        return true;
    }
} // namespace

juce::String textFromUtf8 (const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::string clean;
    clean.reserve (size);
    for (std::size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (const int length = sequenceLength (bytes + i, size - i); length > 0)
        {
            clean.append (data + i, (std::size_t) length);
            i += (std::size_t) length;
        }
        else
        {
            clean.append ("\xef\xbf\xbd"); // U+FFFD
            ++i;
        }
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth)
{
    if (! markupIsAcceptable (text.toStdString(), maxDepth))
        return nullptr;
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

double decimalValue (const juce::String& text)
{
    // The framework's reader sums the exponent's digits in an int. An exponent of more than
    // five significant digits makes any double infinite or zero, so it is cut to 99999.
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto p = start;
    if (*p == '-' || *p == '+')
        ++p;
    for (bool point = false; isDigit (*p) || (*p == '.' && ! point); ++p)
        point = point || *p == '.';
    if (*p == 'e' || *p == 'E')
    {
        auto digits = p + 1;
        if (*digits == '-' || *digits == '+')
            ++digits;
        while (*digits == '0')
            ++digits;
        int count = 0;
        for (auto end = digits; isDigit (*end); ++end)
            ++count;
        if (count > 5)
            return (juce::String (start, digits) + "99999").getDoubleValue();
    }
    return text.getDoubleValue();
}

int integerValue (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), (long long) std::numeric_limits<int>::max());
    return (int) (negative ? -value : value);
}
} // namespace knurl
