// kavsh-script: runs kavsh headless under a scenario file and prints the transcript.
//
//   kavsh-script [--without-resource ID]... [--watch-poll] [--watch-limit] SCENARIO
//
// --without-resource makes a resource (a number such as 1000, or a name) unfindable, to see the
// start-up without it. --watch-poll makes the document watcher poll, --watch-limit makes it find
// the inotify watch limit reached (as KAVSH_WATCH_POLL=1 and KAVSH_WATCH_LIMIT=1). Exit status: the program's exit code; 3 when the scenario ended while the
// program still ran; 2 for a malformed scenario, one over 16 MiB, or an action that could not be
// played.
#include "platform/winsys/resources.h"
#include "platform/script/script_frontend.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--without-resource") == 0 && i + 1 < argc) {
            resource_hide(argv[++i]);
        } else if (std::strcmp(argv[i], "--watch-poll") == 0) {
            ::setenv("KAVSH_WATCH_POLL", "1", 1);
        } else if (std::strcmp(argv[i], "--watch-limit") == 0) {
            ::setenv("KAVSH_WATCH_LIMIT", "1", 1);
        } else {
            std::cerr << "kavsh-script: unknown option " << argv[i] << "\n";
            return script::EXIT_BAD_SCENARIO;
        }
    }
    if (i + 1 != argc) {
        std::cerr << "usage: kavsh-script [--without-resource ID]... SCENARIO\n";
        return script::EXIT_BAD_SCENARIO;
    }
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
        std::cerr << "kavsh-script: cannot read " << argv[i] << "\n";
        return script::EXIT_BAD_SCENARIO;
    }
    // Read with a bound, so that /dev/zero or a runaway file cannot take all memory.
    std::string text(script::MAX_SCENARIO_SIZE + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > script::MAX_SCENARIO_SIZE) {
        std::cerr << "kavsh-script: " << argv[i] << ": larger than 16 MiB; not a scenario\n";
        return script::EXIT_BAD_SCENARIO;
    }
    if (file.bad()) {
        std::cerr << "kavsh-script: cannot read " << argv[i] << "\n";
        return script::EXIT_BAD_SCENARIO;
    }
    std::istringstream in(std::move(text));
    std::vector<script::Action> actions;
    std::string error;
    if (!script::parse_scenario(in, actions, error)) {
        std::cerr << "kavsh-script: " << argv[i] << ": " << error << "\n";
        return script::EXIT_BAD_SCENARIO;
    }
    return script::run_scenario(actions, std::cout, std::cerr, "/proc/self/exe");
}
