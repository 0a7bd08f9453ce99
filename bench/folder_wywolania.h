/*
 * Points the process environment at a fresh temporary folder, fills it with the library and a
 * settings file, then uses the command line itself to register the library and create the demo
 * database. Each run forks a child whose two output streams go to files in that folder, and waits
 * for it, so an Outcome is complete on return. The environment is shared by the whole process, so
 * the Folder constructed last decides what later runs see.
 */
#pragma once
// A folder for running `dravolen call` as a user runs it: the library
// registered, a settings file and the demo database, removed with the
// folder; each run of the command line gives its answer and the process's
// peak resident memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravolen::bench {

struct Outcome {
    // Stays -1 when the child could not be started or was ended by a signal; 126 means chdir
    // failed, 127 that execv returned.
    int status = -1;
    long long peakBytes = 0;
    std::string out, err;
};

inline std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravolen-bench-XXXXXX").string();
        // mkdtemp writes over the six X in place, so the pattern has to be a modifiable string.
        path_ = ::mkdtemp(pattern.data());
        ::setenv("DRAVOLEN_REGISTRY", file("registry").c_str(), 1);
        ::setenv("DRAVOLEN_CONFIG", file("dravolen.conf").c_str(), 1);
        ::setenv("DRAVOLEN_PROVIDER", "embedded", 1);
        ::setenv("DRAVOLEN_DATA_FOLDER", file("data").c_str(), 1);
        ::unsetenv("DRAVOLEN_TECH_LOGIN");
        ::unsetenv("DRAVOLEN_TECH_PASSWORD");
        std::filesystem::copy_file(DRAVOLEN_LIBRARY_FILE, file("libdravolen.so"));
        // The temporary stream closes at the end of the statement, so the settings are on disk
        // before the first run.
        std::ofstream(file("VamFK.ini"), std::ios::binary)
            << "[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=T\r\n[demo]\r\nSERWER=localhost\r\nBAZA=demo\r\nUZYTKOWNIK=ksiegowy\r\n";
        ready_ = run({"register", file("libdravolen.so")}).status == 0 && run({"init-db", "demo", "--demo"}).status == 0;
    }
    ~Folder() {
        // With an error code remove_all reports a failed removal without throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool ready() const { return ready_; }

    // One run of the command line with its peak resident memory.
    Outcome run(const std::vector<std::string>& words) const {
        std::vector<std::string> all{DRAVOLEN_CLI_FILE};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of all, which must not change until execv.
        for (auto& w : all) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string out = file("out"), err = file("err");
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(path_.c_str()) != 0) ::_exit(126);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        Outcome r;
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child, so an earlier, larger run does not raise the
        // figure.
        if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Linux counts ru_maxrss in kilobytes: 2048 becomes 2097152 bytes.
            r.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
        }
        r.out = readAll(out);
        r.err = readAll(err);
        return r;
    }

private:
    std::string path_;
    bool ready_ = false;
};

}  // namespace dravolen::bench
