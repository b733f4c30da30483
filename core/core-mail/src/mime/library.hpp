#pragma once
// GMime keeps state for the whole process (its object types, charset
// tables), set up by g_mime_init. Two threads that each set it up register
// the same types twice, and the second crashes on its first stream. Every
// road into GMime calls gmime_ready() first: one start for the process,
// which a second caller waits for rather than repeats.
namespace core_mail::mime {

void gmime_ready();

} // namespace core_mail::mime
