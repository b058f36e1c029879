// The table of scripts/bench.sh: from the rounds' lines "SET ROUND NAME MS"
// on standard input (SET: "all" cores or "2cores"), the median of each
// comparison's per-round ratio, with the range of those ratios, and the
// number of rounds.
#include <stdio.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// set -> name -> round -> milliseconds
std::map<std::string, std::map<std::string, std::map<int, double>>> g_times;

// The default zeros stand for "nothing measured": a rounds count of 0 is what tells that apart
// from a time that really is zero.
struct Summary {
    double median = 0, low = 0, high = 0;
    size_t rounds = 0;
};

// Takes the values by copy because it sorts them, so the caller's order is left alone.
Summary Summarise(std::vector<double> values)
{
    Summary s;
    // Must come before the indexing below: with no values, size() / 2 - 1 would wrap round to a
    // huge index, and front() and back() would have nothing to return.
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.rounds = values.size();
    // An odd count takes the middle value, an even one the mean of the two around the middle: five
    // values give index 2, four give the mean of indexes 1 and 2.
    s.median = values.size() % 2 ? values[values.size() / 2]
                                 : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

// Summarises one name's figures over its rounds. Asking for a name that was not in the input adds
// an empty entry to g_times and returns the zero Summary, so the tables still print, with 0.000 in
// that column.
Summary Times(const std::string& set, const std::string& name)
{
    std::vector<double> values;
    for (const auto& [round, ms] : g_times[set][name])
        values.push_back(ms);
    return Summarise(values);
}

// The ratio a / b of each round in which both were measured.
Summary Ratio(const std::string& set, const std::string& a, const std::string& b)
{
    std::vector<double> values;
    // Looking up b inside the loop may insert into the map of names, but std::map keeps references
    // to its other elements valid, so the walk over a's rounds goes on undisturbed.
    for (const auto& [round, ms] : g_times[set][a]) {
        auto other = g_times[set][b].find(round);
        // Rounds without a partner are left out, as are those where b took no time, which would
        // divide by zero. Dividing round by round lets a slow round weigh on both sides: times 2
        // and 4 against 1 and 4 give ratios 2 and 1, median 1.5, where the medians alone would
        // give 3 / 2.5 = 1.2.
        if (other != g_times[set][b].end() && other->second > 0)
            values.push_back(ms / other->second);
    }
    return Summarise(values);
}

// Gives text such as "1.250 [1.100-1.400]", 19 characters, which fits the columns of 22 and more
// that the tables pad it to.
std::string RatioText(const Summary& s)
{
    char text[64];
    snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", s.median, s.low, s.high);
    // A dash marks a comparison with no shared round, which "0.000 [0.000-0.000]" would pass off
    // as a result.
    return s.rounds == 0 ? std::string("-") : text;
}

// The first sound of each long piece: Orvane's, on all cores and on two,
// beside SDL2_mixer's and, as yardsticks, Allegro 5's and SFML's, measured
// in the same rounds.
void PrintFirstSounds()
{
    for (const char* set : {"all", "2cores"}) {
        printf("\nfirst sound, %-9s  Orvane ms [range]        SDL2mix ms  /SDL2mix [range]        "
               "Allegro ms  /Allegro [range]       SFML ms  /SFML [range]\n",
               std::string(set) == "all" ? "all cores" : "2 cores");
        for (const char* piece : {"music-3min.ogg", "music-12min.ogg", "music-60min.ogg"}) {
            const std::string ours = std::string("first_sound/") + piece;
            const Summary times = Times(set, ours);
            printf("%-22s %8.3f [%.3f-%.3f]", piece, times.median, times.low, times.high);
            // These prints continue the row begun above, so the order of the prefixes must match
            // the heading's columns.
            for (const char* other : {"sdl_first_sound/", "allegro_first_sound/", "sfml_first_sound/"}) {
                const std::string theirs = other + std::string(piece);
                // The ratio is ours over theirs, so below 1 means Orvane started the piece sooner.
                printf(" %10.3f  %-24s", Times(set, theirs).median, RatioText(Ratio(set, ours, theirs)).c_str());
            }
            printf("\n");
        }
    }
}

// The plays of a piece above the bound, held compressed (rounds_orvane
// --held): each play's time, and the memory they take beyond the piece's
// compressed bytes.
void PrintHeldRows(const char* file)
{
    const std::string f = file;
    printf("\nheld sound %-16s all cores ms [range]\n", file);
    // Label printed, then the prefix that forms the key with the file name; the prefixes must
    // match what rounds_orvane prints under --held.
    const char* rows[][2] = {{"first play", "held_first_play/"},
                             {"effect over it", "held_effect_play/"},
                             {"restart, looped", "held_restart/"},
                             {"ten effects of it", "held_ten_effects/"}};
    for (const auto& row : rows) {
        const Summary s = Times("all", row[1] + f);
        printf("%-27s %9.3f [%.3f-%.3f]\n", row[0], s.median, s.low, s.high);
    }
    // These figures are MiB, not milliseconds, and rounds_orvane has already taken the compressed
    // size off them: growth of 30 MiB for a 25 MiB file arrives here as 5.
    const Summary peak = Times("all", "held_peak_mib/" + f), steady = Times("all", "held_steady_mib/" + f);
    printf("memory of its plays over its %.1f MiB compressed: peak %.2f MiB [%.2f-%.2f], steady %.2f MiB [%.2f-%.2f]\n",
           Times("all", "held_compressed_mib/" + f).median, peak.median, peak.low, peak.high, steady.median,
           steady.low, steady.high);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string arg = argc > 1 ? argv[1] : "";
    // Any argument ends here, since the data comes only from standard input. Asked-for help goes
    // to stdout with status 0, anything else to stderr with status 2.
    if (arg == "-h" || arg == "--help" || argc > 1) {
        const bool help = arg == "-h" || arg == "--help";
        fputs("usage: rounds_table < ROUNDS\n"
              "Reads the benchmark rounds' lines \"SET ROUND NAME MS\" on standard input\n"
              "(SET: all or 2cores) and prints each comparison's median per-round ratio,\n"
              "with its range and number of rounds. scripts/bench.sh runs it.\n",
              help ? stdout : stderr);
        return help ? 0 : 2;
    }
    std::string set, name;
    int round;
    double ms;
    // All input is read before any table is printed, so the order of the lines does not matter.
    // Reading stops at the first record that does not parse, such as one whose round is not a
    // number, and a repeated set, name and round keeps the last figure.
    while (std::cin >> set >> round >> name >> ms)
        g_times[set][name][round] = ms;

    printf("first load               Orvane ms  limit ms  /limit [range]         SDL2mix ms  /SDL2mix [range]      rounds\n");
    for (const char* file : {"wave-1mb.wav", "wave-10mb.wav", "wave-50mb.wav", "effect.ogg", "music-10s.ogg"}) {
        const std::string f = file;
        // The limit follows the file type: wave-1mb.wav is compared with
        // "plain_read/wave-1mb.wav", effect.ogg with "decoder_loop/effect.ogg".
        const std::string limit = (f.find(".wav") != std::string::npos ? "plain_read/" : "decoder_loop/") + f;
        // The last column counts the rounds of Orvane's own load; a ratio beside it may rest on
        // fewer if its partner lacks some.
        printf("%-24s %9.3f %9.3f  %-22s %9.3f  %-22s %zu\n", file, Times("all", "orvane_load/" + f).median,
               Times("all", limit).median, RatioText(Ratio("all", "orvane_load/" + f, limit)).c_str(),
               Times("all", "sdl_load/" + f).median, RatioText(Ratio("all", "orvane_load/" + f, "sdl_load/" + f)).c_str(),
               Times("all", "orvane_load/" + f).rounds);
    }
    printf("\nmusic-3min.ogg, first load   all cores ms  /SDL2mix [range]       2 cores ms  /SDL2mix [range]\n");
    const char* rows[][2] = {{"Orvane linear", "orvane_linear/"},     {"Orvane 2 threads", "orvane_2threads/"},
                             {"Orvane all cores", "orvane_allcores/"}, {"decoder's own loop", "decoder_loop/"},
                             {"SDL2_mixer decode", "sdl_load/"}};
    // Every row is divided by SDL2_mixer's load from the same set, so the last row is divided by
    // itself and reads 1.000 where it was measured.
    for (const auto& row : rows) {
        const std::string n = std::string(row[1]) + "music-3min.ogg";
        printf("%-28s %12.1f  %-22s %10.1f  %-22s\n", row[0], Times("all", n).median,
               RatioText(Ratio("all", n, "sdl_load/music-3min.ogg")).c_str(), Times("2cores", n).median,
               RatioText(Ratio("2cores", n, "sdl_load/music-3min.ogg")).c_str());
    }
    printf("\nfirst play               all cores ms  read+copy ms  /(read+copy) [range]    "
           "2 cores ms  read+copy ms  /(read+copy) [range]\n");
    const std::string play = "first_play/wave-10mb.wav", copy = "read_and_copy/wave-10mb.wav";
    printf("%-24s %12.3f %13.3f  %-22s %11.3f %13.3f  %s\n", "wave-10mb.wav", Times("all", play).median,
           Times("all", copy).median, RatioText(Ratio("all", play, copy)).c_str(), Times("2cores", play).median,
           Times("2cores", copy).median, RatioText(Ratio("2cores", play, copy)).c_str());
    PrintFirstSounds();
    printf("\neffect play              Orvane us  memcpy us  /memcpy [range]\n");
    // Times 1000 turns milliseconds into microseconds, so 0.125 prints as 125.0; the ratio has no
    // unit and needs no scaling.
    printf("%-24s %9.1f %10.1f  %s\n", "wave-1mb.wav", Times("all", "effect_play/wave-1mb.wav").median * 1000,
           Times("all", "memcpy/wave-1mb.wav").median * 1000,
           RatioText(Ratio("all", "effect_play/wave-1mb.wav", "memcpy/wave-1mb.wav")).c_str());
    printf("\nreplay of a cached sound  all cores ms  SDL2mix ms  /SDL2mix [range]          "
           "2 cores ms  SDL2mix ms  /SDL2mix [range]\n");
    for (const char* file : {"music-3min.ogg", "wave-1mb.wav"}) {
        const std::string ours = std::string("replay/") + file, theirs = std::string("sdl_play/") + file;
        // The two sets are kept apart: a two-core time is only divided by a two-core time.
        const Summary all = Times("all", ours), two = Times("2cores", ours);
        printf("%-24s %8.4f [%.4f-%.4f] %9.5f  %-26s %8.4f [%.4f-%.4f] %9.5f  %s\n", file, all.median, all.low,
               all.high, Times("all", theirs).median, RatioText(Ratio("all", ours, theirs)).c_str(), two.median,
               two.low, two.high, Times("2cores", theirs).median, RatioText(Ratio("2cores", ours, theirs)).c_str());
    }
    printf("\nprogram file, one resource  Orvane ms  read+play ms  /limit [range]         open alone ms\n");
    // The open alone is timed outside the pair, so it has no ratio, only its median.
    printf("%-27s %9.3f %12.3f  %-22s %9.3f\n", "program-50mb.exe (1 MB)",
           Times("all", "file_module_play/program-50mb.exe").median, Times("all", "read_then_play/program-50mb.exe").median,
           RatioText(Ratio("all", "file_module_play/program-50mb.exe", "read_then_play/program-50mb.exe")).c_str(),
           Times("all", "file_module_open/program-50mb.exe").median);
    const Summary lookup = Times("all", "cached_lookup/1000");
    // Times 1e6 turns milliseconds into nanoseconds: 0.00015 prints as 150 ns.
    printf("\ncached lookup of 1000 sounds: %.0f ns [%.0f-%.0f]\n", lookup.median * 1e6, lookup.low * 1e6,
           lookup.high * 1e6);
    // Already a multiple of the PCM size when it arrives, so it is printed unscaled; 1.000 means
    // the peak grew by exactly the size of the decoded sound.
    const Summary peak = Times("all", "peak/music-3min.ogg");
    printf("peak memory of loading music-3min.ogg: %.3f x its PCM [%.3f-%.3f]\n", peak.median, peak.low, peak.high);
    const Summary scenePeak = Times("all", "scene_peak/wave-10mb.wav");
    const Summary sceneSteady = Times("all", "scene_steady/wave-10mb.wav");
    printf("memory of wave-10mb.wav on ten channels: peak %.3f x its PCM [%.3f-%.3f], steady %.3f x [%.3f-%.3f]\n",
           scenePeak.median, scenePeak.low, scenePeak.high, sceneSteady.median, sceneSteady.low, sceneSteady.high);
    // The name is part of the keys, so it must be that of the file the --held rounds were run on,
    // or the rows show zeros.
    PrintHeldRows("music-27min.ogg");
    return 0;
}
