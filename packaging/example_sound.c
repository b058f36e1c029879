/* Writes the example's click.wav: 0.15 s of a 1 kHz triangle wave fading
 * out, 16-bit mono PCM at 22050 Hz, in integer arithmetic so every build
 * writes the same bytes. Built and run on the build machine.
 * Usage: example_sound FILE */
#include <stdio.h>

enum { kRate = 22050, kFrames = kRate * 15 / 100, kPeriod = 22 };

static void PutLe(unsigned long value, int bytes, FILE* file)
{
    for (int i = 0; i < bytes; ++i)
        fputc((int)((value >> (8 * i)) & 0xff), file);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    FILE* file = fopen(argv[1], "wb");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    const unsigned long dataBytes = kFrames * 2;
    fputs("RIFF", file);
    PutLe(36 + dataBytes, 4, file);
    fputs("WAVEfmt ", file);
    PutLe(16, 4, file);
    PutLe(1, 2, file); /* PCM */
    PutLe(1, 2, file); /* mono */
    PutLe(kRate, 4, file);
    PutLe(kRate * 2, 4, file);
    PutLe(2, 2, file);
    PutLe(16, 2, file);
    fputs("data", file);
    PutLe(dataBytes, 4, file);
    for (long i = 0; i < kFrames; ++i) {
        long phase = i % kPeriod;
        long triangle = phase < kPeriod / 2 ? phase * 4 - kPeriod : 3 * kPeriod - phase * 4; /* -22..22 */
        long sample = triangle * 1000 * (kFrames - i) / kFrames;
        PutLe((unsigned long)sample & 0xffff, 2, file);
    }
    return fclose(file) == 0 ? 0 : 1;
}
