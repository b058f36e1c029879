// A console reporter that also keeps each benchmark's time per iteration, so
// that a run can end with a table of ratios, and can write them to a file
// for another process's table.
#ifndef ORVANE_BENCH_RATIO_REPORTER_H
#define ORVANE_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    // Shows only the median of each benchmark's repetitions.
    void SetMedianOnly() { m_medianOnly = true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs)
            if (!m_medianOnly || run.run_type != Run::RT_Iteration || run.repetitions <= 1)
                if (!m_medianOnly || run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                    shown.push_back(run);
        ConsoleReporter::ReportRuns(shown);
        // With repetitions, the median of them; else the one run.
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_seconds[BaseName(run)] =
                        run.GetAdjustedRealTime() * TimeUnitSeconds(run.time_unit);
            } else if (run.repetitions <= 1) {
                m_seconds[BaseName(run)] = run.real_accumulated_time / double(run.iterations);
            }
        }
    }

    double Seconds(const std::string& name) const
    {
        auto found = m_seconds.find(name);
        return found != m_seconds.end() ? found->second : 0.0;
    }

    bool Save(const std::string& path) const
    {
        FILE* out = fopen(path.c_str(), "w");
        if (out == nullptr)
            return false;
        for (const auto& [name, seconds] : m_seconds)
            fprintf(out, "%s %.9g\n", name.c_str(), seconds);
        return fclose(out) == 0;
    }

    std::map<std::string, double> m_seconds;

private:
    bool m_medianOnly = false;

    static double TimeUnitSeconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        default: return 1.0;
        }
    }

    // The name as registered, with its argument, without the settings the
    // library appends.
    static std::string BaseName(const Run& run)
    {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }
};

#endif
