/*
 * Checks the wave encoder, writer and header parser against each other. The parameterised test
 * encodes generated samples, parses the 44-byte header back and compares each field and sample.
 * The other two compare a written file with the encoded bytes and feed the parser short or damaged
 * input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/formats/WaveWriter.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// samples counts values over all channels together, so the data takes samples * 2 bytes whatever
// the channel count.
struct Case {
    int rate;
    int channels;
    size_t samples;
};

class WaveWriterTest : public ::testing::TestWithParam<Case> {};

TEST_P(WaveWriterTest, HeaderIsCanonicalAndSizesMatch) {
    const Case c = GetParam();
    std::vector<int16_t> samples(c.samples);
    // Scatters values over the full 16-bit range: i = 0 gives -32768, and i = 1 gives 31153 -
    // 32768 = -1615.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i * 2654435761u % 65536) - 32768);
    std::vector<uint8_t> file = EncodeWave(samples, c.rate, c.channels);
    ASSERT_EQ(file.size(), 44 + c.samples * 2);
    WaveHeader h;
    ASSERT_TRUE(ParseWaveHeader(file, h));
    EXPECT_TRUE(h.tagsPresent);
    // The RIFF size leaves out the 8 bytes of its own tag and size field.
    EXPECT_EQ(h.riffSize, file.size() - 8);
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.sampleRate, uint32_t(c.rate));
    EXPECT_EQ(h.blockAlign, c.channels * 2);
    EXPECT_EQ(h.byteRate, uint32_t(c.rate * c.channels * 2));
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.dataSize, c.samples * 2);
    // Samples follow the header, little-endian and in order.
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t back = int16_t(file[44 + 2 * i] | (file[45 + 2 * i] << 8));
        ASSERT_EQ(back, samples[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveWriterTest,
                         ::testing::Values(Case{22050, 1, 0}, Case{22050, 1, 1001}, Case{44100, 2, 4096},
                                           Case{11025, 1, 3}));

TEST(WaveWriter, WritesTheEncodedBytesAndReportsFailure) {
    char dirTemplate[] = "/tmp/hm-wave-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array.
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    std::string path = dir + "/a.wav";
    ASSERT_TRUE(WriteWave(path, samples, 22050, 1));
    EXPECT_EQ(ReadAll(path), EncodeWave(samples, 22050, 1));
    EXPECT_FALSE(WriteWave(dir + "/missing/b.wav", samples, 22050, 1));
    std::filesystem::remove_all(dir);
}

TEST(WaveWriter, ParserRejectsShortFilesAndSeesDamagedTags) {
    WaveHeader h;
    // One byte short of the header.
    EXPECT_FALSE(ParseWaveHeader(std::vector<uint8_t>(43, 0), h));
    std::vector<uint8_t> file = EncodeWave({1, 2, 3}, 22050, 1);
    file[36] = 'x';  // "data" tag damaged
    // A damaged tag does not make parsing fail; it only clears tagsPresent, and the sizes are
    // still read.
    ASSERT_TRUE(ParseWaveHeader(file, h));
    EXPECT_FALSE(h.tagsPresent);
    EXPECT_EQ(h.dataSize, 6u);
}

}  // namespace
