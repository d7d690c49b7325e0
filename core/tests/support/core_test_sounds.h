// Sound files the audio tests write: WAV files of several shapes and Ogg
// Vorbis files encoded with the library's own encoder.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>

inline void Put16(std::string& s, unsigned v) { s.append({char(v & 0xFF), char((v >> 8) & 0xFF)}); }
inline void Put32(std::string& s, unsigned long v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, (v >> 16) & 0xFFFF);
}

// 16-bit stereo square wave at 44100 Hz.
inline std::string SquareSamples(unsigned long dwFrames)
{
    std::string s;
    for (unsigned long i = 0; i < dwFrames; ++i)
    {
        unsigned v = ((i / 50) & 1) ? 0x4000 : 0xC000;
        Put16(s, v);
        Put16(s, v);
    }
    return s;
}

enum WavShape
{
    Wav_Plain,       // "fmt " of 16 bytes right after the header
    Wav_LongFormat,  // an 18-byte "fmt " behind a LIST chunk of odd length
    Wav_Truncated,   // the data chunk claims more than the file holds
    Wav_NoData,      // no data chunk
    Wav_NotRiff,
    Wav_Extensible,      // tag 0xFFFE, a 40-byte "fmt " with the PCM sub-format, and a "fact" chunk
    Wav_ExtensibleFloat, // the same with the float sub-format
};

inline std::string MakeWav(WavShape eShape, unsigned long dwFrames)
{
    std::string kSamples = SquareSamples(dwFrames);
    std::string kBody = "WAVE";
    if (eShape == Wav_LongFormat)
    {
        kBody += "LIST";
        Put32(kBody, 5);
        kBody += std::string("INFOx", 5) + std::string(1, '\0');
    }
    const bool bExtensible = eShape == Wav_Extensible || eShape == Wav_ExtensibleFloat;
    kBody += "fmt ";
    Put32(kBody, eShape == Wav_LongFormat ? 18 : bExtensible ? 40 : 16);
    Put16(kBody, bExtensible ? 0xFFFE : 1);
    Put16(kBody, 2);
    Put32(kBody, 44100);
    Put32(kBody, 176400);
    Put16(kBody, 4);
    Put16(kBody, 16);
    if (eShape == Wav_LongFormat)
        Put16(kBody, 0);
    if (bExtensible)
    {
        Put16(kBody, 22);
        Put16(kBody, 16); // valid bits
        Put32(kBody, 3);  // front left and right
        // The sub-format GUID: 0000000x-0000-0010-8000-00aa00389b71.
        Put32(kBody, eShape == Wav_Extensible ? 1 : 3);
        Put16(kBody, 0);
        Put16(kBody, 0x10);
        kBody += std::string("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
        kBody += "fact";
        Put32(kBody, 4);
        Put32(kBody, dwFrames);
    }
    if (eShape != Wav_NoData)
    {
        kBody += "data";
        Put32(kBody, (unsigned long)kSamples.size());
        kBody += eShape == Wav_Truncated ? kSamples.substr(0, kSamples.size() / 3) : kSamples;
    }
    std::string kFile = eShape == Wav_NotRiff ? "RIFX" : "RIFF";
    Put32(kFile, (unsigned long)kBody.size());
    return kFile + kBody;
}

// A stereo 44100 Hz Ogg Vorbis file of a loud tone.
inline std::string MakeOgg(unsigned long dwFrames)
{
    std::string kOut;
    vorbis_info kInfo;
    vorbis_info_init(&kInfo);
    if (vorbis_encode_init_vbr(&kInfo, 2, 44100, 0.4f) != 0)
        return kOut;
    vorbis_comment kComment;
    vorbis_comment_init(&kComment);
    vorbis_dsp_state kDsp;
    vorbis_block kBlock;
    vorbis_analysis_init(&kDsp, &kInfo);
    vorbis_block_init(&kDsp, &kBlock);
    ogg_stream_state kStream;
    ogg_stream_init(&kStream, 7);
    ogg_packet kHeader, kComm, kCode;
    vorbis_analysis_headerout(&kDsp, &kComment, &kHeader, &kComm, &kCode);
    ogg_stream_packetin(&kStream, &kHeader);
    ogg_stream_packetin(&kStream, &kComm);
    ogg_stream_packetin(&kStream, &kCode);
    ogg_page kPage;
    auto Append = [&kOut](const ogg_page& p) {
        kOut.append(reinterpret_cast<const char*>(p.header), p.header_len);
        kOut.append(reinterpret_cast<const char*>(p.body), p.body_len);
    };
    while (ogg_stream_flush(&kStream, &kPage))
        Append(kPage);
    unsigned long dwDone = 0;
    bool bEnd = false;
    while (!bEnd)
    {
        unsigned long n = dwFrames - dwDone < 1024 ? dwFrames - dwDone : 1024;
        if (n)
        {
            float** lpChannels = vorbis_analysis_buffer(&kDsp, (int)n);
            for (unsigned long i = 0; i < n; ++i)
                lpChannels[0][i] = lpChannels[1][i] = 0.8f * (float)std::sin((dwDone + i) * 0.0627);
            dwDone += n;
        }
        vorbis_analysis_wrote(&kDsp, (int)n);
        while (vorbis_analysis_blockout(&kDsp, &kBlock) == 1)
        {
            vorbis_analysis(&kBlock, nullptr);
            vorbis_bitrate_addblock(&kBlock);
            ogg_packet kPacket;
            while (vorbis_bitrate_flushpacket(&kDsp, &kPacket))
            {
                ogg_stream_packetin(&kStream, &kPacket);
                while (ogg_stream_pageout(&kStream, &kPage))
                {
                    Append(kPage);
                    if (ogg_page_eos(&kPage))
                        bEnd = true;
                }
            }
        }
        if (!n && !bEnd)
            while (ogg_stream_flush(&kStream, &kPage))
            {
                Append(kPage);
                bEnd = bEnd || ogg_page_eos(&kPage);
            }
    }
    ogg_stream_clear(&kStream);
    vorbis_block_clear(&kBlock);
    vorbis_dsp_clear(&kDsp);
    vorbis_comment_clear(&kComment);
    vorbis_info_clear(&kInfo);
    return kOut;
}


// MakeOgg's file with one code length of its first codebook changed: the
// headers still read, but the codebook no longer forms a whole code tree, so
// the decoder refuses to start and the first read reports an error. The page's
// checksum is set again so the page itself stays whole. Empty when the
// encoder's first codebook is not stored the way this expects.
inline std::string MakeDamagedOgg(unsigned long dwFrames)
{
    std::string kOut = MakeOgg(dwFrames);
    const size_t iSetup = kOut.find(std::string("\x05vorbis", 7));
    if (iSetup == std::string::npos || iSetup + 17 > kOut.size() || kOut.compare(iSetup + 8, 3, "BCV") != 0 ||
        (kOut[iSetup + 16] & 1))
        return std::string();
    kOut[iSetup + 16] = static_cast<char>(kOut[iSetup + 16] ^ 4); // the lowest bit of the first length
    for (size_t iPage = 0; iPage + 27 <= kOut.size();)
    {
        if (kOut.compare(iPage, 4, "OggS") != 0)
            return std::string();
        unsigned char* lpBytes = reinterpret_cast<unsigned char*>(&kOut[0]);
        const long iHeader = 27 + lpBytes[iPage + 26];
        long iBody = 0;
        for (long i = 27; i < iHeader; ++i)
            iBody += lpBytes[iPage + i];
        if (iSetup < iPage + iHeader + iBody)
        {
            ogg_page kPage{lpBytes + iPage, iHeader, lpBytes + iPage + iHeader, iBody};
            ogg_page_checksum_set(&kPage);
            return kOut;
        }
        iPage += iHeader + iBody;
    }
    return std::string();
}
