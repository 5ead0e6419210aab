// The writer may read its sources in pieces of any size and reuse one
// compressor from entry to entry: zlib's raw deflate at level 9, memory level 9,
// gives the same bytes however its input and output are split when no flush
// is asked, and after deflateReset the same bytes as after deflateInit2.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <memory>
#include <random>

#include "support/zipbuilder.h"

namespace {

// Deflates `data` fed in pieces whose sizes `nextInput` gives, into output
// pieces whose sizes `nextOutput` gives; Z_NO_FLUSH until the input is
// taken, then Z_FINISH until the stream ends.
std::string DeflateSplit(z_stream& stream, const std::string& data, const std::function<std::size_t()>& nextInput,
                         const std::function<std::size_t()>& nextOutput)
{
    std::string out;
    std::vector<Bytef> buffer;
    std::size_t at = 0;
    auto run = [&](int flush) {
        buffer.resize(nextOutput());
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int result = deflate(&stream, flush);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        return result;
    };
    while (at < data.size()) {
        const std::size_t piece = std::min(nextInput(), data.size() - at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        stream.avail_in = static_cast<uInt>(piece);
        while (stream.avail_in > 0)
            EXPECT_EQ(run(Z_NO_FLUSH), Z_OK);
        at += piece;
    }
    int result;
    while ((result = run(Z_FINISH)) == Z_OK) {
    }
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

std::string Fresh(const std::string& data, const std::function<std::size_t()>& nextInput,
                  const std::function<std::size_t()>& nextOutput)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out = DeflateSplit(stream, data, nextInput, nextOutput);
    EXPECT_EQ(deflateEnd(&stream), Z_OK);
    return out;
}

// Text with long repeats, random bytes, and both mixed: every kind of block.
std::vector<std::string> Inputs()
{
    std::mt19937 random(11);
    std::string text, noise(150000, '\0'), mixed;
    for (int i = 0; text.size() < 300000; ++i)
        text += "<p class=\"c" + std::to_string(i % 17) + "\">" + std::to_string(i * 7919 % 100003) + "</p>\n";
    for (char& c : noise)
        c = static_cast<char>(random());
    for (std::size_t i = 0; i < 20; ++i)
        mixed += text.substr(i * 9000, 9000) + noise.substr(i * 5000, 5000);
    return {"", "a", text, noise, mixed};
}

std::function<std::size_t()> Fixed(std::size_t size)
{
    return [size] { return size; };
}

std::function<std::size_t()> Random(unsigned seed, std::size_t largest)
{
    auto random = std::make_shared<std::mt19937>(seed);
    return [random, largest] { return 1 + (*random)() % largest; };
}

}  // namespace

TEST(DeflateSplit, OutputDoesNotDependOnHowInputAndOutputAreSplit)
{
    for (const std::string& data : Inputs()) {
        SCOPED_TRACE(data.size());
        const std::string whole = TestSupport::Deflate(data);  // one call, all input at once
        struct Split {
            const char* what;
            std::function<std::size_t()> input, output;
        };
        const Split splits[] = {
            {"16384-byte blocks", Fixed(16384), Fixed(16384)},
            {"one byte at a time in", Fixed(1), Fixed(16384)},
            {"one byte at a time out", Fixed(65536), Fixed(1)},
            {"1 MiB blocks", Fixed(1 << 20), Fixed(1 << 20)},
            {"random pieces", Random(1, 70000), Random(2, 40000)},
            {"small random pieces", Random(3, 300), Random(4, 300)},
        };
        for (const Split& split : splits)
            EXPECT_EQ(Fresh(data, split.input, split.output), whole) << split.what;
    }
}

TEST(DeflateSplit, ResetStreamGivesTheSameBytesAsAFreshOne)
{
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    for (const std::string& data : Inputs()) {
        ASSERT_EQ(deflateReset(&stream), Z_OK);
        EXPECT_EQ(DeflateSplit(stream, data, Fixed(16384), Fixed(16384)), TestSupport::Deflate(data)) << data.size();
    }
    EXPECT_EQ(deflateEnd(&stream), Z_OK);
}
