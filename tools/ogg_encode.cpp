#include "ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <string.h>

#include <algorithm>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOgg(int channels, long rate, long frames, const Signal& signal, int serial, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    long done = 0;
    bool ended = false;
    while (!ended) {
        const long piece = std::min<long>(1024, frames - done);
        if (piece > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(piece));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < piece; ++i)
                    buffer[c][i] = signal(c, done + i);
            vorbis_analysis_wrote(&dsp, int(piece));
            done += piece;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
            ended = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(out, page);
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> EncodeRepeatedOgg(int channels, long rate, long frames, const Signal& signal, int serial,
                                       float quality, int repeats)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (repeats < 1 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Every audio packet of one encoding, with its block size.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<long> blocks;
    long done = 0;
    bool ended = false;
    while (!ended) {
        const long piece = std::min<long>(1024, frames - done);
        if (piece > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(piece));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < piece; ++i)
                    buffer[c][i] = signal(c, done + i);
            vorbis_analysis_wrote(&dsp, int(piece));
            done += piece;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                packets.emplace_back(packet.packet, packet.packet + packet.bytes);
                blocks.push_back(vorbis_packet_blocksize(&info, &packet));
            }
        }
    }
    // The last packet ends the stream: sent once, at the end. Each packet
    // adds a quarter of its block and of the one before it.
    const size_t last = packets.empty() ? 0 : packets.size() - 1;
    ogg_int64_t granule = 0;
    long previous = 0;
    ogg_int64_t number = 3;
    for (int r = 0; r < repeats && !packets.empty(); ++r)
        for (size_t k = 0; k <= last; ++k) {
            if (k == last && r + 1 < repeats)
                continue;
            if (previous != 0)
                granule += (previous + blocks[k]) / 4;
            previous = blocks[k];
            ogg_packet packet = {};
            packet.packet = packets[k].data();
            packet.bytes = long(packets[k].size());
            packet.granulepos = granule;
            packet.packetno = number++;
            packet.e_o_s = k == last;
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0)
                AppendPage(out, page);
        }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> EncodeTwoCommentHeaders(int channels, long rate, int serial, int comments)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (int i = 0; i < comments; ++i)
        vorbis_comment_add_tag(&comment, "TITLE", "a tag the decoder keeps until the link fails");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_stream_packetin(&stream, &header);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_packet again = commentHeader;
    again.packetno = commentHeader.packetno + 1;
    again.e_o_s = 1;
    ogg_stream_packetin(&stream, &again);
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

void SetPageChecksum(std::vector<uint8_t>& stream, size_t page)
{
    ogg_page header;
    header.header = &stream[page];
    header.header_len = 27 + stream[page + 26];
    header.body = &stream[page] + header.header_len;
    header.body_len = 0;
    for (int i = 0; i < stream[page + 26]; ++i)
        header.body_len += stream[page + 27 + i];
    ogg_page_checksum_set(&header);
}

std::vector<uint8_t> WithFalseTotal(std::vector<uint8_t> stream, uint64_t granule)
{
    if (stream.size() < 27)
        return stream;
    size_t page = stream.size() - 4;
    while (page > 0 && memcmp(&stream[page], "OggS", 4) != 0)
        --page;
    for (int i = 0; i < 8; ++i)
        stream[page + 6 + i] = uint8_t(granule >> (8 * i));
    SetPageChecksum(stream, page);
    return stream;
}
