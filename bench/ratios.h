#pragma once
// A console report that ends with each road's time as a ratio of its plain
// baseline, pairing "<road>/<case>" with "<baseline>/<case>" (the case being
// the rest of the name: step, backend, iterations), beside the target ratio.
// The machine is shared: ratios of one run, not times, are what compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ne::bench {

class RatioReport : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string road;      // "WorkbenchFirstPaintedPage"
        std::string baseline;  // "PlainQueryFirstRow"
        double target;         // the ratio the road must not exceed; 0: none set
    };
    explicit RatioReport(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[Base(run.benchmark_name())] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Pair& pair : pairs_)
            for (const auto& [name, time] : times_) {
                if (name.rfind(pair.road + '/', 0) != 0)
                    continue;
                const std::string rest = name.substr(pair.road.size());
                const auto baseline = times_.find(pair.baseline + rest);
                if (baseline == times_.end() || baseline->second <= 0)
                    continue;
                const double ratio = time / baseline->second;
                if (pair.target > 0)
                    std::printf("%-64s %6.1fx %s (target %.1fx)%s\n", name.c_str(), ratio, pair.baseline.c_str(),
                                pair.target, ratio <= pair.target ? "" : "  over");
                else
                    std::printf("%-64s %6.1fx %s\n", name.c_str(), ratio, pair.baseline.c_str());
            }
    }

private:
    // The name without an aggregate's suffix ("_median").
    static std::string Base(std::string name)
    {
        const auto underscore = name.rfind("_median");
        if (underscore != std::string::npos && underscore + 7 == name.size())
            name.erase(underscore);
        return name;
    }

    std::vector<Pair> pairs_;
    std::map<std::string, double> times_;
};

} // namespace ne::bench
