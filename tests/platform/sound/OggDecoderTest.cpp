#include "data/generators/sounds/OggWriter.h"
#include "platform/sound/OggDecoder.h"
#include "TestFolder.h"
#include "common/HostileSounds.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::string WriteTone(const std::filesystem::path& path, size_t frames, int channels) {
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.4f * std::sin(0.05f * static_cast<float>(i));
    EXPECT_TRUE(OggWriter::WriteOgg(path.string(), samples, channels, 22050));
    return path.string();
}

// Decoding gives every sample once, ends with status 0 and starts over
// after a rewind.
TEST(OggDecoderTest, DecodesTheWholeStreamAndRewinds) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    FILE* file = std::fopen(WriteTone(folder / "tone.ogg", 30000, 2).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Platform::OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(file));
    EXPECT_EQ(decoder.Channels(), 2);
    EXPECT_EQ(decoder.Rate(), 22050);
    EXPECT_EQ(decoder.TotalSamples(), 30000);
    std::vector<char> block(65536);
    long status = 1;
    size_t total = 0;
    std::vector<char> first;
    for (int i = 0; i < 100 && status > 0; ++i) {
        const int got = decoder.Read(block.data(), static_cast<int>(block.size()), status);
        if (i == 0) first.assign(block.begin(), block.begin() + got);
        total += static_cast<size_t>(got);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(total, 30000u * 4u);
    decoder.Rewind();
    const int again = decoder.Read(block.data(), static_cast<int>(first.size()), status);
    ASSERT_EQ(static_cast<size_t>(again), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), block.begin()));
    decoder.Close();
    EXPECT_FALSE(decoder.IsOpen());
}

// A file that is not Ogg Vorbis is refused and stays the caller's to close.
TEST(OggDecoderTest, ARefusedFileStaysOpenForTheCaller) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    VornaTest::WriteText(folder / "noise.ogg", std::string(3000, 'O'));
    FILE* file = std::fopen((folder / "noise.ogg").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Platform::OggDecoder decoder;
    EXPECT_FALSE(decoder.Open(file));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(file), 'O');
    std::fclose(file);
    long status = 1;
    char out[16];
    EXPECT_EQ(decoder.Read(out, sizeof out, status), 0);
    EXPECT_LT(status, 0);
}

// A valid sound followed by a long tail (sparse, so it costs no disk): over
// the size cap it is refused before the decoding library reads anything,
// which would otherwise walk back over the whole tail looking for the last
// page (seconds for a tail of the cap's size, hours for 100 GB).
TEST(OggDecoderTest, AFileOverTheSizeCapIsRefusedBeforeItIsRead) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    const std::string over = WriteTone(folder / "over.ogg", 3000, 1);
    std::filesystem::resize_file(over, Platform::OggDecoder::kMaxFileBytes + 1);

    FILE* file = std::fopen(over.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Platform::OggDecoder::FileBytes(file), Platform::OggDecoder::kMaxFileBytes + 1);
    Platform::OggDecoder decoder;
    // An opened decoder owns the file and closes it itself.
    ASSERT_FALSE(decoder.Open(file)) << "a file over the cap was opened";
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(std::ftell(file), 0) << "the refused file was read";
    std::fclose(file);
}

// Samples decoded from the decoder's position to the end of the stream.
int64_t DecodeToEnd(Platform::OggDecoder& decoder, int channels, long& status) {
    std::vector<char> block(65536);
    int64_t bytes = 0;
    status = 1;
    for (int i = 0; i < 10000 && status > 0; ++i) bytes += decoder.Read(block.data(), static_cast<int>(block.size()), status);
    return bytes / (2 * channels);
}

// Bytes after a valid sound cost the decoding library's open the square of
// their length (it steps back from the end and reads to the end again each
// time); its open reads no more than a quarter of the file's size plus 8 MiB,
// then fails. A tag or a short run of junk after the sound still opens.
TEST(OggDecoderTest, TheOpenReadsNoMoreThanItsBudget) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    const std::string sound = HostileSounds::ReadAll(WriteTone(folder / "tone.ogg", 30000, 1));
    struct Case {
        const char* name;
        int64_t size;       // the whole file, sound included
        bool fakePages;     // fake page headers after the sound, else zeros
        bool opens;
    };
    const int64_t base = static_cast<int64_t>(sound.size());
    const Case cases[] = {
        {"tagged", base + 5000, false, true},
        {"short_junk", base + (512 << 10), false, true},
        {"fake_pages", 8 << 20, true, false},
        {"zero_tail", 24 << 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / (std::string(c.name) + ".ogg");
        VornaTest::WriteText(path, sound);
        if (c.fakePages)
            ASSERT_TRUE(HostileSounds::AppendFakePages(path, c.size));
        else
            std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size));
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        Platform::OggDecoder decoder;
        EXPECT_EQ(decoder.Open(file), c.opens);
        EXPECT_LE(decoder.BytesRead(), Platform::OggDecoder::OpenReadBudget(c.size));
        if (c.opens) {
            EXPECT_EQ(decoder.TotalSamples(), 30000);
            long status = 0;
            EXPECT_EQ(DecodeToEnd(decoder, 1, status), 30000);
            EXPECT_EQ(status, 0);
            decoder.Close();
        } else {
            std::fclose(file);
        }
    }
}

// The file is as long as it was when it was opened: pages added to it later
// (here the rest of a longer sound, then junk) are never read, while the
// sound still plays, rewinds and seeks as before.
TEST(OggDecoderTest, PagesAddedAfterTheOpenAreNeverRead) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    const std::string whole = HostileSounds::ReadAll(WriteTone(folder / "whole.ogg", 200000, 2));
    const size_t cut = HostileSounds::PageStartBefore(whole, whole.size() / 2);
    ASSERT_NE(cut, std::string::npos);
    const std::filesystem::path path = folder / "growing.ogg";
    VornaTest::WriteText(path, whole.substr(0, cut));

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Platform::OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(file));
    const int64_t total = decoder.TotalSamples();
    ASSERT_GT(total, 0);
    ASSERT_LT(total, 200000);
    {
        FILE* append = std::fopen(path.c_str(), "ab");
        ASSERT_NE(append, nullptr);
        std::fwrite(whole.data() + cut, 1, whole.size() - cut, append);
        std::fclose(append);
    }
    ASSERT_TRUE(HostileSounds::AppendFakePages(path, static_cast<int64_t>(whole.size()) + (1 << 20)));

    long status = 1;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(DecodeToEnd(decoder, 2, status), total);
        EXPECT_EQ(status, 0);
        EXPECT_LE(::ftello(file), static_cast<off_t>(cut));
        decoder.Rewind();
    }
    decoder.SeekPcm(total - 100);
    EXPECT_EQ(DecodeToEnd(decoder, 2, status), 100);
    decoder.SeekTime(0.0);
    EXPECT_EQ(DecodeToEnd(decoder, 2, status), total);
    EXPECT_LE(::ftello(file), static_cast<off_t>(cut));
    decoder.Close();
}

// A sound of exactly the size cap opens and plays every sample; one byte
// more is refused. The sound's last page sits at the end of the file with a
// hole before it, so the open finds it at once and the playing skips the hole.
TEST(OggDecoderTest, ASoundOfExactlyTheSizeCapPlays) {
    const std::filesystem::path folder = VornaTest::FreshFolder();
    const std::string sound = HostileSounds::ReadAll(WriteTone(folder / "tone.ogg", 100000, 1));
    for (const int64_t extra : {int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(extra);
        const std::filesystem::path path = folder / "spread.ogg";
        ASSERT_TRUE(HostileSounds::WriteSpread(sound, path, Platform::OggDecoder::kMaxFileBytes + extra));
        ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), Platform::OggDecoder::kMaxFileBytes + extra);
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        Platform::OggDecoder decoder;
        if (extra) {
            EXPECT_FALSE(decoder.Open(file));
            std::fclose(file);
            continue;
        }
        ASSERT_TRUE(decoder.Open(file));
        EXPECT_LT(decoder.BytesRead(), 1 << 20);
        EXPECT_EQ(decoder.TotalSamples(), 100000);
        long status = 0;
        EXPECT_EQ(DecodeToEnd(decoder, 1, status), 100000);
        EXPECT_EQ(status, 0);
        decoder.Rewind();
        EXPECT_EQ(DecodeToEnd(decoder, 1, status), 100000);
        decoder.Close();
    }
}

} // namespace
