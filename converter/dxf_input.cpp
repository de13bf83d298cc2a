/*
 * Cuts a byte stream into lines and turns the bytes of single values into UTF-8. The reader hands
 * out pointers into its own buffer, which it compacts, grows and refills when no complete line is
 * left. The decoder keeps a mode and an iconv handle between calls: in UTF-8 mode it checks the
 * bytes and falls back to Latin-1, otherwise it converts from the selected code page. Both
 * settings must therefore be made before the values they should affect are decoded.
 */
#include "dxf_input.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "dxf_tables.h"

namespace plexon {

// ---------------------------------------------------------------------------
// Lines

line_reader::line_reader(FILE *in, size_t max_length) : in_(in), max_(max_length), buf_(1 << 20) {}

// The unread bytes lie between pos_ and end_. After too_long pos_ has not moved, so a further call
// would meet the same line again.
line_reader::result line_reader::next_line(const char *&line, size_t &length)
{
    // scan is where the search for a line end resumes, so that bytes already searched are not
    // searched again after a refill.
    size_t scan = pos_;
    for (;;) {
        const char *b = buf_.data();
        const char *p = b + scan;
        const char *e = b + end_;
        while (p < e && *p != '\n' && *p != '\r')
            ++p;
        if (p < e) {
            size_t line_end = static_cast<size_t>(p - b);
            size_t consumed = 1;
            if (*p == '\r') {
                // CRs followed by LF end the line together; a CR followed by
                // anything else ends it alone.
                const char *q = p;
                while (q < e && *q == '\r')
                    ++q;
                // With "abc" CR at the end of the buffer, an LF may be the next byte read.
                // Deciding now would return "abc" and then a false empty line.
                if (q == e && !at_eof_) {
                    scan = line_end;  // look again once more is read
                    goto read_more;
                }
                // For "a" CR CR LF this gives 3, one step past the LF. For "a" CR CR "b" it stays
                // 1, and the second CR ends an empty line.
                if (q < e && *q == '\n')
                    consumed = static_cast<size_t>(q - p) + 1;
            }
            ++line_number_;
            if (line_end - pos_ > max_)
                return result::too_long;
            line = b + pos_;
            length = line_end - pos_;
            pos_ = line_end + consumed;
            return result::line;
        }
        scan = end_;
        // Refuses an overlong line before its end is seen, which also bounds how far the buffer
        // grows.
        if (end_ - pos_ > max_) {
            ++line_number_;
            return result::too_long;
        }
        // The last line may lack a line end; it is returned once, and the call after it answers
        // end.
        if (at_eof_) {
            if (pos_ >= end_)
                return result::end;
            ++line_number_;
            line = b + pos_;
            length = end_ - pos_;
            pos_ = end_;
            return result::line;
        }
    read_more:
        // Keep the partial line at the front, make room (up to the longest
        // line) and read on.
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            // The offsets move with the bytes; scan is at least pos_ here, so it cannot wrap.
            scan -= pos_;
            end_ -= pos_;
            pos_ = 0;
        }
        if (end_ == buf_.size())
            buf_.resize(std::min(buf_.size() * 2, max_ + (1 << 20) + 1));
        // A read error also gives 0 and is handled like the end of the stream.
        size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, in_);
        if (got == 0)
            at_eof_ = true;
        end_ += got;
    }
}

// ---------------------------------------------------------------------------
// Text

void latin1_to_utf8(const char *text, size_t length, std::string &out)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the lead byte, the low six into the
            // second.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where the code page defines nothing.
const unsigned short cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Covers code points up to 0xFFFF, enough for single bytes and the table above. 0x20AC gives 0xE2
// 0x82 0xAC.
void append_utf8(unsigned cp, std::string &out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool all_ascii(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

struct codepage_name {
    const char *dxf_name;
    const char *iconv_name;  // null: Windows-1252, done here
};

const codepage_name codepages[] = {
    {"ANSI_1250", "CP1250"}, {"ANSI_1251", "CP1251"}, {"ANSI_1252", nullptr},  {"ANSI_1253", "CP1253"},
    {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"}, {"ANSI_1257", "CP1257"},
    {"ANSI_1258", "CP1258"}, {"ANSI_874", "CP874"},   {"ANSI_932", "CP932"},   {"ANSI_936", "CP936"},
    {"ANSI_949", "CP949"},   {"ANSI_950", "CP950"},
};

}  // namespace

void windows1252_to_utf8(const char *text, size_t length, std::string &out)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && c < 0xA0 && cp1252_high[c - 0x80])
            append_utf8(cp1252_high[c - 0x80], out);
        else
            append_utf8(c, out);
    }
}

bool is_xml_utf8(const char *text, size_t length)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        unsigned long cp;
        size_t extra;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte is at i + extra, so a sequence cut off by the end of the text
        // is refused before it is read.
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms are refused: 0xE0 0x80 0x80 decodes to 0, which needs one byte, not
        // three.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

text_decoder::~text_decoder()
{
    if (iconv_ != reinterpret_cast<iconv_t>(-1))
        iconv_close(iconv_);
}

// Closes the previous converter first, so an unknown name really ends at Windows-1252 and no
// handle leaks when called again.
bool text_decoder::set_codepage(const std::string &dwg_codepage)
{
    if (iconv_ != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(iconv_);
        iconv_ = reinterpret_cast<iconv_t>(-1);
    }
    std::string name = dwg_codepage;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (const codepage_name &c : codepages) {
        if (!same_keyword(name.c_str(), c.dxf_name))
            continue;
        // When iconv_open fails it returns -1, the same value as no converter. decode then uses
        // Windows-1252, although the name still counts as known.
        if (c.iconv_name)
            iconv_ = iconv_open("UTF-8", c.iconv_name);
        return true;
    }
    return false;
}

void text_decoder::decode(const char *text, size_t length, std::string &out)
{
    out.clear();
    if (length == 0)
        return;
    if (mode_ == mode::utf8) {
        if (is_xml_utf8(text, length))
            out.assign(text, length);
        else
            latin1_to_utf8(text, length, out);  // a single-byte value in a UTF-8 drawing
        return;
    }
    if (all_ascii(text, length)) {
        out.assign(text, length);
        return;
    }
    if (iconv_ == reinterpret_cast<iconv_t>(-1)) {
        windows1252_to_utf8(text, length, out);
        return;
    }
    // Through iconv; a byte it cannot take is read as Windows-1252.
    iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(text);
    size_t in_left = length;
    std::vector<char> chunk(4 * length + 16);
    while (in_left > 0) {
        char *o = chunk.data();
        size_t o_left = chunk.size();
        size_t r = iconv(iconv_, &in, &in_left, &o, &o_left);
        out.append(chunk.data(), static_cast<size_t>(o - chunk.data()));
        if (r == static_cast<size_t>(-1)) {
            // The chunk was full; iconv has already advanced in and in_left, so the loop goes on
            // from there.
            if (errno == E2BIG)
                continue;
            windows1252_to_utf8(in, 1, out);
            ++in;
            --in_left;
            iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A converted value can still hold characters XML forbids; then the whole value is decoded
    // again from its original bytes.
    if (!is_xml_utf8(out.data(), out.size())) {
        out.clear();
        windows1252_to_utf8(text, length, out);
    }
}

}  // namespace plexon
