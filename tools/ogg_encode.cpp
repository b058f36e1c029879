/*
 * Turns a signal callback into a complete Ogg Vorbis stream in memory, and edits finished pages
 * for fixtures. CEncoder owns the libvorbis and libogg state: its constructor prepares the header
 * packets, and a caller checks m_ready, sends headers, then audio packets from Analyse, and
 * flushes last. One encoding passes its packets straight on, the repeated one stores and renumbers
 * them first, and the two-comment stream sends no audio. The checksum and false-total functions
 * work on plain bytes and need no encoder.
 */
#include "ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <string.h>

#include <algorithm>

namespace {

// The page points into the ogg stream's own buffers, which later calls reuse, so its bytes are
// copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// One encoding's state, from its setup to its end; m_ready is false when
// the encoder refuses the channels, rate or quality.
class CEncoder {
public:
    CEncoder(int channels, long rate, float quality, int serial, int comments = 0)
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
        // Tags must be in place before vorbis_analysis_headerout packs the comment header.
        for (int i = 0; i < comments; ++i)
            vorbis_comment_add_tag(&m_comment, "TITLE", "a tag the decoder keeps until the link fails");
        ogg_stream_init(&m_stream, serial);
        // Leaves m_dsp and m_block uninitialised, which is why the destructor clears them only
        // when m_ready is set.
        if (vorbis_encode_init_vbr(&m_info, channels, rate, quality) != 0)
            return;
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        vorbis_analysis_headerout(&m_dsp, &m_comment, &m_header, &m_commentHeader, &m_codeHeader);
        m_ready = true;
    }

    ~CEncoder()
    {
        // The block goes before the dsp state it belongs to, and m_info goes last because the dsp
        // state refers to it.
        ogg_stream_clear(&m_stream);
        if (m_ready) {
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }

    // A copy would share the C structures' pointers and free them twice.
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    // Sends a packet and appends the pages it completes, or all that are
    // held when flushing.
    void Put(const ogg_packet& packet, std::vector<uint8_t>& out)
    {
        // libogg copies the packet's bytes, so the caller's buffer may go once this returns; the
        // cast only satisfies its non-const parameter.
        ogg_stream_packetin(&m_stream, const_cast<ogg_packet*>(&packet));
        ogg_page page;
        while (ogg_stream_pageout(&m_stream, &page) != 0)
            AppendPage(out, page);
    }

    void Flush(std::vector<uint8_t>& out)
    {
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0)
            AppendPage(out, page);
    }

    // The three headers, on pages of their own.
    void PutHeaders(std::vector<uint8_t>& out)
    {
        // Flushing after the third header ends its page, so that audio starts on a fresh page as
        // Vorbis requires.
        ogg_stream_packetin(&m_stream, &m_header);
        ogg_stream_packetin(&m_stream, &m_commentHeader);
        ogg_stream_packetin(&m_stream, &m_codeHeader);
        Flush(out);
    }

    // Encodes `frames` frames of the signal, handing each audio packet on.
    template <typename OnPacket>
    void Analyse(int channels, long frames, const Signal& signal, OnPacket onPacket)
    {
        long done = 0;
        bool ended = false;
        while (!ended) {
            // With 2500 frames the pieces are 1024, 1024 and 452, then 0, which takes the branch
            // that ends the stream. No frames at all goes there directly.
            const long piece = std::min<long>(1024, frames - done);
            if (piece > 0) {
                float** buffer = vorbis_analysis_buffer(&m_dsp, int(piece));
                for (int c = 0; c < channels; ++c)
                    for (long i = 0; i < piece; ++i)
                        buffer[c][i] = signal(c, done + i);
                vorbis_analysis_wrote(&m_dsp, int(piece));
                done += piece;
            } else {
                vorbis_analysis_wrote(&m_dsp, 0);  // end of stream
                ended = true;
            }
            // The encoder gathers input until a block is full, so one piece may yield no block or
            // several.
            while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
                // No packet is asked for here: the bitrate manager hands it out below. Its bytes
                // are lent, so onPacket must copy what it keeps.
                vorbis_analysis(&m_block, nullptr);
                vorbis_bitrate_addblock(&m_block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&m_dsp, &packet) != 0)
                    onPacket(packet);
            }
        }
    }

    bool m_ready = false;
    vorbis_info m_info;
    ogg_packet m_header, m_commentHeader, m_codeHeader;

private:
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
};

}  // namespace

std::vector<uint8_t> EncodeOgg(int channels, long rate, long frames, const Signal& signal, int serial, float quality)
{
    std::vector<uint8_t> out;
    CEncoder encoder(channels, rate, quality, serial);
    if (!encoder.m_ready)
        return out;
    encoder.PutHeaders(out);
    encoder.Analyse(channels, frames, signal, [&](const ogg_packet& packet) { encoder.Put(packet, out); });
    encoder.Flush(out);
    return out;
}

std::vector<uint8_t> EncodeRepeatedOgg(int channels, long rate, long frames, const Signal& signal, int serial,
                                       float quality, int repeats)
{
    std::vector<uint8_t> out;
    CEncoder encoder(channels, rate, quality, serial);
    if (repeats < 1 || !encoder.m_ready)
        return out;
    encoder.PutHeaders(out);

    // Every audio packet of one encoding, with its block size.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<long> blocks;
    encoder.Analyse(channels, frames, signal, [&](const ogg_packet& packet) {
        packets.emplace_back(packet.packet, packet.packet + packet.bytes);
        // The block size is read from the packet itself, with the modes that m_info holds.
        blocks.push_back(vorbis_packet_blocksize(&encoder.m_info, const_cast<ogg_packet*>(&packet)));
    });
    // The last packet ends the stream: sent once, at the end. Each packet
    // adds a quarter of its block and of the one before it.
    const size_t last = packets.empty() ? 0 : packets.size() - 1;
    ogg_int64_t granule = 0;
    long previous = 0;
    // The three headers were packets 0, 1 and 2.
    ogg_int64_t number = 3;
    for (int r = 0; r < repeats && !packets.empty(); ++r)
        for (size_t k = 0; k <= last; ++k) {
            // Three packets sent twice go out as 0, 1, 0, 1, 2.
            if (k == last && r + 1 < repeats)
                continue;
            // The first packet only primes the decoder's overlap and adds no frames. After that, a
            // block of 256 followed by one of 2048 adds (256 + 2048) / 4 = 576.
            if (previous != 0)
                granule += (previous + blocks[k]) / 4;
            previous = blocks[k];
            ogg_packet packet = {};
            packet.packet = packets[k].data();
            packet.bytes = long(packets[k].size());
            packet.granulepos = granule;
            packet.packetno = number++;
            packet.e_o_s = k == last;
            encoder.Put(packet, out);
        }
    encoder.Flush(out);
    return out;
}

std::vector<uint8_t> EncodeTwoCommentHeaders(int channels, long rate, int serial, int comments)
{
    std::vector<uint8_t> out;
    CEncoder encoder(channels, rate, 0.4f, serial, comments);
    if (!encoder.m_ready)
        return out;
    encoder.Put(encoder.m_header, out);
    encoder.Flush(out);
    ogg_packet again = encoder.m_commentHeader;
    // Takes the number the setup header would have had, so the packet count shows no gap.
    again.packetno = encoder.m_commentHeader.packetno + 1;
    again.e_o_s = 1;
    encoder.Put(encoder.m_commentHeader, out);
    encoder.Put(again, out);
    encoder.Flush(out);
    return out;
}

void SetPageChecksum(std::vector<uint8_t>& stream, size_t page)
{
    ogg_page header;
    header.header = &stream[page];
    // An Ogg page header is 27 bytes, the last being the segment count, then one length byte per
    // segment. Two segments of 255 and 10 make a header of 29 and a body of 265. The whole page
    // must lie within the stream.
    header.header_len = 27 + stream[page + 26];
    header.body = &stream[page] + header.header_len;
    header.body_len = 0;
    for (int i = 0; i < stream[page + 26]; ++i)
        header.body_len += stream[page + 27 + i];
    ogg_page_checksum_set(&header);
}

std::vector<uint8_t> WithFalseTotal(std::vector<uint8_t> stream, uint64_t granule)
{
    // Shorter than one page header: there is no granule position to change.
    if (stream.size() < 27)
        return stream;
    // Searches backwards for the capture pattern that begins a page, from the last place where its
    // four bytes fit.
    size_t page = stream.size() - 4;
    while (page > 0 && memcmp(&stream[page], "OggS", 4) != 0)
        --page;
    // The granule position is bytes 6 to 13 of the page, low byte first. The checksum covers them,
    // so it is set after this loop.
    for (int i = 0; i < 8; ++i)
        stream[page + 6 + i] = uint8_t(granule >> (8 * i));
    SetPageChecksum(stream, page);
    return stream;
}
