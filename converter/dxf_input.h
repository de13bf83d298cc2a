// The reading side of the converter: lines of a DXF drawing and the decoding
// of their text into UTF-8.
#ifndef QUENDAL_PLEXON_DXF_INPUT_H
#define QUENDAL_PLEXON_DXF_INPUT_H

#include <cstdio>
#include <string>
#include <vector>

#include <iconv.h>

namespace plexon {

// The longest line read; a longer one ends the conversion.
constexpr size_t max_line_length = 16 * 1024 * 1024;

// Reads lines from a stream.  A line ends at LF, at CR LF (also with more CRs
// before the LF) and at a CR alone; the end is kept out of the line.
class line_reader {
public:
    explicit line_reader(FILE *in, size_t max_length = max_line_length);

    enum class result { line, end, too_long };
    // The next line, valid until the next call.
    result next_line(const char *&line, size_t &length);
    // The number of the line last returned (or refused), from 1.
    unsigned long long line_number() const { return line_number_; }

private:
    FILE *in_;
    size_t max_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool at_eof_ = false;
    unsigned long long line_number_ = 0;
};

// Turns the bytes of a value into UTF-8 text that XML allows.
class text_decoder {
public:
    enum class mode {
        utf8,       // UTF-8; a value that is not valid UTF-8 is taken as Latin-1
        codepage,   // a drawing before AutoCAD 2007: its code page, by default Windows-1252
    };

    text_decoder() = default;
    ~text_decoder();
    text_decoder(const text_decoder &) = delete;
    text_decoder &operator=(const text_decoder &) = delete;

    void set_mode(mode m) { mode_ = m; }
    mode current_mode() const { return mode_; }
    // Selects the code page that $DWGCODEPAGE names ("ANSI_1251" ...); an
    // unknown name selects Windows-1252.  False for an unknown name.
    bool set_codepage(const std::string &dwg_codepage);

    // Replaces `out` with the decoded text.
    void decode(const char *text, size_t length, std::string &out);

private:
    mode mode_ = mode::codepage;
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
};

// Appends the UTF-8 form of Latin-1 text.
void latin1_to_utf8(const char *text, size_t length, std::string &out);

// Appends the UTF-8 form of Windows-1252 text (the five bytes that code page
// leaves undefined are taken as Latin-1).
void windows1252_to_utf8(const char *text, size_t length, std::string &out);

// True when the text is well-formed UTF-8 made of characters XML allows.
bool is_xml_utf8(const char *text, size_t length);

}  // namespace plexon

#endif
