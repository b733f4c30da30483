#pragma once
// What one HTTP transfer collects: the body up to a limit, and the status and
// completeness of the final reply head. The callbacks have the shape of
// libcurl's write and header functions; libcurl itself stays in the sources.
#include <cstddef>
#include <string>

namespace soubory::transfer {

// Initialises libcurl once for the process.
void global_init();

struct Transfer {
    std::string body;
    std::size_t limit = 0;
    bool over_limit = false;
    long head_status = 0;
    bool head_done = false;

    // Appends to body; returns 0 (which aborts the transfer) past the limit.
    static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user);
    // Notes the status of each reply head and when the final one has ended.
    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user);
};

// Sets a libcurl easy handle's write and header callbacks to collect into t.
void attach(void* curl_handle, Transfer& t);

} // namespace soubory::transfer
