#pragma once
// What the window keeps until the server has it, kept on disk as well: the
// messages sent that the server has not taken (the unsent queue), the
// changes of texts that failed to reach it (a draft saved or emptied, an
// edit of a message, a note), and the new posts of channels that did not go
// or were left written. One file per account and server, private to the
// user and replaced whole, so that neither a quit, a crash nor a session the
// server ended loses what the user wrote, nor brings back a draft the user
// emptied: the next session of the same account at the same server shows
// the messages as not sent, with their retry, sends the changes again and
// puts the posts back into their channels' composers. Another account, or
// the same name at another server, never sees them.
#include <filesystem>
#include <string>

namespace sevo_app::ui {

class Sevo;

// The file of the account `who` at `server`: in the data folder's "outbox",
// named by a digest of the two, so that no address or name makes a path.
std::filesystem::path outbox_file(const std::string& server, const std::string& who);

// Writes the account's file when what it should hold has changed since it
// was last written (a message sent, taken or failed; a change that failed
// or was taken since; a post kept), and removes it once nothing is left.
// With `leaving` (the window goes), the new post written in the channel
// shown is kept too, and while the server is silent so are the changes and
// posts still on their way: they will not get through before the program
// ends. A failed write leaves the old file and a journal line.
void keep_outbox(Sevo& s, bool leaving = false);

// At the start of a session: the messages of the account's file join the
// unsent queue (with new local numbers), shown as not sent, its changes are
// sent again and its posts wait in their channels' composers.
void take_outbox(Sevo& s);

} // namespace sevo_app::ui
