// The pictures of messages: a file's bytes as it was sent, for the people
// of the space whose conversation carries it.
#include "calls.hpp"

namespace test_team::routes {

Response file_read(Call& c) {
    auto file = c.m.files.find(c.id());
    if (file == c.m.files.end() || file->second.body.empty())
        return fail(404, "no such file");
    auto message = c.m.messages.find(file->second.message);
    auto thread = message == c.m.messages.end() ? c.m.threads.end()
                                                : c.m.threads.find(message->second.thread);
    auto space =
        thread == c.m.threads.end() ? c.m.spaces.end() : c.m.spaces.find(thread->second.space);
    if (space == c.m.spaces.end() || !is_member(c.m, space->second))
        return fail(404, "no such file");
    return Response{200, {{"content-type", file->second.mime}}, file->second.body};
}

} // namespace test_team::routes
