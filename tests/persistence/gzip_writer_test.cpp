// The threaded gzip writer: what it writes is one gzip member that zlib
// reads back to the same text, however the text was cut into blocks, and a
// failed write is reported.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>

#include "gzip_writer.h"

namespace {

std::string file_bytes(const std::string &path)
{
    std::string raw;
    FILE *f = std::fopen(path.c_str(), "rb");
    char buf[65536];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        raw.append(buf, n);
    if (f)
        std::fclose(f);
    return raw;
}

std::string gunzip_fd_file(const std::string &path, bool *one_member)
{
    std::string raw = file_bytes(path);
    char buf[65536];
    z_stream s{};
    inflateInit2(&s, 16 + 15);
    std::string text;
    s.next_in = reinterpret_cast<Bytef *>(&raw[0]);
    s.avail_in = static_cast<uInt>(raw.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef *>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        text.append(buf, sizeof buf - s.avail_out);
    }
    *one_member = rc == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return rc == Z_STREAM_END ? text : std::string("<broken>");
}

class GzipWriter : public testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/gzip-writer-XXXXXX";
        int fd = mkstemp(templ);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = templ;
    }
    void TearDown() override { unlink(path_.c_str()); }

    // Writes text in pieces of the given size; the text gunzipped.
    std::string roundTrip(const std::string &text, size_t piece, bool *one_member,
                          size_t workers = gzip_writer::default_workers(),
                          size_t block_bytes = gzip_writer::default_block_size)
    {
        int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
        {
            gzip_writer gz(fd, 6, workers, block_bytes);
            for (size_t at = 0; at < text.size(); at += piece)
                EXPECT_TRUE(gz.write(text.data() + at, std::min(piece, text.size() - at)));
            EXPECT_TRUE(gz.finish());
        }
        close(fd);
        return gunzip_fd_file(path_, one_member);
    }
    std::string path_;
};

TEST_F(GzipWriter, ReadsBackAsOneMemberWhateverTheSize)
{
    std::mt19937 random(7);
    std::string words[] = {"<point3d name=\"p\" x=\"", "1.000000", "\" y=\"", "-25.125000", "\"/>", "\xc3\xa9"};
    std::string text;
    while (text.size() < 3 * gzip_writer::default_block_size + 1234)
        text += words[random() % 6];
    struct {
        size_t size, piece;
    } cases[] = {{0, 1}, {1, 1}, {gzip_writer::default_block_size, 4096}, {gzip_writer::default_block_size + 1, 7777},
                 {text.size(), 1 << 20}, {text.size(), 333}};
    for (auto c : cases) {
        SCOPED_TRACE(c.size);
        bool one_member = false;
        std::string part = text.substr(0, c.size);
        std::string back = roundTrip(part, c.piece, &one_member);
        EXPECT_TRUE(one_member);
        EXPECT_TRUE(back == part) << back.size() << " bytes back of " << part.size();
    }
    // Text that repeats across blocks compresses as well as it would in one piece.
    bool one_member = false;
    roundTrip(text, 1 << 16, &one_member);
    FILE *f = std::fopen(path_.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long compressed = std::ftell(f);
    std::fclose(f);
    EXPECT_LT(compressed, static_cast<long>(text.size() / 4));
}

// The compressed bytes are fixed by the text and the block size alone:
// written on the writing thread only, with one worker or with several, and
// however the text arrives, it is the same file, and it reads back to the
// text (a model file written again is the same file).
TEST_F(GzipWriter, SameBytesWhateverTheWorkersAndTheFeeding)
{
    std::mt19937 random(11);
    std::string text;
    while (text.size() < 2 * gzip_writer::default_block_size + 4321) {
        char number[32];
        std::snprintf(number, sizeof number, "%.6f", static_cast<double>(random() % 200000) / 100.0);
        text += "<point3d name=\"p\" x=\"";
        text += number;
        text += "\"/>";
    }
    // Blocks larger and smaller than deflate's 32 KB window, one of an odd size.
    for (size_t block_bytes : {gzip_writer::default_block_size, size_t(65537), size_t(4096)}) {
        struct {
            size_t workers, piece;
        } cases[] = {{0, text.size()}, {0, 4099},          {1, block_bytes}, {1, 4099},
                     {4, 4099},        {4, text.size()},   {4, block_bytes}};
        std::string first;
        for (auto c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << block_bytes << ", " << c.workers << " workers, pieces of "
                                            << c.piece);
            bool one_member = false;
            ASSERT_TRUE(roundTrip(text, c.piece, &one_member, c.workers, block_bytes) == text);
            EXPECT_TRUE(one_member);
            std::string raw = file_bytes(path_);
            if (first.empty())
                first = raw;
            else
                EXPECT_TRUE(raw == first) << raw.size() << " bytes against " << first.size();
        }
    }
}

TEST_F(GzipWriter, FailedWriteIsReported)
{
    int fd = open(path_.c_str(), O_RDONLY);
    gzip_writer gz(fd, 6);
    std::string text(3 * gzip_writer::default_block_size, 'a');
    gz.write(text.data(), text.size());
    EXPECT_FALSE(gz.finish());
    EXPECT_FALSE(gz.write("b", 1));
    close(fd);
}

}  // namespace
