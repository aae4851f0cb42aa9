// The program's entry: the trace streams first, the built-in speech engine,
// the classes and seams of each area, the display, the framework's boxes,
// then the framework's own entry with the one application object.
//
// With $KESTROVA_STEPS naming a step script (or "tour" for the demo's tour)
// the program runs on the manual clock and a second thread plays the steps
// against it, saving screenshots into $KESTROVA_SHOTS (the current folder
// when unset) and reporting each step on standard output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/app/app.h"
#include "core/app/program_probe.h"
#include "core/app/register.h"
#include "core/config/trace.h"
#include "lessons/register_lessons.h"
#include "platform/afx/afx.h"
#include "platform/base/clock.h"
#include "platform/speech/asr_api.h"
#include "platform/ui/display.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tracking/tracking_register.h"

namespace {

std::vector<std::string> ReadSteps(const std::string& source) {
    if (source == "tour") return kestrova::app::demo_tour_steps();
    std::vector<std::string> steps;
    std::ifstream in(source);
    for (std::string line; std::getline(in, line);) steps.push_back(line);
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    kestrova::trace_streams();
    kestrova::app::InstallPlatformHosts();
    kestrova::speech::register_asr_engine();
    kestrova::app::RegisterApplicationClasses();
    kestrova::tracking::RegisterTrackingClasses();
    kestrova::lessons::RegisterLessonClasses();
    kestrova::reference::RegisterOptionsClasses();
    kestrova::reference::RegisterReferenceClasses();
    const char* stepsSource = std::getenv("KESTROVA_STEPS");
    const bool scripted = stepsSource && *stepsSource;
    if (scripted) kestrova::clock::use_manual(kestrova::clock::wall_us());
    kestrova::ui::start_display({});
    kestrova::afx::use_dialog_message_boxes();
    int result = 0;
    int stepsResult = 0;
    {
        std::unique_ptr<kestrova::app::ProgramProbe> probe;
        std::thread driver;
        if (scripted) {
            probe = std::make_unique<kestrova::app::ProgramProbe>();
            const char* shots = std::getenv("KESTROVA_SHOTS");
            driver = std::thread([&probe, &stepsResult, steps = ReadSteps(stepsSource),
                                  folder = std::string(shots && *shots ? shots : ".")] {
                stepsResult = kestrova::app::run_step_script(*probe, steps, stdout, folder);
            });
        }
        {
            CPravettoApp application;
            result = AfxWinMain(argc, argv);
        }
        if (probe) probe->mark_ended();
        if (driver.joinable()) driver.join();
    }
    kestrova::ui::stop_display();
    return stepsResult != 0 ? 2 : result;
}
