// A console reporter that also prints, after the runs, how benchmarks of one run compare: for each
// pair (A, B), the mean real time of A over that of B, so both figures and their ratio come from one
// run on one machine state.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Pairs (A, B) of run names as Google Benchmark prints them (with their arguments, e.g.
    // "BM_X/1000/real_time"); A and B must use the same time unit.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_pairs(std::move(pairs))
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                auto& [sum, count] = m_realTimes[run.benchmark_name()];
                sum += run.GetAdjustedRealTime();
                ++count;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\nSame run, side by side (mean real time, time of A / time of B):\n";
        for (const auto& [nameA, nameB] : m_pairs) {
            const auto a = m_realTimes.find(nameA);
            const auto b = m_realTimes.find(nameB);
            if (a == m_realTimes.end() || b == m_realTimes.end())
                continue;
            const double timeA = a->second.first / a->second.second;
            const double timeB = b->second.first / b->second.second;
            std::array<char, 256> line{};
            std::snprintf(line.data(), line.size(), "  A %-44s %10.2f\n  B %-44s %10.2f   A/B %.2f   B/A %.2f\n",
                          nameA.c_str(), timeA, nameB.c_str(), timeB, timeB > 0 ? timeA / timeB : 0.0,
                          timeA > 0 ? timeB / timeA : 0.0);
            out << line.data();
        }
        out.flush();
    }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    // Sum and count of the real times of each run name (several with --benchmark_repetitions).
    std::map<std::string, std::pair<double, int>> m_realTimes;
};

// Runs the registered benchmarks with a RatioReporter over the given pairs; the body of main().
inline int runWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
