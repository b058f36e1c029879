// A stream rewritten packet by packet, to fool a seam check that compares
// decoded audio: around every seam of a decode in `segments` parts, a run of
// four long-block packets repeats, so that the frames there repeat every
// 4096, and the pages before the first seam claim `shift` frames more than
// they hold. The segment after that seam then lands `shift` frames early on
// audio that looks the same as where it belongs.
#ifndef ORVANE_TEST_OGG_FORGE_H
#define ORVANE_TEST_OGG_FORGE_H

#include "loading/ogg_source.h"
#include "support/riff_builder.h"

#include <ogg/ogg.h>

#include <stdint.h>

#include <vector>

// The packets of a one-link stream, its three headers first. Empty when it
// cannot be read.
inline std::vector<Bytes> OggPackets(const Bytes& stream, uint32_t* serial)
{
    std::vector<Bytes> packets;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(stream.size()));
    memcpy(buffer, stream.data(), stream.size());
    ogg_sync_wrote(&sync, long(stream.size()));
    ogg_stream_state in;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            *serial = uint32_t(ogg_page_serialno(&page));
            ogg_stream_init(&in, int(*serial));
            started = true;
        }
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) == 1)
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    if (started)
        ogg_stream_clear(&in);
    ogg_sync_clear(&sync);
    return packets;
}

// The long-block audio packets of a stream's packets after its first audio
// packet, up to any other; empty unless its blocks are of 256 and 2048
// frames and there are 64 of them or more.
inline std::vector<Bytes> LongBlockRun(const Bytes& stream, const std::vector<Bytes>& packets)
{
    std::vector<Bytes> run;
    OggVorbis_File decoder;
    const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
    if (packets.size() < 4 || !OpenOggOrigin(origin, &decoder))
        return run;
    vorbis_info* info = ov_info(&decoder, 0);
    for (size_t i = 4; i < packets.size(); ++i) {
        ogg_packet packet = {const_cast<uint8_t*>(packets[i].data()), long(packets[i].size()), 0, 0, 0, 0};
        if (vorbis_packet_blocksize(info, &packet) != 2048)
            break;
        run.push_back(packets[i]);
    }
    if (vorbis_info_blocksize(info, 1) != 2048 || run.size() < 64)
        run.clear();
    ov_clear(&decoder);
    return run;
}

// A stream of the three headers and the audio packets, 16 to a page, packet
// i claiming granule(i).
template <class Granule>
Bytes WriteOggStream(const std::vector<Bytes>& headers, const std::vector<Bytes>& audio, uint32_t serial,
                     const Granule& granule)
{
    constexpr size_t kPagePackets = 16;
    Bytes out;
    ogg_stream_state writer;
    ogg_stream_init(&writer, int(serial));
    auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&writer, &page) != 0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    auto add = [&](const Bytes& bytes, int64_t position, bool first, bool last, int64_t number) {
        ogg_packet packet = {const_cast<uint8_t*>(bytes.data()), long(bytes.size()), first, last, position, number};
        ogg_stream_packetin(&writer, &packet);
    };
    add(headers[0], 0, true, false, 0);
    flush();
    add(headers[1], 0, false, false, 1);
    add(headers[2], 0, false, false, 2);
    flush();
    for (size_t i = 0; i < audio.size(); ++i) {
        add(audio[i], granule(i), false, i + 1 == audio.size(), int64_t(i) + 3);
        if ((i + 1) % kPagePackets == 0)
            flush();
    }
    flush();
    ogg_stream_clear(&writer);
    return out;
}

// Empty when the stream has fewer than 64 long-block audio packets in a row
// after its first, or its blocks are not 256 and 2048 frames.
inline Bytes ForgedSeams(const Bytes& stream, int segments, int64_t shift = 4096)
{
    constexpr int64_t kStep = 1024;  // frames each long block after the first gives
    uint32_t serial = 0;
    const std::vector<Bytes> packets = OggPackets(stream, &serial);
    const std::vector<Bytes> run = LongBlockRun(stream, packets);
    if (run.empty())
        return Bytes();
    // Packet i gives frames [(i - 1) x 1024, i x 1024); 16 packets around the
    // packet giving a seam's frame are four packets over and over.
    std::vector<Bytes> audio = run;
    const int64_t total = int64_t(audio.size() - 1) * kStep;
    for (int k = 1; k < segments; ++k) {
        const size_t at = size_t(total * k / segments / kStep + 1);
        for (size_t i = at - 8; i < at + 8 && i < audio.size(); ++i)
            audio[i] = run[at - 8 + (i - (at - 8)) % 4];
    }
    // The first page's claim is left alone: it sets where the stream begins.
    return WriteOggStream(packets, audio, serial, [&](size_t i) {
        const int64_t frame = int64_t(i) * kStep;
        return frame + (i >= 16 && frame < total / segments ? shift : 0);
    });
}

// The stream's run of long-block packets `times` over: a longer stream of
// the same headers, pages of 16 packets with true granule positions, of its
// own serial number or the one given.
inline Bytes LongerStream(const Bytes& stream, int times, uint32_t newSerial = 0)
{
    uint32_t serial = 0;
    const std::vector<Bytes> packets = OggPackets(stream, &serial);
    const std::vector<Bytes> run = LongBlockRun(stream, packets);
    std::vector<Bytes> audio;
    for (int i = 0; i < times; ++i)
        audio.insert(audio.end(), run.begin(), run.end());
    if (run.empty())
        return Bytes();
    return WriteOggStream(packets, audio, newSerial != 0 ? newSerial : serial,
                          [](size_t i) { return int64_t(i) * 1024; });
}

#endif
