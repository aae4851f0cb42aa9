#pragma once
// Steps of a step script run against the program of this test process, and
// the test mode's text faults that its report names.
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_probe.h"
#include "display/text/text_checks.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

// The steps' report: each step's line, and the faults found during it.
inline std::string RunSteps(ProgramRun& run, const std::vector<std::string>& steps, int* status = nullptr) {
    const std::filesystem::path out = run.root() / "steps.out";
    std::FILE* log = std::fopen(out.c_str(), "w");
    if (!log) return "the report could not be written";
    const int result = app::run_step_script(run.probe(), steps, log, run.root());
    std::fclose(log);
    if (status) *status = result;
    return read_all(out);
}

// The text faults of a report, each as display::text_fault_key names it.
inline std::set<std::string> TextFaults(const std::string& report) {
    std::set<std::string> faults;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("text fault: ", 0) == 0) faults.insert(display::text_fault_key(line));
    return faults;
}

// The texts of a report in colours their screen fixes that read under
// 4.5:1, each as display::text_fault_key names it.
inline std::set<std::string> GivenColourTexts(const std::string& report) {
    std::set<std::string> texts;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("text in given colours: ", 0) == 0) texts.insert(display::text_fault_key(line));
    return texts;
}

// The faults of a report whose text was cut by the box it was drawn in,
// each as display::text_fault_key names it, one a line.
inline std::string CutTexts(const std::string& report) {
    std::string cut;
    for (const std::string& fault : TextFaults(report))
        if (fault.rfind("text fault: cut by its box", 0) == 0) cut += "  " + fault + "\n";
    return cut;
}

// The texts drawn on the screen now that read under 4.5:1 against what lies
// behind them, one line each ("<text> <ratio>:1"), measured as test mode's
// check measures them after a shot: those in colours of the program's or
// the course's choosing, or with `given` those in colours their screen fixes.
inline std::string UnreadableTexts(ProgramRun& run, bool given = false) {
    const std::vector<display::DrawnText> drawn = run.probe().drawn_texts();
    const display::RgbFrame frame = run.probe().screenshot();
    std::string out;
    for (const display::DrawnText& whole : drawn) {
        const display::DrawnText d = whole.of_kind(given);
        if (d.pieces.empty()) continue;
        const double ratio = display::drawn_contrast(frame, d);
        if (ratio > 0 && ratio < 4.5) out += d.text + " " + std::to_string(ratio).substr(0, 4) + ":1\n";
    }
    return out;
}

}  // namespace kestrova::test
