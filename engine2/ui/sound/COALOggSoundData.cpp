/*
 * Decodes an Ogg Vorbis file into OpenAL buffers of 16-bit samples. Open hands the opened file to
 * the decoder and records channels, rate and format. A long sound then gets kStreamBuffers empty
 * buffers, filled later through FillBuffer, while a short sound is decoded whole into a chain of
 * buffers. Fill reads only whole frames, uploads them and rewinds the decoder on end or error, so
 * the next read starts at the beginning. Close frees the buffers and the decoder, and the
 * destructor calls it again.
 */
#include "engine2/ui/sound/COALOggSoundData.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "platform/os/Paths.h"
#include "platform/sound/SoundDevice.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Vorna2 {

using Platform::OpenALErrorText;

// Passes the decoder's seek to fseek on the FILE, narrowing the offset to 32 bits; the result is
// fseek's, zero on success.
int OggSeekCallback(void* file, ogg_int64_t offset, int origin) {
    return std::fseek(static_cast<FILE*>(file), static_cast<long>(static_cast<int32_t>(offset)), origin);
}

COALOggSoundData::~COALOggSoundData() { Close(); }

bool COALOggSoundData::Open(const char* file) {
    if (!file) return false;
    // Opening again first drops the buffers and decoder of the previous file.
    if (m_bOpened || m_decoder.IsOpen() || m_pFile) Close();
    m_pFile = Platform::OpenFile(file, "rb");
    if (!m_pFile) {
        g_Log.Write(LOG_FAILURE, "%s%s%s", "CVR3SOUNDDataOgg::Open() : fopen_s() failed on file: ",
                    CDX9KelUtils::CutPath(file).c_str(), "\n");
        return false;
    }
    // m_szName keeps the part after the last slash or backslash; it is zeroed first and cut to fit
    // with its terminator, and log lines use it later.
    const char* name = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    std::memset(m_szName, 0, sizeof(m_szName));
    std::strncpy(m_szName, name, sizeof(m_szName) - 1);

    const char* const kNotVorbis = "Error : CVR3SOUNDDataOgg::Open : can not convert sound file to vorbis OGG: ";
    // A file over the decoder's size cap is refused before it is read, so the
    // 32-bit seek of OggSeekCallback never meets an offset it would cut.
    const int64_t bytes = Platform::OggDecoder::FileBytes(m_pFile);
    // On failure the decoder has not taken the file, so it is closed here; the size note is logged
    // only when the file was over the cap.
    if (!m_decoder.Open(m_pFile, OggSeekCallback)) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        g_Log.Write(LOG_FAILURE, "%s%s%s", kNotVorbis, CDX9KelUtils::CutPath(file).c_str(), "\n");
        if (bytes > Platform::OggDecoder::kMaxFileBytes)
            g_Log.Write(LOG_INFO,
                        "CVR3SOUNDDataOgg::Open() : file of %lld bytes, larger than a sound may be (%lld bytes) : %s\n",
                        static_cast<long long>(bytes), static_cast<long long>(Platform::OggDecoder::kMaxFileBytes),
                        CDX9KelUtils::CutPath(file).c_str());
        return false;
    }
    // The decoder owns the file from here and closes it.
    m_pFile = nullptr;
    m_iChannels = m_decoder.Channels();
    m_iRate = m_decoder.Rate();
    // One channel maps to mono and every other count to stereo.
    m_iFormat = m_iChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    if (m_iChannels > 2)
        g_Log.Write(LOG_INFO, "%s%d%s%s%s", "Warning : CVR3SOUNDDataOgg::Open : ", m_iChannels,
                    " channels played as stereo: ", CDX9KelUtils::CutPath(file).c_str(), "\n");
    const int64_t total = m_decoder.TotalSamples();
    m_llTotalSamples = total;
    m_dTotalTime = m_decoder.TotalSeconds();
    // A sound with more than kStreamThreshold samples is streamed instead of decoded whole.
    m_bStreamed = total > kStreamThreshold;

    if (m_bStreamed) {
        ALuint ids[kStreamBuffers] = {};
        // The call before alGenBuffers clears any stale error, so the check after it sees only
        // this call's result.
        alGetError();
        alGenBuffers(kStreamBuffers, ids);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_FAILURE, "%s%s%s", "CVR3SOUNDDataOgg::Open() : can not generate buffers : ",
                        OpenALErrorText(error), "\n");
            Close();
            return false;
        }
        m_stdvBuffers.assign(ids, ids + kStreamBuffers);
    } else {
        // Decoded whole, one buffer per fill. The decoding stops at the length
        // the file declares, so a damaged file cannot grow without bound.
        const int64_t expected = total * m_iChannels * 2;
        int64_t decoded = 0;
        EFill fill = FILL_MORE;
        // Example: 1000 samples in stereo give an expected 4000 bytes. Each fill asks for
        // kFillBytes or whatever is left of that total, whichever is less, and the loop ends on
        // FILL_END or when the total is reached.
        while (fill == FILL_MORE && decoded < expected) {
            ALuint id = 0;
            alGetError();
            alGenBuffers(1, &id);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                g_Log.Write(LOG_FAILURE, "%s%s%s", "CVR3SOUNDDataOgg::Open() : can not generate buffer : ",
                            OpenALErrorText(error), "\n");
                Close();
                return false;
            }
            m_stdvBuffers.push_back(id);
            int uploaded = 0;
            fill = Fill(id, static_cast<int>(std::min<int64_t>(kFillBytes, expected - decoded)), uploaded);
            if (fill == FILL_ERROR) {
                Close();
                return false;
            }
            if (uploaded == 0) {
                // Nothing was left for this buffer: it is not kept, so no
                // empty buffer is ever queued.
                alDeleteBuffers(1, &id);
                m_stdvBuffers.pop_back();
            }
            decoded += uploaded;
        }
        // The whole sound is now in buffers, so the decoder goes back to the start.
        Rewind();
    }
    m_bOpened = true;
    m_iUseCount = 1;
    return true;
}

// Uploads at most bytes of decoded sound into buffer and sets uploaded to the amount that went in.
// FILL_END can still carry data, since the last bytes are uploaded before the rewind.
COALSoundData::EFill COALOggSoundData::Fill(ALuint buffer, int bytes, int& uploaded) {
    uploaded = 0;
    // Whole frames of the file that are also whole frames of the format.
    const int fileFrame = m_iChannels * 2;
    const int alFrame = m_iFormat == AL_FORMAT_MONO16 ? 2 : 4;
    // Example with three channels: file frames are 6 bytes and stereo frames 4, so unit is 12 and
    // a request of 4100 bytes becomes 4092.
    const int unit = std::lcm(fileFrame, alFrame);
    if (!m_decoder.IsOpen() || bytes < 1 || unit < 1) return FILL_ERROR;
    bytes -= bytes % unit;
    if (bytes < 1) {
        // Less than one frame of the format is left: it cannot be played.
        Rewind();
        return FILL_END;
    }
    m_stdvScratch.resize(static_cast<size_t>(bytes));
    long status = 1;
    const int got = m_decoder.Read(m_stdvScratch.data(), bytes, status);
    // A negative status is a decode error and zero is the end of the stream; any positive status
    // means more remains.
    if (status < 0) {
        g_Log.Write(LOG_FAILURE, "%s%s%s", "CVR3SOUNDDataOgg::FillBuffer() : decoding failed on file: ", m_szName,
                    "\n");
        Rewind();
        return FILL_ERROR;
    }
    if (got > 0) {
        alGetError();
        alBufferData(buffer, m_iFormat, m_stdvScratch.data(), got, m_iRate);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            g_Log.Write(LOG_FAILURE, "%s%s%s%s%s", "CVR3SOUNDDataOgg::FillBuffer() : alBufferData() failed : ",
                        OpenALErrorText(error), ". OGG file : ", m_szName, "\n");
            Rewind();
            return FILL_ERROR;
        }
        uploaded = got;
    }
    if (status == 0) {
        Rewind();
        return FILL_END;
    }
    return FILL_MORE;
}

// Returns true only for FILL_MORE, so a fill that uploads the last data and ends the stream
// returns false.
bool COALOggSoundData::FillBuffer(ALuint buffer, int bytes) {
    int uploaded = 0;
    return Fill(buffer, bytes, uploaded) == FILL_MORE;
}

void COALOggSoundData::Rewind() { m_decoder.Rewind(); }

// All buffers are deleted in one call, and the list is emptied even when OpenAL reports an error;
// m_pFile is still set only if the decoder never took it.
void COALOggSoundData::Close() {
    if (!m_stdvBuffers.empty()) {
        alGetError();
        alDeleteBuffers(static_cast<ALsizei>(m_stdvBuffers.size()), m_stdvBuffers.data());
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            g_Log.Write(LOG_FAILURE, "%s%s%s%s%s", "CVR3SOUNDDataOgg::Close() : alDeleteBuffers() failed : ",
                        OpenALErrorText(error), ". OGG file : ", m_szName, "\n");
        m_stdvBuffers.clear();
    }
    m_decoder.Close();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_bOpened = false;
}

} // namespace Vorna2
