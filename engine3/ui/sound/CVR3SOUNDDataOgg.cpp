/*
 * Loads an Ogg Vorbis file into a decoder and turns its 16-bit PCM into OpenAL buffers, in one of
 * two ways chosen at Open by the file's sample count. Short sounds are decoded whole into memory
 * blocks at Open, and CreateBuffers later uploads one OpenAL buffer per block and drops the
 * memory. Long sounds keep the decoder open: CreateBuffers makes a fixed set of empty buffer ids,
 * and FillBufferCounted decodes the next stretch into whichever buffer the caller hands back,
 * rewinding the decoder at the end of the stream. Open must come before CreateBuffers, and
 * CreateBuffers before any fill or seek. Close releases buffers, decoder and file, and the
 * destructor calls it.
 */
#include "engine3/ui/sound/CVR3SOUNDDataOgg.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/ui/sound/OpenALCheck.h"
#include "platform/os/Paths.h"

#include <AL/al.h>

#include <algorithm>

namespace Vorna3D {

namespace {

// A sane upper bound for the sampling rate a file may declare.
constexpr long kMaxRate = 192000;

} // namespace

CVR3SOUNDDataOgg::CVR3SOUNDDataOgg() = default;

CVR3SOUNDDataOgg::~CVR3SOUNDDataOgg() { Close(); }

// A null path fails at once; a null name becomes an empty one.
bool CVR3SOUNDDataOgg::Open(const char* path, const char* name) {
    if (!path) return false;
    return Open(std::string(path), std::string(name ? name : ""));
}

bool CVR3SOUNDDataOgg::Open(const std::string& path, const std::string& name) {
    // Reopening an open object first releases its buffers, decoder and PCM, so nothing from the
    // previous file survives.
    if (m_bOpened || m_decoder.IsOpen()) Close();
    m_pFile = Platform::OpenFile(path, "rb");
    if (!m_pFile) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::Open() : fopen_s() failed on file: ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    m_strName = name;
    m_strPath = path;
    const char* const kNotVorbis = "Error : CVR3SOUNDDataOgg::Open : can not convert sound file to vorbis OGG: ";
    // What the decoding library opens and decodes is played, whatever the
    // encoder did at the file's end (no end-of-stream flag, a tag appended).
    // A file over the decoder's size cap is refused before it is read.
    const int64_t bytes = Platform::OggDecoder::FileBytes(m_pFile);
    // On failure the decoder did not take the file, so it is closed here. The size measured before
    // the open only decides whether a second log line blames the file's size.
    if (!m_decoder.Open(m_pFile)) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        g_Log.Write(LOG_ERROR, "%s%s%s", kNotVorbis, CDX9KelUtils::CutPath(path).c_str(), "\n");
        if (bytes > Platform::OggDecoder::kMaxFileBytes)
            g_Log.Write(LOG_INFO, "%s%lld%s%lld%s%s%s", "CVR3SOUNDDataOgg::Open() : file of ",
                        static_cast<long long>(bytes), " bytes, larger than a sound may be (",
                        static_cast<long long>(Platform::OggDecoder::kMaxFileBytes), " bytes) : ",
                        CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    // From here the decoder owns the file and closes it.
    m_pFile = nullptr;
    // Samples per channel; it is kept before the checks so the streaming choice and the empty-file
    // test below use the same figure.
    const int64_t total = m_decoder.TotalSamples();
    // More than two channels would be played as stereo at the wrong speed.
    if (m_decoder.Channels() > 2 || m_decoder.Rate() > kMaxRate) {
        g_Log.Write(LOG_ERROR, "%s%s%s", kNotVorbis, CDX9KelUtils::CutPath(path).c_str(), "\n");
        Close();
        return false;
    }
    m_iChannels = m_decoder.Channels();
    m_iRate = m_decoder.Rate();
    // The decoder hands out 16-bit samples, so the channel count alone picks the format.
    m_iFormat = m_iChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    m_llTotalSamples = total;
    m_dTotalTime = m_decoder.TotalSeconds();
    // Decided before the empty test because Close, called on that path, does not look at it.
    m_bStreamed = total > kStreamThreshold;
    if (total == 0) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::Open() : no sound in file: ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        Close();
        return false;
    }

    if (!m_bStreamed) {
        // Decode the whole file now, one block per buffer; the buffers are made
        // on the sound thread. A file that ends before the length it declares
        // is damaged and refused.
        const size_t expected = static_cast<size_t>(total) * static_cast<size_t>(m_iChannels) * 2u;
        size_t decoded = 0;
        long status = 1;
        // Reading stops when the expected byte count is reached, when the decoder reports end or
        // error (status not positive), or when a read returns nothing.
        while (decoded < expected && status > 0) {
            // Blocks never exceed kBufferBytes, so a sound is split into as many buffers as it
            // takes, with only the last one short.
            const size_t want = std::min(expected - decoded, static_cast<size_t>(kBufferBytes));
            std::vector<char> block(want);
            const size_t got = static_cast<size_t>(m_decoder.Read(block.data(), static_cast<int>(want), status));
            if (got == 0) break;
            block.resize(got);
            decoded += got;
            m_stdvPcm.push_back(std::move(block));
        }
        if (decoded < expected) {
            g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::Open() : decoding cut short on file: ",
                        CDX9KelUtils::CutPath(path).c_str(), "\n");
            Close();
            return false;
        }
        // The decoder has done its work; the buffers hold everything from now on.
        m_decoder.Close();
    }
    // Only a fully successful open sets this, and CreateBuffers refuses data without it.
    m_bOpened = true;
    return true;
}

void CVR3SOUNDDataOgg::Rewind() { m_decoder.Rewind(); }

// Safe to call on every pass: ready buffers return true at once, and a failure is latched in
// m_bFailed so the same data is not retried each time.
bool CVR3SOUNDDataOgg::CreateBuffers() {
    if (m_bBuffersReady) return true;
    if (m_bFailed || !m_bOpened) return false;
    if (m_bStreamed) {
        // A stream gets kStreamBufferCount empty buffers up front; their contents come later from
        // FillBufferCounted.
        ALuint ids[kStreamBufferCount] = {};
        ClearALError();
        alGenBuffers(kStreamBufferCount, ids);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::Open() : can not generate buffers : ",
                        ALErrorText(error), "\n");
            m_bFailed = true;
            return false;
        }
        m_stdvBufferIds.assign(ids, ids + kStreamBufferCount);
        m_bBuffersReady = true;
        return true;
    }
    for (const std::vector<char>& block : m_stdvPcm) {
        ALuint id = 0;
        ClearALError();
        alGenBuffers(1, &id);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::Open() : can not generate buffer : ",
                        ALErrorText(error), "\n");
            m_bFailed = true;
            return false;
        }
        // The id is recorded before the upload so that Close deletes it even when alBufferData
        // fails.
        m_stdvBufferIds.push_back(id);
        alBufferData(id, m_iFormat, block.data(), static_cast<ALsizei>(block.size()), m_iRate);
        error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_ERROR, "%s%s%s%s%s", "CVR3SOUNDDataOgg::FillBuffer() : alBufferData() failed : ",
                        ALErrorText(error), ". OGG file : ", CDX9KelUtils::CutPath(m_strName).c_str(), "\n");
            m_bFailed = true;
            return false;
        }
    }
    // Once uploaded, the samples live only in OpenAL, and the memory copy is released.
    m_stdvPcm.clear();
    m_stdvPcm.shrink_to_fit();
    m_bBuffersReady = true;
    return true;
}

// Same as FillBufferCounted, for callers that do not need the byte count.
bool CVR3SOUNDDataOgg::FillBuffer(uint32_t bufferId, int bytes) {
    int filled = 0;
    return FillBufferCounted(bufferId, bytes, filled);
}

bool CVR3SOUNDDataOgg::FillBufferCounted(uint32_t bufferId, int bytes, int& filled) {
    filled = 0;
    // Data decoded whole at Open has already closed its decoder, so filling is only possible for
    // streamed data.
    if (bytes < 1 || !m_decoder.IsOpen()) return false;
    std::vector<char> pcm(static_cast<size_t>(bytes));
    long status = 1;
    // status tells the outcome of the read: positive means more data follows, zero means the end
    // was reached, and negative means a decoding error.
    const size_t got = static_cast<size_t>(m_decoder.Read(pcm.data(), bytes, status));
    if (got > 0) {
        ClearALError();
        alBufferData(bufferId, m_iFormat, pcm.data(), static_cast<ALsizei>(got), m_iRate);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_ERROR, "%s%s%s%s%s", "CVR3SOUNDDataOgg::FillBuffer() : alBufferData() failed : ",
                        ALErrorText(error), ". OGG file : ", CDX9KelUtils::CutPath(m_strName).c_str(), "\n");
            // After a failed upload the stream starts again from the beginning on the next fill.
            Rewind();
            return false;
        }
        filled = static_cast<int>(got);
    }
    if (status < 0)
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3SOUNDDataOgg::FillBuffer() : decoding cut short on file: ",
                    CDX9KelUtils::CutPath(m_strPath).c_str(), "\n");
    // At the end or after an error the decoder is rewound, so the next fill reads from the start.
    // A looping caller relies on this, and uses filled to see whether this call still produced
    // bytes.
    if (status <= 0) {
        Rewind();
        return false;
    }
    return true;
}

void CVR3SOUNDDataOgg::SeekPcm(int64_t position) { m_decoder.SeekPcm(position); }

void CVR3SOUNDDataOgg::SeekTime(double seconds) { m_decoder.SeekTime(seconds); }

// Buffers are deleted before the decoder and file are closed. The file is closed here only while
// Open still holds it itself; after a successful decoder open the decoder owns it. m_bFailed is
// left as it is.
void CVR3SOUNDDataOgg::Close() {
    if (!m_stdvBufferIds.empty()) {
        ClearALError();
        alDeleteBuffers(static_cast<ALsizei>(m_stdvBufferIds.size()), m_stdvBufferIds.data());
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            g_Log.Write(LOG_ERROR, "%s%s%s%s%s", "CVR3SOUNDDataOgg::Close() : alDeleteBuffers() failed : ",
                        ALErrorText(error), ". OGG file : ", CDX9KelUtils::CutPath(m_strName).c_str(), "\n");
        m_stdvBufferIds.clear();
    }
    m_decoder.Close();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_stdvPcm.clear();
    m_bOpened = false;
    m_bBuffersReady = false;
}

} // namespace Vorna3D
