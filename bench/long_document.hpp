#pragma once
// The long plain document the editing benchmarks share: about 300 pages,
// 3000 paragraphs of some 80 words.
#include <string>

#include "scribola_doc/document.hpp"

inline scribola_doc::Document long_document() {
    std::string para;
    for (int w = 0; w < 80; ++w)
        para += "lorem ipsum ";
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        if (i)
            text += '\n';
        text += para;
    }
    return scribola_doc::Document::from_text(text);
}
