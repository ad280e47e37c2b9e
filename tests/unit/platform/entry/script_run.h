// Runs kavsh-script on a scenario in a private folder of its own: the profile in DIR/config,
// the runtime folder DIR/run (either may be set to another), the current folder DIR.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

struct ScriptRun {
    int status = -1;       // kavsh-script's exit status; 128 + N when a signal N ended it
    std::string out, err;  // its transcript and standard error
};

class ScriptFolder {
public:
    ScriptFolder()
    {
        char tmpl[] = "/tmp/kavsh-entry-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        config = dir + "/config";
        runtime = dir + "/run";
        mkdir(config.c_str(), 0700);
        mkdir(runtime.c_str(), 0700);
    }
    ~ScriptFolder() { std::filesystem::remove_all(dir); }

    static std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string profile() const { return read(config + "/kavsh.ini"); }

    ScriptRun run(const std::string &script) const
    {
        const std::string scn = dir + "/s.scn";
        std::ofstream(scn, std::ios::binary) << script;
        const std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" +
                                config + "' XDG_RUNTIME_DIR='" + runtime + "' exec '" KAVSH_BINARY_DIR
                                "/kavsh-script' '" + scn + "' >'" + dir + "/out' 2>'" + dir + "/err'";
        const int status = std::system(cmd.c_str());
        ScriptRun r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = read(dir + "/out");
        r.err = read(dir + "/err");
        return r;
    }

    std::string dir, config, runtime;
};
