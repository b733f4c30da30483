#pragma once
// Runs in a forked child: replaces it with the program args[0] and its
// arguments, or ends it with 127 when that cannot start.
#include <unistd.h>

#include <string>
#include <vector>

namespace test_mail::detail {

[[noreturn]] inline void exec_args(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace test_mail::detail
