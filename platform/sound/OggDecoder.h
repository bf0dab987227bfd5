#pragma once
// Ogg Vorbis decoding with libvorbisfile over a C file, into 16-bit signed
// little-endian PCM: what both engines' sound data read their files with.
// The engines keep their own buffering, sharing and log lines.
#include <cstdint>
#include <cstdio>

#include <vorbis/vorbisfile.h>

namespace Platform {

class OggDecoder {
public:
    // The decoder's seek on the file; returns 0 on success like fseek.
    using SeekFn = int (*)(void* file, ogg_int64_t offset, int origin);

    OggDecoder() = default;
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Files larger than this are refused before the decoding library sees
    // them: it looks for the last page from the file's end when it opens a
    // file, stepping back over whatever lies between at a cost that grows
    // with the square of the distance, so a long tail after a valid sound
    // could hold the open for hours. The cap lies far above any sound the
    // programs play.
    static constexpr int64_t kMaxFileBytes = int64_t{64} << 20;
    // What the decoding library may read while it opens a file: a quarter of
    // the file's size plus 8 MiB. It reads the headers from the start and looks
    // for the last page from the end, stepping back and reading up to the end
    // again on every step, so bytes after the last page (a tag, junk, fake
    // page headers) cost it the square of their length. The demo sounds read
    // at most 77 KB in their open, a 30 KB sound with a megabyte of junk after
    // it 8.9 MB. Past the budget the file reads as failing and the open is
    // refused.
    static constexpr int64_t kOpenReadSlackBytes = int64_t{8} << 20;
    static constexpr int64_t OpenReadBudget(int64_t fileBytes) { return fileBytes / 4 + kOpenReadSlackBytes; }
    // The size of an open file in bytes; -1 when it cannot be told.
    static int64_t FileBytes(FILE* file);

    // Reads the stream's headers. On success the decoder owns the file and
    // closes it in Close; on failure the file stays the caller's. Files over
    // kMaxFileBytes (or of no known size), streams without channels, with a
    // rate outside 1..384000 Hz or of unknown length, and files whose open
    // would read more than OpenReadBudget are refused. The file is taken to be
    // as long as it was here: bytes added to it later are never read. `seek`
    // (null: a 64-bit fseeko) is only ever asked for an offset from the start.
    bool Open(FILE* file, SeekFn seek = nullptr);
    bool IsOpen() const { return m_bOpen; }
    void Close();

    int Channels() const { return m_iChannels; }
    int Rate() const { return m_iRate; }
    // Length in samples per channel, and in seconds.
    int64_t TotalSamples() const { return m_llTotalSamples; }
    double TotalSeconds() const { return m_dTotalSeconds; }

    // Decodes up to `bytes` bytes (whole frames) at the current position.
    // `status`: above 0 while the stream goes on, 0 at its end, negative when
    // it cannot be decoded further (damaged data, or a chained part with
    // another channel count or rate). Lost-sync gaps are skipped.
    int Read(char* out, int bytes, long& status);
    // Bytes taken from the file since Open began.
    int64_t BytesRead() const { return m_source.read; }
    // Back to the first sample.
    void Rewind();
    void SeekPcm(int64_t sample);
    void SeekTime(double seconds);

    // The file as the decoding library sees it: its size as it was when it was
    // opened, the position, and the bytes it may still read while it opens.
    struct Source {
        FILE* file = nullptr;
        SeekFn seek = nullptr;
        int64_t size = 0;
        int64_t position = 0;
        int64_t read = 0;
        int64_t budget = -1; // below 0: no limit
    };

private:
    Source m_source;
    OggVorbis_File m_file{};
    bool m_bOpen = false;
    int m_iChannels = 0;
    int m_iRate = 0;
    int64_t m_llTotalSamples = 0;
    double m_dTotalSeconds = 0.0;
};

} // namespace Platform
