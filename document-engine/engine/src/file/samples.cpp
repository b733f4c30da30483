// The sample documents of File › New, built block by block.
#include "scribola_engine/sample.hpp"

#include "scribola_doc/numbering.hpp"
#include "scribola_engine/date_picture.hpp"

namespace scribola_engine::sample {

namespace {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::props::CharProps;
using scribola_doc::props::ParaProps;

// Sets nothing, so the paragraph's style decides how the run looks.
CharProps plain_chars() {
    return {};
}

CharProps bold_chars() {
    CharProps c;
    c.bold = true;
    return c;
}

CharProps italic_chars() {
    CharProps c;
    c.italic = true;
    return c;
}

// An empty style name leaves the style unset instead of storing an empty name; callers pass "" for
// ordinary body text.
Paragraph styled_para(std::string_view style, std::string_view text) {
    Paragraph p = Paragraph::with_text(text, plain_chars());
    if (!style.empty())
        p.props.style = std::string(style);
    return p;
}

// Appends at the end of the body, so the order of the calls is the order of the document.
void add_paragraph(Document& d, Paragraph p) {
    d.body.push_back(scribola_doc::para_block(std::move(p)));
}

void add_text(Document& d, std::string_view style, std::string_view text) {
    add_paragraph(d, styled_para(style, text));
}

// A fresh document whose body the caller fills from empty.
Document empty_body() {
    Document d = Document::new_();
    d.body.clear();
    return d;
}

// Makes a separate list definition on each call, so items share one count only when they use the
// same returned id. If the list can't be added the result is 0, which list_item stores as it is,
// and building the document goes on.
std::uint32_t add_list(Document& d, scribola_doc::numbering::ListKind::Tag tag) {
    const scribola_doc::numbering::ListKind kind(tag);
    auto id =
        d.numbering.mut().try_add_levels(std::nullopt, scribola_doc::numbering::levels_for(kind));
    return id.ok() ? id.value() : 0;
}

// Makes an item at the first level, 0, of the given list. With a rest, the lead is bold and the
// rest plain; with an empty rest, the lead is the whole item and stays plain. The two runs are
// joined without a separator, so the lead must bring its own trailing space, as in "Clean as you
// go. ".
Paragraph list_item(std::uint32_t list, std::string_view lead, std::string_view rest) {
    Paragraph p = styled_para("ListParagraph", "");
    p.props.numbering = scribola_doc::props::NumRef{list, 0};
    if (rest.empty()) {
        push_run(p, lead, plain_chars());
    } else {
        push_run(p, lead, bold_chars());
        push_run(p, rest, plain_chars());
    }
    return p;
}

// The dimensions given to new_ and the bounds of both loops must match ROWS; a change to the
// number of rows or columns has to be made in all of them.
scribola_doc::Table equipment_table() {
    static constexpr std::string_view ROWS[5][4] = {
        {"Equipment", "Location", "Steward", "Booking"},
        {"Etching press", "Back room", "Mira K.", "Sign-up sheet"},
        {"Kiln (cone 10)", "Yard shed", "Tomas B.", "48 h notice"},
        {"Large-format printer", "Office", "Ines W.", "Calendar"},
        {"Light table", "North windows", "Anyone", "First come"},
    };
    scribola_doc::Table t = scribola_doc::Table::new_(5, 4, 468);
    t.props.style = "GridTable4AccentBlue";
    // The header is marked twice: here in the table's look, and on the first row itself.
    t.props.look.header_row = true;
    t.rows[0].props.header = true;
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 4 && c < t.rows[r].cells.size(); ++c) {
            auto& cell = t.rows[r].cells[c];
            // Whatever blocks the new cell came with are dropped, so each cell ends with exactly
            // one paragraph. For example, r = 2 and c = 1 gives "Yard shed".
            cell.blocks.clear();
            cell.blocks.push_back(
                scribola_doc::para_block(Paragraph::with_text(ROWS[r][c], plain_chars())));
        }
    return t;
}

// The footer with the page number, then the header with its rule; both
// become the section's defaults.
void add_header_and_footer(Document& d) {
    Paragraph footer = styled_para("Footer", "");
    footer.props.align = scribola_doc::props::Align::Center;
    // The page number is a field, not typed text: PAGE is the instruction, and "1" is the result
    // stored with it.
    InlineObject::Field page;
    page.instr = "PAGE";
    page.result = "1";
    (void)footer.insert_object(0, InlineObject(std::move(page)), plain_chars());
    scribola_doc::Blocks footer_blocks;
    footer_blocks.push_back(scribola_doc::para_block(std::move(footer)));
    // A part that can't be added is left out quietly: the section keeps the footer default it had,
    // and the rest of the document is still built. The header below is handled the same way.
    if (auto id = d.try_add_part(scribola_doc::PartKind::Footer, std::move(footer_blocks)); id.ok())
        d.last_section.mut().footers.default_ = id.value();

    // The two tabs separate the title from the edition and leave the position between them empty.
    // No tab stops are set here, so where the text lands depends on the style or the defaults.
    Paragraph header = styled_para("Header", "The Open Studio Handbook\t\tSpring edition");
    // Only the bottom side is set, which gives a light grey line under the header text and no box
    // around it.
    scribola_doc::props::Borders rule;
    rule.bottom = scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, 0.5f,
                                              scribola_doc::props::Rgb{0xBF, 0xBF, 0xBF}, 4};
    header.props.borders = rule;
    scribola_doc::Blocks header_blocks;
    header_blocks.push_back(scribola_doc::para_block(std::move(header)));
    if (auto id = d.try_add_part(scribola_doc::PartKind::Header, std::move(header_blocks)); id.ok())
        d.last_section.mut().headers.default_ = id.value();
}

} // namespace

// Appends by inserting at the paragraph's present end, so calls must come in reading order. No
// space is added between runs. The insertion's result is dropped on purpose, so a failure here
// would go unreported.
void push_run(Paragraph& p, std::string_view text, const CharProps& props) {
    (void)p.insert_text(p.text.size(), text, props);
}

// Builds a tour of the features: styles, mixed runs, both kinds of list, a table, a link, and a
// header and footer.
Document sample_document() {
    Document d = empty_body();
    {
        auto& core = d.core.mut();
        core.title = "The Open Studio Handbook";
        core.creator = "Scribola";
    }
    // Both lists must exist before the first item, because each item stores its list's id.
    // Separate ids keep the numbered steps independent of the bullets.
    const std::uint32_t bullets = add_list(d, scribola_doc::numbering::ListKind::Bullet);
    const std::uint32_t numbers = add_list(d, scribola_doc::numbering::ListKind::Numbered);

    add_text(d, "Title", "The Open Studio Handbook");
    add_text(d, "Subtitle", "How a small community of makers shares space, tools and time");
    {
        Paragraph p;
        push_run(p,
                 "Every Thursday evening the old print shop on Alder Street fills with people who "
                 "make things. ",
                 plain_chars());
        // The spaces around the word belong to the plain runs on either side, so only the word
        // itself is bold. The italic word below is treated alike.
        push_run(p, "Painters", bold_chars());
        push_run(p, " set up by the north windows, ", plain_chars());
        push_run(p, "letterpress", italic_chars());
        push_run(p,
                 " regulars claim the back room, and somebody always brings bread. This handbook "
                 "collects what we have learned about sharing one room, a set of tools and a "
                 "calendar: how we keep the place working, what we own together, and how all our "
                 "new members find their way.",
                 plain_chars());
        add_paragraph(d, std::move(p));
    }
    add_text(d, "Heading1", "Why share a studio?");
    add_text(d, "",
             "Rent is the obvious reason, but it is not the best one. Working beside other people "
             "changes how you work: you see a technique you would never have tried, somebody "
             "lends you the right brush at the right moment, and a half-finished piece gets an "
             "honest second look from a friend.");
    {
        Paragraph p =
            styled_para("Quote", "A studio is a place where unfinished things are welcome.");
        // Set on the paragraph itself, beside its Quote style, so other quotes are not affected.
        p.props.space_before = 12;
        add_paragraph(d, std::move(p));
    }
    add_text(d, "Heading2", "What we agree on");
    add_paragraph(d, list_item(bullets, "Clean as you go. ",
                               "Leave a table the way you would like to find it."));
    add_paragraph(d, list_item(bullets, "Label what is yours. ",
                               "Unlabelled supplies on the commons shelf are fair game."));
    add_paragraph(d, list_item(bullets, "Ask before you borrow. ",
                               "Even from the shelf, a quick note helps everyone keep track."));
    add_paragraph(d, list_item(bullets, "Quiet hours ", "run from 9 to 11 on weekday mornings."));
    add_text(d, "Heading2", "Shared equipment");
    add_text(d, "",
             "The table below lists what the membership owns together and who keeps each item in "
             "working order.");
    d.body.push_back(scribola_doc::table_block(equipment_table()));
    add_text(d, "Heading2", "Opening the studio");
    // The steps share one list id, so they count on from one another as a sequence of four. The
    // empty rest keeps them plain instead of bold.
    for (std::string_view step :
         {"Switch on the main breaker by the door.", "Open both skylights unless it is raining.",
          "Start the kettle. This step is not optional.",
          "Check the booking sheet for the kiln and press."})
        add_paragraph(d, list_item(numbers, step, ""));
    add_text(d, "Heading1", "Membership");
    {
        Paragraph p;
        push_run(p, "Membership is ", plain_chars());
        // Starts from the bold properties and adds a colour, so this run differs from other bold
        // text only in that.
        CharProps stressed = bold_chars();
        stressed.color =
            scribola_doc::props::TextColor::of(scribola_doc::props::Rgb{0x15, 0x60, 0x82});
        push_run(p, "pay what you can", stressed);
        push_run(p,
                 ", reviewed every season. New members shadow a regular for their first two visits "
                 "to learn the equipment and the booking sheet; after that the studio is theirs "
                 "every open evening and any morning a keyholder is in.",
                 plain_chars());
        add_paragraph(d, std::move(p));
    }
    {
        Paragraph p;
        push_run(p, "Questions go to the front desk, or to the notice board by the sink. ",
                 plain_chars());
        // The look and the target are separate properties: the style makes the run look like a
        // link, and the link field holds its address. Neither neighbouring run carries them, so
        // the space before and the words after stay outside the link.
        CharProps link;
        link.style = "Hyperlink";
        link.link = "https://studio.example.org/board";
        push_run(p, "Visit the community board", link);
        push_run(p, " for events.", plain_chars());
        add_paragraph(d, std::move(p));
    }
    // These go into parts of the document and its last section, not into the body, so adding them
    // last doesn't change the order of the blocks.
    add_header_and_footer(d);
    return d;
}

Document letter() {
    Document d = empty_body();
    // The array below holds only a view of this string, so it must be a named local that lives
    // until the loop is done. The date is that of the call, which makes the letter differ from day
    // to day.
    const std::string today = cmd::insert::format_date("MMMM d, yyyy");
    // Each entry becomes one paragraph, and the empty ones are the blank lines between the parts
    // of the letter. The bytes C2 B7 are a middle dot in UTF-8.
    const std::string_view lines[] = {
        "Your Name",
        "123 Your Street \xC2\xB7 City, ST 00000 \xC2\xB7 you@example.com",
        "",
        today,
        "",
        "Recipient Name",
        "Title, Company",
        "Street Address",
        "",
        "Dear Recipient,",
        "Start with a sentence that says why you are writing. Keep paragraphs short and "
        "specific, and close with what you would like to happen next.",
        "Thank you for your time.",
        "Sincerely,",
        "",
        "Your Name",
    };
    bool first = true;
    for (std::string_view line : lines) {
        // Goes by position, not by text: "Your Name" stands both first and last, and only the
        // first becomes the title.
        add_text(d, first ? "Title" : "", line);
        first = false;
    }
    return d;
}

Document report() {
    Document d = empty_body();
    // Pairs of style and text in document order; an empty style marks body text. A new section
    // needs only another pair here.
    static constexpr std::pair<std::string_view, std::string_view> PARAS[] = {
        {"Title", "Report Title"},
        {"Subtitle", "Subtitle or date"},
        {"Heading1", "Summary"},
        {"", "Summarise the findings in two or three sentences."},
        {"Heading1", "Background"},
        {"", "Describe the context and the question the report answers."},
        {"Heading1", "Findings"},
        {"Heading2", "First finding"},
        {"", "Explain the evidence."},
        {"Heading1", "Recommendations"},
        {"", "List what should happen next."},
    };
    for (const auto& [style, text] : PARAS)
        add_text(d, style, text);
    return d;
}

Document resume() {
    Document d = empty_body();
    add_text(d, "Title", "Alex Marlow");
    add_text(
        d, "",
        "Illustrator \xC2\xB7 alex.marlow@example.com \xC2\xB7 https://alexmarlow.example.net");
    // An entry's date may be empty, and then its line holds the text alone.
    struct Entry {
        std::string_view text, date;
    };
    struct Section {
        std::string_view name;
        std::vector<Entry> entries;
    };
    // The bytes E2 80 93 are an en dash in UTF-8, used in the date ranges.
    const Section sections[] = {
        {"Experience",
         {{"Lead Illustrator, Harbour Lane Press", "2021 \xE2\x80\x93 present"},
          {"Freelance Illustrator", "2016 \xE2\x80\x93 2021"}}},
        {"Education", {{"BFA in Illustration, Northfield College of Art", "2016"}}},
        {"Skills", {{"Ink, gouache, digital painting, book layout, lettering", ""}}},
    };
    for (const Section& section : sections) {
        add_text(d, "Heading1", section.name);
        for (const Entry& e : section.entries) {
            Paragraph p;
            // A single right-aligned stop makes the dates end at the same position, however long
            // the text before them is. It is set on the paragraph, so it doesn't depend on a
            // style.
            p.props.tabs = std::vector<scribola_doc::props::TabStop>{
                {468, scribola_doc::props::TabAlign::Right, scribola_doc::props::TabLeader::None}};
            push_run(p, e.text, plain_chars());
            // The tab goes in only together with a date. The skills line has none, so it gets no
            // trailing tab, while "Freelance Illustrator" is followed by a tab and its years.
            if (!e.date.empty()) {
                // Built by appending: the concatenation trips a false -O3 warning.
                std::string dated = "\t";
                dated.append(e.date);
                // The tab is part of the italic run, so the entry's text stays plain up to its
                // end.
                push_run(p, dated, italic_chars());
            }
            add_paragraph(d, std::move(p));
        }
    }
    return d;
}

} // namespace scribola_engine::sample
