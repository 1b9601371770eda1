/*
 * Turns raw bytes into text and parses it as XML. `textFromUtf8` copies the bytes up to the first
 * zero byte and replaces each byte that does not begin a well-formed UTF-8 sequence with U+FFFD.
 * `parseXml` first runs a linear scan without recursion. That scan rejects markup declarations
 * other than comments and CDATA, numeric character references to characters XML forbids,
 * unterminated constructs and start tags nested deeper than maxDepth. Only text that passes
 * reaches juce::XmlDocument.
 */
#include "XmlText.h"

#include <string>

namespace knurl
{
namespace
{
    // Continuation bytes have the form 10xxxxxx.
    bool isContinuation (unsigned char c) { return (c & 0xc0) == 0x80; }

    /** Length of the valid UTF-8 sequence at p (RFC 3629: no overlong forms, no
        surrogates, nothing above U+10FFFF), or 0 when it is not one. */
    int sequenceLength (const unsigned char* p, std::size_t available)
    {
        const unsigned char c = p[0];
        if (c < 0x80)
            return 1;
        int length = 0;
        // The second byte's range narrows for some lead bytes. E0 needs A0–BF, which excludes
        // overlong three-byte forms. ED stops at 9F, which excludes the surrogates D800–DFFF.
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
            // F0 needs 90 or more, which excludes overlong four-byte forms. F4 stops at 8F, so
            // nothing passes U+10FFFF. The lead bytes C0, C1, F5–FF and a stray continuation byte
            // fall through and return 0.
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return 0;

        // The length is checked before p[1] is read, so a sequence cut off by the end of the
        // buffer counts as invalid rather than reading past it.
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

    /** A character reference "&#…;" must name a character XML allows; other
        references (named entities) are left to the parser. */
    bool referenceIsValid (const std::string& s, std::size_t at)
    {
        // Only "&#" is examined; a named entity such as "&amp;" passes here.
        if (at + 1 >= s.size() || s[at + 1] != '#')
            return true;
        std::size_t i = at + 2;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        unsigned long value = 0;
        int digits = 0;
        for (; i < s.size() && s[i] != ';'; ++i)
        {
            const int d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[i]);
            // A decimal reference rejects the hex letters. The limit of eight digits also keeps
            // value within 32 bits.
            if (d < 0 || (! hex && d > 9) || ++digits > 8)
                return false;
            value = value * (hex ? 16u : 10u) + (unsigned long) d;
        }
        // A missing ';' or an empty "&#;" is rejected.
        if (i >= s.size() || digits == 0)
            return false;
        if (value == 0x9 || value == 0xa || value == 0xd)
            return true;
        // "&#x1F600;" passes, while "&#xD800;", "&#1;" and "&#xFFFE;" fail.
        return value >= 0x20 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff) && value != 0xfffe
               && value != 0xffff;
    }

    /** A quick pass over the markup that needs no recursion of its own. */
    bool markupIsAcceptable (const std::string& s, int maxDepth)
    {
        int depth = 0;
        std::size_t i = 0;
        // skipTo moves i just past the terminator; when none follows, the whole text is rejected.
        const auto skipTo = [&] (const char* terminator, std::size_t from)
        {
            const auto end = s.find (terminator, from);
            if (end == std::string::npos)
                return false;
            i = end + std::char_traits<char>::length (terminator);
            return true;
        };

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
            // Any "<!" not already matched as a comment or CDATA, such as DOCTYPE or ENTITY,
            // rejects the text, so entity declarations never reach the parser.
            if (startsWith (s, i, "<!")) // DOCTYPE, ENTITY: never in our files
                return false;
            if (startsWith (s, i, "<?"))
            {
                if (! skipTo ("?>", i + 2))
                    return false;
                continue;
            }
            if (startsWith (s, i, "</"))
            {
                // A closing tag only lowers the depth; matching tag names is left to the parser.
                --depth;
                if (! skipTo (">", i + 2))
                    return false;
                continue;
            }

            // A start tag: find its end outside quoted attribute values.
            if (++depth > maxDepth)
                return false;
            // quote remembers an open attribute quote, so a '>' inside "a>b" does not end the tag.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < s.size(); ++j)
            {
                const char ch = s[j];
                if (ch == '&' && ! referenceIsValid (s, j))
                    return false;
                if (quote != 0)
                {
                    if (ch == quote)
                        quote = 0;
                }
                else if (ch == '"' || ch == '\'')
                    quote = ch;
                else if (ch == '>')
                    break;
            }
            if (j >= s.size())
                return false;
            // A self-closing "<a/>" takes back the depth it just added.
            if (s[j - 1] == '/')
                --depth;
            i = j + 1;
        }
        return true;
    }
} // namespace

juce::String textFromUtf8 (const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::string clean;
    clean.reserve (size);
    // The scan stops at the first zero byte, so the terminator that follows a saved blob's text is
    // dropped.
    for (std::size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (const int length = sequenceLength (bytes + i, size - i); length > 0)
        {
            clean.append (data + i, (std::size_t) length);
            i += (std::size_t) length;
        }
        else
        {
            // Advancing a single byte lets the scan resynchronise on the next byte.
            clean.append ("\xef\xbf\xbd"); // U+FFFD
            ++i;
        }
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth)
{
    // A rejected scan returns nullptr; otherwise the result is what XmlDocument produces.
    if (! markupIsAcceptable (text.toStdString(), maxDepth))
        return nullptr;
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}
} // namespace knurl
