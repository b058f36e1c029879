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
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                m_seconds[BaseName(run.benchmark_name())] = run.real_accumulated_time / double(run.iterations);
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
    // The name as registered, without the settings the library appends.
    static std::string BaseName(const std::string& name)
    {
        size_t setting = name.find("/min_time:");
        return setting == std::string::npos ? name : name.substr(0, setting);
    }
};

#endif
