#include "platform/sound/OggDecoder.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace Platform {

namespace {

using Source = OggDecoder::Source;

// Reads stop at the size the file had when it was opened. Once the open has
// spent its budget a read fails (0 bytes with errno set), which the decoding
// library reports as a read error.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
    Source& src = *static_cast<Source*>(source);
    if (size == 0 || count == 0) return 0;
    int64_t want = src.size - src.position;
    if (want <= 0) return 0;
    want = std::min<int64_t>(want, static_cast<int64_t>(std::min<size_t>(count, SIZE_MAX / size) * size));
    if (src.budget >= 0) {
        if (src.read >= src.budget) {
            errno = EFBIG;
            return 0;
        }
        want = std::min(want, src.budget - src.read);
    }
    const size_t got = std::fread(ptr, 1, static_cast<size_t>(want), src.file);
    src.position += static_cast<int64_t>(got);
    src.read += static_cast<int64_t>(got);
    return got / size;
}

// Every seek goes to an offset from the start, so "from the end" means from
// the end the file had when it was opened.
int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    Source& src = *static_cast<Source*>(source);
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target = src.position + offset;
    else if (origin == SEEK_END)
        target = src.size + offset;
    else if (origin != SEEK_SET)
        return -1;
    if (target < 0 || target > src.size) return -1;
    const int result = src.seek ? src.seek(src.file, target, SEEK_SET)
                                : ::fseeko(src.file, static_cast<off_t>(target), SEEK_SET);
    if (result == 0) src.position = target;
    return result;
}

int CloseCallback(void* source) {
    Source& src = *static_cast<Source*>(source);
    FILE* file = src.file;
    src.file = nullptr;
    return file ? std::fclose(file) : 0;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<Source*>(source)->position); }

// Sampling rates beyond this are damaged headers.
constexpr long kMaxRate = 384000;
// Lost-sync reports tolerated in one read before the stream counts as broken.
constexpr int kMaxHoles = 1000;

} // namespace

OggDecoder::~OggDecoder() { Close(); }

int64_t OggDecoder::FileBytes(FILE* file) {
    struct stat st{};
    if (!file || ::fstat(::fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool OggDecoder::Open(FILE* file, SeekFn seek) {
    Close();
    if (!file) return false;
    const int64_t bytes = FileBytes(file);
    if (bytes < 0 || bytes > kMaxFileBytes) return false;
    const off_t start = ::ftello(file);
    if (start < 0 || start > bytes) return false;
    m_source = Source{file, seek, bytes, static_cast<int64_t>(start), 0, OpenReadBudget(bytes)};
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    const int opened = ov_open_callbacks(&m_source, &m_file, nullptr, 0, callbacks);
    m_source.budget = -1;
    if (opened < 0) {
        m_source.file = nullptr;
        return false;
    }
    m_bOpen = true;
    const vorbis_info* info = ov_info(&m_file, -1);
    const ogg_int64_t total = ov_pcm_total(&m_file, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > kMaxRate || total < 0) {
        // The decoder took the file with the headers; give it back open.
        m_source.file = nullptr;
        Close();
        return false;
    }
    m_iChannels = info->channels;
    m_iRate = static_cast<int>(info->rate);
    m_llTotalSamples = total;
    m_dTotalSeconds = ov_time_total(&m_file, -1);
    return true;
}

void OggDecoder::Close() {
    if (m_bOpen) ov_clear(&m_file);
    m_bOpen = false;
    m_iChannels = 0;
    m_iRate = 0;
    m_llTotalSamples = 0;
    m_dTotalSeconds = 0.0;
}

int OggDecoder::Read(char* out, int bytes, long& status) {
    int filled = 0;
    int holes = 0;
    status = m_bOpen ? 1 : -1;
    while (m_bOpen && filled < bytes) {
        int section = 0;
        status = ov_read(&m_file, out + filled, bytes - filled, 0, 2, 1, &section);
        if (status == OV_HOLE && ++holes <= kMaxHoles) continue;
        if (status <= 0) break;
        const vorbis_info* info = ov_info(&m_file, section);
        if (!info || info->channels != m_iChannels || info->rate != m_iRate) {
            status = -1;
            break;
        }
        filled += static_cast<int>(status);
    }
    return filled;
}

void OggDecoder::Rewind() {
    if (m_bOpen) ov_pcm_seek(&m_file, 0);
}

void OggDecoder::SeekPcm(int64_t sample) {
    if (m_bOpen && ov_pcm_tell(&m_file) != sample) ov_pcm_seek(&m_file, sample);
}

void OggDecoder::SeekTime(double seconds) {
    if (m_bOpen && ov_time_tell(&m_file) != seconds) ov_time_seek(&m_file, seconds);
}

} // namespace Platform
