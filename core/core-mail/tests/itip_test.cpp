// Invitations read from their calendar text, and the REPLY written back,
// which python3-icalendar reads as an independent calendar reader.
#include "core_mail/itip.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using itip::PartStat;
using itip::Recurrence;

// Wraps the given lines in one calendar with one event whose UID is u1. The closing END:VEVENT is
// appended directly, so event_lines must end with a CRLF of its own or its last property would run
// into that line.
std::string calendar(const std::string& event_lines, const std::string& before = "METHOD:REQUEST\r\n") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + before + "BEGIN:VEVENT\r\nUID:u1\r\n" + event_lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One text holds many irregular spellings at once: bare LF beside CRLF, property names and
// keywords in lower case, blanks around values, a folded line, quoted parameters, a nested alarm
// and a second event. The checks below then show which of them the reader evens out.
TEST(Itip, ReadsTheFirstEvent) {
    auto invite = itip::parse("BEGIN:VCALENDAR\nmethod:request\n"
                              "BEGIN:VEVENT\r\nUID: a\\,b \r\n"
                              "SUMMARY:Quarterly\r\n  review\\, draft\\n2\r\n"
                              "DTSTART:20240105T090000Z\r\nDTEND:20240105T100000Z\r\n"
                              "ORGANIZER:MAILTO:Petr@Example.ORG\r\n"
                              "ATTENDEE;CN=\"Novák, Jan\";PARTSTAT=accepted:MAILTO:Jan.Novak@Example.ORG\r\n"
                              "ATTENDEE;X-A=\"a:b\";CN=Eva:mailto:eva@example.org\r\n"
                              "ATTENDEE;CN=\"x;y\":mailto:z@example.org\r\n"
                              "SEQUENCE:+3\r\nSTATUS:cancelled\r\nRRULE:freq=daily;interval=2\r\n"
                              "DESCRIPTION:event\r\nLOCATION:Sál\r\nURL: https://example.org/m \r\n"
                              "RECURRENCE-ID:bad\r\n"
                              "BEGIN:VALARM\r\nDESCRIPTION:alarm\r\nATTENDEE:mailto:alarm@example.org\r\nEND:VALARM\r\n"
                              "END:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nUID:second\r\nSUMMARY:ignored\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(invite);
    const itip::CalendarEvent& e = invite->event;
    EXPECT_EQ(invite->method, "REQUEST");
    EXPECT_EQ(e.uid, "a,b");
    EXPECT_EQ(e.summary, "Quarterly review, draft\n2"); // exactly one blank unfolds away
    // 2024-01-05T09:00:00Z: midnight of that day is 1704412800, and nine hours add 32400. The end
    // is 3600 seconds later.
    EXPECT_EQ(e.start, 1704445200);
    EXPECT_EQ(e.end, 1704448800);
    EXPECT_FALSE(e.all_day);
    // Without a CN the organizer's name is empty. The MAILTO: prefix is taken off whatever its
    // case, and the address is lowered.
    EXPECT_EQ(e.organizer, (std::pair<std::string, std::string>{"", "petr@example.org"}));
    // A quoted comma stays in the name, and the quoted colon in X-A does not end the parameters,
    // so the address after it is still found. A semicolon does end the name, which makes "x;y"
    // read as x. Without a PARTSTAT an attendee counts as NeedsAction, and the alarm's attendee
    // comes fourth because nested lines are read along.
    EXPECT_EQ(e.attendees, (std::vector<itip::Attendee>{{"Novák, Jan", "jan.novak@example.org", {PartStat::Accepted}},
                                                        {"Eva", "eva@example.org", {PartStat::NeedsAction}},
                                                        {"x", "z@example.org", {PartStat::NeedsAction}},
                                                        {"", "alarm@example.org", {PartStat::NeedsAction}}}));
    EXPECT_EQ(e.sequence, 3u);
    EXPECT_TRUE(e.cancelled);
    // The frequency alone gives the value; the interval of 2 has no place in it.
    EXPECT_EQ(e.repeat, Recurrence::Daily);
    EXPECT_EQ(e.description, "alarm"); // a nested component's lines count as the event's
    EXPECT_EQ(e.location, "Sál");
    EXPECT_EQ(e.url, "https://example.org/m");
    // A RECURRENCE-ID that cannot be read is dropped and the invitation stands, whereas the table
    // in the next test refuses the whole invitation for an unreadable DTEND.
    EXPECT_EQ(invite->recurrence_id, std::nullopt);
}

TEST(Itip, TimesRulesAndRefusals) {
    struct Case {
        const char* lines;
        std::optional<std::int64_t> start; // none: no invitation
        bool all_day = false;
    };
    // The instants can be worked out by hand. 02:30 on 27 October occurs in Berlin first at +02:00
    // and then at +01:00; the earlier is 00:30Z, which is 1729989000. 09:00 in Prague in January
    // is 08:00Z, or 1704441600. A value of eight digits makes an all-day event starting at
    // midnight UTC, even where VALUE says DATE-TIME.
    const Case cases[] = {
        // The hour skipped when summer time begins cannot be read; the repeated
        // one is the earlier instant.
        {"DTSTART;TZID=Europe/Berlin:20240331T023000\r\n", std::nullopt},
        {"DTSTART;TZID=Europe/Berlin:20241027T023000\r\n", 1729989000},
        {"DTSTART;TZID=\"Europe/Prague\":20240105T090000\r\n", 1704441600},
        // A zone the database does not know: the local time as UTC.
        {"DTSTART;TZID=W. Europe Standard Time:20240105T090000\r\n", 1704445200},
        {"DTSTART;VALUE=DATE:20240105\r\n", 1704412800, true},
        {"DTSTART:20240105\r\n", 1704412800, true},
        {"DTSTART;VALUE=DATE-TIME:20240105\r\n", 1704412800, true},
        {"DTSTART:20240105T0900\r\n", std::nullopt},
        {"DTSTART:20240230T090000Z\r\n", std::nullopt},
        {"DTSTART:20240105T090000Z\r\nDTEND:never\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto invite = itip::parse(calendar(c.lines));
        // This has to stop the test on a mismatch: past it, a parsed invitation means that the row
        // holds a start, so reading *c.start below is valid.
        ASSERT_EQ(invite.has_value(), c.start.has_value()) << c.lines;
        if (invite) {
            EXPECT_EQ(invite->event.start, *c.start) << c.lines;
            EXPECT_EQ(invite->event.all_day, c.all_day) << c.lines;
        }
    }
    // The zone name is kept as sent even though the time was read as UTC, so the name by itself
    // does not prove that the start was converted.
    EXPECT_EQ(itip::parse(calendar("DTSTART;TZID=W. Europe Standard Time:20240105T090000\r\n"))->event.tzid,
              "W. Europe Standard Time");

    // BYDAY matters when it names all five working days, which turns Weekly into Weekdays; two
    // days stay Weekly. A yearly rule reads as None, the same as no rule.
    const std::pair<const char*, Recurrence> rules[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE", Recurrence::Weekly},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Recurrence::Weekdays},
        {"FREQ=MONTHLY", Recurrence::Monthly},
        {"FREQ=YEARLY", Recurrence::None},
    };
    for (auto [rule, want] : rules)
        EXPECT_EQ(itip::parse(calendar("RRULE:" + std::string(rule) + "\r\n"))->event.repeat, want) << rule;
    // A sequence that is negative, empty, not a number or too large for 32 bits (4294967296 is
    // 2^32) counts as 0, and the event is still read.
    for (const char* seq : {"-1", "", "abc", "4294967296"})
        EXPECT_EQ(itip::parse(calendar("SEQUENCE:" + std::string(seq) + "\r\n"))->event.sequence, 0u) << seq;

    // No END of the event, or no UID: nothing.
    EXPECT_FALSE(itip::parse("BEGIN:VEVENT\r\nUID:u1\r\n"));
    // The UID is trimmed before it is checked, so one of blanks alone is as good as missing.
    EXPECT_FALSE(itip::parse("BEGIN:VEVENT\r\nUID:  \r\nEND:VEVENT\r\n"));
    EXPECT_FALSE(itip::parse(""));
    // Case and surrounding blanks do not matter, and a word outside the known ones falls back to
    // NeedsAction instead of failing.
    EXPECT_EQ(PartStat::parse(" tentative ").kind, PartStat::Tentative);
    EXPECT_EQ(PartStat::parse("DELEGATED").kind, PartStat::NeedsAction);
}

TEST(Itip, ReplyIsEscapedFoldedAndAnswersTheOrganizer) {
    // The escapes in the summary are undone by parse and must be put back by the reply. The
    // description is there to prove that it is not carried over.
    auto invite = itip::parse(calendar("SUMMARY:Porada\\, tým\\nB\r\nDTSTART;TZID=Europe/Prague:20240105T090000\r\n"
                                       "DTEND;TZID=Europe/Prague:20240105T100000\r\nSEQUENCE:2\r\n"
                                       "ORGANIZER;CN=Petr Malý:mailto:petr@example.org\r\n"
                                       "DESCRIPTION:not in the reply\r\n"));
    ASSERT_TRUE(invite);
    const std::int64_t now = 1704067200; // 2024-01-01T00:00:00Z
    // The current time is an argument, which fixes DTSTAMP and lets the whole calendar text be
    // compared below.
    auto draft = itip::answer(invite->event, "Jana \"J\" Nová", "jana@example.org", {PartStat::Accepted}, now,
                              "Přijato");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->to, (std::vector<mail::Address>{{"petr@example.org", "Petr Malý"}}));
    // The subject takes the unescaped summary, real line break included, while the calendar's
    // SUMMARY has it escaped again as \n.
    EXPECT_EQ(draft->subject, "Přijato: Porada, tým\nB");
    EXPECT_EQ(draft->text, draft->subject);
    EXPECT_TRUE(draft->cc.empty() && draft->in_reply_to.empty() && !draft->html && !draft->replying_to);
    // Double quotes inside the name become single ones, since a quoted parameter value cannot
    // contain them. The ATTENDEE line breaks after "mailto:" because it has reached exactly 75
    // bytes there, with á counting as two. Both times lie in January, so the zone needs just the
    // standard rule that began on 29 October 2023.
    EXPECT_EQ(*draft->calendar, "BEGIN:VCALENDAR\r\nPRODID:-//Vostrel//core-mail//CS\r\nVERSION:2.0\r\n"
                                "CALSCALE:GREGORIAN\r\nMETHOD:REPLY\r\n"
                                // The zone its local times are in, as in force then.
                                "BEGIN:VTIMEZONE\r\nTZID:Europe/Prague\r\nBEGIN:STANDARD\r\n"
                                "DTSTART:20231029T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                "TZNAME:CET\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                                "BEGIN:VEVENT\r\nUID:u1\r\n"
                                "DTSTAMP:20240101T000000Z\r\nSEQUENCE:2\r\n"
                                "DTSTART;TZID=Europe/Prague:20240105T090000\r\n"
                                "DTEND;TZID=Europe/Prague:20240105T100000\r\n"
                                "SUMMARY:Porada\\, tým\\nB\r\n"
                                "ORGANIZER;CN=\"Petr Malý\":mailto:petr@example.org\r\n"
                                "ATTENDEE;CN=\"Jana 'J' Nová\";ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:\r\n"
                                " jana@example.org\r\nSTATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n");

    // UTC for an unknown zone, dates for an all-day event, a bare one-word name.
    auto windows = itip::parse(calendar("DTSTART;TZID=W. Europe Standard Time:20240105T090000\r\n"));
    // The searched text starts and ends with a CRLF, so it matches a whole line and not a part of
    // one.
    EXPECT_NE(itip::reply(windows->event, "Jana", "j@x", {}, now).find("\r\nDTSTART:20240105T090000Z\r\n"),
              std::string::npos);
    auto day = itip::parse(calendar("DTSTART;VALUE=DATE:20240105\r\nDTEND;VALUE=DATE:20240106\r\n"));
    // An all-day event goes back as plain dates, with no hour and no zone.
    const std::string all_day = itip::reply(day->event, "Jana", "j@x", {PartStat::Declined}, now);
    EXPECT_NE(all_day.find("\r\nDTSTART;VALUE=DATE:20240105\r\nDTEND;VALUE=DATE:20240106\r\n"), std::string::npos);
    EXPECT_NE(all_day.find("\r\nATTENDEE;CN=Jana;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED:mailto:j@x\r\n"),
              std::string::npos);

    // An empty common name without a name; no zone for times written in UTC.
    const std::string nameless = itip::reply(windows->event, "", "j@x", {PartStat::Accepted}, now);
    EXPECT_NE(nameless.find("\r\nATTENDEE;CN=;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:j@x\r\n"), std::string::npos)
        << nameless;
    EXPECT_EQ(nameless.find("VTIMEZONE"), std::string::npos);
    // A copy is changed, because the parsed invitation is used again further down.
    itip::CalendarEvent unnamed = invite->event;
    unnamed.organizer->first.clear();
    EXPECT_NE(itip::reply(unnamed, "Jana", "j@x", {}, now).find("\r\nORGANIZER;CN=:mailto:petr@example.org\r\n"),
              std::string::npos);
    // A night across the end of summer time: both rules it meets.
    auto across = itip::parse(calendar("DTSTART;TZID=Europe/Prague:20241026T230000\r\n"
                                       "DTEND;TZID=Europe/Prague:20241027T050000\r\n"));
    ASSERT_TRUE(across);
    const std::string both = itip::reply(across->event, "Jana", "j@x", {}, now);
    // The night starts at +02:00 and ends at +01:00, so each rule is written with the change that
    // began it: 31 March, then 27 October. Each DTSTART is the local time before the clock moves,
    // hence 03:00 for the autumn change.
    EXPECT_NE(both.find("BEGIN:DAYLIGHT\r\nDTSTART:20240331T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                        "TZNAME:CEST\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:20241027T030000\r\n"
                        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nEND:STANDARD\r\n"),
              std::string::npos)
        << both;

    // Folding never splits a character: "č" at the boundary moves whole.
    itip::CalendarEvent long_one = invite->event;
    // "SUMMARY:" and 66 letters make 74 bytes. The two bytes of "č" would reach 76, past the limit
    // of 75, so the line has to break before it.
    long_one.summary = std::string(66, 'a') + "č" + std::string(30, 'b');
    const std::string folded = itip::reply(long_one, "Jana", "j@x", {}, now);
    EXPECT_NE(folded.find("SUMMARY:" + std::string(66, 'a') + "\r\n č" + std::string(30, 'b') + "\r\n"),
              std::string::npos);
    // Stray bytes that are no characters still fold.
    long_one.summary = std::string(200, '\x8c');
    // The byte 0x8C is a UTF-8 continuation byte, so stepping back to the start of a character
    // finds none in this run; the fold must still move forward and keep the limit.
    const std::string stray = itip::reply(long_one, "Jana", "j@x", {}, now);
    // Measures each line without its CRLF, then skips those two bytes to reach the next one.
    for (std::size_t at = 0, end; (end = stray.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 75u);
    // No organizer, no answer; one without a name is addressed bare.
    long_one.organizer.reset();
    EXPECT_FALSE(itip::answer(long_one, "Jana", "j@x", {}, now, "Přijato"));
    long_one.organizer.emplace("", "petr@example.org");
    // The empty name becomes no name at all in the address, not an empty string.
    EXPECT_EQ(itip::answer(long_one, "Jana", "j@x", {}, now, "Přijato")->to[0].name, std::nullopt);
}

// The summary combines escapes with a length that forces a fold, and the organizer's name has a
// comma that needs its quotes. A mistake shared by this library's reader and writer would show up
// here.
TEST(Itip, AnIndependentReaderTakesTheReply) {
    auto invite = itip::parse(calendar("SUMMARY:Rozpočet\\; plán\\, " + std::string(80, 'x') +
                                       "\r\nDTSTART:20240105T090000Z\r\nDTEND:20240105T100000Z\r\n"
                                       "ORGANIZER;CN=\"Malý, Petr\":mailto:petr@example.org\r\n"));
    ASSERT_TRUE(invite);
    test_peer::TempDir dir;
    auto file = dir.file("reply.ics",
                         itip::reply(invite->event, "Jana Nová", "jana@example.org", {PartStat::Tentative}, 1704067200));
    // The file is opened as bytes so that its CRLFs and folds reach the reader untouched. The
    // values are printed decoded, which makes the output comparable as one text.
    const std::string script = "import sys, icalendar\n"
                               "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                               "print(cal['METHOD'])\n"
                               "for e in cal.walk('VEVENT'):\n"
                               "    print(e['SUMMARY'])\n"
                               "    print(e['ATTENDEE'].params['CN'], e['ATTENDEE'].params['PARTSTAT'], e['ATTENDEE'])\n"
                               "    print(e['ORGANIZER'].params['CN'])\n"
                               "    print(e.decoded('DTSTART').isoformat(), e.decoded('DTSTAMP').isoformat())\n";
    const auto read = test_peer::python(script, {file.string()});
    EXPECT_TRUE(read.ok) << read.out;
    // Escapes, folds and quotes are gone again, and DTSTAMP is 1704067200 written as a date.
    EXPECT_EQ(read.out, "REPLY\nRozpočet; plán, " + std::string(80, 'x') +
                       "\nJana Nová TENTATIVE mailto:jana@example.org\nMalý, Petr\n"
                       "2024-01-05T09:00:00+00:00 2024-01-01T00:00:00+00:00\n");
}

} // namespace
