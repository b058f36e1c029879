// One table of formats handed to CreateSoundBuffer, on whichever device this
// is built for: Wine's DirectSound in the Windows build, the OpenAL layer on
// Linux. It prints each row's verdict; given the other system's printout,
// it compares them row for row and fails on any difference.
// Usage: device_formats [OTHER-SYSTEM-VERDICTS]
#include "support/test_module.h"
#include "tools/sound_files.h"

#include <dsound.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The name is the key by which the two printouts are matched, so it must be unique in the table
// and the same in both builds. A row with knownDifference set is still compared and printed, but a
// difference there does not fail the run.
struct Row {
    std::string name;
    std::vector<unsigned char> format;  // WAVEFORMATEX and its extra bytes
    const char* knownDifference = nullptr;  // why the two systems differ here
};

// Writes 18 bytes, or 40 for tag 0xFFFE, whose 22 extra bytes are 2 of valid bits, 4 of speakers
// and 16 of GUID. align is taken as given, not worked out from channels and bits, so a row can
// state one that contradicts them.
std::vector<unsigned char> Format(unsigned tag, unsigned channels, unsigned bits, unsigned align, unsigned subformat = 0)
{
    std::vector<unsigned char> out;
    const unsigned rate = 44100;
    PutLittleEndian(out, tag, 2);
    PutLittleEndian(out, channels, 2);
    PutLittleEndian(out, rate, 4);
    // The byte rate follows align even where align is odd: 16-bit stereo gives 44100 * 4 = 176400,
    // the row with alignment 3 gives 132300.
    PutLittleEndian(out, rate * align, 4);
    PutLittleEndian(out, align, 2);
    PutLittleEndian(out, bits, 2);
    PutLittleEndian(out, tag == 0xFFFE ? 22 : 0, 2);
    if (tag == 0xFFFE) {
        PutLittleEndian(out, bits, 2);                                     // valid bits
        PutLittleEndian(out, channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0x3F, 4);  // speakers
        // Extensible rows differ in the GUID's first byte alone: 1 for PCM, 3 for float.
        const unsigned char guid[16] = {static_cast<unsigned char>(subformat), 0, 0, 0, 0, 0, 0x10, 0,
                                        0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        out.insert(out.end(), guid, guid + 16);
    }
    return out;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    // Four depths by three channel counts, each plain and extensible, make 24 rows. 24-bit with 6
    // channels has align 6 * 24 / 8 = 18.
    for (unsigned bits : {8u, 16u, 24u, 32u}) {
        for (unsigned channels : {1u, 2u, 6u}) {
            const unsigned align = channels * bits / 8;
            const std::string name = "PCM " + std::to_string(bits) + "-bit " + std::to_string(channels) + "ch";
            rows.push_back({name, Format(1, channels, bits, align)});
            rows.push_back({name + " extensible", Format(0xFFFE, channels, bits, align, 1)});
        }
    }
    rows.push_back({"float 32-bit 2ch", Format(3, 2, 32, 8)});
    rows.push_back({"float 32-bit 2ch extensible", Format(0xFFFE, 2, 32, 8, 3)});
    rows.push_back({"float 64-bit 2ch", Format(3, 2, 64, 16),
                    "Wine's DirectSound takes 64-bit float; Windows' and the Linux layer refuse it"});
    rows.push_back({"mu-law 8-bit 1ch", Format(7, 1, 8, 1)});
    rows.push_back({"MS ADPCM 4-bit 1ch", Format(2, 1, 4, 256)});
    rows.push_back({"PCM 16-bit 2ch, block alignment 3", Format(1, 2, 16, 3)});
    rows.push_back({"PCM 12-bit 1ch in 2 bytes", Format(1, 1, 12, 2)});
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    IDirectSound* device = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &device, nullptr)) ||
        FAILED(device->SetCooperativeLevel(TestWindowHandle(), DSSCL_NORMAL))) {
        fprintf(stderr, "no sound device\n");
        return 1;
    }
    std::map<std::string, std::string> other;
    if (argc == 2) {
        FILE* in = fopen(argv[1], "r");
        char line[256];
        while (in != nullptr && fgets(line, sizeof line, in) != nullptr) {
            std::string text(line);
            // The last colon parts name from verdict, and ten characters are 0x with its eight
            // digits, so the line end is dropped. Lines that report a difference land in the map
            // too, under keys that no row has.
            const size_t colon = text.rfind(": ");
            if (colon != std::string::npos)
                other[text.substr(0, colon)] = text.substr(colon + 2, 10);
        }
        if (in != nullptr)
            fclose(in);
    }
    int differences = 0;
    for (Row& row : Rows()) {
        DSBUFFERDESC desc;
        memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
        desc.dwBufferBytes = 4096;
        desc.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(row.format.data());
        IDirectSoundBuffer* buffer = nullptr;
        HRESULT result = device->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (buffer != nullptr)
            buffer->Release();
        char verdict[16];
        // Cast to unsigned first: a failure code is negative as an HRESULT, and where long has 64
        // bits it would otherwise print sixteen digits.
        snprintf(verdict, sizeof verdict, "0x%08lX", static_cast<unsigned long>(static_cast<unsigned>(result)));
        printf("%s: %s\n", row.name.c_str(), verdict);
        // A row absent from the other printout, or a printout that could not be opened, reads as
        // an empty string here; that equals no verdict and so counts as a difference.
        if (argc == 2 && other[row.name] != verdict) {
            const bool known = row.knownDifference != nullptr;
            printf("  %s: the other system says %s%s%s\n", known ? "differs as known" : "DIFFERS",
                   other[row.name].c_str(), known ? "; " : "", known ? row.knownDifference : "");
            differences += known ? 0 : 1;
        }
    }
    device->Release();
    return differences == 0 ? 0 : 1;
}
